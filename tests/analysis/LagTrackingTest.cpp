#include "analysis/LagTracking.h"
#include "analysis/PitchFrameAnalyser.h"

#include "support/FlagPictures.h"
#include "support/FrameAnalysisDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{
    using Minima = std::vector<std::vector<LagMinimum>>;
    using Links = std::vector<std::vector<CandidateLink>>;

    /** Candidates of every frame from their lags alone. */
    Minima minimaOf (const std::vector<std::vector<int32_t>>& lags)
    {
        Minima minima;
        for (const auto& frame : lags)
        {
            minima.emplace_back();
            for (const auto lag : frame)
                minima.back().push_back ({ lag, 0.1f });
        }
        return minima;
    }

    CandidateLink link (int32_t next, float score)
    {
        return { next, score, false };
    }
}

TEST (LagTracking, FirstChoiceIsTheBestCandidateAboveTheThreshold)
{
    const auto minima = minimaOf ({ { 100, 200, 300 }, { 100, 200 }, { 150, 300 }, { 120 }, {}, { 90 } });
    const std::vector<std::vector<float>> scores {
        { 0.2f, 0.7f, 0.5f },                                 // the highest wins
        { 0.6f, 0.6f },                                       // the earlier of equal scores
        { 0.0f, -3.0f },                                      // nothing above the threshold
        { std::numeric_limits<float>::min() },                // the threshold itself does not qualify
        {},                                                   // no candidates
        { std::numeric_limits<float>::min() * 2.0f },
    };

    // Frames beyond the candidates keep the longest lag as well.
    EXPECT_THAT (chooseFirstLags (minima, scores, 7, 800),
                 ElementsAre (200.0f, 100.0f, 800.0f, 800.0f, 800.0f, 90.0f, 800.0f));
}

TEST (LagTracking, ContinuityInputsCompareWithTheFirstChoicesAround)
{
    // 400 frames, all voiced, first choice 100 except where marked.
    std::vector<float> firstChoice (400, 100.0f);
    std::vector<bool> voiced (400, true);
    CandidateFeatures features {};
    for (size_t i = 0; i < features.size(); ++i)
        features[i] = float (i) * 0.5f;

    firstChoice[0] = 50.0f;     // stands in for every backward frame before the start
    firstChoice[399] = 400.0f;  // and for every forward frame past the end
    firstChoice[130] = 300.0f;  // 20 frames before frame 150
    firstChoice[230] = 80.0f;   // 80 frames after
    firstChoice[300] = 125.0f;  // 150 frames after, but unvoiced: the frame itself counts
    voiced[300] = false;
    firstChoice[150] = 110.0f;

    const auto inputs = continuityInputs (features, 100.0f, 150, firstChoice, voiced);

    for (size_t i = 0; i < features.size(); ++i)
        EXPECT_EQ (inputs[i], features[i]);

    const float expected[] {
        2.0f, 0.0f,        // 20: 300 back, 100 ahead
        0.0f, 0.0f,        // 40
        0.0f, 0.25f,       // 80: 100 back, 80 ahead (max / min - 1)
        1.0f, 0.1f,        // 150: frame 0 (before the start), frame 150 itself (unvoiced 300)
        1.0f, 3.0f,        // 300: frame 0, the last frame
    };

    for (size_t i = 0; i < std::size (expected); ++i)
        EXPECT_NEAR (inputs[12 + i], expected[i], 1e-6f) << "input " << 12 + i;

    // Near the start the backward frames are frame 0 whatever its voicing.
    voiced[0] = false;
    const auto early = continuityInputs (features, 100.0f, 10, firstChoice, voiced);
    for (size_t w = 0; w < 5; ++w)
        EXPECT_NEAR (early[12 + 2 * w], 1.0f, 1e-6f) << "window " << w;
}

TEST (LagTracking, CandidatesLinkToTheirMutuallyNearestRate)
{
    const auto minima = minimaOf ({ { 100, 200 }, { 101, 202 }, { 100, 105 }, { 103 }, { 100 }, {}, { 100 } });
    const std::vector<std::vector<float>> scores { { 0.5f, 0.25f }, { 1.0f, 2.0f }, { 3.0f, 4.0f }, { 5.0f }, { 6.0f },
                                                   {}, { 7.0f } };

    const auto links = linkCandidates (minima, scores, 4096);

    ASSERT_EQ (links.size(), 6u) << "the last frame has no links";
    EXPECT_THAT (links[0], ElementsAre (link (0, 0.5f), link (1, 0.25f)));
    EXPECT_THAT (links[1], ElementsAre (link (0, 1.0f), link (-1, 2.0f)))
        << "202's nearest in the next frame is 105, whose nearest here is 101";
    EXPECT_THAT (links[2], ElementsAre (link (-1, 3.0f), link (0, 4.0f))) << "103 is nearer 105 than 100";
    EXPECT_THAT (links[3], ElementsAre (link (0, 5.0f)));
    EXPECT_THAT (links[4], ElementsAre (link (-1, 6.0f))) << "the next frame has no candidates";
    EXPECT_TRUE (links[5].empty());
}

TEST (LagTracking, VoicingEdgesBecomeBoundaries)
{
    std::set<int32_t> boundaries { 3, 40 };
    addVoicingEdges (flagsFromPicture ("..####...##.#"), boundaries);

    // The last unvoiced frame before each voiced run, the first unvoiced frame after it.
    EXPECT_THAT (boundaries, ElementsAre (1, 3, 6, 8, 11, 40));
}

TEST (LagTracking, ChainsFollowLinksUntilABoundaryAUsedLinkOrTheEnd)
{
    // Frames 0 to 5 carry links; frame 6 is the last.
    Links links {
        { link (0, 0.9f), link (1, 0.4f) },   // 0
        { link (0, 0.7f), link (-1, 0.6f) },  // 1
        { link (1, 0.5f) },                   // 2 (only candidate 0)
        { link (0, 0.3f), link (0, 0.8f) },   // 3
        { link (0, -0.2f) },                  // 4: negative scores still count inside a chain
        { link (-1, 0.1f) },                  // 5
    };

    auto chains = buildCandidateChains (links, 7, {});

    ASSERT_EQ (chains.size(), 3u);

    // From frame 0: 0 -> 0 -> 0 -> 1 -> 0 -> 0, ending in the last frame's -1.
    EXPECT_EQ (chains[0].startFrame, 0);
    EXPECT_THAT (chains[0].candidateIndices, ElementsAre (0, 0, 0, 1, 0, 0, -1));
    EXPECT_NEAR (chains[0].meanScore, (0.9f + 0.7f + 0.5f + 0.8f - 0.2f + 0.1f) / 6.0f, 1e-6f);

    // One chain starts per frame: frame 0's second link never starts one. Frame 1's remaining link
    // has no successor; frame 2 is used up; frame 3's remaining link runs into frame 4's used link,
    // which is listed but not counted.
    EXPECT_EQ (chains[1].startFrame, 1);
    EXPECT_THAT (chains[1].candidateIndices, ElementsAre (1));
    EXPECT_FLOAT_EQ (chains[1].meanScore, 0.6f);

    EXPECT_EQ (chains[2].startFrame, 3);
    EXPECT_THAT (chains[2].candidateIndices, ElementsAre (0, 0));
    EXPECT_FLOAT_EQ (chains[2].meanScore, 0.3f);

    EXPECT_FALSE (links[0][1].used);
    EXPECT_TRUE (links[3][0].used && links[3][1].used && links[4][0].used);
}

TEST (LagTracking, AChainStopsAtABoundaryFrameWithoutCountingIt)
{
    // Frames 10 and 11 hold one candidate each; frame 11 is a boundary.
    Links links (20);
    links[10] = { link (0, 0.8f) };
    links[11] = { link (0, 0.2f) };
    links[12] = { link (-1, 0.2f) };

    const auto chains = buildCandidateChains (links, 21, { 11 });

    ASSERT_EQ (chains.size(), 2u);
    EXPECT_EQ (chains[0].startFrame, 10);
    EXPECT_THAT (chains[0].candidateIndices, ElementsAre (0, 0));
    EXPECT_FLOAT_EQ (chains[0].meanScore, 0.8f) << "n = 1";

    // The boundary frame's own link starts the next chain.
    EXPECT_EQ (chains[1].startFrame, 11);
    EXPECT_THAT (chains[1].candidateIndices, ElementsAre (0, 0));
    EXPECT_FLOAT_EQ (chains[1].meanScore, 0.2f);
}

TEST (LagTracking, ChainStartsNeedAScoreAboveTheThresholdAndTiesGoToTheLowerIndex)
{
    Links links {
        { link (-1, 0.0f), link (-1, std::numeric_limits<float>::min()) },
        { link (-1, 0.5f), link (-1, 0.7f), link (-1, 0.7f) },
    };

    const auto chains = buildCandidateChains (links, 3, {});

    ASSERT_EQ (chains.size(), 1u);
    EXPECT_EQ (chains[0].startFrame, 1);
    EXPECT_THAT (chains[0].candidateIndices, ElementsAre (1));
}

TEST (LagTracking, AChainIntoTheLastFrameEndsWithTheLinkOfTheFrameBefore)
{
    Links links { { link (0, 1.0f) }, { link (1, 1.0f) } };
    auto chains = buildCandidateChains (links, 3, {});
    ASSERT_EQ (chains.size(), 1u);
    EXPECT_THAT (chains[0].candidateIndices, ElementsAre (0, 0, 1));

    // Started at the second-to-last frame a chain holds its own candidate only.
    Links late { { link (-1, -1.0f) }, { link (1, 1.0f) } };
    chains = buildCandidateChains (late, 3, {});
    ASSERT_EQ (chains.size(), 1u);
    EXPECT_EQ (chains[0].startFrame, 1);
    EXPECT_THAT (chains[0].candidateIndices, ElementsAre (0));
}

TEST (LagTracking, RankedChainsClaimTheirFramesInTurn)
{
    const auto minima = minimaOf ({ { 100, 200 }, { 101, 202 }, { 102, 204 }, { 103 }, { 104 } });

    std::vector<CandidateChain> chains {
        { 0, { 1, 1, 1 }, 0.4f },
        { 1, { 0, 0, 0, -1 }, 0.9f },   // the -1 claims frame 4 without changing it
        { 3, { 0, 0 }, 0.9f },          // equal mean: stays behind the chain before it
        { 2, { 5 }, 0.95f },            // an index beyond the frame's candidates claims it too
    };

    rankCandidateChains (chains);
    EXPECT_EQ (chains[0].startFrame, 2);
    EXPECT_EQ (chains[1].startFrame, 1);
    EXPECT_EQ (chains[2].startFrame, 3);
    EXPECT_EQ (chains[3].startFrame, 0);

    std::vector<float> lagCurve { 7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f };
    claimChainLags (chains, minima, lagCurve);

    EXPECT_THAT (lagCurve, ElementsAre (200.0f, 101.0f, 7.0f, 103.0f, 7.0f, 7.0f));
}

TEST (LagTracking, RunsOfUnreachedFramesTakeTheMeanOfTheirEnds)
{
    struct Case
    {
        std::vector<float> lags, filled;
    };

    const float d = 800.0f;
    const Case cases[] {
        { { 90, 90, 90, 90, 100, d, d, d, 120, 90 }, { 90, 90, 90, 90, 110, 110, 110, 110, 120, 90 } },
        { { d, d, 100, 100 }, { 450, 450, 100, 100 } },            // from the start: the run's own first frame
        { { 100, 100, d, d }, { 100, 450, 450, d } },              // to the end: the last frame keeps its value
        { { 100, d, 200, d, 300 }, { 150, 150, 250, 250, 300 } },  // the frame between two runs takes the second mean
        { { d, d, d }, { d, d, d } },                              // nothing reached
        { { d }, { d } },
        { {}, {} },
    };

    for (const auto& c : cases)
    {
        auto lags = c.lags;
        fillUnreachedLags (lags, 800);
        EXPECT_THAT (lags, ElementsAreArray (c.filled)) << ::testing::PrintToString (c.lags);
    }
}

TEST (LagTracking, SpikesOfMoreThanTheRatioAreSmoothedInPlace)
{
    struct Case
    {
        std::vector<float> lags, smoothed;
    };

    const Case cases[] {
        { { 100, 200, 100 }, { 100, 100, 100 } },            // ratio 2
        { { 100, 150, 100 }, { 100, 150, 100 } },            // ratio 1.5
        { { 100, 50, 100 }, { 100, 100, 100 } },             // below the neighbours as well
        { { 100, 170, 100 }, { 100, 170, 100 } },            // exactly the ratio is no spike
        { { 100, 171, 100 }, { 100, 100, 100 } },
        { { 100, 200, 300, 100 }, { 100, 200, 150, 100 } },  // in order: the smoothed value is the next one's neighbour
        { { 300, 100 }, { 300, 100 } },                      // the ends are never changed
    };

    for (const auto& c : cases)
    {
        auto lags = c.lags;
        removeLagSpikes (lags);
        EXPECT_THAT (lags, ElementsAreArray (c.smoothed)) << ::testing::PrintToString (c.lags);
    }
}

TEST (LagTracking, ASilentRecordingEndsAtTheLongestLagEverywhere)
{
    const auto analyser = analyseSignal (std::vector<float> (256 * 40, 0.0f), 44100.0);
    std::set<int32_t> boundaries { 0, 38 };
    analyser->classifyFrames (boundaries);

    EXPECT_EQ (analyser->getLagCurve(), std::vector<float> (40, 800.0f));
    EXPECT_EQ (analyser->getPeriodMarks(), std::vector<std::vector<int32_t>> (40));
    EXPECT_THAT (boundaries, ElementsAre (0, 38)) << "no voicing edges";
}
