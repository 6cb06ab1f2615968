#pragma once

#include "support/SungVoice.h"

/** The sung voices that several tests and benchmarks render or analyse, set up in one place so
    that a test and the benchmark of the same path work on the same voice. */
struct SceneVoices
{
    /** Five notes with breath (30 dB), jitter and a sibilant in the middle, filling the length. */
    static SungVoiceSettings breathyPhrase (double sampleRate, double seconds);

    /** Four notes of 0.6 s (57, 60, 64, 62) 50 ms apart, vibrato on the second, breath at 30 dB. */
    static SungVoiceSettings vibratoPhrase (int channels);

    /** Two notes (57 and 62) of the given length, 50 ms apart. */
    static SungVoiceSettings twoNoteTake (double noteSeconds, int channels, double sampleRate = 44100.0);

    /** One held note, with vibrato and breath noise when asked. */
    static SungVoiceSettings heldNote (float midiNote, double seconds, double sampleRate, float vibratoCents = 0.0f,
                                       float breathSnrDb = std::numeric_limits<float>::infinity());
};
