#include "analysis/FrameClassification.h"
#include "analysis/PitchFrameAnalyser.h"

#include "support/FlagPictures.h"
#include "support/FrameAnalysisDriver.h"
#include "support/SungVoice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

using ::testing::ElementsAre;

namespace
{
    std::vector<float> peaks (size_t count, float value)
    {
        return std::vector<float> (count, value);
    }
}

TEST (FrameClassification, ShortVoicedRunsAreClearedBeforeAnUnvoicedFrame)
{
    struct Case
    {
        const char* raw;
        const char* cleaned;
    };

    const Case cases[] {
        { "###.########", "....########" },   // a run of 3 goes; the run reaching the end stays
        { "####.#.##.", "####......" },
        { "..#", "..#" },                      // a run that reaches the last frame stays, whatever its length
        { ".##.###.####.", "........####." },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        auto voiced = flagsFromPicture (c.raw);
        clearShortVoicedRuns (voiced);
        EXPECT_EQ (pictureOfFlags (voiced), std::string (c.cleaned)) << c.raw;
    }
}

TEST (FrameClassification, SilenceNeedsSixteenQuietUnvoicedFrames)
{
    const auto run = [] (size_t loudBefore, size_t quiet, size_t loudAfter)
    {
        std::vector<float> peak (loudBefore, 0.5f);
        peak.resize (loudBefore + quiet, 0.0039f);
        peak.resize (loudBefore + quiet + loudAfter, 0.004f);   // 0.004 is no longer quiet
        return peak;
    };

    EXPECT_EQ (pictureOfFlags (findSilentFrames (run (3, 15, 3), std::vector<bool> (21, false))), std::string (21, '.'));
    EXPECT_EQ (pictureOfFlags (findSilentFrames (run (3, 16, 3), std::vector<bool> (22, false))),
               "..." + std::string (16, '#') + "...");
    EXPECT_EQ (pictureOfFlags (findSilentFrames (run (5, 3, 0), std::vector<bool> (8, false))), ".....###")
        << "a quiet run at the end is silent whatever its length";

    // Voiced frames are never quiet, so they split a run.
    auto voiced = std::vector<bool> (40, false);
    voiced[20] = true;
    EXPECT_EQ (pictureOfFlags (findSilentFrames (peaks (40, 0.0f), voiced)), std::string (20, '#') + "." + std::string (19, '#'));
    voiced[25] = true;
    EXPECT_EQ (pictureOfFlags (findSilentFrames (peaks (40, 0.0f), voiced)), std::string (20, '#') + std::string (6, '.') + std::string (14, '#'));
}

TEST (FrameClassification, SoundingStretchesGrowWhileThePeakFalls)
{
    // Frames 8 to 11 sound (peak above 0.002); around them the growth peak falls away on both
    // sides until it rises again at frames 4 and 15. The five frames before and after stay clear.
    std::vector<float> level (20, 0.001f);
    for (size_t f = 8; f < 12; ++f)
        level[f] = 0.3f;

    const std::vector<float> growth { 0.1f, 0.1f, 0.1f, 0.1f, 0.06f, 0.05f, 0.1f, 0.2f, 0.5f, 0.5f,
                                      0.5f, 0.5f, 0.2f, 0.1f, 0.05f, 0.06f, 0.01f, 0.0f, 0.0f, 0.0f };
    const std::vector<bool> unvoiced (20, false);

    EXPECT_THAT (findUnvoicedSegments (level, growth, unvoiced), ElementsAre (UnvoicedSegment { 4, 14 })) << "stored from one frame before the stretch";

    // A voiced frame stops the growth even though the peak keeps falling.
    auto voiced = unvoiced;
    voiced[6] = true;
    voiced[13] = true;
    EXPECT_THAT (findUnvoicedSegments (level, growth, voiced), ElementsAre (UnvoicedSegment { 6, 12 }));
}

TEST (FrameClassification, GapsOfUpToFourFramesJoinStretches)
{
    const std::vector<bool> unvoiced (40, false);
    const auto level = [] (const std::string& picture)
    {
        std::vector<float> peak;
        for (const char c : picture)
            peak.push_back (c == '#' ? 0.1f : 0.0f);
        return peak;
    };

    // With a flat growth peak nothing grows, so only the gap rule joins stretches.
    const auto segments = [&] (const std::string& picture)
    {
        return findUnvoicedSegments (level (picture), std::vector<float> (picture.size(), 0.1f), unvoiced);
    };

    EXPECT_THAT (segments ("..........###....###......"), ElementsAre (UnvoicedSegment { 9, 19 }));
    EXPECT_THAT (segments ("..........###.....###....."), ElementsAre (UnvoicedSegment { 9, 12 }, UnvoicedSegment { 17, 20 }));
    EXPECT_THAT (segments ("..........###########....."), ElementsAre (UnvoicedSegment { 9, 20 }));
    EXPECT_THAT (segments ("###......"), ElementsAre (UnvoicedSegment { 0, 2 }));
    EXPECT_THAT (segments ("....###......"), ElementsAre (UnvoicedSegment { 0, 6 })) << "a gap at the very start fills too";
    EXPECT_THAT (segments ("......####"), ElementsAre (UnvoicedSegment { 5, 9 }));
    EXPECT_TRUE (segments ("").empty());

    // Voiced frames and quiet frames do not sound.
    auto voiced = std::vector<bool> (12, false);
    for (size_t f = 3; f < 8; ++f)
        voiced[f] = true;
    EXPECT_TRUE (findUnvoicedSegments (std::vector<float> (12, 0.002f), std::vector<float> (12, 0.1f), voiced).empty());
    EXPECT_THAT (findUnvoicedSegments (std::vector<float> (12, 0.01f), std::vector<float> (12, 0.1f), voiced),
                 ElementsAre (UnvoicedSegment { 0, 2 }, UnvoicedSegment { 7, 11 }));
}

TEST (FrameClassification, SilenceIsSilentUnvoicedAndKeepsItsZeroCrossingRate)
{
    const auto analyser = analyseSignal (std::vector<float> (256 * 50, 0.0f), 44100.0);
    std::set<int32_t> boundaryFrames;
    analyser->classifyFrames (boundaryFrames);
    const auto& a = *analyser;

    ASSERT_EQ (a.getFrameCount(), 50);
    EXPECT_EQ (a.getVoicedFlags(), std::vector<bool> (50, false));
    EXPECT_EQ (a.getSilentFlags(), std::vector<bool> (50, true));
    EXPECT_TRUE (a.getUnvoicedSegments().empty());
    ASSERT_EQ (a.getVoicingProbabilities().size(), 50u);

    // Smoothing with mirrored ends leaves a constant unchanged.
    for (const float rate : a.getZeroCrossingRates())
        EXPECT_NEAR (rate, 1.0f / 512.0f, 1e-7f);
}
