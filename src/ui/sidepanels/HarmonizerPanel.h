#pragma once

#include "resynthesis/RenderParameters.h"
#include "ui/lookandfeel/BrightnessManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

    HarmonizerPanel (const HarmonizerPanel&) = delete;
    HarmonizerPanel& operator= (const HarmonizerPanel&) = delete;

private:
    RenderParameters& parameters;
};
