// What the host changes or takes away of a session's content, and the editor states parked for a
// track until it exists.

#include "session/EditingSession.h"

#include "model/Clip.h"
#include "resynthesis/TrackRenderState.h"

#include <algorithm>

// Carries the host's changes and removals into the session: times and fades of regions, removed
// modifications and regions, and parked editor states. A region waits in pendingClips until it has
// a clip and is then found through regionToClipId; updates go to whichever applies, and removals
// clear both. The maps change under the render locks, and engines are assigned after these are
// released.
void EditingSession::updateClipFromHost (HostObject hostRegion, double start, double end, double sourceStart,
                                         double sourceEnd, double stretch, bool fadeIn, bool fadeOut,
                                         const juce::String& name)
{
    if (view != nullptr)
        view->historyWillChange();

    const auto found = regionToClipId.find (hostRegion);

    if (found == regionToClipId.end())
    {
        PendingClipEntry::update (pendingClips, hostRegion, start, end, sourceStart, sourceEnd, stretch, fadeIn,
                                  fadeOut, name);
        return;
    }

    const auto clipId = found->second;
    {
        const ScopedRenderLocks locks (this);
        model.setClipTimes (clipId, start, end, sourceStart, sourceEnd, stretch, name);

        if (const auto state = trackRenderers.find (clipId); state != trackRenderers.end())
        {
            // The range is read back from the clip, not from the arguments, because effectiveEnd
            // and timeOffset are worked out by the clip from its new times.
            if (const auto* clip = model.findClip (clipId))
                state->second->setRangeSeconds (clip->start, clip->effectiveEnd(), clip->sourceStart,
                                                clip->sourceEnd, clip->timeOffset());

            state->second->fadeIn = fadeIn;
            state->second->fadeOut = fadeOut;
        }

        if (view != nullptr)
            view->clipTimesChanged();
    }

    assignResynthesisEngines();
}

void EditingSession::removeHostModification (HostObject modification)
{
    if (view != nullptr)
        view->hostSourceWillBeRemoved();

    if (const auto known = modificationSourceIds.find (modification); known != modificationSourceIds.end())
    {
        const auto sourceId = known->second;
        // Must come before the sweep of regionToClipId, which drops the regions whose clip the
        // model no longer has.
        model.removeSource (sourceId);

        const ScopedRenderLocks locks (this);
        sourceModifications.erase (sourceId);

        // More than one key can lead to the same source, so the whole map is walked.
        for (auto key = sourceKeyIds.begin(); key != sourceKeyIds.end();)
            key = key->second == sourceId ? sourceKeyIds.erase (key) : std::next (key);

        // The source's clips went with it.
        for (auto entry = regionToClipId.begin(); entry != regionToClipId.end();)
            entry = model.getClips().count (entry->second) == 0 ? regionToClipId.erase (entry) : std::next (entry);
    }

    {
        // Also runs for a modification that never got a source: it may still have queued clips and
        // a name.
        const ScopedRenderLocks locks (this);
        modificationSourceIds.erase (modification);
        modificationNames.erase (modification);
        pendingClips.erase (std::remove_if (pendingClips.begin(), pendingClips.end(),
                                            [modification] (const PendingClipEntry& e) { return e.audioModification == modification; }),
                            pendingClips.end());
    }

    // An entry left here would let a later result create a source for a modification the host has
    // taken away.
    pendingAnalyses.erase (std::remove_if (pendingAnalyses.begin(), pendingAnalyses.end(),
                                           [modification] (const PendingAnalysis& p) { return p.modification == modification; }),
                           pendingAnalyses.end());

    commandStatusChanged();

    if (view != nullptr)
        view->sourcesChanged();
}

void EditingSession::removePlaybackRegion (HostObject region)
{
    {
        const ScopedRenderLocks locks (this);
        pendingClips.erase (std::remove_if (pendingClips.begin(), pendingClips.end(),
                                            [region] (const PendingClipEntry& e) { return e.hostRegion == region; }),
                            pendingClips.end());
    }

    const auto clip = regionToClipId.find (region);

    // A region that was only queued is done at this point.
    if (clip == regionToClipId.end())
        return;

    // Copied because the erase ends the iterator's life. The locks are released before deleteClip,
    // which takes them itself and then assigns engines without them; held here, they would cover
    // that work too.
    const auto clipId = clip->second;
    {
        const ScopedRenderLocks locks (this);
        regionToClipId.erase (region);
    }
    deleteClip (clipId);
}

void EditingSession::restoreParkedState (const juce::MemoryBlock& block)
{
    // The stream reads the block in place, without a copy.
    juce::MemoryInputStream stream (block, false);

    // Both readers share the stream: the track entry starts where readState stopped.
    if (readState (stream) && isAraMode() && view != nullptr)
        view->readTrackEntry (stream);
}
