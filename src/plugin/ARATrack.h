#pragma once

#include "model/AraTrackServices.h"
#include "session/HostContentServices.h"
#include "session/HostTrackServices.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <set>

class ARADocumentController;
class MainComponent;

/** The editor of one region sequence of an ARA document, or of one editor that shows no host track
    yet. It owns its MainComponent and keeps what the host placed on the sequence: the regions not
    yet given to the editor, the regions given as pending clips, and the audio modifications that
    wait for their analysis or have been handed over.

    The document controller owns its tracks. Everything runs on the message thread except the reads
    of addedRegions (under trackLock) and of the name (swapped under its own lock). */
class ARATrack : public AraTrackServices,
                 public HostContentServices,
                 public HostTrackServices
{
public:
    /** controller may be null (a track outside a document); sequence is null for an editor-only track. */
    ARATrack (ARADocumentController* controller, ARA::PlugIn::RegionSequence* sequence);
    ~ARATrack() override;

    MainComponent& getEditor() const noexcept                { return *editor; }
    ARADocumentController* getController() const noexcept   { return controller; }
    ARA::PlugIn::RegionSequence* getRegionSequence() const noexcept { return regionSequence; }

    /** The sequence's order index, -1 without a sequence: the key of stored and parked editor states. */
    int32_t orderIndex() const noexcept;

    /** Binds the track to the sequence: a parked state of its key is read, then its name, colour
        and regions are taken over. */
    void setRegionSequence (ARA::PlugIn::RegionSequence* sequence);

    void setTrackName (const juce::String& name);
    void setTrackColour (const ARA::ARAColor& colour);
    juce::String getTrackName() const;
    juce::uint32 getTrackColour() const noexcept { return trackColour; }

    /** The host's loop in quarter notes, converted with the tempo grid of the sequence's context. */
    void setHostLoop (double startQuarters, double endQuarters, bool on);
    /** Converts the last loop again (the tempo changed). */
    void reapplyHostLoop();

    /** Under AAX the editor's engines are assigned again (a playback renderer gained or lost the track). */
    void updateHostState();

    /** The host learns that the track's content changed: under AAX and in LUNA through the
        document-data flag, otherwise with everything-changed notices for the track's modifications
        and their regions (with allSources for every modification of the document). */
    void notifyHostContentChanged (bool refreshAll, bool allSources);

    //==============================================================================
    // Regions and modifications on the way to the editor.
    void addPlaybackRegion (ARA::PlugIn::PlaybackRegion& region);
    void removePlaybackRegion (ARA::PlugIn::PlaybackRegion& region);
    void syncModifications();
    void forgetPendingModification (ARA::PlugIn::AudioModification* modification, const juce::String& persistentId);
    void addPendingRegions();
    void applyPlaybackRegionProperties (ARA::PlugIn::PlaybackRegion& region, const ARA::ARAPlaybackRegionProperties& properties);

    /** The host destroys the modification: it leaves every set of the track, waiting or handed
        over, and the editor drops its source and its pending analyses. */
    void removeModification (ARA::PlugIn::AudioModification& modification);

    /** An archive restore hands the track one modification's stored source data. */
    void restoreModificationData (ARA::PlugIn::AudioModification* modification, juce::MemoryInputStream& data, int32_t archiveVersion);

    bool holdsRegion (const ARA::PlugIn::PlaybackRegion* region) const;
    bool hasAddedRegion (const ARA::PlugIn::PlaybackRegion* region) const;
    bool holdsModification (const ARA::PlugIn::AudioModification* modification) const;

    /** The playback time stretch of a region: its playback duration over the part of its
        modification range inside the source; 1 without stretching or without such a part. */
    static double stretchFor (const ARA::ARAPlaybackRegionProperties& properties, const ARA::PlugIn::AudioSource& source);

    /** A region's current properties in the host's record (name valid while the region is). */
    static ARA::ARAPlaybackRegionProperties propertiesOf (const ARA::PlugIn::PlaybackRegion& region);

    std::set<ARA::PlugIn::AudioModification*> trackModifications;       // waiting for their analysis
    std::set<juce::String> trackModificationIds;
    std::set<ARA::PlugIn::AudioModification*> handedOverModifications;  // given to the editor
    std::set<juce::String> handedOverIds;
    std::set<ARA::PlugIn::PlaybackRegion*> pendingRegions;

    /** The host loop as last given and as converted. The audio callback gives it; a tempo
        change converts it again on the message thread. */
    std::atomic<double> hostLoopStart { 0.0 }, hostLoopEnd { 0.0 };
    std::atomic<bool> hostLoopOn { false };
    std::atomic<float> loopStartSeconds { 0.0f }, loopEndSeconds { 0.0f };
    std::atomic<bool> loopChanged { false };

    //==============================================================================
    // AraTrackServices
    int32_t regionSequenceIndex() const override { return orderIndex(); }
    void clearPendingModification (HostObject modification, const juce::String& persistentId) override;
    void addWaitingModification (HostObject modification, const juce::String& persistentId) override;
    void addLinkedModification (HostObject modification, const juce::String& persistentId) override;
    bool isLinkedModification (HostObject modification) const override;
    juce::String persistentIdOf (HostObject modification) const override;
    HostObject copiedFrom (HostObject modification) const override;
    void clearCopiedFrom (HostObject modification) override;
    bool runsAsAax() const override;
    void notifyRegionNotesChanged (std::set<HostObject>& regions) override;

    // HostContentServices
    void queueModificationContentChanged (HostObject audioModification, int32_t contentFlags) override;
    void resyncHostTracks (bool sendNow, bool removal) override;
    void refreshAllTracks() override;
    void announceStateChanged() override {}

    // HostTrackServices
    TrackIdentity trackIdentity() const override  { return { getTrackName(), trackColour, orderIndex() }; }
    bool isInHostDocument() const override         { return controller != nullptr; }
    std::vector<juce::Component*> otherTrackEditors() const override;
    void refreshOtherTracks() override;
    HostBeatGrid documentBeatGrid() const override;
    ARA::PlugIn::HostPlaybackController* hostPlaybackController() const override;

    static HostObject toHostObject (ARA::PlugIn::AudioModification* m) noexcept { return static_cast<HostObject> (m); }
    static HostObject toHostObject (ARA::PlugIn::PlaybackRegion* r) noexcept    { return static_cast<HostObject> (r); }
    static ARA::PlugIn::AudioModification* toModification (HostObject o) noexcept { return static_cast<ARA::PlugIn::AudioModification*> (o); }

private:
    void takeSequenceNameAndColour();
    juce::String regionName (const ARA::ARAPlaybackRegionProperties& properties) const;
    void notifyModificationChanged (ARA::PlugIn::AudioModification& modification, int32_t flags);

    ARADocumentController* controller = nullptr;
    ARA::PlugIn::RegionSequence* regionSequence = nullptr;
    juce::String trackName;
    mutable juce::SpinLock nameLock;
    juce::uint32 trackColour = 0;
    std::set<ARA::PlugIn::PlaybackRegion*> addedRegions;   // trackLock
    mutable juce::ReadWriteLock trackLock;
    std::unique_ptr<MainComponent> editor;

    JUCE_DECLARE_NON_COPYABLE (ARATrack)
};
