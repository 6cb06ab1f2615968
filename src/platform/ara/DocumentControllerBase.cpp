/*
 * Carries the host's document calls to the derived plug-in's hooks and keeps the model graph
 * consistent around them. A model entry point checks that the object belongs to the document and,
 * for most changes, that editing is allowed; a refused call returns false, null or a neutral
 * value. Accepted changes run between a "will" and a "did" hook. The document's nested lists own
 * the model objects, while sequences, contexts and roles hold plain pointers that must be unlinked
 * before an object is freed. Content changes wait in a queue until notifyModelUpdates().
 */
#include "platform/ara/DocumentControllerBase.h"

#include "platform/ara/PlugInExtension.h"

#include <algorithm>

namespace ara
{
    namespace
    {
        // Moves the owner of an item out of its list and returns it, so the object outlives its
        // removal for as long as the caller keeps the result. The destroy methods use this to run
        // their last hook on an object that is no longer listed but not yet freed. Returns an
        // empty pointer when the item is not in the list.
        template <typename T>
        std::unique_ptr<T> takeOut (std::vector<std::unique_ptr<T>>& list, const T& item)
        {
            const auto found = std::find_if (list.begin(), list.end(), [&item] (const auto& p) { return p.get() == &item; });

            if (found == list.end())
                return {};

            // The move leaves an empty pointer in the slot, so the slot has to be erased too. With
            // A, B, C and item B, the list becomes A, C and the result owns B.
            auto taken = std::move (*found);
            list.erase (found);
            return taken;
        }

        // Unlinks a plain pointer from a list that does not own it; the object itself stays alive.
        // Every occurrence is removed, and an absent item leaves the list as it is.
        template <typename T>
        void erase (std::vector<T*>& list, const T* item)
        {
            list.erase (std::remove (list.begin(), list.end(), item), list.end());
        }

        // Compares addresses only and reads nothing from the item, so it can be asked about a
        // reference whose object may already be gone. The cost is linear in the length of the
        // list.
        template <typename T>
        bool listed (const std::vector<std::unique_ptr<T>>& list, const T& item)
        {
            return std::any_of (list.begin(), list.end(), [&item] (const auto& p) { return p.get() == &item; });
        }
    }

    DocumentControllerBase::DocumentControllerBase (const HostInstance& hostInstance) : hostInterfaces (hostInstance) {}

    // Hooks are not run here, because virtual calls made in a base destructor no longer reach the
    // derived class. A controller that needs them has to go through teardown() while it is still
    // complete.
    DocumentControllerBase::~DocumentControllerBase()
    {
        // A controller deleted without teardown still lets go of its extensions; the remaining
        // objects are freed without hooks (the derived part is gone already).
        for (auto* extension : std::set<PlugInExtension*> (extensions))
            extension->controllerGone();

        // These sets hold plain pointers released from their unique_ptr in the create methods, so
        // what is still registered has to be deleted by hand. After a teardown() the sets are
        // already empty.
        for (auto* r : playbackRenderers) delete r;
        for (auto* r : editorRenderers)   delete r;
        for (auto* v : editorViews)       delete v;
    }

    // Reports a hook's name just before that hook is called, so the names arrive in the order of
    // the calls. Does nothing when no trace function is set.
    void DocumentControllerBase::trace (const char* hook) const
    {
        if (hookTrace)
            hookTrace (hook);
    }

    // Takes the whole document down through the ordinary destroy methods, so the derived class
    // gets the same hooks as for single host calls. Has to run while the derived object still
    // exists. A second call returns at once.
    void DocumentControllerBase::teardown()
    {
        if (tearingDown)
            return;

        // Set before any hook runs: it stops re-entry and makes beginEditing() refuse from here
        // on. The destroy calls below must pass mayEdit() in this state even with no editing cycle
        // open, since a refused call would leave its list unchanged and the loops would not end.
        tearingDown = true;
        trace ("willDestroyDocument");
        willDestroyDocument();

        // Roles first: they hold regions and sequences. Then the host's readers, then the model
        // from the leaves up, each through its own entry point.
        for (auto* extension : std::set<PlugInExtension*> (extensions))
            extension->unbind();

        // Each destroy call erases its entry from the live set, which would invalidate the
        // iterator of a loop over that set, so the loops walk copies. A role that is already gone
        // by now is simply ignored by its destroy method.
        for (auto* r : std::set<PlaybackRenderer*> (playbackRenderers)) destroyPlaybackRenderer (r);
        for (auto* r : std::set<EditorRenderer*> (editorRenderers))     destroyEditorRenderer (r);
        for (auto* v : std::set<EditorView*> (editorViews))             destroyEditorView (v);

        while (! contentReaders.empty())
            destroyContentReader (contentReaders.back().get());

        // Destroying a source also destroys its modifications and their regions. It comes before
        // the sequences so that each region can still be unlinked from a live sequence.
        while (! document.audioSources.empty())
            destroyAudioSource (*document.audioSources.back());

        // Sequences go before contexts because destroying a sequence erases it from the list of
        // its context, which must still exist then.
        while (! document.regionSequences.empty())
            destroyRegionSequence (*document.regionSequences.back());

        while (! document.musicalContexts.empty())
            destroyMusicalContext (*document.musicalContexts.back());

        // The destroy methods have already dropped the notices of their own objects; this also
        // clears the document-data flag, so nothing of the old document is left to deliver.
        changes = {};
    }

    //==============================================================================
    bool DocumentControllerBase::beginEditing()
    {
        if (editing || tearingDown)
            return false;

        trace ("willBeginEditing");
        willBeginEditing();
        // Set after the hook, so willBeginEditing() still runs outside the cycle.
        editing = true;
        return true;
    }

    bool DocumentControllerBase::endEditing()
    {
        if (! editing)
            return false;

        // Cleared before the hook, so didEndEditing() already runs outside the cycle and a
        // storeObjectsToArchive() call made from it is not refused because of editing.
        editing = false;
        trace ("didEndEditing");
        didEndEditing();
        return true;
    }

    // Sends the queued changes between two hooks. A notice added in willNotifyModelUpdates() still
    // goes out with this call, while one added in didNotifyModelUpdates() waits for the next. The
    // queue is emptied even when the host has no model-update interface.
    void DocumentControllerBase::notifyModelUpdates()
    {
        trace ("willNotifyModelUpdates");
        willNotifyModelUpdates();
        changes.deliver (hostInterfaces.modelUpdate);
        trace ("didNotifyModelUpdates");
        didNotifyModelUpdates();
    }

    bool DocumentControllerBase::updateDocumentProperties (const DocumentProperties& properties)
    {
        if (! mayEdit())
            return false;

        trace ("willUpdateDocumentProperties");
        // The hook gets the new properties while the document still holds the old ones, so a
        // derived class can compare them. The other property updates follow the same pattern.
        willUpdateDocumentProperties (properties);
        document.properties = properties;
        trace ("didUpdateDocumentProperties");
        didUpdateDocumentProperties();
        return true;
    }

    // Restoring changes the model, so it needs an open editing cycle as well as the host's
    // archiving interface. Succeeds only when the hook reports success and the reader met no
    // failure, so a read error counts even if the hook overlooked it. The filter is passed on as
    // received and may be null.
    bool DocumentControllerBase::restoreObjectsFromArchive (HostArchiveRef archive, const ArchiveFilter* filter)
    {
        if (! editing || hostInterfaces.archiving == nullptr)
            return false;

        ArchiveReader reader (*hostInterfaces.archiving, archive);
        trace ("doRestoreObjectsFromArchive");
        return doRestoreObjectsFromArchive (reader, filter) && ! reader.hasFailed();
    }

    // The counterpart of restoring, with the opposite condition: it is refused during an editing
    // cycle, when the model may be half changed. A failure recorded by the writer turns the result
    // to false even if the hook returned true.
    bool DocumentControllerBase::storeObjectsToArchive (HostArchiveRef archive, const ArchiveFilter* filter)
    {
        if (editing || hostInterfaces.archiving == nullptr)
            return false;

        ArchiveWriter writer (*hostInterfaces.archiving, archive);
        trace ("doStoreObjectsToArchive");
        return doStoreObjectsToArchive (writer, filter) && ! writer.hasFailed();
    }

    //==============================================================================
    MusicalContext* DocumentControllerBase::createMusicalContext (HostRef hostRef, const MusicalContextProperties& properties)
    {
        if (! mayEdit())
            return nullptr;

        trace ("doCreateMusicalContext");
        auto created = doCreateMusicalContext (document, hostRef, properties);

        // A derived class may decline by returning null. Nothing has been linked at this point, so
        // there is nothing to undo; the other create methods rely on the same order.
        if (created == nullptr)
            return nullptr;

        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
        // It stays valid when the list grows, since only the owners move and not the objects.
        auto* context = created.get();
        document.musicalContexts.push_back (std::move (created));
        trace ("didAddMusicalContextToDocument");
        didAddMusicalContextToDocument (*context);
        return context;
    }

    bool DocumentControllerBase::updateMusicalContextProperties (MusicalContext& context, const MusicalContextProperties& properties)
    {
        if (! mayEdit() || ! owns (context))
            return false;

        trace ("willUpdateMusicalContextProperties");
        willUpdateMusicalContextProperties (context, properties);
        context.properties = properties;
        trace ("didUpdateMusicalContextProperties");
        didUpdateMusicalContextProperties (context);
        return true;
    }

    // Stores nothing itself: the new content is left to the hook, which gets the range and flags
    // as the host passed them.
    bool DocumentControllerBase::updateMusicalContextContent (MusicalContext& context, const ContentTimeRange* range,
                                                              ContentUpdateFlags flags)
    {
        if (! mayEdit() || ! owns (context))
            return false;

        trace ("doUpdateMusicalContextContent");
        doUpdateMusicalContextContent (context, range, flags);
        return true;
    }

    bool DocumentControllerBase::destroyMusicalContext (MusicalContext& context)
    {
        if (! mayEdit() || ! owns (context))
            return false;

        // Sequences that still use the context lose it instead of pointing at freed memory.
        for (auto* sequence : std::vector<RegionSequence*> (context.regionSequences))
            sequence->properties.musicalContext = nullptr;

        trace ("willRemoveMusicalContextFromDocument");
        willRemoveMusicalContextFromDocument (context);
        // The local owner keeps the context alive until the method returns, so the last hook still
        // gets a valid object, though owns() already answers false for it. Dropping this variable
        // would free the context before willDestroyMusicalContext() runs.
        auto owned = takeOut (document.musicalContexts, context);
        trace ("willDestroyMusicalContext");
        willDestroyMusicalContext (context);
        return true;
    }

    //==============================================================================
    RegionSequence* DocumentControllerBase::createRegionSequence (HostRef hostRef, const RegionSequenceProperties& properties)
    {
        // A sequence may have no context, but a context that is given must belong to this
        // document, because a pointer to the new sequence is stored in it.
        if (! mayEdit() || (properties.musicalContext != nullptr && ! owns (*properties.musicalContext)))
            return nullptr;

        trace ("doCreateRegionSequence");
        auto created = doCreateRegionSequence (document, hostRef, properties);

        if (created == nullptr)
            return nullptr;

        auto* sequence = created.get();
        document.regionSequences.push_back (std::move (created));

        // Linked before the hook, so didAddRegionSequenceToDocument() sees the sequence in the
        // document's list and in its context's list.
        if (auto* context = sequence->getMusicalContext())
            context->regionSequences.push_back (sequence);

        trace ("didAddRegionSequenceToDocument");
        didAddRegionSequenceToDocument (*sequence);
        return sequence;
    }

    bool DocumentControllerBase::updateRegionSequenceProperties (RegionSequence& sequence,
                                                                 const RegionSequenceProperties& properties)
    {
        if (! mayEdit() || ! owns (sequence) || (properties.musicalContext != nullptr && ! owns (*properties.musicalContext)))
            return false;

        trace ("willUpdateRegionSequenceProperties");
        willUpdateRegionSequenceProperties (sequence, properties);

        // The old context is found through the sequence's current properties, so this must come
        // before they are replaced. Otherwise the old context would keep a pointer that later
        // outlives the sequence.
        if (auto* old = sequence.getMusicalContext())
            erase (old->regionSequences, &sequence);

        sequence.properties = properties;

        // Runs even when the context stays the same, in which case the sequence moves to the end
        // of the list: with A, B in the context, updating A gives B, A.
        if (auto* context = sequence.getMusicalContext())
            context->regionSequences.push_back (&sequence);

        trace ("didUpdateRegionSequenceProperties");
        didUpdateRegionSequenceProperties (sequence);
        return true;
    }

    // Clears every pointer to the sequence before freeing it: those of its regions, the editor
    // roles and its context. The regions themselves survive, because their modification owns them.
    // The loop walks a copy of the region list since removeFromSequence() erases from the
    // original.
    bool DocumentControllerBase::destroyRegionSequence (RegionSequence& sequence)
    {
        if (! mayEdit() || ! owns (sequence))
            return false;

        // Regions still on it stay with their modification but lie on no sequence any more.
        for (auto* region : std::vector<PlaybackRegion*> (sequence.playbackRegions))
            removeFromSequence (*region);

        for (auto* renderer : editorRenderers)
            renderer->removeRegionSequence (sequence);

        for (auto* view : editorViews)
            view->forget (&sequence);

        trace ("willRemoveRegionSequenceFromDocument");
        willRemoveRegionSequenceFromDocument (sequence);

        // Done after the "will remove" hook, so the hook can still reach the context and find the
        // sequence in it.
        if (auto* context = sequence.getMusicalContext())
            erase (context->regionSequences, &sequence);

        auto owned = takeOut (document.regionSequences, sequence);
        trace ("willDestroyRegionSequence");
        willDestroyRegionSequence (sequence);
        return true;
    }

    //==============================================================================
    AudioSource* DocumentControllerBase::createAudioSource (HostRef hostRef, const AudioSourceProperties& properties)
    {
        if (! mayEdit())
            return nullptr;

        trace ("doCreateAudioSource");
        auto created = doCreateAudioSource (document, hostRef, properties);

        if (created == nullptr)
            return nullptr;

        auto* source = created.get();
        document.audioSources.push_back (std::move (created));
        trace ("didAddAudioSourceToDocument");
        didAddAudioSourceToDocument (*source);
        return source;
    }

    bool DocumentControllerBase::updateAudioSourceProperties (AudioSource& source, const AudioSourceProperties& properties)
    {
        if (! mayEdit() || ! owns (source))
            return false;

        trace ("willUpdateAudioSourceProperties");
        willUpdateAudioSourceProperties (source, properties);
        source.properties = properties;
        trace ("didUpdateAudioSourceProperties");
        didUpdateAudioSourceProperties (source);
        return true;
    }

    bool DocumentControllerBase::updateAudioSourceContent (AudioSource& source, const ContentTimeRange* range,
                                                           ContentUpdateFlags flags)
    {
        if (! mayEdit() || ! owns (source))
            return false;

        trace ("doUpdateAudioSourceContent");
        doUpdateAudioSourceContent (source, range, flags);
        return true;
    }

    // Needs no editing cycle, only a source of this document. A request for the current state
    // succeeds without running hooks: enabling twice returns true both times but calls the pair of
    // hooks once.
    bool DocumentControllerBase::enableAudioSourceSamplesAccess (AudioSource& source, bool enable)
    {
        // Hosts switch access outside editing cycles too.
        if (! owns (source))
            return false;

        if (source.sampleAccessEnabled == enable)
            return true;

        trace ("willEnableAudioSourceSamplesAccess");
        willEnableAudioSourceSamplesAccess (source, enable);
        // Changes between the hooks, so willEnableAudioSourceSamplesAccess() sees the old state on
        // the source and the new one in its argument, and didEnableAudioSourceSamplesAccess() sees
        // the new state in both.
        source.sampleAccessEnabled = enable;
        trace ("didEnableAudioSourceSamplesAccess");
        didEnableAudioSourceSamplesAccess (source, enable);
        return true;
    }

    // Unlike the sample access switch, this does not compare with the current state, so the hooks
    // run again when the same value is set twice.
    bool DocumentControllerBase::deactivateAudioSourceForUndoHistory (AudioSource& source, bool deactivate)
    {
        if (! mayEdit() || ! owns (source))
            return false;

        trace ("willDeactivateAudioSourceForUndoHistory");
        willDeactivateAudioSourceForUndoHistory (source, deactivate);
        source.deactivated = deactivate;
        trace ("didDeactivateAudioSourceForUndoHistory");
        didDeactivateAudioSourceForUndoHistory (source, deactivate);
        return true;
    }

    bool DocumentControllerBase::destroyAudioSource (AudioSource& source)
    {
        if (! mayEdit() || ! owns (source))
            return false;

        // Modifications go first, each with its own hooks, while their source is still complete.
        // Each call removes the last entry, which is what ends the loop.
        while (! source.audioModifications.empty())
            destroyAudioModification (*source.audioModifications.back());

        trace ("willRemoveAudioSourceFromDocument");
        willRemoveAudioSourceFromDocument (source);
        auto owned = takeOut (document.audioSources, source);
        // Dropped after the "will remove" hook, so a notice queued inside that hook goes too. Once
        // the source is off the list, notifyAudioSourceContentChanged() ignores it, and the queue
        // cannot regain a pointer to it from willDestroyAudioSource().
        changes.forget (&source);
        trace ("willDestroyAudioSource");
        willDestroyAudioSource (source);
        return true;
    }

    //==============================================================================
    AudioModification* DocumentControllerBase::createAudioModification (AudioSource& source, HostRef hostRef,
                                                                        const AudioModificationProperties& properties)
    {
        if (! mayEdit() || ! owns (source))
            return nullptr;

        return addModification (source, hostRef, properties, nullptr);
    }

    // The clone is added to the same source as the original. Apart from the check on the original,
    // it differs from a fresh modification only in that the creation hook is told what to copy
    // from.
    AudioModification* DocumentControllerBase::cloneAudioModification (AudioModification& original, HostRef hostRef,
                                                                       const AudioModificationProperties& properties)
    {
        if (! mayEdit() || ! owns (original))
            return nullptr;

        return addModification (original.getAudioSource(), hostRef, properties, &original);
    }

    // Common end of creating and cloning. Both callers have checked the editing state and
    // ownership, so it checks neither. A null clonedFrom means a new modification.
    AudioModification* DocumentControllerBase::addModification (AudioSource& source, HostRef hostRef,
                                                                const AudioModificationProperties& properties,
                                                                AudioModification* clonedFrom)
    {
        trace ("doCreateAudioModification");
        auto created = doCreateAudioModification (source, hostRef, properties, clonedFrom);

        if (created == nullptr)
            return nullptr;

        auto* modification = created.get();
        source.audioModifications.push_back (std::move (created));
        trace ("didAddAudioModificationToAudioSource");
        didAddAudioModificationToAudioSource (*modification);
        return modification;
    }

    bool DocumentControllerBase::updateAudioModificationProperties (AudioModification& modification,
                                                                    const AudioModificationProperties& properties)
    {
        if (! mayEdit() || ! owns (modification))
            return false;

        trace ("willUpdateAudioModificationProperties");
        willUpdateAudioModificationProperties (modification, properties);
        modification.properties = properties;
        trace ("didUpdateAudioModificationProperties");
        didUpdateAudioModificationProperties (modification);
        return true;
    }

    bool DocumentControllerBase::deactivateAudioModificationForUndoHistory (AudioModification& modification, bool deactivate)
    {
        if (! mayEdit() || ! owns (modification))
            return false;

        trace ("willDeactivateAudioModificationForUndoHistory");
        willDeactivateAudioModificationForUndoHistory (modification, deactivate);
        modification.deactivated = deactivate;
        trace ("didDeactivateAudioModificationForUndoHistory");
        didDeactivateAudioModificationForUndoHistory (modification, deactivate);
        return true;
    }

    // A query, so it is allowed outside editing cycles. A modification that is not in this
    // document gives false without reaching the derived class.
    bool DocumentControllerBase::isAudioModificationPreservingAudioSourceSignal (AudioModification& modification)
    {
        if (! owns (modification))
            return false;

        trace ("doIsAudioModificationPreservingAudioSourceSignal");
        return doIsAudioModificationPreservingAudioSourceSignal (modification);
    }

    bool DocumentControllerBase::destroyAudioModification (AudioModification& modification)
    {
        if (! mayEdit() || ! owns (modification))
            return false;

        // Regions are destroyed while their modification is still listed, because owns() finds a
        // region only by walking from the sources through their modifications. Once the
        // modification was taken out, each region would be refused and this loop would not end.
        while (! modification.playbackRegions.empty())
            destroyPlaybackRegion (*modification.playbackRegions.back());

        trace ("willRemoveAudioModificationFromAudioSource");
        willRemoveAudioModificationFromAudioSource (modification);
        auto owned = takeOut (modification.getAudioSource().audioModifications, modification);
        changes.forget (&modification);
        trace ("willDestroyAudioModification");
        willDestroyAudioModification (modification);
        return true;
    }

    //==============================================================================
    PlaybackRegion* DocumentControllerBase::createPlaybackRegion (AudioModification& modification, HostRef hostRef,
                                                                  const PlaybackRegionProperties& properties)
    {
        if (! mayEdit() || ! owns (modification) || (properties.regionSequence != nullptr && ! owns (*properties.regionSequence)))
            return nullptr;

        trace ("doCreatePlaybackRegion");
        auto created = doCreatePlaybackRegion (modification, hostRef, properties);

        if (created == nullptr)
            return nullptr;

        auto* region = created.get();
        modification.playbackRegions.push_back (std::move (created));
        trace ("didAddPlaybackRegionToAudioModification");
        // This hook runs before the region enters its sequence's list. The region's own properties
        // may name the sequence already, but the sequence lists it only after addToSequence(),
        // which has its own hook.
        didAddPlaybackRegionToAudioModification (modification, *region);
        addToSequence (*region);
        return region;
    }

    bool DocumentControllerBase::updatePlaybackRegionProperties (PlaybackRegion& region, const PlaybackRegionProperties& properties)
    {
        if (! mayEdit() || ! owns (region) || (properties.regionSequence != nullptr && ! owns (*properties.regionSequence)))
            return false;

        trace ("willUpdatePlaybackRegionProperties");
        willUpdatePlaybackRegionProperties (region, properties);

        // Worked out before the properties are replaced, since afterwards both sides would be
        // equal. An update that keeps the sequence skips both sequence hooks and leaves the
        // region's place in the list alone.
        const bool moves = properties.regionSequence != region.getRegionSequence();

        // Has to precede the assignment, because removeFromSequence() finds the old sequence
        // through the region. It also clears the region's sequence pointer, which the new
        // properties then fill in again.
        if (moves)
            removeFromSequence (region);

        region.properties = properties;

        if (moves)
            addToSequence (region);

        trace ("didUpdatePlaybackRegionProperties");
        didUpdatePlaybackRegionProperties (region);
        return true;
    }

    // Both times are zeroed first, so the caller gets 0.0 for a region outside this document and
    // for a value the hook leaves untouched.
    void DocumentControllerBase::getPlaybackRegionHeadAndTailTime (PlaybackRegion& region, double& headTime, double& tailTime)
    {
        headTime = tailTime = 0.0;

        if (! owns (region))
            return;

        trace ("doGetPlaybackRegionHeadAndTailTime");
        doGetPlaybackRegionHeadAndTailTime (region, headTime, tailTime);
    }

    // Unlinks the region from roles and sequence before its modification gives it up. By the time
    // willRemovePlaybackRegionFromAudioModification() runs, the region lies on no sequence, while
    // its modification still lists it.
    bool DocumentControllerBase::destroyPlaybackRegion (PlaybackRegion& region)
    {
        if (! mayEdit() || ! owns (region))
            return false;

        releaseFromRoles (region);
        removeFromSequence (region);

        auto& modification = region.getAudioModification();
        trace ("willRemovePlaybackRegionFromAudioModification");
        willRemovePlaybackRegionFromAudioModification (modification, region);
        auto owned = takeOut (modification.playbackRegions, region);
        changes.forget (&region);
        trace ("willDestroyPlaybackRegion");
        willDestroyPlaybackRegion (region);
        return true;
    }

    // Expects the region's properties to name the sequence already and adds the matching entry on
    // the sequence's side. A region without a sequence is left alone and no hook runs.
    void DocumentControllerBase::addToSequence (PlaybackRegion& region)
    {
        if (auto* sequence = region.getRegionSequence())
        {
            sequence->playbackRegions.push_back (&region);
            trace ("didAddPlaybackRegionToRegionSequence");
            didAddPlaybackRegionToRegionSequence (*sequence, region);
        }
    }

    // Undoes both directions of the link. The hook runs first, while region and sequence still
    // point at each other. The pointer in the region is cleared last, so a second call finds no
    // sequence and does nothing.
    void DocumentControllerBase::removeFromSequence (PlaybackRegion& region)
    {
        if (auto* sequence = region.getRegionSequence())
        {
            trace ("willRemovePlaybackRegionFromRegionSequence");
            willRemovePlaybackRegionFromRegionSequence (*sequence, region);
            erase (sequence->playbackRegions, &region);
            region.properties.regionSequence = nullptr;
        }
    }

    void DocumentControllerBase::releaseFromRoles (PlaybackRegion& region)
    {
        // A host should take a region out of its renderers first; if it does not, no renderer may
        // keep a pointer to the freed region.
        for (auto* renderer : playbackRenderers)
            renderer->removePlaybackRegion (region);

        for (auto* renderer : editorRenderers)
            renderer->removePlaybackRegion (region);

        for (auto* view : editorViews)
            view->forget (&region);
    }

    //==============================================================================
    bool DocumentControllerBase::isAudioSourceContentAvailable (AudioSource& source, ContentType type)
    {
        if (! owns (source))
            return false;

        trace ("doIsAudioSourceContentAvailable");
        return doIsAudioSourceContentAvailable (source, type);
    }

    bool DocumentControllerBase::isAudioSourceContentAnalysisIncomplete (AudioSource& source, ContentType type)
    {
        if (! owns (source))
            return false;

        trace ("doIsAudioSourceContentAnalysisIncomplete");
        return doIsAudioSourceContentAnalysisIncomplete (source, type);
    }

    // For a source outside this document the answer is the initial grade, and the derived class is
    // not asked. The modification and region versions do the same.
    ContentGrade DocumentControllerBase::getAudioSourceContentGrade (AudioSource& source, ContentType type)
    {
        if (! owns (source))
            return ContentGrade::initial;

        trace ("doGetAudioSourceContentGrade");
        return doGetAudioSourceContentGrade (source, type);
    }

    ContentReader* DocumentControllerBase::createAudioSourceContentReader (AudioSource& source, ContentType type,
                                                                          const ContentTimeRange* range)
    {
        // The availability check goes through the public method, so a successful call traces two
        // hooks: first doIsAudioSourceContentAvailable, then doCreateAudioSourceContentReader.
        // Content reported as unavailable ends here without a reader. The other two reader methods
        // work alike.
        if (! owns (source) || ! isAudioSourceContentAvailable (source, type))
            return nullptr;

        trace ("doCreateAudioSourceContentReader");
        return keepReader (doCreateAudioSourceContentReader (source, type, range));
    }

    bool DocumentControllerBase::isAudioModificationContentAvailable (AudioModification& modification, ContentType type)
    {
        if (! owns (modification))
            return false;

        trace ("doIsAudioModificationContentAvailable");
        return doIsAudioModificationContentAvailable (modification, type);
    }

    ContentGrade DocumentControllerBase::getAudioModificationContentGrade (AudioModification& modification, ContentType type)
    {
        if (! owns (modification))
            return ContentGrade::initial;

        trace ("doGetAudioModificationContentGrade");
        return doGetAudioModificationContentGrade (modification, type);
    }

    ContentReader* DocumentControllerBase::createAudioModificationContentReader (AudioModification& modification,
                                                                                ContentType type,
                                                                                const ContentTimeRange* range)
    {
        if (! owns (modification) || ! isAudioModificationContentAvailable (modification, type))
            return nullptr;

        trace ("doCreateAudioModificationContentReader");
        return keepReader (doCreateAudioModificationContentReader (modification, type, range));
    }

    bool DocumentControllerBase::isPlaybackRegionContentAvailable (PlaybackRegion& region, ContentType type)
    {
        if (! owns (region))
            return false;

        trace ("doIsPlaybackRegionContentAvailable");
        return doIsPlaybackRegionContentAvailable (region, type);
    }

    ContentGrade DocumentControllerBase::getPlaybackRegionContentGrade (PlaybackRegion& region, ContentType type)
    {
        if (! owns (region))
            return ContentGrade::initial;

        trace ("doGetPlaybackRegionContentGrade");
        return doGetPlaybackRegionContentGrade (region, type);
    }

    ContentReader* DocumentControllerBase::createPlaybackRegionContentReader (PlaybackRegion& region, ContentType type,
                                                                             const ContentTimeRange* range)
    {
        if (! owns (region) || ! isPlaybackRegionContentAvailable (region, type))
            return nullptr;

        trace ("doCreatePlaybackRegionContentReader");
        return keepReader (doCreatePlaybackRegionContentReader (region, type, range));
    }

    // Takes ownership of a new reader and returns the plain pointer the host uses as its handle.
    // The handle stays valid as the list grows, until destroyContentReader() or the end of the
    // controller. A null reader is passed back as null and not stored.
    ContentReader* DocumentControllerBase::keepReader (std::unique_ptr<ContentReader> reader)
    {
        if (reader == nullptr)
            return nullptr;

        contentReaders.push_back (std::move (reader));
        return contentReaders.back().get();
    }

    // Looks the pointer up by address without reading through it, so null, foreign and already
    // destroyed readers all give false. The reader calls below depend on this check before they
    // use the pointer.
    bool DocumentControllerBase::ownsReader (const ContentReader* reader) const
    {
        return reader != nullptr
            && std::any_of (contentReaders.begin(), contentReaders.end(), [reader] (const auto& r) { return r.get() == reader; });
    }

    int64_t DocumentControllerBase::getContentReaderEventCount (const ContentReader* reader) const
    {
        // An unknown reader counts as empty, and a negative count from a reader is raised to 0, so
        // the host can use the result as a loop limit.
        return ownsReader (reader) ? std::max<int64_t> (0, reader->getEventCount()) : 0;
    }

    const void* DocumentControllerBase::getContentReaderDataForEvent (const ContentReader* reader, int64_t eventIndex) const
    {
        // The range is checked here before the reader is asked. With 3 events, indices 0 to 2 are
        // passed on, while -1 and 3 give null.
        if (! ownsReader (reader) || eventIndex < 0 || eventIndex >= reader->getEventCount())
            return nullptr;

        return reader->getDataForEvent (eventIndex);
    }

    bool DocumentControllerBase::destroyContentReader (ContentReader* reader)
    {
        if (! ownsReader (reader))
            return false;

        // Taken off the list before the hook, so the handle is already unknown while
        // doDestroyContentReader() runs. The hook receives ownership and decides when the reader
        // is freed.
        auto owned = takeOut (contentReaders, *reader);
        trace ("doDestroyContentReader");
        doDestroyContentReader (std::move (owned));
        return true;
    }

    //==============================================================================
    int32_t DocumentControllerBase::getProcessingAlgorithmsCount()
    {
        trace ("doGetProcessingAlgorithmsCount");
        return doGetProcessingAlgorithmsCount();
    }

    const ProcessingAlgorithmProperties* DocumentControllerBase::getProcessingAlgorithmProperties (int32_t index)
    {
        // Asks for the count on every call, which also traces its hook. With a count of 2, indices
        // 0 and 1 are passed on; with a count of 0, every index gives null.
        if (index < 0 || index >= getProcessingAlgorithmsCount())
            return nullptr;

        trace ("doGetProcessingAlgorithmProperties");
        return doGetProcessingAlgorithmProperties (index);
    }

    // Gives 0 for a source outside this document, without asking the derived class.
    int32_t DocumentControllerBase::getProcessingAlgorithmForAudioSource (AudioSource& source)
    {
        if (! owns (source))
            return 0;

        trace ("doGetProcessingAlgorithmForAudioSource");
        return doGetProcessingAlgorithmForAudioSource (source);
    }

    //==============================================================================
    void DocumentControllerBase::notifyAudioSourceContentChanged (AudioSource& source, ContentUpdateFlags flags)
    {
        if (owns (source))
            changes.add (ContentChangeQueue::Kind::audioSource, &source, source.getHostRef(), flags);
    }

    void DocumentControllerBase::notifyAudioModificationContentChanged (AudioModification& modification, ContentUpdateFlags flags)
    {
        if (owns (modification))
            changes.add (ContentChangeQueue::Kind::audioModification, &modification, modification.getHostRef(), flags);
    }

    void DocumentControllerBase::notifyPlaybackRegionContentChanged (PlaybackRegion& region, ContentUpdateFlags flags)
    {
        if (owns (region))
            changes.add (ContentChangeQueue::Kind::playbackRegion, &region, region.getHostRef(), flags);
    }

    // Searches the contexts in the order they were added and returns the first with this host
    // reference, or null when none has it. Sequences and sources are looked up the same way.
    MusicalContext* DocumentControllerBase::findMusicalContext (HostRef hostRef) const
    {
        for (const auto& c : document.musicalContexts)
            if (c->getHostRef() == hostRef)
                return c.get();

        return nullptr;
    }

    RegionSequence* DocumentControllerBase::findRegionSequence (HostRef hostRef) const
    {
        for (const auto& s : document.regionSequences)
            if (s->getHostRef() == hostRef)
                return s.get();

        return nullptr;
    }

    AudioSource* DocumentControllerBase::findAudioSource (HostRef hostRef) const
    {
        for (const auto& s : document.audioSources)
            if (s->getHostRef() == hostRef)
                return s.get();

        return nullptr;
    }

    //==============================================================================
    PlaybackRenderer* DocumentControllerBase::createPlaybackRenderer()
    {
        trace ("doCreatePlaybackRenderer");
        auto* renderer = doCreatePlaybackRenderer().release();

        // A derived class may supply no renderer; null is then returned but not registered, so
        // later loops over the set can use each entry without a check.
        if (renderer != nullptr)
            playbackRenderers.insert (renderer);

        return renderer;
    }

    EditorRenderer* DocumentControllerBase::createEditorRenderer()
    {
        trace ("doCreateEditorRenderer");
        auto* renderer = doCreateEditorRenderer().release();

        if (renderer != nullptr)
            editorRenderers.insert (renderer);

        return renderer;
    }

    EditorView* DocumentControllerBase::createEditorView()
    {
        trace ("doCreateEditorView");
        auto* view = doCreateEditorView().release();

        if (view != nullptr)
            editorViews.insert (view);

        return view;
    }

    void DocumentControllerBase::destroyPlaybackRenderer (PlaybackRenderer* renderer)
    {
        // Membership in the set decides, and the pointer is not read before that. Null, an unknown
        // pointer or a second call for the same renderer ends here, which prevents a double
        // delete.
        if (playbackRenderers.erase (renderer) == 0)
            return;

        trace ("doDestroyPlaybackRenderer");
        // Ownership returns to a unique_ptr and goes to the hook. The renderer has already left
        // the set, so changes to the model made from the hook no longer reach it.
        doDestroyPlaybackRenderer (std::unique_ptr<PlaybackRenderer> (renderer));
    }

    void DocumentControllerBase::destroyEditorRenderer (EditorRenderer* renderer)
    {
        if (editorRenderers.erase (renderer) == 0)
            return;

        trace ("doDestroyEditorRenderer");
        doDestroyEditorRenderer (std::unique_ptr<EditorRenderer> (renderer));
    }

    void DocumentControllerBase::destroyEditorView (EditorView* view)
    {
        if (editorViews.erase (view) == 0)
            return;

        trace ("doDestroyEditorView");
        doDestroyEditorView (std::unique_ptr<EditorView> (view));
    }

    // Default roles for a derived class that does not supply its own. They are built with this
    // controller, so they must not outlive it; the destructor and teardown() both see to those
    // still registered.
    std::unique_ptr<PlaybackRenderer> DocumentControllerBase::doCreatePlaybackRenderer()
    {
        return std::make_unique<PlaybackRenderer> (*this);
    }

    std::unique_ptr<EditorRenderer> DocumentControllerBase::doCreateEditorRenderer()
    {
        return std::make_unique<EditorRenderer> (*this);
    }

    std::unique_ptr<EditorView> DocumentControllerBase::doCreateEditorView()
    {
        return std::make_unique<EditorView> (*this);
    }

    //==============================================================================
    std::unique_ptr<MusicalContext> DocumentControllerBase::doCreateMusicalContext (Document& d, HostRef ref,
                                                                                   const MusicalContextProperties& p)
    {
        return std::make_unique<MusicalContext> (d, ref, p);
    }

    std::unique_ptr<RegionSequence> DocumentControllerBase::doCreateRegionSequence (Document& d, HostRef ref,
                                                                                   const RegionSequenceProperties& p)
    {
        return std::make_unique<RegionSequence> (d, ref, p);
    }

    std::unique_ptr<AudioSource> DocumentControllerBase::doCreateAudioSource (Document& d, HostRef ref,
                                                                             const AudioSourceProperties& p)
    {
        return std::make_unique<AudioSource> (d, ref, p);
    }

    // The default ignores the modification to clone from, so a clone gets the given properties and
    // nothing else. A derived class with state of its own per modification has to override this to
    // copy it.
    std::unique_ptr<AudioModification> DocumentControllerBase::doCreateAudioModification (AudioSource& s, HostRef ref,
                                                                                         const AudioModificationProperties& p,
                                                                                         AudioModification*)
    {
        return std::make_unique<AudioModification> (s, ref, p);
    }

    std::unique_ptr<PlaybackRegion> DocumentControllerBase::doCreatePlaybackRegion (AudioModification& m, HostRef ref,
                                                                                   const PlaybackRegionProperties& p)
    {
        return std::make_unique<PlaybackRegion> (m, ref, p);
    }

    //==============================================================================
    bool DocumentControllerBase::owns (const MusicalContext& c) const { return listed (document.musicalContexts, c); }
    bool DocumentControllerBase::owns (const RegionSequence& s) const { return listed (document.regionSequences, s); }
    bool DocumentControllerBase::owns (const AudioSource& s) const    { return listed (document.audioSources, s); }

    bool DocumentControllerBase::owns (const AudioModification& m) const
    {
        // Searched rather than followed: a stale pointer from the host is never dereferenced.
        return std::any_of (document.audioSources.begin(), document.audioSources.end(),
                            [&m] (const auto& source) { return listed (source->audioModifications, m); });
    }

    // Walks every source and modification and compares addresses, reading nothing from the region
    // itself. The cost grows with the number of regions in the document, and it is paid on each
    // checked region call.
    bool DocumentControllerBase::owns (const PlaybackRegion& r) const
    {
        for (const auto& source : document.audioSources)
            for (const auto& modification : source->audioModifications)
                if (listed (modification->playbackRegions, r))
                    return true;

        return false;
    }
}
