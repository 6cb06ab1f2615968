/*
 * Checks the per-frame pitch measurements against signals whose answers are known beforehand:
 * sines with whole-sample periods, silence, hand-made difference curves and direct sums. An
 * analyser is built from the frame sizes for a rate; analyseFrame then appends one entry per call
 * to its per-frame vectors, while the difference curves describe the latest frame. Period marks
 * form a later step, which needs setLagCurve before markPeriods. Most signal tests run at both a
 * normal and a high rate, where frame, hop and lags double.
 */
#include "analysis/PitchFrameAnalyser.h"

#include "support/SeededRandom.h"
#include "support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    const AnalysisFrameSizes normalRate = AnalysisFrameSizes::forRate (44100.0);
    const AnalysisFrameSizes highRate = AnalysisFrameSizes::forRate (96000.0);

    /** A block of a sine whose period is an exact number of samples. */
    std::vector<float> periodicBlock (int32_t size, double period, float amplitude = 1.0f)
    {
        std::vector<float> block (static_cast<size_t> (size));
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = amplitude * float (std::sin (2.0 * M_PI * double (i) / period));
        return block;
    }

    // Harmonic k has amplitude 1 / k, and all start in phase. With a period of 200 and 8
    // harmonics, the highest one repeats every 25 samples.
    std::vector<float> harmonicBlock (int32_t size, double period, int harmonics)
    {
        std::vector<float> block (static_cast<size_t> (size), 0.0f);
        for (int k = 1; k <= harmonics; ++k)
            for (size_t i = 0; i < block.size(); ++i)
                block[i] += float (std::sin (2.0 * M_PI * k * double (i) / period) / k);
        return block;
    }

    bool hasMinimumAt (const std::vector<LagMinimum>& minima, int32_t lag)
    {
        return std::any_of (minima.begin(), minima.end(), [lag] (const LagMinimum& m) { return m.lag == lag; });
    }

    /** A normalised difference of 1 except at the given lags. */
    std::vector<float> curve (std::initializer_list<std::pair<int32_t, float>> values, int32_t maxLag = 800)
    {
        // Lags are used as indices without a check, so each has to lie below maxLag. The
        // background of 1 makes an isolated lower value a minimum of its own.
        std::vector<float> d (static_cast<size_t> (maxLag), 1.0f);
        for (const auto& [lag, value] : values)
            d[size_t (lag)] = value;
        return d;
    }

    std::vector<int32_t> lagsOf (const std::vector<LagMinimum>& minima)
    {
        std::vector<int32_t> lags;
        for (const auto& m : minima)
            lags.push_back (m.lag);
        return lags;
    }
}

TEST (PitchFrameAnalyser, DifferenceTransformIsTheSmallestSmoothSizeAboveFrameAndLags)
{
    // The least size is the sum of frame and lags: 4096 + 800 = 4896 gives 5120, and 256 + 32 =
    // 288 is taken as it is. Being smooth is not enough, since 5000 = 2^3 * 5^4 is passed over;
    // every expected size is a multiple of 32, and 8 + 2 is raised to 32.
    EXPECT_EQ (PitchFrameAnalyser::differenceTransformSize (4096, 800), 5120);
    EXPECT_EQ (PitchFrameAnalyser::differenceTransformSize (8192, 1600), 10240);
    EXPECT_EQ (PitchFrameAnalyser::differenceTransformSize (1024, 200), 1280);
    EXPECT_EQ (PitchFrameAnalyser::differenceTransformSize (256, 32), 288);
    EXPECT_EQ (PitchFrameAnalyser::differenceTransformSize (4096, 0), 4096);
    EXPECT_EQ (PitchFrameAnalyser::differenceTransformSize (8, 2), 32);

    EXPECT_EQ (PitchFrameAnalyser (normalRate).getTransformSize(), 5120);
    EXPECT_EQ (PitchFrameAnalyser (highRate).getTransformSize(), 10240);
}

TEST (PitchFrameAnalyser, SizesFollowTheAnalysisRate)
{
    struct Case
    {
        double rate;
        int32_t frameSize, hop, maxLag, minLag;
    };

    // 60 kHz itself still belongs to the normal sizes. Doubling the lags along with the rate keeps
    // the pitch range similar: 44100 / 800 is about 55 Hz and 96000 / 1600 is 60 Hz.
    const Case cases[] { { 44100.0, 4096, 256, 800, 50 }, { 48000.0, 4096, 256, 800, 50 }, { 60000.0, 4096, 256, 800, 50 },
                         { 88200.0, 8192, 512, 1600, 100 }, { 96000.0, 8192, 512, 1600, 100 } };

    for (const auto& c : cases)
    {
        const auto s = AnalysisFrameSizes::forRate (c.rate);
        EXPECT_EQ (s.frameSize, c.frameSize) << c.rate;
        EXPECT_EQ (s.hop, c.hop) << c.rate;
        EXPECT_EQ (s.maxLag, c.maxLag) << c.rate;
        EXPECT_EQ (s.minLag, c.minLag) << c.rate;
        EXPECT_EQ (s.highRate, c.rate > 60000.0) << c.rate;
    }
}

TEST (PitchFrameAnalyser, ASineHasItsLagMinimaAtItsPeriodAndMultiples)
{
    // The period doubles with the lag range, so both rates test the same relative positions.
    for (const auto& [sizes, period] : { std::pair { normalRate, 100 }, std::pair { highRate, 200 } })
    {
        PitchFrameAnalyser analyser (sizes);
        const auto block = periodicBlock (sizes.frameSize, period);
        analyser.analyseFrame (block.data(), block.data());

        const auto& minima = analyser.getLagMinima()[0];
        ASSERT_FALSE (minima.empty());
        // Minima are listed by rising lag, so looking at the first one is enough to exclude
        // shorter lags.
        EXPECT_EQ (minima.front().lag, period) << "nothing shorter than the period";

        // Stops before the last lag, which cannot be a minimum. With a period of 100 and 800 lags,
        // the multiples 100 to 700 are checked.
        for (int32_t multiple = period; multiple < sizes.maxLag - 1; multiple += period)
        {
            EXPECT_TRUE (hasMinimumAt (minima, multiple)) << multiple;
            EXPECT_LT (analyser.getNormalisedDifference()[size_t (multiple)], 0.01f) << multiple;
        }

        EXPECT_LT (analyser.getMinNormalisedDifferences()[0], 0.01f);
        // The features repeat values stored elsewhere, hence the exact comparison.
        EXPECT_EQ (analyser.getVoicingFeatures()[0].minNormalisedDifference, analyser.getMinNormalisedDifferences()[0]);
        EXPECT_EQ (analyser.getVoicingFeatures()[0].peak, analyser.getFramePeaks()[0]);
        EXPECT_NEAR (analyser.getFramePeaks()[0], 1.0f, 1e-3f);
    }
}

TEST (PitchFrameAnalyser, ASilentBlockHasNoCandidatesAndTheNeutralFeatures)
{
    for (const auto& sizes : { normalRate, highRate })
    {
        PitchFrameAnalyser analyser (sizes);
        const std::vector<float> silence (size_t (sizes.frameSize), 0.0f);

        // Three frames are analysed and the last is inspected, so anything the earlier silent
        // frames left behind would show.
        for (int i = 0; i < 3; ++i)
            analyser.analyseFrame (silence.data(), silence.data());

        ASSERT_EQ (analyser.getFrameCount(), 3);
        for (const auto size : { analyser.getFramePeaks().size(), analyser.getFramePeaksAbs().size(),
                                 analyser.getZeroCrossingRates().size(), analyser.getVoicingFeatures().size(),
                                 analyser.getLagMinima().size(), analyser.getCandidateFeatures().size(),
                                 analyser.getMinNormalisedDifferences().size() })
            EXPECT_EQ (size, 3u);

        const auto& d = analyser.getNormalisedDifference();
        // Without energy the normalised difference is defined only at lag 0 and is NaN beyond it.
        // NaN fails every ordered comparison, so no lag qualifies as a minimum, and the frame's
        // minimum feature has to be the neutral 1 instead of NaN.
        EXPECT_EQ (d[0], 1.0f);
        EXPECT_TRUE (std::all_of (d.begin() + 1, d.end(), [] (float v) { return std::isnan (v); }));
        EXPECT_TRUE (analyser.getLagMinima()[2].empty());
        EXPECT_TRUE (analyser.getCandidateFeatures()[2].empty());

        const auto& f = analyser.getVoicingFeatures()[2];
        const float centreSamples = float (2 * sizes.hop);
        EXPECT_EQ (f.peak, 0.0f);
        // Both rates give 1 / 512: the normal one divides by two hops of 256, the high one by a
        // single hop of 512 although its centre spans 1024 samples.
        EXPECT_FLOAT_EQ (f.zeroCrossingRate, 1.0f / (sizes.highRate ? float (sizes.hop) : centreSamples))
            << "the first sample always counts";
        EXPECT_EQ (f.bandEnergyRatio, 0.0f);
        EXPECT_EQ (f.minNormalisedDifference, 1.0f);
        // The expected ratio is that of 1598 bins at 0.1 summed but divided by 1600: the mean is
        // 0.099875, and 0.1 over it is about 1.00125.
        EXPECT_NEAR (f.spectralPeakToMean, 1600.0f / 1598.0f, 1e-5f) << "0.1 over a mean taken over 1600 bins";
    }
}

TEST (PitchFrameAnalyser, CentreMeasurementsSeeOnlyTheCentreTwoHops)
{
    for (const auto& sizes : { normalRate, highRate })
    {
        const auto n = size_t (sizes.frameSize);
        const auto centre = n / 2;
        const auto hop = size_t (sizes.hop);

        // Samples of ±0.25 fill the half-open range from centre - hop to centre + hop. The spike
        // of 0.8 sits directly before it, so a window that starts one sample early would report a
        // peak of 0.8.
        std::vector<float> alternating (n, 0.0f);
        for (size_t i = centre - hop; i < centre + hop; ++i)
            alternating[i] = (i % 2 == 0) ? 0.25f : -0.25f;
        alternating[0] = 0.9f;
        alternating[n - 1] = -0.9f;
        alternating[centre - hop - 1] = 0.8f;

        std::vector<float> offset (n, 0.5f);
        // First sample past the window, so a window one sample too long would report 0.7 instead
        // of 0.5.
        offset[centre + hop] = 0.7f;

        PitchFrameAnalyser analyser (sizes);
        const std::vector<float> quiet (n, 0.0f);
        // The second block is silent, which shows that peaks and zero crossings are taken from the
        // first argument.
        analyser.analyseFrame (alternating.data(), quiet.data());
        analyser.analyseFrame (offset.data(), quiet.data());

        const float perCrossing = 1.0f / float (sizes.highRate ? hop : 2 * hop);
        EXPECT_EQ (analyser.getFramePeaks()[0], 0.25f);
        EXPECT_EQ (analyser.getFramePeaksAbs()[0], 0.25f);
        // At the normal rate 512 crossings over 512 give 1. At the high rate 1024 over 512 give 2,
        // so this measure is not limited to 1.
        EXPECT_FLOAT_EQ (analyser.getZeroCrossingRates()[0], float (2 * hop) * perCrossing) << "every sample changes sign";

        EXPECT_EQ (analyser.getFramePeaks()[1], 0.5f);
        EXPECT_FLOAT_EQ (analyser.getZeroCrossingRates()[1], perCrossing) << "a constant about its mean counts once";
    }
}

TEST (PitchFrameAnalyser, DifferenceFunctionMatchesTheDirectSum)
{
    for (const auto& sizes : { normalRate, highRate })
    {
        PitchFrameAnalyser analyser (sizes);
        const auto n = size_t (sizes.frameSize);
        SeededRandom random (11);
        std::vector<float> z (n);
        for (auto& v : z)
            v = float (random.uniform (-0.5, 0.5));

        // Called without analyseFrame, so the raw difference is tested before any normalisation.
        analyser.computeDifferenceFunction (z.data());
        const auto& d = analyser.getDifference();
        ASSERT_EQ (d.size(), size_t (sizes.maxLag));

        // prefix[k] is the energy of the first k samples, so the energy of any stretch is one
        // subtraction.
        std::vector<double> prefix (n + 1, 0.0);
        for (size_t i = 0; i < n; ++i)
            prefix[i + 1] = prefix[i] + double (z[i]) * z[i];

        // The energy sum leaves out sample N - 1 - lag, so d(0) is -z[N-1]^2; everything is then
        // raised by twice its magnitude.
        const double d0 = -double (z[n - 1]) * z[n - 1];
        // Every seventh lag is enough to follow the curve and keeps the direct sums short: 115 of
        // 800 lags, or 229 of 1600. Lag 0 is among them.
        for (size_t lag = 0; lag < d.size(); lag += 7)
        {
            double correlation = 0.0;
            for (size_t j = 0; j + lag < n; ++j)
                correlation += double (z[j]) * z[j + lag];

            // At lag 0 the energies and the correlation leave -z[N-1]^2, and the raise by twice
            // its magnitude turns that into +z[N-1]^2. The curve therefore starts at or above
            // zero.
            const double expected = prefix[n] + prefix[n - 1 - lag] - prefix[lag] - 2.0 * correlation + 2.0 * std::abs (d0);
            // The tolerance grows with the energy of the block, since rounding in a transform
            // scales with the values summed rather than with the small difference left over.
            EXPECT_NEAR (d[lag], expected, 2e-5 * prefix[n]) << "lag " << lag << " frame " << n;
        }
    }
}

TEST (PitchFrameAnalyser, CloseMinimaWithoutASeparatingRiseKeepOnlyTheShorterLag)
{
    struct Case
    {
        const char* what;
        std::vector<float> d;
        std::vector<int32_t> expected;
    };

    // Minima at 60 and 65 whose mean is 0.205; values between them up to 0.215 do not separate them.
    const auto close = curve ({ { 59, 0.5f }, { 60, 0.2f }, { 61, 0.21f }, { 62, 0.215f }, { 63, 0.214f }, { 64, 0.212f },
                                { 65, 0.21f }, { 66, 0.5f } });
    // The mean of 0.2 and 0.21 is 0.205, so the bar for a separating rise is 0.2255. The first
    // curve peaks at 0.215 and stays below it; the changed sample at lag 62 gets above.
    auto separated = close;
    separated[62] = 0.226f;   // just above 1.1 times their mean
    // The rise between these minima reaches only 0.215, again below 0.2255, yet both are kept: ten
    // lags of distance are enough by themselves.
    const auto tenApart = curve ({ { 59, 0.5f }, { 60, 0.2f }, { 61, 0.21f }, { 62, 0.212f }, { 63, 0.213f }, { 64, 0.214f },
                                   { 65, 0.215f }, { 66, 0.214f }, { 67, 0.213f }, { 68, 0.212f }, { 69, 0.211f },
                                   { 70, 0.21f }, { 71, 0.5f } });

    // In the deeper case the minima are 0.3 at lag 100 and 0.28 at 103, with a bar of 1.1 * 0.29 =
    // 0.319; the 0.31 between stays below, so 103 goes. A flat bottom reports its last sample
    // because a minimum may equal its left neighbour but must lie below its right one. Lag 799 has
    // no right neighbour and cannot qualify.
    const std::vector<Case> cases {
        { "5 lags apart, nothing between rises 10 % above their mean", close, { 60 } },
        { "5 lags apart, a rise between", separated, { 60, 65 } },
        { "10 lags apart", tenApart, { 60, 70 } },
        { "a chain of close minima", curve ({ { 60, 0.2f }, { 61, 0.21f }, { 62, 0.2f }, { 63, 0.21f }, { 64, 0.2f }, { 65, 0.3f } }), { 60 } },
        { "the larger lag goes even when deeper", curve ({ { 100, 0.3f }, { 101, 0.31f }, { 102, 0.3f }, { 103, 0.28f }, { 104, 0.31f } }), { 100 } },
        { "below the shortest lag", curve ({ { 45, 0.1f }, { 200, 0.2f } }), { 200 } },
        { "the last sample of a flat bottom", curve ({ { 300, 0.3f }, { 301, 0.3f }, { 302, 0.3f } }), { 302 } },
        { "never the last lag", curve ({ { 798, 0.3f }, { 799, 0.1f } }), {} },
    };

    // The second argument is the shortest lag allowed, which is why the dip at 45 is ignored.
    for (const auto& c : cases)
        EXPECT_EQ (lagsOf (PitchFrameAnalyser::findLagMinima (c.d, 50)), c.expected) << c.what;

    const auto minima = PitchFrameAnalyser::findLagMinima (curve ({ { 60, 0.2f }, { 200, 0.05f } }), 50);
    ASSERT_EQ (minima.size(), 2u);
    EXPECT_EQ (minima[1], (LagMinimum { 200, 0.05f }));
}

TEST (PitchFrameAnalyser, CandidateFeaturesDescribeEachMinimum)
{
    constexpr double period = 200.0;
    PitchFrameAnalyser analyser (normalRate);
    const auto block = harmonicBlock (normalRate.frameSize, period, 8);
    analyser.analyseFrame (block.data(), block.data());

    const auto& minima = analyser.getLagMinima()[0];
    const auto& features = analyser.getCandidateFeatures()[0];
    const auto& d = analyser.getNormalisedDifference();
    const float deepest = analyser.getMinNormalisedDifferences()[0];
    ASSERT_EQ (features.size(), minima.size());
    // The lookups further down index features by the position of these two minima, so a missing
    // one has to stop the test here.
    ASSERT_TRUE (hasMinimumAt (minima, 200));
    ASSERT_TRUE (hasMinimumAt (minima, 400));

    // Depth above the deepest value, and above the deepest value at shorter lags outside the
    // candidate's own dip, by a direct search.
    float shorterLags = std::numeric_limits<float>::max();
    for (size_t j = 0; j < minima.size(); ++j)
    {
        const auto [lag, value] = minima[j];
        // The search ends 8 lags before the candidate, so for lag 200 it covers 0 to 191 and
        // leaves out the slope of the dip itself. Lags rise from one minimum to the next, so the
        // running minimum equals a search from the start each time. No minimum lies below lag 50,
        // so the searched stretch is never empty.
        shorterLags = std::min (shorterLags, *std::min_element (d.begin(), d.begin() + lag - 8));
        EXPECT_FLOAT_EQ (features[j][0], value - deepest) << lag;
        EXPECT_FLOAT_EQ (features[j][1], value - shorterLags) << lag;
        // The last feature checked is the candidate's rank by lag, starting at 0.
        EXPECT_EQ (features[j][11], float (j));
    }

    // Finds the feature row through the matching minimum. The value has to be equal as well as the
    // lag, which holds because minima carry the curve's own values.
    const auto& truePeriod = features[size_t (std::find (minima.begin(), minima.end(), LagMinimum { 200, d[200] }) - minima.begin())];
    const auto& doubled = features[size_t (std::find (minima.begin(), minima.end(), LagMinimum { 400, d[400] }) - minima.begin())];

    // The smoothed log spectrum peaks at the harmonics (features 4, 6, 7 for multiples 1, 2, 3 of the
    // candidate's fundamental) and dips between them (5 and 7 for 1.5 and 2.5).
    EXPECT_GT (truePeriod[4], truePeriod[5]);
    EXPECT_GT (truePeriod[6], truePeriod[7]);
    EXPECT_GT (doubled[6], doubled[5]) << "twice the period finds the fundamental at its own multiple 2";

    // The low spectrum repeats one fundamental up, not half of one.
    EXPECT_GT (truePeriod[10], 0.5f);
    EXPECT_LT (doubled[10], truePeriod[10]);

    EXPECT_LT (truePeriod[1], 0.0f) << "deeper than everything at shorter lags";
    // At lag 400 the dip at 200 already counts among the shorter lags and is about as deep, so
    // little or no depth is left over it.
    EXPECT_GT (doubled[1], truePeriod[1]);
}

TEST (PitchFrameAnalyser, PeriodMarksCorrectTheLagByTheBestShift)
{
    struct Case
    {
        AnalysisFrameSizes sizes;
        double period;
        float lag;
        int32_t expected;
    };

    // The lag is rounded and then shifted to the best match: 100.4 becomes 100 and moves by 3 to
    // 103. Where the true period is out of reach the shift stops at its limit, so 110 + 8 = 118
    // stands in for 120, and 210 + 16 = 226 for 230.
    const Case cases[] {
        { normalRate, 100.0, 100.0f, 100 },
        { normalRate, 103.0, 100.4f, 103 },
        { normalRate, 95.0, 100.0f, 95 },
        { normalRate, 120.0, 110.0f, 118 },   // the correction is limited to 8 samples
        { highRate, 200.0, 190.0f, 200 },     // ...and to 16 at the high rate
        { highRate, 230.0, 210.0f, 226 },
    };

    for (const auto& c : cases)
    {
        PitchFrameAnalyser analyser (c.sizes);
        // Three lags make three frames to mark, and this has to come before markPeriods.
        analyser.setLagCurve (std::vector<float> (3, c.lag));
        const auto block = periodicBlock (c.sizes.frameSize, c.period, 0.5f);

        // Four positions per hop: the first two fall into the block's own frame, the others into the next.
        analyser.markPeriods (0, block.data());
        // A reference to the analyser's own vectors, so the later visits show up in it without
        // asking again.
        const auto& marks = analyser.getPeriodMarks();
        ASSERT_EQ (marks.size(), 3u);
        EXPECT_EQ (marks[0], std::vector<int32_t> (2, c.expected)) << c.period;
        EXPECT_EQ (marks[1], std::vector<int32_t> (2, c.expected)) << c.period;
        EXPECT_TRUE (marks[2].empty());

        // The visit at one hop adds two marks to frame 1, which then has four, and two to frame 2.
        // The visit at two hops adds two more to frame 2; its other positions would belong to a
        // frame 3 that does not exist.
        analyser.markPeriods (c.sizes.hop, block.data());
        analyser.markPeriods (2 * c.sizes.hop, block.data());
        EXPECT_EQ (marks[1].size(), 4u);
        EXPECT_EQ (marks[2].size(), 4u) << "positions past the last frame end the visit";
    }
}

TEST (PitchFrameAnalyser, PeriodMarksSkipFramesWithoutAUsableLag)
{
    PitchFrameAnalyser analyser (normalRate);
    const auto block = periodicBlock (normalRate.frameSize, 100.0);

    analyser.setLagCurve (std::vector<float> (4, 1.0f));
    for (int k = 0; k < 4; ++k)
        analyser.markPeriods (k * normalRate.hop, block.data());

    for (const auto& marks : analyser.getPeriodMarks())
        EXPECT_TRUE (marks.empty()) << "a lag of 1 marks nothing";

    // Lags that would read past the block are skipped rather than read out of bounds.
    analyser.setLagCurve ({ 5000.0f, 100.0f });
    // The lag of 5000 exceeds the block of 4096 samples, so frame 0 stays unmarked. Skipping it
    // does not end the visit: the later positions fall into frame 1, whose lag of 100 is usable.
    analyser.markPeriods (0, block.data());
    EXPECT_TRUE (analyser.getPeriodMarks()[0].empty());
    EXPECT_TRUE (analyser.getPeriodMarks()[1].empty() == false);

    // Nothing is marked before the lags are known.
    PitchFrameAnalyser fresh (normalRate);
    // With no lag curve set there are no frames to mark, so even the outer vector stays empty.
    fresh.markPeriods (0, block.data());
    EXPECT_TRUE (fresh.getPeriodMarks().empty());
}
