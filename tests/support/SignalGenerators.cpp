#include "SignalGenerators.h"

#include "SeededRandom.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = 2.0 * 3.141592653589793;

    size_t sampleCount (double sampleRate, double seconds)
    {
        return static_cast<size_t> (std::max (0.0, std::round (sampleRate * seconds)));
    }
}

std::vector<float> makeSine (double sampleRate, double seconds, double frequency, float amplitude)
{
    std::vector<float> out (sampleCount (sampleRate, seconds));
    for (size_t s = 0; s < out.size(); ++s)
        out[s] = amplitude * static_cast<float> (std::sin (twoPi * frequency * static_cast<double> (s) / sampleRate));
    return out;
}

std::vector<float> makeHarmonicTone (double sampleRate, double seconds, double f0, int count, float amplitude)
{
    std::vector<double> sum (sampleCount (sampleRate, seconds), 0.0);

    for (int k = 1; k <= count && k * f0 < sampleRate / 2.0; ++k)
        for (size_t s = 0; s < sum.size(); ++s)
            sum[s] += std::sin (twoPi * k * f0 * static_cast<double> (s) / sampleRate);

    double peak = 0.0;
    for (const auto v : sum)
        peak = std::max (peak, std::abs (v));

    std::vector<float> out (sum.size());
    const double gain = peak > 0.0 ? amplitude / peak : 0.0;
    std::transform (sum.begin(), sum.end(), out.begin(), [gain] (double v) { return static_cast<float> (v * gain); });
    return out;
}

std::vector<float> makeWhiteNoise (double sampleRate, double seconds, float rms, uint32_t seed)
{
    SeededRandom random (seed);
    std::vector<float> out (sampleCount (sampleRate, seconds));
    for (auto& v : out)
        v = rms * static_cast<float> (random.gaussian());
    return out;
}

std::vector<float> makeSilence (double sampleRate, double seconds)
{
    return std::vector<float> (sampleCount (sampleRate, seconds), 0.0f);
}
