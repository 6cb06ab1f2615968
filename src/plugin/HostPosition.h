#pragma once

#include "model/DefaultTempo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

/** The host's position for one block, with the defaults that apply where the host tells nothing:
    120 BPM, 4/4, position 0, stopped. The signed sample position is negative during a pre-roll. */
struct HostPosition
{
    double bpm = DefaultTempo::bpm;
    int32_t numerator = 4;
    int32_t denominator = 4;
    int64_t samplePosition = 0;         // clamped at 0
    int64_t signedSamplePosition = 0;
    double seconds = 0.0;               // samplePosition / host rate
    double quarterNotes = 0.0;
    double loopStart = 0.0, loopEnd = 0.0;
    bool playing = false;
    bool looping = false;

    /** Asks the play head (null: the defaults stay) at the host rate. */
    static HostPosition read (juce::AudioPlayHead* playHead, double sampleRate);

    /** The same position a number of samples later (a chunk of a long host block). */
    HostPosition advancedBy (int32_t samples, double sampleRate) const noexcept;

    /** The jump test: more than 10 samples from where the last block said the host would be,
        while the host moved or plays. The entry's "none" marks make the first block a jump
        unless it starts exactly at 0. */
    static bool isJump (int32_t hostSample, int32_t expected, int32_t lastHostSample, bool playing) noexcept;

    static constexpr int64_t jumpTolerance = 10;
};
