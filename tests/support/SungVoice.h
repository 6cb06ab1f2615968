#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <limits>
#include <vector>

/** A deterministic sung-voice generator with a known pitch curve.

    The voice is a band-limited glottal pulse train (harmonics with a -6 dB/octave source tilt and
    zero phase, so each period is a pulse) shaped by a five-formant cascade vocal-tract response,
    with notes, glides, vibrato, jitter, shimmer, breath noise, sibilant bursts and silences, at any
    sample rate, mono or stereo. The same settings and seed always give the same samples.
    VoiceRealism adds what makes real voices harder to analyse; it is off by default, so earlier
    settings keep giving the same samples.
*/
enum class Vowel { a, e, i, o, u };

struct FormantSet
{
    float frequency[5];
    float bandwidth[5];
};

FormantSet formantsOf (Vowel vowel);

struct VoiceNote
{
    double start = 0.0;            // seconds
    double duration = 0.5;         // seconds
    float midiNote = 60.0f;        // 69 = 440 Hz
    double glide = 0.0;            // seconds of glide from the previous note when it ends where this starts
    float vibratoCents = 0.0f;     // peak deviation
    float vibratoRate = 5.5f;      // Hz
    Vowel vowel = Vowel::a;
    float levelDb = -12.0f;        // RMS of the voiced part in dB full scale
};

struct SibilantBurst
{
    double start = 0.0;
    double duration = 0.1;
    float levelDb = -24.0f;
};

/** What a real voice and room add to the idealised voice. Every field's default leaves the voice
    as it was. */
struct VoiceRealism
{
    float pulseAsymmetry = 0.0f;     // 0: zero-phase harmonics; 1: the phases of an asymmetric glottal pulse
    float tiltPerDb = 0.0f;          // extra source tilt, dB/octave per dB a note lies below -12 dB
    float aspirationDb = -std::numeric_limits<float>::infinity();   // glottal-cycle noise over the voiced RMS
    float scoopCents = 0.0f;         // notes after a rest start this far below and rise into the note
    double scoopSeconds = 0.08;
    float driftCents = 0.0f;         // peak of a slow wander of the pitch
    float creakChance = 0.0f;        // share of notes that end in a creaky stretch
    double creakSeconds = 0.12;
    float creakJitter = 0.06;        // relative period deviation inside a creaky stretch
    double secondChannelDelay = 0.0; // seconds
    float roomLevelDb = -std::numeric_limits<float>::infinity();    // second channel's reverberation over its direct sound
    double roomDecaySeconds = 0.3;   // 60 dB decay

    /** Every effect on at an ordinary strength. */
    static VoiceRealism lessFlattering();
};

struct SungVoiceSettings
{
    double sampleRate = 44100.0;
    int numChannels = 1;
    uint32_t seed = 1;
    double length = 0.0;           // seconds; 0 ends 0.2 s after the last note or burst

    std::vector<VoiceNote> notes;
    std::vector<SibilantBurst> sibilants;

    float jitter = 0.0f;           // standard deviation of each period's length, relative
    float shimmerDb = 0.0f;        // standard deviation of each period's level, dB
    float breathSnrDb = std::numeric_limits<float>::infinity();   // voiced RMS over breath-noise RMS
    float noiseFloorDb = -std::numeric_limits<float>::infinity(); // constant background noise
    float formantScale = 1.0f;     // scales every formant frequency (about 1.15 for a female voice)
    double attack = 0.02;          // seconds of onset and offset ramps of non-legato notes
    double release = 0.03;
    float secondChannelGain = 0.7f;
    VoiceRealism realism;

    /** Notes of equal length separated by gaps (a gap of 0 makes them legato). */
    static SungVoiceSettings melody (const std::vector<float>& midiNotes, double noteSeconds, double gapSeconds,
                                 double sampleRate = 44100.0);
};

struct GeneratedVoice
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;

    /** Intended fundamental per sample in Hz (jitter excluded), 0 where no note sounds. */
    std::vector<float> fundamental;

    /** The fundamental the voice actually sings per sample in Hz: the intended one with each
        period's jitter applied, 0 where no note sounds. */
    std::vector<float> sungFundamental;

    /** Start times in seconds of every note, in order. */
    std::vector<double> noteStarts;

    int numSamples() const noexcept { return audio.getNumSamples(); }

    bool isVoicedAt (int sample) const;

    /** Fundamental in Hz at samples hop * i + offset for every i inside the audio (0 when unvoiced). */
    std::vector<float> pitchAtHops (int hop, int offset) const;

    /** The same as note numbers (69 = 440 Hz), 0 where unvoiced. */
    std::vector<float> noteNumbersAtHops (int hop, int offset) const;

    /** The channel as a plain vector. */
    std::vector<float> channel (int index) const;
};

GeneratedVoice generateSungVoice (const SungVoiceSettings& settings);

float midiNoteToHz (float midiNote) noexcept;
float hzToMidiNote (float hz) noexcept;
