#include "HarmonizerPanel.h"

#include <atomic>

HarmonizerPanel::HarmonizerPanel()
    : published (std::make_shared<const VoiceSettingsList>())
{
}

std::shared_ptr<const HarmonizerPanel::VoiceSettingsList> HarmonizerPanel::voiceSettings() const
{
    return std::atomic_load (&published);
}

void HarmonizerPanel::publishVoiceSettings (VoiceSettingsList settings)
{
    std::atomic_store (&published, std::shared_ptr<const VoiceSettingsList> (std::make_shared<VoiceSettingsList> (std::move (settings))));
}
