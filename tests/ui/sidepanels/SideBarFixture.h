#pragma once

#include "support/MessageLoopWaits.h"
#include "support/TemporaryHome.h"

#include "persistence/GlobalPropertiesFile.h"
#include "plugin/HostEnvironment.h"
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

/** Counts the change messages a broadcaster sends. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};
