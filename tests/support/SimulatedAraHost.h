#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ARA_Library/Dispatch/ARAHostDispatch.h>
#include <ARA_Library/PlugIn/ARAPlug.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

/** An in-process ARA host for tests, on ARA's C interface: it offers the five host interfaces
    through the ARA library's host dispatch, keeps the audio, the musical contexts and the archives
    itself, counts what the plug-in creates through it, records every notice, and drives a
    document controller made by a factory as a DAW would (API generation agreed at
    initialisation, edit cycles, undo of a track removal with deactivation, redo, archives,
    destruction of every object before the controller).

    What it creates it returns as the plug-in's objects behind the refs the C calls return (in
    process a ref is the object's address), so tests read the plug-in's model directly; it needs
    only a factory, no product header. Model thread (the message thread here); audio reads may
    come from any thread. */
class SimulatedAraHost : public ARA::Host::AudioAccessControllerInterface,
                         public ARA::Host::ArchivingControllerInterface,
                         public ARA::Host::ContentAccessControllerInterface,
                         public ARA::Host::ModelUpdateControllerInterface,
                         public ARA::Host::PlaybackControllerInterface
{
public:
    using RoleFlags = ARA::ARAPlugInInstanceRoleFlags;
    static constexpr RoleFlags allRoles = ARA::kARAPlaybackRendererRole | ARA::kARAEditorRendererRole | ARA::kARAEditorViewRole;

    /** Initialises the factory with the highest generation both sides speak; none when the
        ranges do not meet (then no document can be made). */
    explicit SimulatedAraHost (const ARA::ARAFactory* factory,
                               ARA::ARAAPIGeneration lowest = ARA::kARAAPIGeneration_2_0_Draft,
                               ARA::ARAAPIGeneration highest = ARA::kARAAPIGeneration_2_X_Draft);
    ~SimulatedAraHost() override;

    static std::optional<ARA::ARAAPIGeneration> negotiate (ARA::ARAAPIGeneration hostLowest, ARA::ARAAPIGeneration hostHighest,
                                                           const ARA::ARAFactory& factory);
    std::optional<ARA::ARAAPIGeneration> apiGeneration() const noexcept { return generation; }
    const ARA::ARAFactory& getFactory() const noexcept { return *factory; }

    /** The optional host interfaces (audio access and archiving are always offered). */
    struct Interfaces { bool contentAccess = true, modelUpdate = true, playback = true; };

    /** Makes a new document (destroying the current one); null when no generation was agreed. */
    ARA::PlugIn::DocumentController* createDocument (Interfaces interfaces);
    ARA::PlugIn::DocumentController* createDocument() { return createDocument (Interfaces {}); }
    /** Destroys every object the host still has (regions, modifications, sources, sequences,
        contexts, in one edit cycle), then the document controller. */
    void destroyDocument();
    bool hasDocument() const noexcept { return dispatcher != nullptr; }

    /** The plug-in's C tables of the document, and its ref. */
    ARA::Host::DocumentController& dispatch() const { return *dispatcher; }
    ARA::ARADocumentControllerRef documentControllerRef() const noexcept;

    /** The plug-in's document controller behind the ref (in process only). */
    ARA::PlugIn::DocumentController& controller() const;
    template <typename Controller>
    Controller& as() const
    {
        if constexpr (std::is_base_of_v<juce::ARADocumentControllerSpecialisation, Controller>)
            return *juce::ARADocumentControllerSpecialisation::getSpecialisedDocumentController<Controller> (&controller());
        else
            return dynamic_cast<Controller&> (controller());
    }

    /** Runs the changes inside one edit cycle. */
    void edit (const std::function<void()>& changes);
    void notifyModelUpdates() { dispatch().notifyModelUpdates(); }

    //==============================================================================
    // The host's own records; their addresses are the host refs.
    struct HostContext
    {
        std::vector<ARA::ARAContentTempoEntry> tempoEntries;
        std::vector<ARA::ARAContentBarSignature> barSignatures;
        ARA::ARAMusicalContextRef ref = nullptr;   // null once destroyed
    };

    struct HostSequence
    {
        std::string name;
        int32_t orderIndex = 0;
        HostContext* context = nullptr;
        std::optional<ARA::ARAColor> colour;
        ARA::ARARegionSequenceRef ref = nullptr;
    };

    struct HostSource
    {
        std::vector<std::vector<float>> channels;
        double sampleRate = 44100.0;
        std::string persistentId, name;
        ARA::ARAAudioSourceRef ref = nullptr;
    };

    struct HostModification
    {
        HostSource* source = nullptr;
        std::string persistentId, name;
        ARA::ARAAudioModificationRef ref = nullptr;
    };

    struct HostRegion
    {
        HostModification* modification = nullptr;
        HostSequence* sequence = nullptr;
        ARA::ARAPlaybackTransformationFlags transformation = ARA::kARAPlaybackTransformationNoChanges;
        double start = 0.0, duration = 0.0, sourceStart = 0.0, sourceDuration = 0.0;
        std::optional<std::string> name;
        std::optional<ARA::ARAColor> colour;
        ARA::ARAPlaybackRegionRef ref = nullptr;
    };

    struct Notice
    {
        enum class Kind { audioSource, audioModification, playbackRegion } kind;
        const void* object;   // the host ref
        ARA::ARAContentUpdateFlags flags;
    };

    struct AnalysisProgress
    {
        const void* source;   // the host ref
        ARA::ARAAnalysisProgressState state;
        float value;
    };

    //==============================================================================
    // Building the document (inside edit cycles).
    ARA::PlugIn::MusicalContext* addMusicalContext (std::vector<ARA::ARAContentTempoEntry> tempo,
                                                    std::vector<ARA::ARAContentBarSignature> signatures);
    /** ARA gives every sequence a musical context: without one the host's first, else a new empty one. */
    ARA::PlugIn::RegionSequence* addRegionSequence (const juce::String& name, int32_t orderIndex,
                                                    const ARA::PlugIn::MusicalContext* context = nullptr);
    /** A source with generated samples (a sine per channel), samples access on unless told. */
    ARA::PlugIn::AudioSource* addAudioSource (const juce::String& persistentId, int64_t samples, int32_t channels = 1,
                                              double sampleRate = 44100.0, bool enableAccess = true);
    /** A source of the given samples, samples access on. */
    ARA::PlugIn::AudioSource* addAudioSource (const juce::String& persistentId, const juce::AudioBuffer<float>& audio,
                                              double sampleRate);
    ARA::PlugIn::AudioModification* addModification (const ARA::PlugIn::AudioSource& source, const juce::String& persistentId);
    ARA::PlugIn::AudioModification* cloneModification (const ARA::PlugIn::AudioModification& original,
                                                       const juce::String& persistentId);
    ARA::PlugIn::PlaybackRegion* addRegion (const ARA::PlugIn::AudioModification& modification,
                                            const ARA::PlugIn::RegionSequence* sequence,
                                            double start, double duration, double sourceStart = 0.0);
    /** A region that plays sourceDuration seconds of the source in duration seconds. */
    ARA::PlugIn::PlaybackRegion* addStretchedRegion (const ARA::PlugIn::AudioModification& modification,
                                                     const ARA::PlugIn::RegionSequence* sequence,
                                                     double start, double duration, double sourceDuration);

    /** Changes the host's record of an object and sends its new properties. */
    void updateRegionSequence (const ARA::PlugIn::RegionSequence& sequence, const std::function<void (HostSequence&)>& change);
    void updateAudioSource (const ARA::PlugIn::AudioSource& source, const std::function<void (HostSource&)>& change);
    void updateRegion (const ARA::PlugIn::PlaybackRegion& region, const std::function<void (HostRegion&)>& change);

    /** Destruction as a host does it: the object's children first, then the object. */
    void destroyMusicalContext (const ARA::PlugIn::MusicalContext& context);
    void destroyRegionSequence (const ARA::PlugIn::RegionSequence& sequence);
    void destroyAudioSource (const ARA::PlugIn::AudioSource& source);
    void destroyModification (const ARA::PlugIn::AudioModification& modification);
    void destroyRegion (const ARA::PlugIn::PlaybackRegion& region);

    void enableSamplesAccess (const ARA::PlugIn::AudioSource& source, bool enable);
    void deactivateForUndoHistory (const ARA::PlugIn::AudioSource& source, bool deactivate);
    void deactivateForUndoHistory (const ARA::PlugIn::AudioModification& modification, bool deactivate);
    void requestNotesAnalysis (const ARA::PlugIn::AudioSource& source);

    /** The host removes a track and keeps it for its undo history: the modifications of its regions
        are deactivated, its regions and the sequence destroyed, in one edit cycle. With
        deactivate false the host forgets them instead. */
    void removeTrackForUndo (const ARA::PlugIn::RegionSequence& sequence, bool deactivate = true);

    /** The host brings the removed track back: the modifications are reactivated, a sequence with
        the same order index and the same regions made again. Returns the new sequence. */
    ARA::PlugIn::RegionSequence* restoreRemovedTrack();

    /** Stores the document into a new archive and returns its index (-1 when the plug-in fails);
        restores one into the document inside an edit cycle. */
    int storeArchive();
    bool restoreArchive (int index);
    std::vector<juce::MemoryBlock> archives;
    bool failArchiveWrites = false;     // every write to an archive fails
    juce::String archiveIdForRestore;   // what the host says the archive was written as; empty: the factory's

    //==============================================================================
    // Plug-in instances bound to the document.
    /** Binds an in-process instance (its ARA extension) as a host binds a plug-in it loaded. */
    const ARA::ARAPlugInExtensionInstance* bind (ARA::PlugIn::PlugInExtension& instance,
                                                 RoleFlags knownRoles, RoleFlags assignedRoles) const;

    /** What the host does with a bound instance's roles, through their C tables. The host
        remembers what it gave each renderer and takes it back before it destroys the object. */
    class Roles
    {
    public:
        Roles (SimulatedAraHost& h, const ARA::ARAPlugInExtensionInstance* instance) : host (h), extension (instance) {}

        bool hasPlaybackRenderer() const noexcept { return extension != nullptr && extension->playbackRendererInterface != nullptr; }
        bool hasEditorRenderer() const noexcept   { return extension != nullptr && extension->editorRendererInterface != nullptr; }
        bool hasEditorView() const noexcept       { return extension != nullptr && extension->editorViewInterface != nullptr; }

        void addPlaybackRegion (const ARA::PlugIn::PlaybackRegion& region) const;
        void removePlaybackRegion (const ARA::PlugIn::PlaybackRegion& region) const;
        void addEditorRegion (const ARA::PlugIn::PlaybackRegion& region) const;
        void removeEditorRegion (const ARA::PlugIn::PlaybackRegion& region) const;
        void addEditorSequence (const ARA::PlugIn::RegionSequence& sequence) const;
        void removeEditorSequence (const ARA::PlugIn::RegionSequence& sequence) const;

        struct Selection
        {
            std::vector<const ARA::PlugIn::PlaybackRegion*> regions;
            std::vector<const ARA::PlugIn::RegionSequence*> sequences;
            std::optional<ARA::ARAContentTimeRange> timeRange;
        };
        void notifySelection (const Selection& selection) const;
        void hideRegionSequences (const std::vector<const ARA::PlugIn::RegionSequence*>& sequences) const;

        const ARA::ARAPlugInExtensionInstance* instance() const noexcept { return extension; }

    protected:
        SimulatedAraHost& host;
        const ARA::ARAPlugInExtensionInstance* extension;
    };

    Roles roles (const ARA::ARAPlugInExtensionInstance* instance) { return Roles (*this, instance); }
    /** Forgets what the instance's renderers hold; called before the host destroys an instance. */
    void forgetInstance (const ARA::ARAPlugInExtensionInstance* instance);

    /** A binding for the lifetime of this object, which must go before the instance does (declare
        it after the instance): the host then forgets what it gave the instance's renderers. */
    class Binding : public Roles
    {
    public:
        Binding (SimulatedAraHost& h, ARA::PlugIn::PlugInExtension& instance, RoleFlags knownRoles, RoleFlags assignedRoles)
            : Roles (h, h.bind (instance, knownRoles, assignedRoles)) {}
        ~Binding() { host.forgetInstance (extension); }
        bool isBound() const noexcept { return extension != nullptr; }

        JUCE_DECLARE_NON_COPYABLE (Binding)
    };

    //==============================================================================
    /** The refs of the plug-in's objects, as the C calls take them. */
    static ARA::ARAMusicalContextRef ref (const ARA::PlugIn::MusicalContext* o)       { return ARA::PlugIn::toRef (o); }
    static ARA::ARARegionSequenceRef ref (const ARA::PlugIn::RegionSequence* o)       { return ARA::PlugIn::toRef (o); }
    static ARA::ARAAudioSourceRef ref (const ARA::PlugIn::AudioSource* o)             { return ARA::PlugIn::toRef (o); }
    static ARA::ARAAudioModificationRef ref (const ARA::PlugIn::AudioModification* o) { return ARA::PlugIn::toRef (o); }
    static ARA::ARAPlaybackRegionRef ref (const ARA::PlugIn::PlaybackRegion* o)       { return ARA::PlugIn::toRef (o); }

    /** Every note event of a plug-in content reader, which is destroyed again; empty for null. */
    std::vector<ARA::ARAContentNote> readNotes (ARA::ARAContentReaderRef reader);

    //==============================================================================
    // What the plug-in did through the host.
    int64_t audioReadersCreated = 0, audioReadersDestroyed = 0;   // audioLock
    int64_t liveAudioReaders() const { const std::lock_guard<std::mutex> l (audioLock); return audioReadersCreated - audioReadersDestroyed; }
    int64_t audioReads() const       { const std::lock_guard<std::mutex> l (audioLock); return reads; }
    juce::WaitableEvent audioReadStarted { true };   // signalled by every read; tests reset it
    int64_t contentReadersCreated = 0, contentReadersDestroyed = 0;
    std::vector<Notice> notices;
    std::vector<AnalysisProgress> analysisProgress;
    std::vector<juce::String> playbackRequests;
    std::vector<double> requestedPositions;   // seconds, of every position request

    std::deque<HostContext> contexts;
    std::deque<HostSequence> sequences;
    std::deque<HostSource> sources;
    std::deque<HostModification> modifications;
    std::deque<HostRegion> regions;

    //==============================================================================
    // AudioAccessControllerInterface
    ARA::ARAAudioReaderHostRef createAudioReaderForSource (ARA::ARAAudioSourceHostRef audioSource, bool use64BitSamples) noexcept override;
    bool readAudioSamples (ARA::ARAAudioReaderHostRef reader, ARA::ARASamplePosition position,
                           ARA::ARASampleCount count, void* const buffers[]) noexcept override;
    void destroyAudioReader (ARA::ARAAudioReaderHostRef reader) noexcept override;

    // ArchivingControllerInterface
    ARA::ARASize getArchiveSize (ARA::ARAArchiveReaderHostRef archive) noexcept override;
    bool readBytesFromArchive (ARA::ARAArchiveReaderHostRef archive, ARA::ARASize position, ARA::ARASize length,
                               ARA::ARAByte buffer[]) noexcept override;
    bool writeBytesToArchive (ARA::ARAArchiveWriterHostRef archive, ARA::ARASize position, ARA::ARASize length,
                              const ARA::ARAByte buffer[]) noexcept override;
    void notifyDocumentArchivingProgress (float) noexcept override {}
    void notifyDocumentUnarchivingProgress (float) noexcept override {}
    ARA::ARAPersistentID getDocumentArchiveID (ARA::ARAArchiveReaderHostRef archive) noexcept override;

    // ContentAccessControllerInterface
    bool isMusicalContextContentAvailable (ARA::ARAMusicalContextHostRef context, ARA::ARAContentType type) noexcept override;
    ARA::ARAContentGrade getMusicalContextContentGrade (ARA::ARAMusicalContextHostRef, ARA::ARAContentType) noexcept override
    {
        return ARA::kARAContentGradeAdjusted;
    }
    ARA::ARAContentReaderHostRef createMusicalContextContentReader (ARA::ARAMusicalContextHostRef context, ARA::ARAContentType type,
                                                                   const ARA::ARAContentTimeRange*) noexcept override;
    bool isAudioSourceContentAvailable (ARA::ARAAudioSourceHostRef, ARA::ARAContentType) noexcept override { return false; }
    ARA::ARAContentGrade getAudioSourceContentGrade (ARA::ARAAudioSourceHostRef, ARA::ARAContentType) noexcept override
    {
        return ARA::kARAContentGradeInitial;
    }
    ARA::ARAContentReaderHostRef createAudioSourceContentReader (ARA::ARAAudioSourceHostRef, ARA::ARAContentType,
                                                                const ARA::ARAContentTimeRange*) noexcept override { return nullptr; }
    ARA::ARAInt32 getContentReaderEventCount (ARA::ARAContentReaderHostRef reader) noexcept override;
    const void* getContentReaderDataForEvent (ARA::ARAContentReaderHostRef reader, ARA::ARAInt32 index) noexcept override;
    void destroyContentReader (ARA::ARAContentReaderHostRef reader) noexcept override;

    // ModelUpdateControllerInterface
    void notifyAudioSourceAnalysisProgress (ARA::ARAAudioSourceHostRef s, ARA::ARAAnalysisProgressState state, float value) noexcept override;
    void notifyAudioSourceContentChanged (ARA::ARAAudioSourceHostRef s, const ARA::ARAContentTimeRange*,
                                          ARA::ContentUpdateScopes scopes) noexcept override;
    void notifyAudioModificationContentChanged (ARA::ARAAudioModificationHostRef m, const ARA::ARAContentTimeRange*,
                                                ARA::ContentUpdateScopes scopes) noexcept override;
    void notifyPlaybackRegionContentChanged (ARA::ARAPlaybackRegionHostRef r, const ARA::ARAContentTimeRange*,
                                             ARA::ContentUpdateScopes scopes) noexcept override;

    // PlaybackControllerInterface
    void requestStartPlayback() noexcept override                 { playbackRequests.push_back ("start"); }
    void requestStopPlayback() noexcept override                  { playbackRequests.push_back ("stop"); }
    void requestSetPlaybackPosition (ARA::ARATimePosition t) noexcept override
    {
        playbackRequests.push_back ("position");
        requestedPositions.push_back (t);
    }
    void requestSetCycleRange (ARA::ARATimePosition, ARA::ARATimeDuration) noexcept override { playbackRequests.push_back ("cycle"); }
    void requestEnableCycle (bool) noexcept override              { playbackRequests.push_back ("enableCycle"); }

private:
    struct ContentReader
    {
        HostContext* context = nullptr;
        ARA::ARAContentType type = ARA::kARAContentTypeTempoEntries;
    };

    /** A region or sequence the host gave a renderer. */
    struct Assignment
    {
        enum class Role { playback, editorRegion, editorSequence } role;
        const ARA::ARAPlugInExtensionInstance* instance;
        const void* object;   // the host record
    };

    void assign (Assignment assignment, bool add);
    void takeBackFromRenderers (const void* hostRecord);

    struct RemovedTrack
    {
        std::string name;
        int32_t orderIndex = 0;
        HostContext* context = nullptr;
        struct Region { HostModification* modification; double start, duration, sourceStart; };
        std::vector<Region> regions;
    };

    ARA::PlugIn::AudioSource* registerSource (HostSource& source, const juce::String& persistentId, bool enableAccess);
    ARA::PlugIn::PlaybackRegion* createRegion (HostRegion& region);
    void sendProperties (const HostSequence& sequence);
    void sendProperties (const HostSource& source);
    void sendProperties (const HostRegion& region);

    static HostContext& recordOf (const ARA::PlugIn::MusicalContext& o);
    static HostSequence& recordOf (const ARA::PlugIn::RegionSequence& o);
    static HostSource& recordOf (const ARA::PlugIn::AudioSource& o);
    static HostModification& recordOf (const ARA::PlugIn::AudioModification& o);
    static HostRegion& recordOf (const ARA::PlugIn::PlaybackRegion& o);
    void destroy (HostContext& context);
    void destroy (HostSequence& sequence);
    void destroy (HostSource& source);
    void destroy (HostModification& modification);
    void destroy (HostRegion& region);
    template <typename Child, typename Parent>
    void destroyChildren (std::deque<Child>& children, Parent* Child::*parentOf, const Parent& parent);

    const ARA::ARAFactory* factory;
    std::optional<ARA::ARAAPIGeneration> generation;
    ARA::Host::DocumentControllerHostInstance hostInstance;
    std::unique_ptr<ARA::Host::DocumentController> dispatcher;
    bool editing = false;
    // Analysis reads from pool threads while the model thread makes and drops readers.
    mutable std::mutex audioLock;
    int64_t reads = 0;
    std::map<ARA::ARAAudioReaderHostRef, HostSource*> audioReaders;
    std::deque<int> audioReaderTokens;
    std::vector<std::unique_ptr<ContentReader>> contentReaders;
    std::vector<RemovedTrack> removedTracks;
    std::vector<Assignment> assignments;
    std::string restoreArchiveId;
};
