/*
 * Shortens a name in two steps; the second looks at the result of the first, so a tag right behind
 * the identifier also counts as leading.
 */
#include "BracketedIdentifier.h"

namespace
{
    constexpr int identifierLength = 36;
}

void extractBracketedIdentifier (juce::String& name)
{
    const auto open = name.indexOfChar ('[');
    const auto close = name.indexOfChar (']');

    // With '[' at 0 the ']' must be at 37; other bracketed text stays.
    if (open >= 0 && close == open + identifierLength + 1)
        name = name.replace (name.substring (open, close + 1), {});

    if (name.startsWithChar ('<'))
    {
        const auto end = name.indexOfChar ('>');

        if (end >= 0)
            name = name.replace (name.substring (0, end + 1), {});
    }
}
