/*
 * Runs track names through extractBracketedIdentifier, which edits the string in place, and
 * compares what is left: a leading angle-bracket tag and a full identifier go, the space after
 * them stays, and other brackets are not touched.
 */
#include "persistence/BracketedIdentifier.h"

#include <gtest/gtest.h>

TEST (BracketedIdentifier, CleansHostTrackNames)
{
    const std::pair<const char*, const char*> cases[] {
        { "[0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0] Vocals", " Vocals" },
        { "<Audio 1>Lead", "Lead" },
        { "<tag>[0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0]x", "x" },
        { "[short] Vocals", "[short] Vocals" },
        { "Vocals <no tag at start>", "Vocals <no tag at start>" },
        { "] reversed [", "] reversed [" },
        { "", "" },
    };

    for (const auto& [input, expected] : cases)
    {
        juce::String name (input);
        extractBracketedIdentifier (name);
        EXPECT_EQ (name, juce::String (expected)) << input;
    }
}
