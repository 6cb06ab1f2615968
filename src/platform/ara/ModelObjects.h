/*
 * Models the host's document as a tree in which each object keeps its host reference and a copy of
 * its properties. Besides the owning links down the tree there are plain pointers across it: a
 * region names its sequence, and a sequence its musical context, through their properties, while
 * the lists in the opposite direction are separate vectors. Changing one side does not change the
 * other, so whoever edits the model has to update both. Links to the owner are references, so an
 * object cannot change owners and must not outlive its own.
 */
#pragma once

#include "platform/ara/AraTypes.h"

#include <memory>
#include <vector>

namespace ara
{
    class DocumentControllerBase;
    class AudioModification;
    class PlaybackRegion;

    /** The host's document as the plug-in sees it. It owns the musical contexts, region sequences
        and audio sources; audio sources own their modifications and modifications their regions.
        Only the document controller base changes these objects, from its entry points. */
    class Document
    {
    public:
        explicit Document (DocumentControllerBase& c) : owningController (c) {}

        DocumentControllerBase& getDocumentController() const noexcept { return owningController; }

        DocumentProperties properties;
        /* Members are destroyed in reverse order, so audio sources, and with them the regions, go
           first, then the sequences that point at the regions, then the contexts. Keep this order
           of declaration. */
        std::vector<std::unique_ptr<MusicalContext>> musicalContexts;
        std::vector<std::unique_ptr<RegionSequence>> regionSequences;
        /* The class keyword introduces the name here, ahead of its definition further down. */
        std::vector<std::unique_ptr<class AudioSource>> audioSources;

    private:
        DocumentControllerBase& owningController;

        JUCE_DECLARE_NON_COPYABLE (Document)
    };

    /* Knows its sequences by plain pointers only, which must be taken out before a sequence is
       destroyed. */
    class MusicalContext
    {
    public:
        MusicalContext (Document& d, HostRef ref, const MusicalContextProperties& p)
            : owningDocument (d), hostReference (ref), properties (p) {}
        virtual ~MusicalContext() = default;

        Document& getDocument() const noexcept { return owningDocument; }
        HostRef getHostRef() const noexcept    { return hostReference; }

        /** The region sequences that use this context. */
        std::vector<RegionSequence*> regionSequences;

    private:
        Document& owningDocument;
        HostRef hostReference;

    public:
        MusicalContextProperties properties;

        JUCE_DECLARE_NON_COPYABLE (MusicalContext)
    };

    /* Links regions to a musical context without owning either; the regions belong to their audio
       modifications. */
    class RegionSequence
    {
    public:
        RegionSequence (Document& d, HostRef ref, const RegionSequenceProperties& p)
            : owningDocument (d), hostReference (ref), properties (p) {}
        virtual ~RegionSequence() = default;

        Document& getDocument() const noexcept { return owningDocument; }
        HostRef getHostRef() const noexcept    { return hostReference; }
        /* Read from the current properties, so the answer changes as soon as they are replaced. */
        MusicalContext* getMusicalContext() const noexcept { return properties.musicalContext; }
        int32_t getOrderIndex() const noexcept { return properties.orderIndex; }

        /** The playback regions on the sequence, in the order they were added. */
        std::vector<PlaybackRegion*> playbackRegions;

    private:
        Document& owningDocument;
        HostRef hostReference;

    public:
        RegionSequenceProperties properties;

        JUCE_DECLARE_NON_COPYABLE (RegionSequence)
    };

    /* Owns the modifications made of it; subclasses can add data, since it is destroyed through a
       virtual destructor. */
    class AudioSource
    {
    public:
        AudioSource (Document& d, HostRef ref, const AudioSourceProperties& p)
            : owningDocument (d), hostReference (ref), properties (p) {}
        virtual ~AudioSource() = default;

        Document& getDocument() const noexcept { return owningDocument; }
        HostRef getHostRef() const noexcept    { return hostReference; }
        const juce::String& getPersistentId() const noexcept { return properties.persistentId; }

        bool isSampleAccessEnabled() const noexcept    { return sampleAccessEnabled; }
        bool isDeactivatedForUndoHistory() const noexcept { return deactivated; }

        std::vector<std::unique_ptr<AudioModification>> audioModifications;

    private:
        friend class DocumentControllerBase;
        Document& owningDocument;
        HostRef hostReference;
        /* Both flags start off, and outside this class only the befriended controller base can set
           them. */
        bool sampleAccessEnabled = false;
        bool deactivated = false;

    public:
        AudioSourceProperties properties;

        JUCE_DECLARE_NON_COPYABLE (AudioSource)
    };

    /* Sits between a source and its regions: several modifications can share one source, and
       destroying one destroys its regions with it. */
    class AudioModification
    {
    public:
        AudioModification (AudioSource& s, HostRef ref, const AudioModificationProperties& p)
            : owningSource (s), hostReference (ref), properties (p) {}
        virtual ~AudioModification() = default;

        AudioSource& getAudioSource() const noexcept { return owningSource; }
        HostRef getHostRef() const noexcept          { return hostReference; }
        const juce::String& getPersistentId() const noexcept { return properties.persistentId; }
        bool isDeactivatedForUndoHistory() const noexcept { return deactivated; }

        std::vector<std::unique_ptr<PlaybackRegion>> playbackRegions;

    private:
        friend class DocumentControllerBase;
        AudioSource& owningSource;
        HostRef hostReference;
        bool deactivated = false;

    public:
        AudioModificationProperties properties;

        JUCE_DECLARE_NON_COPYABLE (AudioModification)
    };

    /* Maps a stretch of modification time to a stretch of playback time; the two durations are
       stored apart and may differ. */
    class PlaybackRegion
    {
    public:
        PlaybackRegion (AudioModification& m, HostRef ref, const PlaybackRegionProperties& p)
            : owningModification (m), hostReference (ref), properties (p) {}
        virtual ~PlaybackRegion() = default;

        AudioModification& getAudioModification() const noexcept { return owningModification; }
        HostRef getHostRef() const noexcept                      { return hostReference; }
        RegionSequence* getRegionSequence() const noexcept       { return properties.regionSequence; }

        double getStartInPlaybackTime() const noexcept    { return properties.startInPlaybackTime; }
        /* For a start at 10.0 s and a duration of 2.5 s this gives 12.5 s; the end is computed on
           each call, not stored. */
        double getEndInPlaybackTime() const noexcept      { return properties.startInPlaybackTime + properties.durationInPlaybackTime; }
        double getStartInModificationTime() const noexcept { return properties.startInModificationTime; }
        double getEndInModificationTime() const noexcept  { return properties.startInModificationTime + properties.durationInModificationTime; }
        bool isTimestretchEnabled() const noexcept
        {
            return (properties.transformationFlags & PlaybackTransformation::timestretch) != 0;
        }

    private:
        AudioModification& owningModification;
        HostRef hostReference;

    public:
        PlaybackRegionProperties properties;

        JUCE_DECLARE_NON_COPYABLE (PlaybackRegion)
    };
}
