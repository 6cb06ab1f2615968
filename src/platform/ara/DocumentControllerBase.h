/*
 * Turns the host's calls on one document into changes of a model, and lets a derived controller
 * take part through protected virtual hooks. Entry points and hooks are matched by name:
 * createAudioSource belongs with doCreateAudioSource. Two flags, editing and tearingDown, decide
 * whether the model may change. Notices in the other direction pass through a change queue, which
 * the plug-in fills for the host's next model-update call. Content readers are owned here, while
 * roles and extensions are tracked by plain pointers. A controller has to be torn down before it
 * is deleted.
 */
#pragma once

#include "platform/ara/ArchiveStreams.h"
#include "platform/ara/ContentChangeQueue.h"
#include "platform/ara/ContentReader.h"
#include "platform/ara/EditorRenderer.h"
#include "platform/ara/EditorView.h"
#include "platform/ara/HostInterfaces.h"
#include "platform/ara/ModelObjects.h"
#include "platform/ara/PlaybackRenderer.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace ara
{
    // Named only in references, a set of pointers and the friend line, so a declaration is enough
    // here.
    class PlugInExtension;

    /** The objects a partial archive store or restore is limited to; null filter: everything. */
    struct ArchiveFilter
    {
        // Plain pointers that own nothing, so a filter must not be used after one of its objects
        // is destroyed. An empty list is not the same as a null filter: null selects everything,
        // an empty list names no source.
        std::vector<AudioSource*> audioSources;
        std::vector<AudioModification*> audioModifications;
        // Starts as true, so a filter built only from object lists still includes the document's
        // own data unless the caller clears it.
        bool documentData = true;   // whether the document's own data (the tracks' states) goes along
    };

    /** The plug-in side of one host document. The host calls the entry points (public, non-virtual);
        each runs the hooks of its change in a fixed order, which derived controllers override.
        The defaults create the plain model objects and role objects, delete what is destroyed and
        do nothing for notices.

        Rules the entry points keep (a refused call changes nothing and answers false or null):
        model objects are created, changed and destroyed only between beginEditing and endEditing,
        archives are restored inside an editing cycle and stored outside one, and objects passed in
        must belong to this document. Destroying an object that still has children destroys the
        children first, through their own entry points, so every order the host may choose leaves
        the hooks consistent. Content readers and role objects the host leaves behind are destroyed
        by teardown().

        All entry points run on the host's model thread (the message thread here). */
    class DocumentControllerBase
    {
    public:
        explicit DocumentControllerBase (const HostInstance& hostInstance);
        // When this body runs the derived part is already gone, and a virtual call made here would
        // reach only the base version of a hook. That is why the destruction of the model sits in
        // teardown() and not here.
        virtual ~DocumentControllerBase();

        /** Destroys what the host left (roles, readers, regions, modifications, sources, sequences,
            contexts) through the hooks; the factory calls it before deleting the controller,
            while the derived controller still exists. */
        void teardown();
        // Lets a hook tell a destruction that belongs to the end of the document from one the host
        // asked for while editing.
        bool isTearingDown() const noexcept { return tearingDown; }

        const HostInstance& getHostInstance() const noexcept { return hostInterfaces; }
        // Hands out the member itself, so the reference is good only as long as the controller
        // lives.
        Document& getDocument() noexcept                     { return document; }
        const Document& getDocument() const noexcept         { return document; }
        bool isEditing() const noexcept                      { return editing; }

        //==============================================================================
        // Host entry points.
        bool beginEditing();
        // Closes the cycle that beginEditing opened. Afterwards the model is fixed again, which is
        // the state in which an archive may be stored.
        bool endEditing();
        // Notices raised by the plug-in wait for this call. Reporting a change therefore has no
        // immediate effect on the host, and several reports can gather before one update.
        void notifyModelUpdates();
        bool updateDocumentProperties (const DocumentProperties& properties);

        // The host's archive is known here only by its reference. The hook receives an
        // ArchiveReader instead, so derived code does not handle the HostArchiveRef itself.
        bool restoreObjectsFromArchive (HostArchiveRef archive, const ArchiveFilter* filter);
        bool storeObjectsToArchive (HostArchiveRef archive, const ArchiveFilter* filter);

        // The pointer does not pass ownership to the caller: the hook delivers a unique_ptr, and
        // the object lives until destroyMusicalContext or teardown() removes it. Null means the
        // call was refused. The other create calls for model objects follow the same pattern.
        MusicalContext* createMusicalContext (HostRef hostRef, const MusicalContextProperties& properties);
        bool updateMusicalContextProperties (MusicalContext& context, const MusicalContextProperties& properties);
        // A null range stands for the whole content, as ARA defines it. The flags describe what
        // kind of content the change touches.
        bool updateMusicalContextContent (MusicalContext& context, const ContentTimeRange* range, ContentUpdateFlags flags);
        bool destroyMusicalContext (MusicalContext& context);

        RegionSequence* createRegionSequence (HostRef hostRef, const RegionSequenceProperties& properties);
        bool updateRegionSequenceProperties (RegionSequence& sequence, const RegionSequenceProperties& properties);
        bool destroyRegionSequence (RegionSequence& sequence);

        AudioSource* createAudioSource (HostRef hostRef, const AudioSourceProperties& properties);
        bool updateAudioSourceProperties (AudioSource& source, const AudioSourceProperties& properties);
        bool updateAudioSourceContent (AudioSource& source, const ContentTimeRange* range, ContentUpdateFlags flags);
        // One call serves both directions, and the flag reaches the will hook and the did hook
        // alike. An override has to look at it: with false, the will hook is the last moment to
        // stop reading samples.
        bool enableAudioSourceSamplesAccess (AudioSource& source, bool enable);
        // Sets the source aside for the host's undo history instead of destroying it. The same
        // call with false brings it back, so state needed after an undo must survive the
        // deactivation.
        bool deactivateAudioSourceForUndoHistory (AudioSource& source, bool deactivate);
        bool destroyAudioSource (AudioSource& source);

        AudioModification* createAudioModification (AudioSource& source, HostRef hostRef,
                                                    const AudioModificationProperties& properties);
        // Takes no audio source, because the clone belongs to the source of the original. It
        // shares its creation hook with createAudioModification and differs there by a non-null
        // clonedFrom.
        AudioModification* cloneAudioModification (AudioModification& original, HostRef hostRef,
                                                   const AudioModificationProperties& properties);
        bool updateAudioModificationProperties (AudioModification& modification, const AudioModificationProperties& properties);
        bool deactivateAudioModificationForUndoHistory (AudioModification& modification, bool deactivate);
        bool isAudioModificationPreservingAudioSourceSignal (AudioModification& modification);
        bool destroyAudioModification (AudioModification& modification);

        PlaybackRegion* createPlaybackRegion (AudioModification& modification, HostRef hostRef,
                                              const PlaybackRegionProperties& properties);
        bool updatePlaybackRegionProperties (PlaybackRegion& region, const PlaybackRegionProperties& properties);
        void getPlaybackRegionHeadAndTailTime (PlaybackRegion& region, double& headTime, double& tailTime);
        bool destroyPlaybackRegion (PlaybackRegion& region);

        bool isAudioSourceContentAvailable (AudioSource& source, ContentType type);
        bool isAudioSourceContentAnalysisIncomplete (AudioSource& source, ContentType type);
        ContentGrade getAudioSourceContentGrade (AudioSource& source, ContentType type);
        // The reader stays the controller's property; the caller gives it back through
        // destroyContentReader. Null is an ordinary answer, and the one the default hook leads to.
        ContentReader* createAudioSourceContentReader (AudioSource& source, ContentType type, const ContentTimeRange* range);
        bool isAudioModificationContentAvailable (AudioModification& modification, ContentType type);
        ContentGrade getAudioModificationContentGrade (AudioModification& modification, ContentType type);
        ContentReader* createAudioModificationContentReader (AudioModification& modification, ContentType type,
                                                             const ContentTimeRange* range);
        bool isPlaybackRegionContentAvailable (PlaybackRegion& region, ContentType type);
        ContentGrade getPlaybackRegionContentGrade (PlaybackRegion& region, ContentType type);
        ContentReader* createPlaybackRegionContentReader (PlaybackRegion& region, ContentType type,
                                                          const ContentTimeRange* range);
        /** 0 and null for a reader that is not (or no longer) one of this controller's. */
        int64_t getContentReaderEventCount (const ContentReader* reader) const;
        // Indices count from zero, so with an event count of 3 the valid ones are 0, 1 and 2, and
        // a count of 0 leaves nothing to ask for.
        const void* getContentReaderDataForEvent (const ContentReader* reader, int64_t eventIndex) const;
        bool destroyContentReader (ContentReader* reader);
        // Counts the readers handed out and not yet given back. A number that keeps growing shows
        // that some caller does not destroy its readers.
        size_t liveContentReaderCount() const noexcept { return contentReaders.size(); }

        int32_t getProcessingAlgorithmsCount();
        const ProcessingAlgorithmProperties* getProcessingAlgorithmProperties (int32_t index);
        int32_t getProcessingAlgorithmForAudioSource (AudioSource& source);

        //==============================================================================
        // The plug-in's side: content-change notices for the host's next model-update call.
        void notifyAudioSourceContentChanged (AudioSource& source, ContentUpdateFlags flags);
        // Reports a change the plug-in made itself. Changes made by the host arrive the other way,
        // through the update entry points.
        void notifyAudioModificationContentChanged (AudioModification& modification, ContentUpdateFlags flags);
        void notifyPlaybackRegionContentChanged (PlaybackRegion& region, ContentUpdateFlags flags);
        // Only marks the queue and sends nothing. It needs no object because the mark concerns the
        // document as a whole.
        void notifyDocumentDataChanged() noexcept { changes.markDocumentDataChanged(); }
        const ContentChangeQueue& pendingContentChanges() const noexcept { return changes; }

        /** Whether the object is one of this document's (searched, never dereferenced). */
        bool owns (const MusicalContext&) const;
        bool owns (const RegionSequence&) const;
        bool owns (const AudioSource&) const;
        bool owns (const AudioModification&) const;
        bool owns (const PlaybackRegion&) const;

        /** Where a host reference of this document's objects leads; null when unknown. */
        MusicalContext* findMusicalContext (HostRef hostRef) const;
        RegionSequence* findRegionSequence (HostRef hostRef) const;
        AudioSource* findAudioSource (HostRef hostRef) const;

        //==============================================================================
        // Role objects, created and destroyed for plug-in extensions (PlugInExtension).
        PlaybackRenderer* createPlaybackRenderer();
        EditorRenderer* createEditorRenderer();
        EditorView* createEditorView();
        // Roles must come back through here and not be deleted directly, or the set of renderers
        // would keep a dangling pointer.
        void destroyPlaybackRenderer (PlaybackRenderer* renderer);
        void destroyEditorRenderer (EditorRenderer* renderer);
        void destroyEditorView (EditorView* view);

        // This is the live set, ordered by address, so its order says nothing about the order of
        // creation. Destroying a renderer while looping over the set invalidates the iterator that
        // stands on it.
        const std::set<PlaybackRenderer*>& getPlaybackRenderers() const noexcept { return playbackRenderers; }
        const std::set<EditorRenderer*>& getEditorRenderers() const noexcept     { return editorRenderers; }
        const std::set<EditorView*>& getEditorViews() const noexcept             { return editorViews; }

        /** Told the name of every hook just before it runs (tests follow the order). */
        std::function<void (const char*)> hookTrace;

    protected:
        //==============================================================================
        // Hooks, in the order of the model.
        /** First step of teardown, before anything is destroyed. */
        virtual void willDestroyDocument() {}
        virtual void willBeginEditing() {}
        virtual void didEndEditing() {}
        virtual void willNotifyModelUpdates() {}
        virtual void didNotifyModelUpdates() {}
        virtual void willUpdateDocumentProperties (const DocumentProperties&) {}
        virtual void didUpdateDocumentProperties() {}

        // The default reads nothing and still answers true, so a controller without archive data
        // of its own does not turn a restore into a failure.
        virtual bool doRestoreObjectsFromArchive (ArchiveReader&, const ArchiveFilter*) { return true; }
        virtual bool doStoreObjectsToArchive (ArchiveWriter&, const ArchiveFilter*)     { return true; }

        // Returning a unique_ptr lets an override supply its own subclass. The new object should
        // carry the given HostRef, since findMusicalContext looks objects up by it.
        virtual std::unique_ptr<MusicalContext> doCreateMusicalContext (Document&, HostRef, const MusicalContextProperties&);
        virtual void didAddMusicalContextToDocument (MusicalContext&) {}
        virtual void willRemoveMusicalContextFromDocument (MusicalContext&) {}
        // Gets the new properties as an argument while the object still holds the old ones, so
        // this is the place to compare the two. The did hook gets only the object, which by then
        // has the new values.
        virtual void willUpdateMusicalContextProperties (MusicalContext&, const MusicalContextProperties&) {}
        virtual void didUpdateMusicalContextProperties (MusicalContext&) {}
        virtual void doUpdateMusicalContextContent (MusicalContext&, const ContentTimeRange*, ContentUpdateFlags) {}
        // Separate from the remove hook: that one concerns the link to the document, this one the
        // end of the object itself. References to the object held elsewhere must be dropped here
        // at the latest.
        virtual void willDestroyMusicalContext (MusicalContext&) {}

        virtual std::unique_ptr<RegionSequence> doCreateRegionSequence (Document&, HostRef, const RegionSequenceProperties&);
        virtual void didAddRegionSequenceToDocument (RegionSequence&) {}
        virtual void willRemoveRegionSequenceFromDocument (RegionSequence&) {}
        virtual void willUpdateRegionSequenceProperties (RegionSequence&, const RegionSequenceProperties&) {}
        virtual void didUpdateRegionSequenceProperties (RegionSequence&) {}
        // A region hangs on two parents, its audio modification and its region sequence, and each
        // link has its own pair of add and remove hooks.
        virtual void didAddPlaybackRegionToRegionSequence (RegionSequence&, PlaybackRegion&) {}
        virtual void willRemovePlaybackRegionFromRegionSequence (RegionSequence&, PlaybackRegion&) {}
        virtual void willDestroyRegionSequence (RegionSequence&) {}

        virtual std::unique_ptr<AudioSource> doCreateAudioSource (Document&, HostRef, const AudioSourceProperties&);
        virtual void didAddAudioSourceToDocument (AudioSource&) {}
        virtual void willRemoveAudioSourceFromDocument (AudioSource&) {}
        virtual void willUpdateAudioSourceProperties (AudioSource&, const AudioSourceProperties&) {}
        virtual void didUpdateAudioSourceProperties (AudioSource&) {}
        virtual void doUpdateAudioSourceContent (AudioSource&, const ContentTimeRange*, ContentUpdateFlags) {}
        virtual void willEnableAudioSourceSamplesAccess (AudioSource&, bool) {}
        virtual void didEnableAudioSourceSamplesAccess (AudioSource&, bool) {}
        virtual void willDeactivateAudioSourceForUndoHistory (AudioSource&, bool) {}
        virtual void didDeactivateAudioSourceForUndoHistory (AudioSource&, bool) {}
        virtual void willDestroyAudioSource (AudioSource&) {}

        // clonedFrom is null for a modification made from scratch. For a clone, copy the state out
        // of it during the call and do not keep the pointer, as the original can be destroyed
        // before its clone.
        virtual std::unique_ptr<AudioModification> doCreateAudioModification (AudioSource&, HostRef,
                                                                              const AudioModificationProperties&,
                                                                              AudioModification* clonedFrom);
        virtual void didAddAudioModificationToAudioSource (AudioModification&) {}
        virtual void willRemoveAudioModificationFromAudioSource (AudioModification&) {}
        virtual void willUpdateAudioModificationProperties (AudioModification&, const AudioModificationProperties&) {}
        virtual void didUpdateAudioModificationProperties (AudioModification&) {}
        virtual void willDeactivateAudioModificationForUndoHistory (AudioModification&, bool) {}
        virtual void didDeactivateAudioModificationForUndoHistory (AudioModification&, bool) {}
        // True tells the host that the modification leaves the source's signal unchanged. A
        // controller whose modifications alter the sound must override this.
        virtual bool doIsAudioModificationPreservingAudioSourceSignal (AudioModification&) { return true; }
        virtual void willDestroyAudioModification (AudioModification&) {}

        virtual std::unique_ptr<PlaybackRegion> doCreatePlaybackRegion (AudioModification&, HostRef,
                                                                        const PlaybackRegionProperties&);
        virtual void didAddPlaybackRegionToAudioModification (AudioModification&, PlaybackRegion&) {}
        virtual void willRemovePlaybackRegionFromAudioModification (AudioModification&, PlaybackRegion&) {}
        virtual void willUpdatePlaybackRegionProperties (PlaybackRegion&, const PlaybackRegionProperties&) {}
        virtual void didUpdatePlaybackRegionProperties (PlaybackRegion&) {}
        // The chained assignment sets both values to 0.0, meaning that the region sounds exactly
        // within its borders. An override must write both, since there is no return value to
        // signal a missing one.
        virtual void doGetPlaybackRegionHeadAndTailTime (PlaybackRegion&, double& head, double& tail) { head = tail = 0.0; }
        virtual void willDestroyPlaybackRegion (PlaybackRegion&) {}

        // The defaults for content agree with one another: nothing available, the initial grade
        // and no reader. A controller that offers a content type should override the matching
        // queries together, so that an available type also yields a reader.
        virtual bool doIsAudioSourceContentAvailable (AudioSource&, ContentType) { return false; }
        virtual bool doIsAudioSourceContentAnalysisIncomplete (AudioSource&, ContentType) { return false; }
        virtual ContentGrade doGetAudioSourceContentGrade (AudioSource&, ContentType) { return ContentGrade::initial; }
        virtual std::unique_ptr<ContentReader> doCreateAudioSourceContentReader (AudioSource&, ContentType,
                                                                                 const ContentTimeRange*) { return {}; }
        virtual bool doIsAudioModificationContentAvailable (AudioModification&, ContentType) { return false; }
        virtual ContentGrade doGetAudioModificationContentGrade (AudioModification&, ContentType) { return ContentGrade::initial; }
        virtual std::unique_ptr<ContentReader> doCreateAudioModificationContentReader (AudioModification&, ContentType,
                                                                                       const ContentTimeRange*) { return {}; }
        virtual bool doIsPlaybackRegionContentAvailable (PlaybackRegion&, ContentType) { return false; }
        virtual ContentGrade doGetPlaybackRegionContentGrade (PlaybackRegion&, ContentType) { return ContentGrade::initial; }
        virtual std::unique_ptr<ContentReader> doCreatePlaybackRegionContentReader (PlaybackRegion&, ContentType,
                                                                                    const ContentTimeRange*) { return {}; }
        // The reader arrives by value, so it is deleted when the parameter goes out of scope even
        // though the body is empty. An override can release related data first and need not delete
        // anything.
        virtual void doDestroyContentReader (std::unique_ptr<ContentReader>) {}

        virtual int32_t doGetProcessingAlgorithmsCount() { return 0; }
        // Null fits the default count of 0, for which no index is valid.
        virtual const ProcessingAlgorithmProperties* doGetProcessingAlgorithmProperties (int32_t) { return nullptr; }
        virtual int32_t doGetProcessingAlgorithmForAudioSource (AudioSource&) { return 0; }

        virtual std::unique_ptr<PlaybackRenderer> doCreatePlaybackRenderer();
        // As with content readers, ownership ends in the parameter and the renderer is deleted
        // without any code here. An override that moves the pointer elsewhere takes over that
        // duty.
        virtual void doDestroyPlaybackRenderer (std::unique_ptr<PlaybackRenderer>) {}
        virtual std::unique_ptr<EditorRenderer> doCreateEditorRenderer();
        virtual void doDestroyEditorRenderer (std::unique_ptr<EditorRenderer>) {}
        virtual std::unique_ptr<EditorView> doCreateEditorView();
        virtual void doDestroyEditorView (std::unique_ptr<EditorView>) {}

    private:
        // Gives the extension access to bindExtension and unbindExtension, which stay private so
        // that other classes cannot change the set.
        friend class PlugInExtension;

        // Calling an empty std::function throws, and hookTrace is empty unless someone sets it, so
        // it has to be tested before the call.
        void trace (const char* hook) const;
        // Teardown may destroy the model with no editing cycle open, so either flag is enough:
        // editing false with tearingDown true still gives true.
        bool mayEdit() const noexcept { return editing || tearingDown; }
        // The pointer may belong to a reader already destroyed, so it may only be compared with
        // the list and not followed.
        bool ownsReader (const ContentReader*) const;
        // Takes ownership and gives back the plain pointer for the host. An empty result must stay
        // out of the list, because liveContentReaderCount() counts entries without looking at
        // them.
        ContentReader* keepReader (std::unique_ptr<ContentReader> reader);
        void addToSequence (PlaybackRegion& region);
        void removeFromSequence (PlaybackRegion& region);
        // Editor renderers and editor views keep plain pointers to regions, so a region has to
        // leave them before it is deleted.
        void releaseFromRoles (PlaybackRegion& region);
        // Common path of creating and cloning; clonedFrom is what tells the two apart.
        AudioModification* addModification (AudioSource& source, HostRef hostRef,
                                            const AudioModificationProperties& properties, AudioModification* clonedFrom);

        // The set ignores a second insert of the same extension, and erasing an unknown one does
        // nothing. Since only the address is kept, an extension has to unbind before it goes away.
        void bindExtension (PlugInExtension& extension)   { extensions.insert (&extension); }
        void unbindExtension (PlugInExtension& extension) { extensions.erase (&extension); }

        HostInstance hostInterfaces;
        // Receives the controller while that is still being built: hostInterfaces exists by now,
        // but the members below and the derived part do not. Being declared before contentReaders,
        // it also outlives them on destruction.
        Document document { *this };
        ContentChangeQueue changes;
        bool editing = false;
        bool tearingDown = false;
        // The owning list, so removing an entry without moving it out first deletes the reader.
        std::vector<std::unique_ptr<ContentReader>> contentReaders;
        // Membership only: erasing a pointer does not delete the role, whose ownership goes to the
        // doDestroy hook as a unique_ptr.
        std::set<PlaybackRenderer*> playbackRenderers;
        std::set<EditorRenderer*> editorRenderers;
        std::set<EditorView*> editorViews;
        std::set<PlugInExtension*> extensions;

        JUCE_DECLARE_NON_COPYABLE (DocumentControllerBase)
    };
}
