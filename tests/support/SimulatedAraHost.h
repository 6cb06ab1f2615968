#pragma once

#include "platform/ara/Factory.h"
#include "platform/ara/PlugInExtension.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <vector>

/** An in-process ARA host for tests: it offers all five host interfaces, keeps the audio, the
    musical contexts and the archives itself, counts what the plug-in creates through it, records
    every notice, and drives a document controller through a factory as a DAW would (edit cycles,
    undo of a track removal with deactivation, redo, restore, destruction). Message thread. */
class SimulatedAraHost : public ara::AudioAccessController,
                         public ara::ArchivingController,
                         public ara::ContentAccessController,
                         public ara::ModelUpdateController,
                         public ara::PlaybackController
{
public:
    explicit SimulatedAraHost (ara::Factory& factory, ara::ApiGeneration lowest = 1, ara::ApiGeneration highest = 5);
    ~SimulatedAraHost() override;

    /** The host's interfaces; each may be left out. */
    ara::HostInstance instance (bool withAudio = true, bool withArchiving = true, bool withContent = true,
                                bool withModelUpdate = true, bool withPlayback = true);

    ara::DocumentControllerBase* createDocument();
    ara::DocumentControllerBase* createDocument (const ara::HostInstance& interfaces);
    void destroyDocument();
    ara::DocumentControllerBase& controller() const { return *documentController; }
    template <typename Controller>
    Controller& as() const { return dynamic_cast<Controller&> (*documentController); }

    /** Runs the changes inside one edit cycle. */
    void edit (const std::function<void()>& changes);

    //==============================================================================
    // The host's own records; their addresses are the host references.
    struct HostContext
    {
        std::vector<ara::ContentTempoEntry> tempoEntries;
        std::vector<ara::ContentBarSignature> barSignatures;
    };

    struct HostSource
    {
        std::vector<std::vector<float>> channels;
        double sampleRate = 44100.0;
    };

    struct Notice
    {
        enum class Kind { audioSource, audioModification, playbackRegion } kind;
        ara::HostRef object;
        ara::ContentUpdateFlags flags;
    };

    ara::MusicalContext* addMusicalContext (std::vector<ara::ContentTempoEntry> tempo,
                                            std::vector<ara::ContentBarSignature> signatures);
    ara::RegionSequence* addRegionSequence (const juce::String& name, int32_t orderIndex,
                                            ara::MusicalContext* context = nullptr);
    /** A source with generated samples (a sine per channel), samples access on unless told. */
    ara::AudioSource* addAudioSource (const juce::String& persistentId, int64_t samples, int32_t channels = 1,
                                      double sampleRate = 44100.0, bool enableAccess = true);
    /** A source of the given samples, samples access on. */
    ara::AudioSource* addAudioSource (const juce::String& persistentId, const juce::AudioBuffer<float>& audio,
                                      double sampleRate);
    ara::AudioModification* addModification (ara::AudioSource& source, const juce::String& persistentId);
    ara::AudioModification* cloneModification (ara::AudioModification& original, const juce::String& persistentId);
    ara::PlaybackRegion* addRegion (ara::AudioModification& modification, ara::RegionSequence* sequence,
                                    double start, double duration, double sourceStart = 0.0);
    /** A region that plays sourceDuration seconds of the source in duration seconds. */
    ara::PlaybackRegion* addStretchedRegion (ara::AudioModification& modification, ara::RegionSequence* sequence,
                                             double start, double duration, double sourceDuration);

    /** The host removes a track and keeps it for its undo history: the modifications of its regions
        are deactivated, its regions and the sequence destroyed, in one edit cycle. With
        deactivate false the host forgets them instead. */
    void removeTrackForUndo (ara::RegionSequence& sequence, bool deactivate = true);

    /** The host brings the removed track back: the modifications are reactivated, a sequence with
        the same order index and the same regions made again. Returns the new sequence. */
    ara::RegionSequence* restoreRemovedTrack();

    /** Stores the document into a new archive and returns its index; restores one into the document. */
    int storeArchive();
    bool restoreArchive (int index);
    std::vector<juce::MemoryBlock> archives;
    bool failArchiveWrites = false;     // every write to an archive fails
    juce::String archiveIdForRestore;   // what the host says the archive was written as

    //==============================================================================
    // What the plug-in did through the host.
    int64_t audioReadersCreated = 0, audioReadersDestroyed = 0;   // audioLock
    int64_t liveAudioReaders() const { const std::lock_guard<std::mutex> l (audioLock); return audioReadersCreated - audioReadersDestroyed; }
    int64_t audioReads() const       { const std::lock_guard<std::mutex> l (audioLock); return reads; }
    juce::WaitableEvent audioReadStarted { true };   // signalled by every read; tests reset it
    int64_t contentReadersCreated = 0, contentReadersDestroyed = 0;
    std::vector<Notice> notices;
    int documentDataChangedCount = 0;
    std::vector<juce::String> playbackRequests;
    std::vector<double> requestedPositions;   // seconds, of every position request

    // AudioAccessController
    ara::HostAudioReaderRef createAudioReaderForSource (ara::HostRef audioSource, bool use64BitSamples) override;
    bool readAudioSamples (ara::HostAudioReaderRef reader, int64_t position, int64_t count, float* const* buffers) override;
    void destroyAudioReader (ara::HostAudioReaderRef reader) override;

    // ArchivingController
    int64_t getArchiveSize (ara::HostArchiveRef archive) override;
    bool readBytesFromArchive (ara::HostArchiveRef archive, int64_t position, int64_t length, uint8_t* buffer) override;
    bool writeBytesToArchive (ara::HostArchiveRef archive, int64_t position, int64_t length, const uint8_t* buffer) override;
    void notifyDocumentArchivingProgress (float) override {}
    void notifyDocumentUnarchivingProgress (float) override {}
    juce::String getDocumentArchiveId (ara::HostArchiveRef) override { return archiveIdForRestore; }

    // ContentAccessController
    bool isMusicalContextContentAvailable (ara::HostRef context, ara::ContentType type) override;
    ara::ContentGrade getMusicalContextContentGrade (ara::HostRef, ara::ContentType) override { return ara::ContentGrade::approved; }
    ara::HostContentReaderRef createMusicalContextContentReader (ara::HostRef context, ara::ContentType type,
                                                                const ara::ContentTimeRange*) override;
    int64_t getContentReaderEventCount (ara::HostContentReaderRef reader) override;
    const void* getContentReaderDataForEvent (ara::HostContentReaderRef reader, int64_t index) override;
    void destroyContentReader (ara::HostContentReaderRef reader) override;

    // ModelUpdateController
    void notifyAudioSourceAnalysisProgress (ara::HostRef, AnalysisProgress, float) override {}
    void notifyAudioSourceContentChanged (ara::HostRef s, const ara::ContentTimeRange*, ara::ContentUpdateFlags f) override;
    void notifyAudioModificationContentChanged (ara::HostRef m, const ara::ContentTimeRange*, ara::ContentUpdateFlags f) override;
    void notifyPlaybackRegionContentChanged (ara::HostRef r, const ara::ContentTimeRange*, ara::ContentUpdateFlags f) override;
    void notifyDocumentDataChanged() override { ++documentDataChangedCount; }

    // PlaybackController
    void requestStartPlayback() override                       { playbackRequests.push_back ("start"); }
    void requestStopPlayback() override                        { playbackRequests.push_back ("stop"); }
    void requestSetPlaybackPosition (double t) override        { playbackRequests.push_back ("position"); requestedPositions.push_back (t); }
    void requestSetCycleRange (double, double) override        { playbackRequests.push_back ("cycle"); }
    void requestEnableCycle (bool) override                    { playbackRequests.push_back ("enableCycle"); }

    std::deque<HostContext> contexts;
    std::deque<HostSource> sources;
    int hostObjectCounter = 0;   // for host references of objects without host data

private:
    struct ContentReader
    {
        HostContext* context = nullptr;
        ara::ContentType type = ara::ContentType::tempoEntries;
    };

    struct RemovedTrack
    {
        juce::String name;
        int32_t orderIndex = 0;
        ara::MusicalContext* context = nullptr;
        struct Region { ara::AudioModification* modification; double start, duration, sourceStart; };
        std::vector<Region> regions;
    };

    ara::AudioSource* registerSource (HostSource& source, const juce::String& persistentId, bool enableAccess);
    ara::HostRef nextHostRef() { return &hostRefs.emplace_back (++hostObjectCounter); }

    ara::Factory& factory;
    ara::DocumentControllerBase* documentController = nullptr;
    std::deque<int> hostRefs;
    // Analysis reads from pool threads while the message thread makes and drops readers.
    mutable std::mutex audioLock;
    int64_t reads = 0;
    std::map<ara::HostAudioReaderRef, HostSource*> audioReaders;
    std::deque<int> audioReaderTokens;
    std::vector<std::unique_ptr<ContentReader>> contentReaders;
    std::vector<RemovedTrack> removedTracks;
};
