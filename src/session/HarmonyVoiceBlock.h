#pragma once

#include "resynthesis/RenderParameters.h"

#include <juce_core/juce_core.h>

/** The harmony voices' block of the editor state stream: int32 count, then per voice volume, pan,
    pitch, formants, phase as float and solo, mute as bool. */
struct HarmonyVoiceBlock
{
    using VoiceSettingsList = RenderParameters::VoiceSettingsList;

    /** Each voice takes resynthesis engines on every lane (about 20 MB): no more are made or read. */
    static constexpr int maxVoices = 16;

    static void write (const VoiceSettingsList& voices, juce::OutputStream& output);

    /** The stored voices; false, with voices untouched, when the block cannot be real (a count
        beyond the data or above maxVoices, values outside the sliders' ranges). */
    static bool read (juce::InputStream& input, VoiceSettingsList& voices);
};
