#pragma once

#include "model/AtomicSnapshot.h"
#include "ui/sidepanels/VoiceSettings.h"

#include <memory>
#include <vector>

/** The harmony voice list. So far only what the renderer reads: the settings of every voice row,
    which the rows publish here as one immutable list whenever a slider or toggle changes. A
    processing thread takes the list once per frame and keeps it until the frame is finished, so
    the message thread can replace it at any time without waiting for a render. */
class HarmonizerPanel
{
public:
    using VoiceSettingsList = std::vector<VoiceSettings>;

    /** One entry per voice row, in row order, as last published; any thread. Never null. */
    std::shared_ptr<const VoiceSettingsList> voiceSettings() const;

    /** Message thread: replaces the list the renderer reads. */
    void publishVoiceSettings (VoiceSettingsList settings);

private:
    AtomicSnapshot<VoiceSettingsList> published;
};
