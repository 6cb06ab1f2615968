#pragma once

#include "model/DefaultTempo.h"
#include "model/HostTempoMap.h"
#include "session/HostTrackServices.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <cstdint>
#include <memory>

class EditingSession;
class MainComponent;
class PluginProcessor;
class ProjectIdentifier;

/** The per-track core of a plug-in instance: it embeds the editor of one track with the command
    manager and recent-file list the editor uses, and keeps what the host tells about the track
    (loop, play position, tempo, signature, name, colour, index, identifier).

    A plain instance owns one base (trackMode 0). Bases that stand for a track of a host document
    (trackMode 1) derive from this class and convert the loop with their document's tempo grid
    instead: setHostLoop is the one virtual operation they override.

    Threads: message thread, except the fields the audio callback writes (play position, tempo,
    signature, the loop through setHostLoop) and the track name it may read; each of those is a
    single atomic value, so a reader sees the old or the new value. */
class PluginBase : public HostTrackServices
{
public:
    PluginBase (int32_t trackMode, PluginProcessor* owningProcessor);
    ~PluginBase() override;

    /** Takes the host loop (quarter notes) and converts it to seconds and output-rate samples with
        the owner key's tempo map. A loop whose end lies before its start keeps the converted
        values but is stored. Audio thread or message thread; never waits for the tempo lock: when
        the map is busy the loop is taken again with the next call. */
    virtual void setHostLoop (double startQuarters, double endQuarters, bool on);

    /** Takes the host's track name (cleaned in Logic); an empty name only in Logic and GarageBand. */
    void setHostTrackName (const juce::String& name);

    /** Joins the owner key of the identifier: its tempo map, track switcher and project properties. */
    void setHostTrackIdentifier (const juce::String& identifier);

    /** Re-applies the loop the audio thread handed over (after the tempo map changed). Message thread. */
    void applyPendingHostLoop();

    /** True when tempo or signature changed since the previous call (message thread). */
    bool hostTempoChanged() override;

    /** Stores a block's tempo above 0.1 BPM and its signature when not 0. Audio thread. */
    void setHostTempo (double bpm, int32_t numerator, int32_t denominator) noexcept;

    MainComponent& getEditor() const noexcept             { return *editor; }
    EditingSession& getSession() const noexcept;          // the editor's
    PluginProcessor* getProcessor() const noexcept        { return processor; }
    const ProjectIdentifier* getOwnerKey() const noexcept { return ownerKey.load(); }
    juce::String getHostTrackName() const;
    juce::String getHostTrackIdentifier() const           { return hostTrackIdentifier; }

    // HostTrackServices
    TrackIdentity trackIdentity() const override { return { getHostTrackName(), hostTrackColour.load(), hostTrackIndex.load() }; }
    HostTempo currentHostTempo() const override  { return { hostTempo.load(), hostNumerator.load(), hostDenominator.load() }; }

    juce::ApplicationCommandManager commandManager;
    juce::RecentlyOpenedFilesList recentFiles;
    const int32_t trackMode;

    // The host loop as last given (quarter notes) and converted.
    std::atomic<double> hostLoopStart { 0.0 }, hostLoopEnd { 0.0 };
    std::atomic<bool> hostLoopOn { false };
    std::atomic<float> loopStartSeconds { 0.0f }, loopEndSeconds { 0.0f };
    std::atomic<int32_t> loopStartSample { 0 }, loopEndSample { 0 };
    std::atomic<bool> loopChanged { false };

    std::atomic<float> hostPlayPosition { 0.0f };   // seconds
    std::atomic<double> hostTempo { DefaultTempo::bpm };
    std::atomic<int32_t> hostNumerator { 4 }, hostDenominator { 4 };

    std::atomic<juce::uint32> hostTrackColour { 0 };
    std::atomic<int32_t> hostTrackIndex { -1 };
    std::atomic<bool> stateRestored { false };

    static constexpr int maxRecentFiles = 25;
    static constexpr double lowestHostTempo = 0.1;

private:
    PluginProcessor* const processor;
    std::unique_ptr<MainComponent> editor;

    mutable juce::SpinLock nameLock;   // the audio thread may read the name
    juce::String hostTrackName;
    juce::String hostTrackIdentifier;
    std::atomic<const ProjectIdentifier*> ownerKey { nullptr };

    // What hostTempoChanged saw last.
    double seenTempo = DefaultTempo::bpm;
    int32_t seenNumerator = 4, seenDenominator = 4;

    void restoreRecentFiles();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBase)
};
