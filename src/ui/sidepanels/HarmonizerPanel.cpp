#include "HarmonizerPanel.h"

#include "persistence/StreamVectors.h"

#include <cmath>

namespace
{
    constexpr int64_t storedVoiceBytes = 5 * 4 + 2;
}

void HarmonizerPanel::writeState (juce::OutputStream& output) const
{
    const auto voices = voiceSettings();
    output.writeInt (static_cast<int> (voices->size()));

    for (const auto& voice : *voices)
    {
        for (auto value : { voice.volume, voice.pan, voice.pitch, voice.formants, voice.phase })
            output.writeFloat (value);

        output.writeBool (voice.solo);
        output.writeBool (voice.mute);
    }
}

int32_t HarmonizerPanel::readState (juce::InputStream& input)
{
    bool refused = false;
    VoiceSettingsList voices;

    for (int32_t i = 0, count = readItemCount (input, storedVoiceBytes, &refused); i < count && ! input.isExhausted(); ++i)
    {
        VoiceSettings voice;

        for (auto* value : { &voice.volume, &voice.pan, &voice.pitch, &voice.formants, &voice.phase })
        {
            *value = input.readFloat();
            refused = refused || ! std::isfinite (*value);
        }

        voice.solo = input.readBool();
        voice.mute = input.readBool();
        voices.push_back (voice);
    }

    if (refused)
        return -1;

    const auto count = static_cast<int32_t> (voices.size());
    publishVoiceSettings (std::move (voices));
    return count;
}
