#pragma once

#include "model/EngineGeometry.h"
#include "platform/HostEnvironment.h"
#include "plugin/ARAModelCallLock.h"
#include "plugin/HostPosition.h"
#include "plugin/PlainHostNotices.h"
#include "plugin/SharedObjects.h"
#include "plugin/TransportEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

class ARADocumentController;
class ARATrack;
class MainComponent;
class PluginBase;
class ProjectIdentifier;

/** The audio processor that the plug-in wrappers create for each instance. It holds a reference
    to the process-wide objects for its whole life (taken first, released last), reports its name
    and buses, and keeps the host's track properties as last reported.

    In the VST3 build it has no parameter; under AAX it adds the hidden parameter the editor flips
    to tell the host that the state changed.

    It is also the instance's ARA extension: a host that binds it to a document controller serves
    the controller's tracks through it, and such an instance never gets a plug-in base. */
class PluginProcessor : public juce::AudioProcessor,
                        private ARAModelCallLockForTeardown,
                        public juce::AudioProcessorARAExtension,
                        private juce::AsyncUpdater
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

    /** Under AAX the served track's editor (without ARA the base's) renders in real time or not;
        elsewhere the audio callback sets that flag. */
    void setNonRealtime (bool isNonRealtime) noexcept override;

    int getNumPrograms() override                                        { return 1; }
    int getCurrentProgram() override                                     { return 0; }
    void setCurrentProgram (int) override                                {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override           {}

    /** While a restore handed over off the message thread waits, its block is the state. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Restores at once on the message thread; from any other thread the bytes are copied and the
        restore is posted to the message thread (a later block replaces a waiting one). */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Whether a restore posted from another thread still waits for the message thread. */
    bool hasPendingState() const;

    void updateTrackProperties (const TrackProperties& properties) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The layout rule on its own, for the environment given. */
    static bool supportsLayout (const BusesLayout& layouts, const HostEnvironment& environment);

    double getPreparedSampleRate() const noexcept  { return preparedSampleRate; }
    int32_t getPreparedBlockSize() const noexcept  { return preparedBlockSize; }

    juce::String getHostTrackName() const;
    juce::uint32 getHostTrackColour() const noexcept { return hostTrackColour; }
    int32_t getHostTrackIndex() const noexcept      { return hostTrackIndex; }

    /** Creates the instance's plug-in base (and so its editor) unless it has one or is bound to
        a document controller. Message thread. */
    void createPluginBaseIfNeeded();

    /** The bind hook: runs once a host has bound the instance to a document controller. */
    void createPluginBaseFromExtension();

    /** Deletes the plug-in base; the audio callback passes its input through until a new one
        exists. Message thread. */
    void releasePluginBase();

    /** Null until createPluginBaseIfNeeded. */
    PluginBase* getPluginBase() const noexcept   { return pluginBase.get(); }

    /** The track a bound role object serves, null when none: an editor renderer's first sequence
        (else its first region's sequence), a playback renderer's first region's sequence, and for
        a view the one selected sequence, else the document's first track. Message thread. */
    ARATrack* trackForEditorRenderer (const ARA::PlugIn::EditorRenderer* renderer) const;
    ARATrack* trackForPlaybackRenderer (const ARA::PlugIn::PlaybackRenderer* renderer) const;
    ARATrack* editorTrackForView (const ARA::PlugIn::EditorView* view) const;

    /** The editor's entry for jump detection; made on first use (the plug-in base's entry is made
        with the base, so the audio thread never makes one for it). */
    TransportEntry& transportStateFor (const MainComponent* editor);

    /** Jump detection and renderer restarts of one editor for a block of n samples; regions are
        the host regions the block serves (null without them). Audio thread. */
    void handleHostPosition (int32_t n, const HostPosition& position, MainComponent& editor,
                             const std::vector<HostObject>* regions);

    /** The host's output presentation latency, seconds (0 until reported). */
    void setOutputLatencySeconds (double seconds) noexcept   { outputLatencySeconds = seconds; }

    /** Null outside AAX. */
    juce::AudioParameterFloat* getSaveNotificationParameter() const noexcept { return saveNotificationParameter; }

    /** Tells the host that the plug-in's state changed: under AAX the save-notification parameter
        flips between 0 and 1; otherwise the listeners hear a change with every change detail set
        (the VST3 wrapper marks the component dirty). Message thread. */
    void announceStateChanged();

    /** The order value a new plug-in base takes: the largest of every editor's where the host
        gives no track index (Logic, GarageBand, AAX), else the host's track index. */
    int32_t trackIndexForNewBase() const;

    static constexpr double defaultSampleRate = EngineGeometry::defaultSampleRate;
    static constexpr int32_t defaultBlockSize = 1024;

    /** Whether a host has bound the instance to an ARA document controller. */
    bool isBound() const noexcept { return isBoundToARA(); }

protected:
    void didBindToARA() noexcept override;

private:
    static BusesProperties makeBuses();

    // The ARA side (PluginProcessorAra.cpp).
    ARADocumentController* araController() const noexcept;
    ARATrack* servedTrack() const;
    void prepareAraTracks (double newSampleRate, int newBlockSize);
    juce::AudioProcessorEditor* createAraEditor();
    void processAraBlock (juce::AudioBuffer<float>& buffer, const HostPosition& position);
    void servePlaybackRenderer (ARADocumentController& document, const ARA::PlugIn::PlaybackRenderer& renderer,
                                juce::AudioBuffer<float>& buffer, const HostPosition& position);
    void servePlaybackGroup (ARATrack& track, juce::AudioBuffer<float>& buffer, const HostPosition& position);
    void serveEditorRenderer (ARADocumentController& document, const ARA::PlugIn::EditorRenderer& renderer,
                              juce::AudioBuffer<float>& buffer, const HostPosition& position);

    // What one ARA block serves; reserved before the first block, so the audio thread never allocates.
    static constexpr size_t maxRegionsPerBlock = 64;
    std::vector<HostObject> blockRegions;
    std::vector<const ARA::PlugIn::RegionSequence*> blockSequences;
    void addSaveNotificationParameter();
    PlainHostNotices hostNotices { *this };

    SharedObjects::Holder sharedObjects;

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

    void processChunk (juce::AudioBuffer<float>& buffer, int start, int n, const HostPosition& position);
    void ensureTempoPlaceholder (const HostPosition& position) const;
    void updateBaseFromHost (const HostPosition& position);
    void checkParkedRenderers (MainComponent& editor, const HostPosition& position);
    void writeOutput (juce::AudioBuffer<float>& buffer, int start, int n, const HostPosition& position);
    void recordTransferBlock (juce::AudioBuffer<float>& buffer, int start, int n, const HostPosition& position);
    void endTransferRecording (MainComponent& editor);
    void restoreState (const void* data, int sizeInBytes);
    void handleAsyncUpdate() override;

    // Saving and restoring exclude each other (hosts save on threads of their own); the audio
    // thread never takes this lock.
    juce::CriticalSection stateLock;

    // A restore that arrived off the message thread, until the message thread reads it.
    mutable juce::CriticalSection pendingStateLock;
    juce::MemoryBlock pendingState;
    bool statePending = false;
    uint64_t pendingGeneration = 0;

    std::unique_ptr<PluginBase> pluginBase;
    std::map<const MainComponent*, TransportEntry> transportEntries;   // audio thread, after creation
    std::atomic<double> outputLatencySeconds { 0.0 };

    juce::AudioBuffer<float> workBuffer;
    juce::ReadWriteLock processorLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
