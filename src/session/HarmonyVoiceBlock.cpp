#include "session/HarmonyVoiceBlock.h"

#include "persistence/StreamVectors.h"

namespace
{
    constexpr int64_t storedVoiceBytes = 5 * 4 + 2;

    /** The ranges of the voice sliders: a stored value outside them comes only from damaged data. */
    bool isStoredVoiceUsable (const VoiceSettings& v) noexcept
    {
        const auto within = [] (float value, float low, float high) { return value >= low && value <= high; };   // false for NaN
        return within (v.volume, 0.0f, 100.0f) && within (v.pan, -100.0f, 100.0f) && within (v.pitch, -12.0f, 12.0f)
            && within (v.formants, -12.0f, 12.0f) && within (v.phase, 0.0f, juce::MathConstants<float>::pi);
    }
}

void HarmonyVoiceBlock::write (const VoiceSettingsList& voices, juce::OutputStream& output)
{
    output.writeInt (static_cast<int> (voices.size()));

    for (const auto& voice : voices)
    {
        for (auto value : { voice.volume, voice.pan, voice.pitch, voice.formants, voice.phase })
            output.writeFloat (value);

        output.writeBool (voice.solo);
        output.writeBool (voice.mute);
    }
}

bool HarmonyVoiceBlock::read (juce::InputStream& input, VoiceSettingsList& voices)
{
    bool refused = false;
    VoiceSettingsList stored;

    // The count is bounded by the bytes left, so a damaged count cannot make a million rows.
    for (int32_t i = 0, count = readItemCount (input, storedVoiceBytes, &refused); i < count && ! input.isExhausted(); ++i)
    {
        VoiceSettings voice;

        for (auto* value : { &voice.volume, &voice.pan, &voice.pitch, &voice.formants, &voice.phase })
            *value = input.readFloat();

        voice.solo = input.readBool();
        voice.mute = input.readBool();
        refused = refused || ! isStoredVoiceUsable (voice);
        stored.push_back (voice);
    }

    // Every voice costs engines on every lane: no more than the add button makes.
    refused = refused || static_cast<int> (stored.size()) > maxVoices;

    if (refused)
        return false;

    voices = std::move (stored);
    return true;
}
