#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The block and hop sizes that analysis, resynthesis and stored source data share, the source rate
    above which both double, how much audio the render-ahead keeps in a track's ring, and the rates
    (of files and of outputs) that hosts and devices use, which are all this system takes. */
struct EngineGeometry
{
    static constexpr int32_t blockSize = 4096;
    static constexpr int32_t hopSize = 256;
    static constexpr int32_t highRateBlockSize = 8192;   // sources above highRateThreshold
    static constexpr int32_t highRateHopSize = 512;
    static constexpr double highRateThreshold = 60000.0;
    static constexpr double ringTargetSeconds = 0.18;
    static constexpr double minSampleRate = 8000.0;
    static constexpr double maxSampleRate = 384000.0;

    /** The rate assumed until a host, a device or a file gives one. */
    static constexpr double defaultSampleRate = 44100.0;

    /** The rates sources are analysed at; a source at one of them is analysed at its own rate. */
    static constexpr double analysisRates[] { 44100.0, 48000.0, 88200.0, 96000.0 };

    static constexpr bool isSupportedRate (double rate) noexcept
    {
        return rate >= minSampleRate && rate <= maxSampleRate;   // false for NaN
    }

    static constexpr bool isHighRate (double rate) noexcept      { return rate > highRateThreshold; }
    static constexpr int32_t blockSizeFor (double rate) noexcept { return isHighRate (rate) ? highRateBlockSize : blockSize; }
    static constexpr int32_t hopSizeFor (double rate) noexcept   { return isHighRate (rate) ? highRateHopSize : hopSize; }

    /** The supported range as the messages give it: "8000 Hz to 384000 Hz", "8 kHz to 384 kHz". */
    static juce::String rateRangeInHertz()
    {
        return juce::String (juce::roundToInt (minSampleRate)) + " Hz to " + juce::String (juce::roundToInt (maxSampleRate)) + " Hz";
    }

    static juce::String rateRangeInKilohertz()
    {
        return juce::String (juce::roundToInt (minSampleRate / 1000.0)) + " kHz to "
             + juce::String (juce::roundToInt (maxSampleRate / 1000.0)) + " kHz";
    }
};
