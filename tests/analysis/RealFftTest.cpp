#include "analysis/RealFft.h"

#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>
#include <vector>

namespace
{
    using Spectrum = std::vector<std::complex<double>>;

    /** e^(sign 2 pi i m / n) for every m. */
    Spectrum twiddles (size_t n, double sign)
    {
        Spectrum w (n);
        for (size_t m = 0; m < n; ++m)
            w[m] = std::polar (1.0, sign * 2.0 * M_PI * double (m) / double (n));
        return w;
    }

    /** Bins 0 to n / 2 of the plain DFT of a real signal. */
    Spectrum naiveRealDft (const std::vector<float>& x)
    {
        const auto n = x.size();
        const auto w = twiddles (n, -1.0);
        Spectrum out (n / 2 + 1);

        for (size_t k = 0; k < out.size(); ++k)
            for (size_t t = 0; t < n; ++t)
                out[k] += double (x[t]) * w[(k * t) % n];

        return out;
    }

    /** The unscaled inverse of a conjugate-symmetric spectrum given by its first n / 2 + 1 bins,
        the imaginary parts of bins 0 and n / 2 ignored. */
    std::vector<double> naiveRealInverse (const std::vector<float>& re, const std::vector<float>& im, size_t n)
    {
        const auto w = twiddles (n, 1.0);
        std::vector<double> out (n, 0.0);

        for (size_t t = 0; t < n; ++t)
            for (size_t k = 0; k < n; ++k)
            {
                const size_t bin = k <= n / 2 ? k : n - k;
                const bool edge = bin == 0 || bin == n / 2;
                const std::complex<double> value (re[bin], edge ? 0.0 : (k <= n / 2 ? im[bin] : -im[bin]));
                out[t] += (value * w[(k * t) % n]).real();
            }

        return out;
    }

    std::vector<float> randomValues (size_t n, uint32_t seed)
    {
        return SeededRandom (seed).uniformFloats (n, -1.0, 1.0);
    }

    constexpr double tolerance = 2e-6;   // relative to the largest reference value; float rounding
}

// Powers of two and the smooth sizes of the difference function, against the plain DFT, from
// arrays the shared plan was not made on (one float past an aligned start) as well.
TEST (RealFft, ForwardAndInverseMatchThePlainTransform)
{
    for (const int size : { 2, 4, 16, 400, 1024, 4096, 5120 })
    {
        for (const size_t offset : { size_t (0), size_t (1) })
        {
            SCOPED_TRACE (testing::Message() << size << " points, offset " << offset);
            const RealFft fft (size);
            const auto bins = size_t (fft.getBinCount());
            ASSERT_EQ (bins, size_t (size / 2 + 1));

            const auto signal = randomValues (size_t (size), uint32_t (size));
            std::vector<float> input (size_t (size) + offset), re (bins + offset), im (bins + offset);
            std::copy (signal.begin(), signal.end(), input.begin() + long (offset));
            fft.forward (input.data() + offset, re.data() + offset, im.data() + offset);

            const auto reference = naiveRealDft (signal);
            double worst = 0.0, scale = 0.0;
            for (size_t k = 0; k < bins; ++k)
            {
                worst = std::max (worst, std::abs (std::complex<double> (re[k + offset], im[k + offset]) - reference[k]));
                scale = std::max (scale, std::abs (reference[k]));
            }
            EXPECT_LT (worst / scale, tolerance);

            // Any bins, also imaginary parts at the two edges, which a real signal cannot have.
            const auto spectrumRe = randomValues (bins, uint32_t (size + 1));
            const auto spectrumIm = randomValues (bins, uint32_t (size + 2));
            std::vector<float> output (size_t (size) + offset);
            std::copy (spectrumRe.begin(), spectrumRe.end(), re.begin() + long (offset));
            std::copy (spectrumIm.begin(), spectrumIm.end(), im.begin() + long (offset));
            fft.inverse (re.data() + offset, im.data() + offset, output.data() + offset);

            const auto expected = naiveRealInverse (spectrumRe, spectrumIm, size_t (size));
            worst = 0.0;
            scale = 0.0;
            for (size_t t = 0; t < size_t (size); ++t)
            {
                worst = std::max (worst, std::abs (double (output[t + offset]) - expected[t]));
                scale = std::max (scale, std::abs (expected[t]));
            }
            EXPECT_LT (worst / scale, tolerance);

            // The inverse leaves its source as it was.
            EXPECT_TRUE (std::equal (spectrumRe.begin(), spectrumRe.end(), re.begin() + long (offset)));
            EXPECT_TRUE (std::equal (spectrumIm.begin(), spectrumIm.end(), im.begin() + long (offset)));
        }
    }
}

// Forward then inverse multiplies by the size.
TEST (RealFft, RoundTripScalesBySize)
{
    for (const int size : { 8, 4096, 10240 })
    {
        const RealFft fft (size);
        const auto signal = randomValues (size_t (size), 5);
        const auto bins = size_t (fft.getBinCount());
        std::vector<float> re (bins), im (bins), back (signal.size());
        fft.forward (signal.data(), re.data(), im.data());
        fft.inverse (re.data(), im.data(), back.data());

        for (size_t t = 0; t < signal.size(); ++t)
            ASSERT_NEAR (back[t] / float (size), signal[t], 1e-5f) << size << " points, sample " << t;
    }
}
