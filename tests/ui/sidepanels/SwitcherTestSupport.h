#pragma once

#include "support/TemporaryHome.h"

#include "plugin/PluginBase.h"
#include "plugin/PluginProcessor.h"
#include "ui/sidepanels/TrackChoosersByOwner.h"
#include "plugin/HostIdentifierMap.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginEditor.h"
#include "ui/sidepanels/TrackChooser.h"
#include "ui/sidepanels/TrackChooserTrackComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** A mouse event of the main mouse source at a position of the component. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
             position, now, clicks, false };
}

/** Plug-in instances in one process whose host gave them one track identifier, so that they share
    an owner key and one track switcher. Track i has the host index given and the name "Track i+1". */
class SharedKeyInstances
{
public:
    explicit SharedKeyInstances (const std::vector<int32_t>& hostIndices)
    {
        // Every set of instances has a host track list of its own.
        static int lists = 0;
        const auto identifier = "host track list " + juce::String (++lists);

        for (size_t i = 0; i < hostIndices.size(); ++i)
        {
            auto& processor = *processors.emplace_back (std::make_unique<PluginProcessor>());
            processor.createPluginBaseIfNeeded();
            auto* base = processor.getPluginBase();
            base->getEditor().setSize (1000, 600);
            base->hostTrackIndex = hostIndices[i];
            processor.updateTrackProperties ({ "Track " + juce::String (i + 1), colourOf (i) });
            base->setHostTrackIdentifier (identifier);
        }
    }

    ~SharedKeyInstances()
    {
        PluginEditor::setKeyDownTest (nullptr);
        windows.clear();
        while (! processors.empty())
            processors.pop_back();   // the last one releases the process-wide objects
    }

    MainComponent& editor (size_t i) const { return processors[i]->getPluginBase()->getEditor(); }
    TrackChooser& chooser() const          { return *trackChooserFor (editor (0).ownerId()); }
    TrackChooserTrackComponent& row (size_t i) const { return *chooser().rowOf (&editor (i)); }

    PluginEditor& window (size_t shown)
    {
        auto& w = *windows.emplace_back (std::make_unique<PluginEditor> (processors[shown].get(), &editor (shown), nullptr, nullptr));
        w.setSize (1000, 600);
        return w;
    }

    static juce::Colour colourOf (size_t i)
    {
        static const juce::uint32 colours[] = { 0xffd04040, 0xff40a0d0, 0xff50c060, 0xffd0a030,
                                                0xff9060d0, 0xffd06090, 0xff40c0b0, 0xffa0a0a0 };
        return juce::Colour (colours[i % 8]);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;
    std::vector<std::unique_ptr<PluginProcessor>> processors;
    std::vector<std::unique_ptr<PluginEditor>> windows;
};
