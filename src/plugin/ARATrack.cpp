/*
 * Carries what the host places on one region sequence into that sequence's editor, and carries
 * content changes back to the host. Modifications wait in trackModifications until
 * syncModifications hands them to the editor session; regions wait in pendingRegions until
 * addPendingRegions can hand them over as clips and move them to addedRegions. A region goes only
 * after its modification, so syncModifications has to run before addPendingRegions. Later property
 * changes go straight to the session, and notices to the host go through the document controller,
 * which may be null.
 */
#include "plugin/ARATrack.h"

#include "model/RestoredStateRegistry.h"
#include "persistence/BracketedIdentifier.h"
#include "platform/HostEnvironment.h"
#include "plugin/ARAAudioModification.h"
#include "plugin/ARADocumentController.h"
#include "plugin/AraSourceReader.h"
#include "plugin/AraText.h"
#include "plugin/InstanceUseCounts.h"
#include "ui/editor/MainComponent.h"

#include <cmath>

namespace
{
    bool isLogic()
    {
        return HostEnvironment::current().hostType == HostEnvironment::HostType::AppleLogic;
    }

    bool isAaxOrLuna()
    {
        const auto host = HostEnvironment::current();
        return host.isAax() || host.isLuna();
    }
}

ARATrack::ARATrack (ARADocumentController* c, ARA::PlugIn::RegionSequence* sequence)
    : controller (c), regionSequence (sequence), editor (std::make_unique<MainComponent>())
{
    // The editor and its session now hold pointers back to this track, so the editor must not
    // outlive it; the destructor destroys it explicitly.
    editor->setAraTrack (this);
    editor->getSession().araTrackServices = this;
    editor->getSession().hostContentServices = this;
    editor->getSession().ownerKey = controller;
    editor->setRunMode (RunMode::ara);
    editor->bindCommands (nullptr);

    // Like a plug-in base's editor: it follows the host position, and the audio callback counts
    // the playback renderers that use it.
    editor->onPluginBaseAttached();
    InstanceUseCounts::add (editor.get());

    // Only the name and colour are taken here. The sequence's regions come in through
    // setRegionSequence or addPlaybackRegion.
    if (regionSequence != nullptr)
        takeSequenceNameAndColour();
}

ARATrack::~ARATrack()
{
    InstanceUseCounts::erase (editor.get());

    // The editor goes first, while every set it may still ask about is alive.
    editor.reset();
}

int32_t ARATrack::orderIndex() const noexcept
{
    return regionSequence != nullptr ? regionSequence->getOrderIndex() : -1;
}

// Null only unbinds the track: its name, colour and regions stay as they were. The member is set
// first because orderIndex() reads it for the key of the parked state.
void ARATrack::setRegionSequence (ARA::PlugIn::RegionSequence* sequence)
{
    regionSequence = sequence;

    if (sequence == nullptr)
        return;

    MainComponent::restoreParkedState (orderIndex(), editor.get());
    takeSequenceNameAndColour();

    // Regions the editor already has are left alone. One that is still pending may be added again
    // without harm, since the set holds it once.
    for (auto* region : sequence->getPlaybackRegions())
        if (! hasAddedRegion (region))
            addPlaybackRegion (*region);

    // In this order, because addPendingRegions passes over a region whose modification has not
    // been handed over yet.
    syncModifications();
    addPendingRegions();
}

// Needs a sequence; both callers check for one. An empty name or a missing colour leaves the
// track's present one in place.
void ARATrack::takeSequenceNameAndColour()
{
    const auto name = araText (regionSequence->getName());

    if (name.isNotEmpty())
        setTrackName (name);

    if (const ARA::ARAColor* colour = regionSequence->getColor())
        setTrackColour (*colour);
}

void ARATrack::setTrackName (const juce::String& name)
{
    auto cleaned = name;

    // In Logic the bracketed identifier is taken out of the copy, so it does not show up in the
    // track name.
    if (isLogic())
        extractBracketedIdentifier (cleaned);

    {
        // Only the swap happens under the spin lock. The former name ends up in the local string
        // and is released after the lock, so a thread reading the name waits very briefly.
        const juce::SpinLock::ScopedLockType sl (nameLock);
        std::swap (trackName, cleaned);
    }

    editor->notifyAndRepaint();
}

juce::String ARATrack::getTrackName() const
{
    // The copy is made under the lock, so the caller's string is unaffected by a later rename.
    const juce::SpinLock::ScopedLockType sl (nameLock);
    return trackName;
}

void ARATrack::setTrackColour (const ARA::ARAColor& colour)
{
    if (isLogic())
        return;

    // The host's alpha is ignored and the colour stored opaque.
    trackColour = juce::Colour::fromFloatRGBA (colour.r, colour.g, colour.b, 1.0f).getARGB();
    editor->notifyAndRepaint();
}

void ARATrack::setHostLoop (double startQuarters, double endQuarters, bool on)
{
    // An unchanged loop does nothing and does not raise loopChanged. A tempo change leaves the
    // quarters the same, which is why it has to go through reapplyHostLoop directly.
    if (startQuarters == hostLoopStart && endQuarters == hostLoopEnd && on == hostLoopOn)
        return;

    hostLoopStart = startQuarters;
    hostLoopEnd = endQuarters;
    hostLoopOn = on;
    reapplyHostLoop();
}

void ARATrack::reapplyHostLoop()
{
    // Without a controller there is no tempo grid, so both ends become 0.
    const auto start = controller != nullptr ? controller->timeForQuarter (*this, hostLoopStart.load()) : 0.0;
    const auto end = controller != nullptr ? controller->timeForQuarter (*this, hostLoopEnd.load()) : 0.0;

    // A loop that ends before it starts keeps the converted range it had.
    if (start <= end)
    {
        loopStartSeconds = float (start);
        loopEndSeconds = float (end);
        editor->getSession().hostTransport.loopStart = loopStartSeconds.load();
        editor->getSession().hostTransport.loopEnd = loopEndSeconds.load();
    }

    // The on state and the changed flags are passed on even when the range above was kept. The
    // track's own loopChanged is set last, so a thread that sees it also sees the seconds stored
    // before it.
    editor->getSession().hostTransport.loopOn = hostLoopOn.load();
    editor->getSession().hostTransport.loopChanged = true;
    loopChanged = true;
}

void ARATrack::updateHostState()
{
    if (! HostEnvironment::current().isAax())
        return;

    // Engines are built outside the render locks (assignResynthesisEngines takes what it needs).
    editor->getSession().assignResynthesisEngines();
}

void ARATrack::notifyHostContentChanged (bool refreshAll, bool allSources)
{
    if (controller == nullptr)
        return;

    if (isAaxOrLuna())
    {
        controller->notifyDocumentDataChanged();
    }
    else
    {
        // The track's content is that of its waiting and its handed-over modifications alike.
        std::set<ARA::PlugIn::AudioModification*> modifications (trackModifications);
        // Merging into one set gives a modification that is both waiting and handed over a single
        // notice in the loop below.
        modifications.insert (handedOverModifications.begin(), handedOverModifications.end());

        for (auto* m : modifications)
            notifyModificationChanged (*m, ARA::kARAContentUpdateEverythingChanged);

        if (allSources && controller->getDocument() != nullptr)
            for (auto* source : controller->getDocument()->getAudioSources())
                for (auto* m : source->getAudioModifications())
                    notifyModificationChanged (*m, ARA::kARAContentUpdateEverythingChanged);
    }

    // Applies to both branches: the refresh does not depend on which kind of notice the host got.
    if (refreshAll)
        controller->refreshAllTracks();
}

void ARATrack::notifyRegionNotesChanged (std::set<HostObject>& regions)
{
    // Only the notes are new: the host keeps what it knows of the signal, timing and tuning.
    constexpr auto notesChanged = ARA::ContentUpdateScopes::notesAreAffected();

    if (controller != nullptr)
        for (auto* object : regions)
        {
            // The entries must stem from toHostObject for a PlaybackRegion, since the cast back is
            // only valid to that same type.
            auto* region = static_cast<ARA::PlugIn::PlaybackRegion*> (object);

            // The pointer may belong to a region the controller does not own. Nothing is read
            // through it before this check.
            if (! controller->owns (region))
                continue;

            auto* modification = region->getAudioModification();
            // The notice climbs from the region to its modification and on to the audio source, so
            // a host that reads notes at any of these levels learns of the change.
            controller->notifyPlaybackRegionContentChanged (region, notesChanged);
            controller->notifyAudioModificationContentChanged (modification, notesChanged);
            controller->notifyAudioSourceContentChanged (modification->getAudioSource(), notesChanged);
        }

    addPendingRegions();
    // The caller's set is emptied in every case, also without a controller and for entries that
    // were passed over, so no notice is repeated.
    regions.clear();
}

// Needs a controller; the callers check for one. A modification the controller does not own is
// passed over before anything is read from it.
void ARATrack::notifyModificationChanged (ARA::PlugIn::AudioModification& modification, int32_t flags)
{
    if (! controller->owns (&modification))
        return;

    const ARA::ContentUpdateScopes scopes (flags);
    controller->notifyAudioModificationContentChanged (&modification, scopes);

    for (auto* region : modification.getPlaybackRegions())
        controller->notifyPlaybackRegionContentChanged (region, scopes);
}

//==============================================================================
void ARATrack::addPlaybackRegion (ARA::PlugIn::PlaybackRegion& region)
{
    // Handing over waiting modifications first means the test below sees the up-to-date sets. The
    // region itself only waits here; addPendingRegions gives it to the editor.
    syncModifications();
    pendingRegions.insert (&region);

    auto* modification = region.getAudioModification();

    // A modification in neither set has nothing on its way to this track, so the session is asked
    // to attach a source already registered for it.
    if (handedOverModifications.count (modification) == 0 && trackModifications.count (modification) == 0)
        editor->getSession().attachRegisteredSource (toHostObject (modification));
}

// The region may be pending or added, so it is taken out of both sets. Only addedRegions needs the
// write lock, as it is the one read from other threads.
void ARATrack::removePlaybackRegion (ARA::PlugIn::PlaybackRegion& region)
{
    editor->getSession().removePlaybackRegion (toHostObject (&region));
    {
        const juce::ScopedWriteLock sl (trackLock);
        addedRegions.erase (&region);
    }
    pendingRegions.erase (&region);
}

// Can be called repeatedly: a modification stays in trackModifications after it is handed over,
// and its entry in handedOverModifications keeps it from being sent twice.
void ARATrack::syncModifications()
{
    if (trackModifications.empty())
        return;

    std::vector<HostObject> modifications;
    std::vector<juce::String> modificationIds, sourceIds;
    const bool studioOneFirstTrack = HostEnvironment::current().hostType == HostEnvironment::HostType::StudioOne
                                  && orderIndex() == 0;

    for (auto* m : trackModifications)
    {
        // Studio One hands the first track data that the archive stored for another one.
        if (studioOneFirstTrack)
            if (auto* registry = RestoredStateRegistry::getInstance())
                if (std::any_of (registry->restoredBlocks.begin(), registry->restoredBlocks.end(),
                                 [m] (const auto& b) { return b.modification == toHostObject (m) && b.trackKey != 0; }))
                    continue;

        if (handedOverModifications.count (m) != 0)
            continue;

        // The three lists run in parallel: the same index in each describes one modification, so
        // an entry must go into all of them.
        modifications.push_back (toHostObject (m));
        modificationIds.push_back (::persistentIdOf (*m));
        sourceIds.push_back (::persistentIdOf (*m->getAudioSource()));
        handedOverModifications.insert (m);
        handedOverIds.insert (::persistentIdOf (*m));
    }

    if (modifications.empty())
        return;

    editor->getSession().addPendingAnalyses (modifications, modificationIds, sourceIds);
    editor->getSession().addFinishedAnalyses();
}

// Clears the waiting sets only; a modification already handed over stays known as such.
void ARATrack::forgetPendingModification (ARA::PlugIn::AudioModification* modification, const juce::String& persistentId)
{
    trackModifications.erase (modification);
    trackModificationIds.erase (persistentId);
}

// Divides by the part of the range that lies inside the source. With a source of 10 s and a region
// starting at 8 s, lasting 4 s in the modification and 4 s in playback, 2 s lie past the end, so 2
// s are used and the stretch is 2. With a sample rate of 0 the source counts as 0 s long, the used
// part of this region is negative and the stretch is 1.
double ARATrack::stretchFor (const ARA::ARAPlaybackRegionProperties& p, const ARA::PlugIn::AudioSource& source)
{
    if ((p.transformationFlags & ARA::kARAPlaybackTransformationTimestretch) == 0)
        return 1.0;

    const auto sourceLength = source.getSampleRate() > 0.0 ? double (source.getSampleCount()) / source.getSampleRate() : 0.0;
    const auto sourceEnd = p.startInModificationTime + p.durationInModificationTime;
    const auto used = p.durationInModificationTime - std::max (0.0, sourceEnd - sourceLength);
    return used > 0.0 && std::isfinite (used) ? p.durationInPlaybackTime / used : 1.0;
}

// Region names are left empty in Logic, so there a rename alone is no change for
// applyPlaybackRegionProperties.
juce::String ARATrack::regionName (const ARA::ARAPlaybackRegionProperties& properties) const
{
    return isLogic() ? juce::String() : araText (properties.name);
}

ARA::ARAPlaybackRegionProperties ARATrack::propertiesOf (const ARA::PlugIn::PlaybackRegion& region)
{
    // Starts zeroed, and structSize tells ARA how much of the record is filled. Name and colour
    // are borrowed pointers, so the record must not be kept longer than the region.
    ARA::ARAPlaybackRegionProperties p {};
    p.structSize = sizeof (p);
    p.transformationFlags = (region.isTimestretchEnabled() ? ARA::kARAPlaybackTransformationTimestretch : 0)
                          | (region.isTimeStretchReflectingTempo() ? ARA::kARAPlaybackTransformationTimestretchReflectingTempo : 0)
                          | (region.hasContentBasedFadeAtHead() ? ARA::kARAPlaybackTransformationContentBasedFadeAtHead : 0)
                          | (region.hasContentBasedFadeAtTail() ? ARA::kARAPlaybackTransformationContentBasedFadeAtTail : 0);
    p.startInModificationTime = region.getStartInAudioModificationTime();
    p.durationInModificationTime = region.getDurationInAudioModificationTime();
    p.startInPlaybackTime = region.getStartInPlaybackTime();
    p.durationInPlaybackTime = region.getDurationInPlaybackTime();
    p.name = region.getName();
    p.color = region.getColor();
    return p;
}

void ARATrack::addPendingRegions()
{
    bool handedOver = false;

    // Walks a copy, because handed-over regions are erased from pendingRegions inside the loop.
    for (auto* region : std::set<ARA::PlugIn::PlaybackRegion*> (pendingRegions))
    {
        auto* modification = region->getAudioModification();
        auto& source = *modification->getAudioSource();

        // The region stays pending while its modification is not handed over, the host has sample
        // access switched off or there is no controller. A later call tries it again.
        if (handedOverModifications.count (modification) == 0 || ! source.isSampleAccessEnabled() || controller == nullptr)
            continue;

        const auto p = propertiesOf (*region);
        const auto found = controller->findSourceReader (source);
        // Deletes the reader only if the controller does not keep it itself. Moving it into the
        // call below passes that ownership flag along with the pointer.
        juce::OptionalScopedPointer<juce::AudioFormatReader> reader (found.reader, ! found.kept);

        editor->getSession().addPendingClip (toHostObject (region), toHostObject (modification), region->getStartInPlaybackTime(),
                                region->getEndInPlaybackTime(), region->getStartInAudioModificationTime(),
                                region->getEndInAudioModificationTime(), stretchFor (p, source),
                                (p.transformationFlags & ARA::kARAPlaybackTransformationContentBasedFadeAtHead) != 0,
                                (p.transformationFlags & ARA::kARAPlaybackTransformationContentBasedFadeAtTail) != 0,
                                std::move (reader), false, {}, -1, regionName (p));

        pendingRegions.erase (region);
        {
            // Other threads look regions up in addedRegions, so the insertion takes the write
            // lock. It is held for this one step and not during the session calls.
            const juce::ScopedWriteLock sl (trackLock);
            addedRegions.insert (region);
        }
        handedOver = true;
    }

    std::set<HostObject> applied;
    // Runs on every call, also when the loop handed over nothing. The other tracks are refreshed
    // only if at least one region went to the editor.
    editor->getSession().applyPendingClips (applied, false);

    if (handedOver && controller != nullptr)
        controller->refreshAllTracks();
}

void ARATrack::applyPlaybackRegionProperties (ARA::PlugIn::PlaybackRegion& region, const ARA::ARAPlaybackRegionProperties& p)
{
    // A region still waiting here reads its properties when it is handed over.
    if (! hasAddedRegion (&region))
        return;

    // The region must still have its former properties at this point. If it had already taken on
    // the new ones, the comparison below would find no difference and the editor would miss the
    // change.
    const auto old = propertiesOf (region);
    const auto oldName = regionName (old);
    const auto newName = regionName (p);
    const auto fades = ARA::kARAPlaybackTransformationContentBasedFadeAtHead | ARA::kARAPlaybackTransformationContentBasedFadeAtTail;

    if (old.startInPlaybackTime == p.startInPlaybackTime && old.durationInPlaybackTime == p.durationInPlaybackTime
        && old.startInModificationTime == p.startInModificationTime
        && old.durationInModificationTime == p.durationInModificationTime
        && (old.transformationFlags & fades) == (p.transformationFlags & fades) && oldName == newName)
        return;

    // The host gives start and duration, while the session takes start and end: a start of 3 s
    // with a duration of 2 s is passed as 3 and 5.
    editor->getSession().updateClipFromHost (toHostObject (&region), p.startInPlaybackTime, p.startInPlaybackTime + p.durationInPlaybackTime,
                                             p.startInModificationTime, p.startInModificationTime + p.durationInModificationTime,
                                             stretchFor (p, *region.getAudioModification()->getAudioSource()),
                                             (p.transformationFlags & ARA::kARAPlaybackTransformationContentBasedFadeAtHead) != 0,
                                             (p.transformationFlags & ARA::kARAPlaybackTransformationContentBasedFadeAtTail) != 0, newName);
}

// Has to run while the modification is still alive, because its persistent id is read from it to
// clear the id sets. A modification this track does not hold never reaches the session.
void ARATrack::removeModification (ARA::PlugIn::AudioModification& modification)
{
    if (! holdsModification (&modification))
        return;

    editor->getSession().removeHostModification (toHostObject (&modification));
    handedOverModifications.erase (&modification);
    trackModifications.erase (&modification);
    handedOverIds.erase (::persistentIdOf (modification));
    trackModificationIds.erase (::persistentIdOf (modification));
}

// Looks at pendingRegions without a lock, so this belongs on the message thread. hasAddedRegion
// takes the read lock and can be asked from other threads.
bool ARATrack::holdsRegion (const ARA::PlugIn::PlaybackRegion* region) const
{
    return pendingRegions.count (const_cast<ARA::PlugIn::PlaybackRegion*> (region)) != 0 || hasAddedRegion (region);
}

bool ARATrack::hasAddedRegion (const ARA::PlugIn::PlaybackRegion* region) const
{
    const juce::ScopedReadLock sl (trackLock);
    return addedRegions.count (const_cast<ARA::PlugIn::PlaybackRegion*> (region)) != 0;
}

bool ARATrack::holdsModification (const ARA::PlugIn::AudioModification* modification) const
{
    auto* m = const_cast<ARA::PlugIn::AudioModification*> (modification);
    return trackModifications.count (m) != 0 || handedOverModifications.count (m) != 0;
}

//==============================================================================
void ARATrack::clearPendingModification (HostObject modification, const juce::String& persistentId)
{
    forgetPendingModification (toModification (modification), persistentId);
}

void ARATrack::addWaitingModification (HostObject modification, const juce::String& persistentId)
{
    trackModifications.insert (toModification (modification));
    trackModificationIds.insert (persistentId);
}

void ARATrack::addLinkedModification (HostObject modification, const juce::String& persistentId)
{
    // The modification is not taken out of the waiting set. If it is in both, syncModifications
    // sees it as handed over and passes over it.
    handedOverModifications.insert (toModification (modification));
    handedOverIds.insert (persistentId);
}

bool ARATrack::isLinkedModification (HostObject modification) const
{
    return handedOverModifications.count (toModification (modification)) != 0;
}

juce::String ARATrack::persistentIdOf (HostObject modification) const
{
    // The leading colons choose the free function; without them the name would resolve to this
    // member, which takes a host object.
    return modification != nullptr ? ::persistentIdOf (*toModification (modification)) : juce::String();
}

HostObject ARATrack::copiedFrom (HostObject modification) const
{
    // Gives null for a null object, for a modification that is not an ARAAudioModification, and
    // for one without a recorded original.
    auto* m = dynamic_cast<ARAAudioModification*> (toModification (modification));
    return m != nullptr ? toHostObject (const_cast<ARA::PlugIn::AudioModification*> (m->clonedFrom)) : nullptr;
}

void ARATrack::clearCopiedFrom (HostObject modification)
{
    if (auto* m = dynamic_cast<ARAAudioModification*> (toModification (modification)))
        m->clonedFrom = nullptr;
}

bool ARATrack::runsAsAax() const
{
    return HostEnvironment::current().isAax();
}

void ARATrack::queueModificationContentChanged (HostObject audioModification, int32_t contentFlags)
{
    // notifyModificationChanged uses the controller without a check of its own, so both pointers
    // are tested here.
    if (controller != nullptr && audioModification != nullptr)
        notifyModificationChanged (*toModification (audioModification), contentFlags);
}

// The first argument has no effect. A removal is passed on as allSources, which outside AAX and
// LUNA widens the notices to every modification of the document.
void ARATrack::resyncHostTracks (bool, bool removal)
{
    // Notices wait for the host's next model-update call either way.
    notifyHostContentChanged (false, removal);
}

void ARATrack::refreshAllTracks()
{
    if (controller != nullptr)
        controller->refreshAllTracks();
}

//==============================================================================
std::vector<juce::Component*> ARATrack::otherTrackEditors() const
{
    std::vector<juce::Component*> others;

    // The controller's list may contain this track, so it is filtered out. The returned pointers
    // are borrowed from editors that their tracks own.
    if (controller != nullptr)
        for (auto* track : controller->sequenceTracksFor (this))
            if (track != this)
                others.push_back (&track->getEditor());

    return others;
}

void ARATrack::refreshOtherTracks()
{
    if (controller != nullptr)
        controller->refreshOtherTracks (this);
}

HostTrackServices::HostBeatGrid ARATrack::documentBeatGrid() const
{
    if (controller == nullptr)
        return {};

    // The grid is a local copy, so moving its vectors out leaves the controller's data untouched.
    auto grid = controller->tempoGridFor (editor.get());
    return { std::move (grid.beatTimes), std::move (grid.barTimes), std::move (grid.barStarts) };
}

ARA::PlugIn::HostPlaybackController* ARATrack::hostPlaybackController() const
{
    // Null without a controller, so callers have to check before using it.
    return controller != nullptr ? controller->getHostPlaybackController() : nullptr;
}
