#pragma once

#include "model/EngineGeometry.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

class DocumentAudioSource;
class MainComponent;

/** The standalone program's audio engine: the device manager (0 inputs, 2 outputs), the player the
    device calls and the mixer whose inputs are the open documents. It tells every document the
    rate the device runs at. One per program, owned by the main window.

    Message thread, except the device's callback, which runs the player, the mixer and the
    documents' audio sources; the mixer's own lock guards its input list. */
class StandaloneProcessor : public juce::ChangeListener,
                            public juce::Timer
{
public:
    /** extraDeviceType (for example the fake device of the tests) is offered besides the
        system's types and, when given, is the type a first run chooses. */
    explicit StandaloneProcessor (juce::PropertySet* settings,
                                  std::unique_ptr<juce::AudioIODeviceType> extraDeviceType = nullptr);
    ~StandaloneProcessor() override;

    /** Opens the device from "AudioSettings", or, on the first run, the default device at
        44100 Hz with 2048-sample blocks. */
    void initialiseAudio();

    /** A document joins the mix (once) at the device rate. */
    void addDocument (MainComponent* document);

    /** A document leaves the mix before it is deleted; nothing for one that never joined. */
    void removeDocument (MainComponent* document);

    /** Every document renders for the device's current rate (44100 without a device). */
    void updateDocumentSampleRates();

    /** The device's rate, or 44100 when no device is open. */
    double currentSampleRate() const;

    /** Empty while a device is open; otherwise what the settings should say about it. */
    juce::String deviceStatus() const;

    bool hasDocument (MainComponent* document) const   { return documents.count (document) > 0; }
    int getNumDocuments() const                        { return static_cast<int> (documents.size()); }

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Told after every rate update (the settings dialog refreshes its device lists here). */
    std::function<void()> onDeviceChanged;

    static constexpr const char* audioSettingsKey = "AudioSettings";
    static constexpr double defaultSampleRate = EngineGeometry::defaultSampleRate;
    static constexpr int firstRunBlockSize = 2048;
    static constexpr int rateUpdateDelayMs = 100;

    juce::PropertySet* const settings;
    juce::MixerAudioSource mixer;
    std::set<MainComponent*> documents;
    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer player;

private:
    std::map<MainComponent*, std::unique_ptr<DocumentAudioSource>> sources;
    juce::String preferredTypeName;

    JUCE_DECLARE_NON_COPYABLE (StandaloneProcessor)
};
