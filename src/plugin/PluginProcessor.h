#pragma once

#include "plugin/HostEnvironment.h"
#include "plugin/SharedObjects.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>

class MainComponent;

/** The audio processor that the plug-in wrappers create for each instance. It holds a reference
    to the process-wide objects for its whole life (taken first, released last), reports its name
    and buses, and keeps the host's track properties as last reported.

    In the VST3 build it has no parameter; under AAX it adds the hidden parameter the editor flips
    to tell the host that the state changed. */
class PluginProcessor : public juce::AudioProcessor
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double newSampleRate, int newBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override   { return 0.0; }
    bool acceptsMidi() const override              { return false; }
    bool producesMidi() const override             { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override                                        { return 1; }
    int getCurrentProgram() override                                     { return 0; }
    void setCurrentProgram (int) override                                {}
    const juce::String getProgramName (int) override                     { return {}; }
    void changeProgramName (int, const juce::String&) override           {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void updateTrackProperties (const TrackProperties& properties) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The layout rule on its own, for the environment given. */
    static bool supportsLayout (const BusesLayout& layouts, const HostEnvironment& environment);

    double getPreparedSampleRate() const noexcept  { return preparedSampleRate; }
    int32_t getPreparedBlockSize() const noexcept  { return preparedBlockSize; }

    juce::String getHostTrackName() const;
    juce::uint32 getHostTrackColour() const noexcept { return hostTrackColour; }
    int32_t getHostTrackIndex() const noexcept      { return hostTrackIndex; }

    /** Null outside AAX. */
    juce::AudioParameterFloat* getSaveNotificationParameter() const noexcept { return saveNotificationParameter; }

    static constexpr double defaultSampleRate = 44100.0;
    static constexpr int32_t defaultBlockSize = 1024;

private:
    static BusesProperties makeBuses();
    void addSaveNotificationParameter();

    SharedObjects::Holder sharedObjects;

    // The track editor the window shows, made with the first window; until the plug-in base holds
    // it. Declared after the shared objects, so it goes before them.
    std::unique_ptr<MainComponent> editorComponent;
    const HostEnvironment environment = HostEnvironment::current();
    double preparedSampleRate = defaultSampleRate;
    int32_t preparedBlockSize = defaultBlockSize;
    juce::AudioParameterFloat* saveNotificationParameter = nullptr;   // owned by the parameter tree
    float saveNotificationValue = 0.0f;

    // The host reports these on the message thread; other threads read them.
    mutable juce::SpinLock trackPropertiesLock;
    juce::String hostTrackName;
    std::atomic<juce::uint32> hostTrackColour { 0 };
    std::atomic<int32_t> hostTrackIndex { -1 };
    juce::String hostTrackIdentifier;

    juce::AudioBuffer<float> workBuffer;
    juce::ReadWriteLock processorLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
