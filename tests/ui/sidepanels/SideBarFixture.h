#pragma once

#include "support/MessageLoopWaits.h"
#include "support/TemporaryHome.h"

#include "persistence/GlobalPropertiesFile.h"
#include "platform/HostEnvironment.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/SideBar.h"

#include <gtest/gtest.h>

#include <memory>

/** Editors of a chosen run mode and host, with their side bars, over a fresh settings file in a
    temporary home. Message thread. */
class SideBarFixture : public ::testing::Test
{
protected:
    using Host = juce::PluginHostType::HostType;
    using Wrapper = juce::AudioProcessor::WrapperType;

    static HostEnvironment environment (Host host = Host::UnknownHost, Wrapper wrapper = Wrapper::wrapperType_VST3,
                                        bool luna = false)
    {
        HostEnvironment env { host, wrapper };
        env.luna = luna;
        return env;
    }

    /** An editor of the mode, built while the host environment is in force. */
    static std::unique_ptr<MainComponent> makeEditor (RunMode mode, HostEnvironment env = environment())
    {
        const HostEnvironment::ScopedOverride host (env);
        auto editor = std::make_unique<MainComponent>();
        editor->setRunMode (mode);
        return editor;
    }

    /** Runs what was posted so far (change messages of the settings and project properties). */
    static void dispatchPending()
    {
        EXPECT_TRUE (MessageLoopWaits::runPostedMessages()) << "the posted messages did not run";
    }

    juce::PropertiesFile& settings() { return getGlobalPropertiesFile(); }

    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;

    struct Settings
    {
        Settings()  { getGlobalPropertiesFile(); }
        ~Settings() { GlobalPropertiesFile::saveAndDelete(); }
    } settingsFile;
};

/** Types text into a slider's text box as a user's entry ends: like every user change of a
    slider, one drag from the old value to the new. */
inline void typeIntoSlider (juce::Slider& slider, const juce::String& text)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box->setText (text, juce::sendNotificationSync);
    FAIL() << "the slider has no text box";
}

/** A press and release of the left button at the slider's position of the value. */
inline void clickSliderAt (juce::Slider& slider, double value)
{
    const juce::Point<float> at (slider.getPositionOfValue (value), slider.getHeight() * 0.5f);
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::ModifierKeys mods)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                                 now, at, now, 1, false);
    };
    slider.mouseDown (event (juce::ModifierKeys::leftButtonModifier));
    slider.mouseUp (event ({}));
}

/** Counts the change messages a broadcaster sends. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};
