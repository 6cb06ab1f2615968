/*
 * Builds mono test signals as vectors of floats. The generators take their length from
 * sampleCount, and the noises draw from a SeededRandom made inside the call, so no state passes
 * from one call to the next. Harmonic tones and coloured noises are built at their natural level
 * first and scaled afterwards, since their peak is known only once all samples exist.
 */
#include "SignalGenerators.h"

#include "SeededRandom.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = 2.0 * 3.141592653589793;

    size_t sampleCount (double sampleRate, double seconds)
    {
        // Rounding keeps a product just under a whole number from losing a sample: 440.9999 gives
        // 441, not 440. A negative duration gives an empty signal.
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

    // Harmonics at or above Nyquist would alias, so the loop ends there: at 44100 Hz with an f0 of
    // 5000 Hz the last one is k = 4 (20000 Hz).
    for (int k = 1; k <= count && k * f0 < sampleRate / 2.0; ++k)
        for (size_t s = 0; s < sum.size(); ++s)
            sum[s] += std::sin (twoPi * k * f0 * static_cast<double> (s) / sampleRate);

    double peak = 0.0;
    for (const auto v : sum)
        peak = std::max (peak, std::abs (v));

    std::vector<float> out (sum.size());
    // A sum that is zero throughout, as with a count of 0, stays silent instead of being divided
    // by zero.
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

namespace
{
    struct OnePoleLowPass
    {
        OnePoleLowPass (double corner, double sampleRate)
            : coefficient (std::exp (-2.0 * 3.141592653589793 * corner / sampleRate)) {}

        // The two weights add up to 1, so a constant input passes at unchanged level once the
        // state has settled.
        double process (double x) { return state = (1.0 - coefficient) * x + coefficient * state; }

        double coefficient = 0.0, state = 0.0;
    };
}

std::vector<float> makeColouredNoise (NoiseColour colour, double sampleRate, double seconds, float peak, uint32_t seed)
{
    constexpr double breathLow = 300.0, breathHigh = 2500.0, lowPassCorner = 400.0;
    constexpr double brownLeak = 0.998;   // keeps the integration from wandering off

    SeededRandom random (seed);
    std::vector<float> out (sampleCount (sampleRate, seconds));
    double pink[3] {}, brown = 0.0;
    OnePoleLowPass upper (breathHigh, sampleRate), lower (breathLow, sampleRate);
    OnePoleLowPass first (lowPassCorner, sampleRate), second (lowPassCorner, sampleRate);

    for (auto& v : out)
    {
        const double w = random.gaussian();

        switch (colour)
        {
            case NoiseColour::white:     v = static_cast<float> (w); break;
            case NoiseColour::pink:
                // Three one-pole sections approximate -3 dB per octave (Kellet's economy filter).
                pink[0] = 0.99765 * pink[0] + w * 0.0990460;
                pink[1] = 0.96300 * pink[1] + w * 0.2965164;
                pink[2] = 0.57000 * pink[2] + w * 1.0526913;
                v = static_cast<float> (pink[0] + pink[1] + pink[2] + w * 0.1848);
                break;
            case NoiseColour::brown:     brown = brownLeak * brown + w; v = static_cast<float> (brown); break;
            // Well below 300 Hz both filters pass nearly the same signal, which cancels in the
            // difference; what remains is the band between the two corners.
            case NoiseColour::breath:    v = static_cast<float> (upper.process (w) - lower.process (w)); break;
            case NoiseColour::lowPassed: v = static_cast<float> (second.process (first.process (w))); break;
        }
    }

    float largest = 0.0f;
    for (const auto v : out)
        largest = std::max (largest, std::abs (v));
    // An empty or silent signal has no peak to scale by and is left as it is.
    if (largest > 0.0f)
        for (auto& v : out)
            v *= peak / largest;

    return out;
}
