#include "dsp/SignalProcessing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numeric>

using ::testing::ElementsAre;

namespace
{
    void expectValues (const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1e-6f)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], tolerance) << "index " << i;
    }

    double magnitudeResponse (const std::vector<float>& kernel, double cyclesPerSample)
    {
        std::complex<double> sum;
        for (size_t i = 0; i < kernel.size(); ++i)
            sum += double (kernel[i]) * std::polar (1.0, -2.0 * M_PI * cyclesPerSample * double (i));
        return std::abs (sum);
    }
}

TEST (SignalProcessing, RoundsHalfAwayFromZero)
{
    EXPECT_EQ (roundHalfAway (0.5f), 1);
    EXPECT_EQ (roundHalfAway (-0.5f), -1);
    EXPECT_EQ (roundHalfAway (1.49f), 1);
    EXPECT_EQ (roundHalfAway (2.5f), 3);
    EXPECT_EQ (roundHalfAway (-2.5), -3);
    EXPECT_EQ (roundHalfAway (-0.49), 0);
}

TEST (SignalProcessing, HannWindowsArePeriodicOrSymmetric)
{
    expectValues (makeHannWindow (4, false), { 0.0f, 0.5f, 1.0f, 0.5f });
    expectValues (makeHannWindow (4, true), { 0.0f, 0.75f, 0.75f, 0.0f });
    expectValues (makeHannWindow (1, true), { 0.0f });
    EXPECT_TRUE (makeHannWindow (0, false).empty());
    EXPECT_TRUE (makeHannWindow (-3, true).empty());

    std::vector<float> filled (4096, -1.0f);
    fillHannWindow (4096, filled.data());
    EXPECT_EQ (filled, makeHannWindow (4096, false));
    EXPECT_EQ (filled[0], 0.0f);
    EXPECT_NEAR (filled[2048], 1.0f, 1e-7f);
}

TEST (SignalProcessing, HammingWindowIsSymmetric)
{
    expectValues (makeHammingWindow (5), { 0.08f, 0.54f, 1.0f, 0.54f, 0.08f });
    expectValues (makeHammingWindow (2), { 0.08f, 0.08f });
}

TEST (SignalProcessing, LowPassKernelsSumToOneAndPassTheirBand)
{
    const std::vector<std::pair<int, float>> used { { 60, 0.035f }, { 60, 0.2f }, { 70, 0.1f }, { 30, 0.16f }, { 20, 0.09f },
                                                    { 30, 0.2f }, { 30, 0.3f }, { 10, 0.4f }, { 30, 0.25f }, { 7, 0.3f } };

    for (const auto& [taps, cutoff] : used)
    {
        const auto kernel = makeLowPassKernel (taps, cutoff);
        ASSERT_EQ (kernel.size(), size_t (taps));
        EXPECT_NEAR (std::accumulate (kernel.begin(), kernel.end(), 0.0), 1.0, 1e-6) << taps << " taps, cutoff " << cutoff;

        for (int i = 0; i < taps; ++i)
            EXPECT_NEAR (kernel[size_t (i)], kernel[size_t (taps - 1 - i)], 1e-7f) << "kernels are symmetric";
    }

    // The cutoff is a fraction of Nyquist: (60, 0.2) passes 0.02 cycles per sample and stops 0.25.
    const auto kernel = makeLowPassKernel (60, 0.2f);
    EXPECT_NEAR (magnitudeResponse (kernel, 0.02), 1.0, 0.01);
    EXPECT_LT (magnitudeResponse (kernel, 0.25), 0.003);
    EXPECT_GT (magnitudeResponse (kernel, 0.1), 0.3);
    EXPECT_LT (magnitudeResponse (kernel, 0.1), 0.7);
}

TEST (SignalProcessing, ConvolveCurveLengthsFollowTheKernelParity)
{
    std::vector<float> curve (100);
    std::iota (curve.begin(), curve.end(), 0.0f);

    EXPECT_EQ (convolveCurve (curve, std::vector<float> (7, 1.0f / 7), false).size(), 99u);
    EXPECT_EQ (convolveCurve (curve, std::vector<float> (30, 1.0f / 30), true).size(), 100u);
    EXPECT_EQ (convolveCurve (curve, std::vector<float> (100, 0.01f), false), curve);
    EXPECT_EQ (convolveCurve (curve, std::vector<float> (150, 0.01f), true), curve);
}

TEST (SignalProcessing, ConvolveCurveMirrorsTheEndsIncludingTheEdgeSample)
{
    const std::vector<float> curve { 10, 11, 12, 13, 14, 15, 16, 17 };

    // A delta at the first tap reads the padded sequence itself: the mirrored lead-in first.
    const auto lead = convolveCurve (curve, { 1, 0, 0, 0 }, false);
    EXPECT_THAT (lead, ElementsAre (11, 10, 10, 11, 12, 13, 14, 15));

    // A delta at the last tap reads the far end: the mirrored tail.
    const auto tail = convolveCurve (curve, { 0, 0, 0, 1 }, false);
    EXPECT_THAT (tail, ElementsAre (11, 12, 13, 14, 15, 16, 17, 17));

    // An odd kernel centred on its middle tap returns the curve without its last value.
    const auto odd = convolveCurve (curve, { 0, 1, 0 }, true);
    EXPECT_THAT (odd, ElementsAre (10, 11, 12, 13, 14, 15, 16));
}

TEST (SignalProcessing, ConvolveCurveOfAConstant)
{
    const std::vector<float> constant (200, 3.0f);
    const auto kernel = makeLowPassKernel (30, 0.2f);

    for (const auto v : convolveCurve (constant, kernel, false))
        EXPECT_NEAR (v, 3.0f, 1e-5f);

    // With zero padding the ends fall towards half the constant: the first output sees the upper
    // half of the even kernel, the last one (half a sample later) that half plus the middle tap.
    const auto padded = convolveCurve (constant, kernel, true);
    ASSERT_EQ (padded.size(), 200u);
    EXPECT_NEAR (padded.front(), 1.5f, 1e-5f);
    EXPECT_NEAR (padded.back(), 3.0f * (0.5f + kernel[15]), 1e-5f);
    EXPECT_NEAR (padded[100], 3.0f, 1e-5f);
}

TEST (SignalProcessing, PearsonCorrelation)
{
    const std::vector<float> ramp { 1, 2, 3, 4, 5, 6 };
    const std::vector<float> falling { 6, 5, 4, 3, 2, 1, 100 };   // longer than a: the tail is ignored
    const std::vector<float> constant (6, 2.5f);

    EXPECT_NEAR (pearsonCorrelation (ramp, ramp), 1.0f, 1e-6f);
    EXPECT_NEAR (pearsonCorrelation (ramp, falling), -1.0f, 1e-6f);
    EXPECT_EQ (pearsonCorrelation (constant, ramp), 0.0f);
    EXPECT_EQ (pearsonCorrelation (ramp, constant), 0.0f);
    EXPECT_EQ (pearsonCorrelation ({}, {}), 0.0f);
}

TEST (SignalProcessing, LinearRegressionOverAnIndexRange)
{
    std::vector<float> line (20);
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = 2.0f + 0.5f * float (i);
    line[0] = 1000.0f;   // outside the range

    const auto [intercept, slope] = linearRegression (line, 3, 10);
    EXPECT_NEAR (intercept, 2.0f, 1e-5f);
    EXPECT_NEAR (slope, 0.5f, 1e-6f);

    const std::vector<float> flat (8, 7.0f);
    const auto fit = linearRegression (flat, 0, 8);
    EXPECT_EQ (fit.second, 0.0f);
    EXPECT_NEAR (fit.first, 7.0f, 1e-6f);

    const auto single = linearRegression (flat, 2, 3);
    EXPECT_EQ (single.second, 0.0f) << "one point: flat, not a division by zero";
    EXPECT_EQ (single.first, 7.0f);
}

TEST (SignalProcessing, RobustRangeAverage)
{
    const std::vector<float> values { 99, 60, 61, 62, 63, 64, 65, 99, 70, 70, 70, 70, 70, 70, 70, 99 };

    // Fewer than seven flagged values: their plain mean.
    std::vector<bool> six (values.size(), false);
    for (int i = 1; i <= 6; ++i)
        six[size_t (i)] = true;
    EXPECT_NEAR (robustRangeAverage (0, 16, values.data(), six), 62.5f, 1e-5f);

    // None flagged: the mean of the whole range.
    const std::vector<bool> none (values.size(), false);
    EXPECT_NEAR (robustRangeAverage (1, 4, values.data(), none), 61.0f, 1e-5f);
    EXPECT_EQ (robustRangeAverage (3, 3, values.data(), none), 0.0f);

    // Seven identical flagged values.
    std::vector<bool> sevenSame (values.size(), false);
    for (int i = 8; i <= 14; ++i)
        sevenSame[size_t (i)] = true;
    EXPECT_FLOAT_EQ (robustRangeAverage (0, 16, values.data(), sevenSame), 70.0f);
}

TEST (SignalProcessing, RobustRangeAverageIgnoresOutliers)
{
    // Twelve values near 60 with a slight spread, three far outliers on each side.
    const std::vector<float> values { 48, 49, 50, 59.9f, 60.0f, 60.1f, 59.95f, 60.05f, 60.0f, 59.9f,
                                      60.1f, 60.0f, 60.0f, 59.95f, 60.05f, 70, 71, 72 };
    const std::vector<bool> all (values.size(), true);
    EXPECT_NEAR (robustRangeAverage (0, int (values.size()), values.data(), all), 60.0f, 0.05f);

    // The same values with every outlier unflagged give the same answer.
    std::vector<bool> inliers (values.size(), true);
    for (const int i : { 0, 1, 2, 15, 16, 17 })
        inliers[size_t (i)] = false;
    EXPECT_NEAR (robustRangeAverage (0, int (values.size()), values.data(), inliers), 60.0f, 0.05f);
}

// Against std::log over magnitudes from the guard alone to far above any spectrum's, and the
// values the vector form hands to std::log: infinities, NaN, zero sums, a group cut short.
TEST (SignalProcessing, ScaledLogsFollowTheLibraryLogarithm)
{
    constexpr float guard = 1e-9f, scale = 0.434294482f;
    std::vector<float> m;

    for (double v = 0.0; v < 1e7; v = v * 1.37 + 1e-10)
        m.push_back (float (v));

    m.insert (m.end(), { 1.0f - guard, 0.70710677f, 0.7071068f, 1.4142135f, 0.5f, 2.0f,
                         std::numeric_limits<float>::infinity(), 3.0f, 4.0f, 5.0f,
                         std::numeric_limits<float>::quiet_NaN(), -guard, 7.0f });

    std::vector<float> out (m.size());
    scaledLogs (m.data(), out.data(), m.size(), guard, scale);

    for (size_t k = 0; k < m.size(); ++k)
    {
        const float expected = std::log (m[k] + guard) * scale;

        if (! std::isfinite (expected))
        {
            EXPECT_EQ (std::isnan (out[k]), std::isnan (expected)) << m[k];
            if (! std::isnan (expected))
            {
                EXPECT_EQ (out[k], expected) << m[k];
            }
            continue;
        }

        // A few ulps of the result, or of ln 2 times the exponent where the result is near 0.
        const float allowed = 4.0f * std::numeric_limits<float>::epsilon() * std::max (std::abs (expected), scale);
        EXPECT_NEAR (out[k], expected, allowed) << "m = " << m[k];
    }
}
