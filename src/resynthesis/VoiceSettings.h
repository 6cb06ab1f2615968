#pragma once

/** The settings of one harmony voice row, as the renderer uses them for a frame. */
struct VoiceSettings
{
    float volume = 100.0f;     // percent, 0 to 100
    float pan = 0.0f;          // -100 (left) to 100 (right)
    float pitch = 0.0f;        // semitones
    float formants = 0.0f;     // semitones
    float phase = 0.0f;        // radians
    bool solo = false;
    bool mute = false;
};
