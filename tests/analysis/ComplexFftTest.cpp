/*
 * Checks a complex Fourier transform on separate real and imaginary float arrays, in a fast
 * variant used here for powers of two and a discrete one used for other sizes. Seeded random
 * signals go through both directions and are compared with a direct double-precision sum, while
 * further tests pin down the sign of the exponent, the missing scaling and the reported shape. The
 * last test builds and runs transforms on several threads at once and expects identical output.
 */
#include "analysis/ComplexFft.h"

#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <complex>
#include <string>
#include <vector>

namespace
{
    using Spectrum = std::vector<std::complex<double>>;

    // Sums the definition directly, without scaling; sign is -1 for the forward transform and +1
    // for the inverse. The twiddle factors repeat every n steps, so one table serves all products:
    // with n = 8, k = 3 and t = 5, 15 % 8 picks entry 7.
    Spectrum naiveDft (const std::vector<float>& re, const std::vector<float>& im, double sign)
    {
        const auto n = re.size();
        Spectrum twiddle (n), out (n);

        for (size_t i = 0; i < n; ++i)
            twiddle[i] = std::polar (1.0, sign * 2.0 * M_PI * static_cast<double> (i) / static_cast<double> (n));

        for (size_t k = 0; k < n; ++k)
        {
            std::complex<double> sum;
            for (size_t t = 0; t < n; ++t)
                sum += std::complex<double> (re[t], im[t]) * twiddle[(k * t) % n];
            out[k] = sum;
        }

        return out;
    }

    // The same n and seed must give the same signal, since the thread test compares results from
    // separately generated inputs.
    std::vector<float> randomSignal (size_t n, uint32_t seed)
    {
        SeededRandom random (seed);
        std::vector<float> v (n);
        for (auto& x : v)
            x = static_cast<float> (random.uniform (-1.0, 1.0));
        return v;
    }

    /** Largest deviation relative to the largest reference magnitude. */
    double relativeError (const std::vector<float>& re, const std::vector<float>& im, const Spectrum& reference)
    {
        // Dividing by the largest magnitude of the whole spectrum, not bin by bin, keeps bins near
        // zero from turning ordinary rounding into a huge error.
        double worst = 0.0, scale = 0.0;
        for (size_t k = 0; k < reference.size(); ++k)
        {
            worst = std::max (worst, std::abs (std::complex<double> (re[k], im[k]) - reference[k]));
            scale = std::max (scale, std::abs (reference[k]));
        }
        return worst / scale;
    }

    struct FftCase
    {
        int size;
        // Selects the fast variant; the cases below set it only for powers of two.
        bool fast;
        int arrayOffset;   // floats past an aligned start: odd offsets take the copying path
    };

    class ComplexFftAgainstDft : public ::testing::TestWithParam<FftCase> {};
}

TEST_P (ComplexFftAgainstDft, ForwardAndInverseMatchTheNaiveTransform)
{
    const auto param = GetParam();
    const auto n = static_cast<size_t> (param.size);
    const ComplexFft fft (param.size, param.fast);

    const auto re = randomSignal (n, 11u + static_cast<uint32_t> (n));
    const auto im = randomSignal (n, 23u + static_cast<uint32_t> (n));

    // Place every array at the requested offset inside a larger buffer.
    const auto offset = static_cast<size_t> (param.arrayOffset);
    // Four arrays of n floats, each followed by a gap of 8, which leaves room for offsets up to 8.
    // For n = 64 and offset 3 they start at 3, 75, 147 and 219, and the last ends at 283 of 288.
    std::vector<float> storage (4 * (n + 8), 0.0f);
    float* inRe = storage.data() + offset;
    float* inIm = inRe + n + 8;
    float* outRe = inIm + n + 8;
    float* outIm = outRe + n + 8;
    std::copy (re.begin(), re.end(), inRe);
    std::copy (im.begin(), im.end(), inIm);

    fft.forward (inRe, inIm, outRe, outIm);
    // The tolerance grows with log2 of the size, as rounding builds up over the stages. Adding 1
    // keeps it above zero for n = 1, where it is 2e-6; for 4096 it is about 2.4e-5.
    EXPECT_LT (relativeError ({ outRe, outRe + n }, { outIm, outIm + n }, naiveDft (re, im, -1.0)), 2e-6 * std::log2 (double (n) + 1.0));

    // The inverse gets the original input, not the forward output, so matching errors in the two
    // directions cannot cancel out.
    fft.inverse (inRe, inIm, outRe, outIm);
    EXPECT_LT (relativeError ({ outRe, outRe + n }, { outIm, outIm + n }, naiveDft (re, im, +1.0)), 2e-6 * std::log2 (double (n) + 1.0));

    // The input arrays are left as they were.
    EXPECT_EQ (std::vector<float> (inRe, inRe + n), re);
    EXPECT_EQ (std::vector<float> (inIm, inIm + n), im);
}

INSTANTIATE_TEST_SUITE_P (Sizes, ComplexFftAgainstDft,
                          ::testing::Values (FftCase { 1, true, 0 }, FftCase { 2, true, 1 }, FftCase { 8, true, 0 },
                                             FftCase { 64, true, 3 }, FftCase { 256, true, 0 }, FftCase { 1024, true, 1 },
                                             FftCase { 4096, true, 0 }, FftCase { 7, false, 0 }, FftCase { 12, false, 1 },
                                             FftCase { 100, false, 0 }, FftCase { 5120, false, 0 },
                                             FftCase { 5120, false, 1 }, FftCase { 10240, false, 0 }),
                          [] (const ::testing::TestParamInfo<FftCase>& testInfo)
                          {
                              const auto& c = testInfo.param;
                              // Test names must be unique and alphanumeric; the suffix separates
                              // the two discrete cases of size 5120.
                              return std::string (c.fast ? "Fast" : "Discrete") + std::to_string (c.size)
                                   + (c.arrayOffset != 0 ? "Unaligned" : "");
                          });

TEST (ComplexFft, ForwardUsesTheNegativeExponentAndNoScaling)
{
    constexpr int n = 16;
    constexpr int bin = 3;
    const ComplexFft fft (n, true);
    std::vector<float> re (n), im (n), outRe (n), outIm (n);

    for (int t = 0; t < n; ++t)
    {
        // A single rotation with a positive exponent. A forward transform with the negative
        // exponent gathers it in bin 3 with value 16; the opposite sign would put it in bin 13,
        // and scaling by 1/n would leave 1.
        re[t] = static_cast<float> (std::cos (2.0 * M_PI * bin * t / n));
        im[t] = static_cast<float> (std::sin (2.0 * M_PI * bin * t / n));
    }

    fft.forward (re.data(), im.data(), outRe.data(), outIm.data());

    for (int k = 0; k < n; ++k)
    {
        EXPECT_NEAR (outRe[k], k == bin ? float (n) : 0.0f, 1e-4f) << "bin " << k;
        EXPECT_NEAR (outIm[k], 0.0f, 1e-4f) << "bin " << k;
    }
}

// Neither direction divides by the size, so a caller who wants the original signal back has to do
// so.
TEST (ComplexFft, RoundTripMultipliesBySize)
{
    for (const auto& [size, fast] : { std::pair { 512, true }, std::pair { 16384, true }, std::pair { 5120, false }, std::pair { 10240, false } })
    {
        const ComplexFft fft (size, fast);
        const auto n = static_cast<size_t> (size);
        const auto re = randomSignal (n, 5);
        const auto im = randomSignal (n, 6);
        std::vector<float> midRe (n), midIm (n), backRe (n), backIm (n);

        fft.forward (re.data(), im.data(), midRe.data(), midIm.data());
        fft.inverse (midRe.data(), midIm.data(), backRe.data(), backIm.data());

        float worst = 0.0f;
        for (size_t i = 0; i < n; ++i)
            worst = std::max ({ worst, std::abs (backRe[i] - float (size) * re[i]), std::abs (backIm[i] - float (size) * im[i]) });

        // Dividing by the size brings the error back to the scale of the input, so one limit suits
        // every size.
        EXPECT_LT (worst / float (size), 1e-5f) << "size " << size;
    }
}

TEST (ComplexFft, ReportsItsShape)
{
    const ComplexFft fast (4096, true);
    EXPECT_TRUE (fast.isFast());
    // 4096 is 2 to the power of 12.
    EXPECT_EQ (fast.getOrder(), 12);
    EXPECT_EQ (fast.getSize(), 4096);

    const ComplexFft discrete (10240, false);
    EXPECT_FALSE (discrete.isFast());
    EXPECT_EQ (discrete.getSize(), 10240);
}

TEST (ComplexFftThreads, TransformsBuiltAndRunOnManyThreadsAgree)
{
    // Plans are created lazily under a shared lock; every thread must get a working transform.
    constexpr int threadCount = 8;
    const std::vector<int> sizes { 256, 5120, 1024, 10240, 4096, 768 };
    // Each thread appends only to its own element, and the outer vector is never resized while
    // they run, so no lock is needed here.
    std::vector<std::vector<float>> results (threadCount);
    std::vector<std::thread> threads;

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([t, &sizes, &results]
        {
            // Only the first round is recorded; the others keep construction and transforms
            // overlapping between threads.
            for (int round = 0; round < 20; ++round)
            {
                for (const auto size : sizes)
                {
                    // The bit test is zero only for powers of two: 1024 & 1023 is 0, while 768 &
                    // 767 is 512 and selects the discrete variant.
                    const ComplexFft fft (size, (size & (size - 1)) == 0);
                    const auto n = static_cast<size_t> (size);
                    const auto re = randomSignal (n, 99);
                    const std::vector<float> im (n, 0.0f);
                    std::vector<float> outRe (n), outIm (n);
                    fft.forward (re.data(), im.data(), outRe.data(), outIm.data());
                    if (round == 0)
                        results[static_cast<size_t> (t)].insert (results[static_cast<size_t> (t)].end(), outRe.begin(), outRe.end());
                }
            }
        });

    // The joins must come before the comparison, which reads what the threads wrote.
    for (auto& thread : threads)
        thread.join();

    for (int t = 1; t < threadCount; ++t)
        EXPECT_EQ (results[static_cast<size_t> (t)], results[0]) << "thread " << t;
}
