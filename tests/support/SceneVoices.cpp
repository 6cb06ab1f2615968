/*
 * Builds each voice from a SungVoiceSettings::melody call with note numbers, note length, gap and
 * rate, then adjusts single fields.
 */
#include "SceneVoices.h"

SungVoiceSettings SceneVoices::breathyPhrase (double sampleRate, double seconds)
{
    // Each note and its gap fill a fifth of the length: 5 s gives notes of 0.9 s and gaps of 0.1
    // s. The length must exceed 0.5 s for the notes to last at all.
    auto settings = SungVoiceSettings::melody ({ 57.0f, 60.0f, 64.0f, 62.0f, 55.0f }, seconds / 5.0 - 0.1, 0.1, sampleRate);
    settings.breathSnrDb = 30.0f;
    settings.jitter = 0.003f;
    settings.sibilants.push_back ({ seconds * 0.5, 0.08, -24.0f });
    settings.length = seconds;
    return settings;
}

SungVoiceSettings SceneVoices::vibratoPhrase (int channels)
{
    auto settings = SungVoiceSettings::melody ({ 57.0f, 60.0f, 64.0f, 62.0f }, 0.6, 0.05, 44100.0);
    settings.numChannels = channels;
    settings.notes[1].vibratoCents = 40.0f;
    settings.breathSnrDb = 30.0f;
    return settings;
}

SungVoiceSettings SceneVoices::twoNoteTake (double noteSeconds, int channels, double sampleRate)
{
    auto settings = SungVoiceSettings::melody ({ 57.0f, 62.0f }, noteSeconds, 0.05, sampleRate);
    settings.numChannels = channels;
    return settings;
}

SungVoiceSettings SceneVoices::heldNote (float midiNote, double seconds, double sampleRate, float vibratoCents, float breathSnrDb)
{
    // A single note needs no gap.
    auto settings = SungVoiceSettings::melody ({ midiNote }, seconds, 0.0, sampleRate);
    settings.notes[0].vibratoCents = vibratoCents;
    settings.breathSnrDb = breathSnrDb;
    return settings;
}
