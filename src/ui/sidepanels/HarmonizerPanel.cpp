#include "HarmonizerPanel.h"

std::shared_ptr<const HarmonizerPanel::VoiceSettingsList> HarmonizerPanel::voiceSettings() const
{
    return published.load();
}

void HarmonizerPanel::publishVoiceSettings (VoiceSettingsList settings)
{
    published.store (std::move (settings));
}
