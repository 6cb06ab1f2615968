#pragma once

#include "resynthesis/RenderParameters.h"
#include "ui/lookandfeel/BrightnessManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

/** The harmony voice list. So far only what the renderer reads: the settings of every voice row,
    which the rows publish into the editor's render parameters as one immutable list whenever a
    slider or toggle changes. */
class HarmonizerPanel : public juce::Component
{
public:
    using VoiceSettingsList = RenderParameters::VoiceSettingsList;

    /** The parameters belong to the editor and outlive the panel. */
    explicit HarmonizerPanel (RenderParameters& parametersToWrite) noexcept : parameters (parametersToWrite) {}

    void paint (juce::Graphics& g) override   { g.fillAll (BrightnessManager::scaled (juce::Colour (backgroundColour))); }

    /** Places the voice rows for the current size. */
    void layOutRows()                         { ++rowLayouts; }

    /** Whether the voice list shows its expanded header. */
    bool expanded = false;
    int rowLayouts = 0;

    static constexpr juce::uint32 backgroundColour = 0xff3a2f45;

    /** One entry per voice row, in row order, as last published; any thread. Never null. */
    std::shared_ptr<const VoiceSettingsList> voiceSettings() const   { return parameters.voiceSettings(); }

    /** Message thread: replaces the list the renderer reads. */
    void publishVoiceSettings (VoiceSettingsList settings)           { parameters.publishVoiceSettings (std::move (settings)); }

    /** The harmony voice block of the editor state: int32 count, then per voice volume, pan,
        pitch, formants, phase as float and solo, mute as bool (HarmonizerPanel.cpp). */
    void writeState (juce::OutputStream& output) const;

    /** Replaces every voice by the stored ones and returns their number; -1, with the voices
        unchanged, when the block cannot be real (a count beyond the data, values not finite). */
    int32_t readState (juce::InputStream& input);

    HarmonizerPanel (const HarmonizerPanel&) = delete;
    HarmonizerPanel& operator= (const HarmonizerPanel&) = delete;

private:
    RenderParameters& parameters;
};
