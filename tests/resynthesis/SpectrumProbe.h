/*
 * Measures test signals in two separate ways. The probe's constructor windows a stretch of
 * samples, transforms it once and keeps the power of each bin, and its const queries then only sum
 * or scan those bins, so one probe can answer many questions cheaply. The pitch estimate does not
 * use the spectrum: it compares the samples with delayed copies of themselves.
 */
#pragma once

#include "analysis/ComplexFft.h"

#include <algorithm>
#include <cmath>
#include <vector>

/** Plain measurements of a test signal: a Hann-windowed power spectrum, levels at frequencies, a
    spectral centroid and an autocorrelation pitch estimate. */
struct SpectrumProbe
{
    // The caller must supply size samples from start on, as nothing here checks the range. A size
    // of 4096 at 44100 Hz gives 2048 bins about 10.8 Hz apart; the bin at half the sample rate is
    // left out.
    SpectrumProbe (const std::vector<float>& signal, int start, int size, double sampleRateToUse)
        : sampleRate (sampleRateToUse), binWidth (sampleRateToUse / size), power (static_cast<size_t> (size / 2))
    {
        const ComplexFft fft (size, true);
        std::vector<float> re (static_cast<size_t> (size)), im (re.size()), outRe (re.size()), outIm (re.size());

        for (int i = 0; i < size; ++i)
            re[static_cast<size_t> (i)] = signal[static_cast<size_t> (start + i)]
                                        * static_cast<float> (0.5 - 0.5 * std::cos (2.0 * M_PI * i / size));

        fft.forward (re.data(), im.data(), outRe.data(), outIm.data());

        for (size_t k = 0; k < power.size(); ++k)
            power[k] = static_cast<double> (outRe[k]) * outRe[k] + static_cast<double> (outIm[k]) * outIm[k];
    }

    /** Peak level in dB within +-3 bins of a frequency. */
    double levelAt (double hz) const
    {
        const int centre = static_cast<int> (std::lround (hz / binWidth));
        double peak = 0.0;
        // Clamping both ends keeps the scan inside the spectrum. A frequency more than three bins
        // above it leaves the loop empty and reads as -300 dB.
        for (int k = std::max (0, centre - 3); k <= std::min (static_cast<int> (power.size()) - 1, centre + 3); ++k)
            peak = std::max (peak, power[static_cast<size_t> (k)]);
        return 10.0 * std::log10 (peak + 1e-30);
    }

    /** Power-weighted mean frequency between two frequencies. */
    double centroid (double fromHz, double toHz) const
    {
        double sum = 0.0, weighted = 0.0;
        // The first bin is rounded down, so it may lie just below fromHz, while toHz itself is
        // excluded. Adjoining bands can therefore share a bin.
        for (size_t k = static_cast<size_t> (fromHz / binWidth); k < power.size() && static_cast<double> (k) * binWidth < toHz; ++k)
        {
            sum += power[k];
            weighted += power[k] * static_cast<double> (k) * binWidth;
        }
        return sum > 0.0 ? weighted / sum : 0.0;
    }

    /** Total power in dB between two frequencies. */
    double bandLevel (double fromHz, double toHz) const
    {
        double sum = 0.0;
        for (size_t k = static_cast<size_t> (fromHz / binWidth); k < power.size() && static_cast<double> (k) * binWidth < toHz; ++k)
            sum += power[k];
        return 10.0 * std::log10 (sum + 1e-30);
    }

    double sampleRate, binWidth;
    std::vector<double> power;
};

/** Fundamental in Hz by normalised autocorrelation: the first lag (shortest period) whose
    correlation comes within 5 % of the best one between 60 and 1000 Hz. */
inline double estimateFundamental (const std::vector<float>& signal, int start, int length, double sampleRate)
{
    const int shortest = static_cast<int> (sampleRate / 1000.0), longest = static_cast<int> (sampleRate / 60.0);
    std::vector<double> correlation (static_cast<size_t> (longest + 2), 0.0);

    // One extra lag on each side gives the peak test its neighbours. At 44100 Hz the lags run from
    // 43 to 736, so the signal must reach 736 samples beyond the measured length.
    for (int lag = shortest - 1; lag <= longest + 1; ++lag)
    {
        double sum = 0.0, energyA = 0.0, energyB = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double a = signal[static_cast<size_t> (start + i)], b = signal[static_cast<size_t> (start + i + lag)];
            sum += a * b;
            energyA += a * a;
            energyB += b * b;
        }
        // Dividing by both energies keeps a swell or fade between the two stretches from favouring
        // a lag.
        correlation[static_cast<size_t> (lag)] = sum / std::sqrt (energyA * energyB + 1e-30);
    }

    const double best = *std::max_element (correlation.begin() + shortest, correlation.begin() + longest + 1);

    for (int lag = shortest; lag <= longest; ++lag)
    {
        const double c = correlation[static_cast<size_t> (lag)];
        // Multiples of the period correlate almost as well as the period itself, so taking the
        // first near-best peak avoids an answer an octave too low.
        if (c >= 0.95 * best && c >= correlation[static_cast<size_t> (lag - 1)] && c >= correlation[static_cast<size_t> (lag + 1)])
        {
            // Parabolic refinement of the peak.
            const double l = correlation[static_cast<size_t> (lag - 1)], r = correlation[static_cast<size_t> (lag + 1)];
            const double denominator = l - 2.0 * c + r;
            // With l = 0.90, c = 1.00 and r = 0.96 the offset is 0.5 x -0.06 / -0.14, about 0.21,
            // so lag 200 becomes 200.21.
            const double offset = denominator != 0.0 ? 0.5 * (l - r) / denominator : 0.0;
            return sampleRate / (lag + offset);
        }
    }

    // Reached when no lag in the range is a local peak close enough to the best.
    return 0.0;
}
