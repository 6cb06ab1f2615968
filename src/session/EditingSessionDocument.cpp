// The document's render states as the model parks and restores clips, the host's content notices
// and the processing regions.

#include "session/EditingSession.h"

#include "model/Clip.h"
#include "model/EditRecord.h"
#include "resynthesis/TrackRenderState.h"
#include "session/HostContentServices.h"

// Keeps the render states in step with the model's clips, tells the host about changed content and
// passes on edits of the processing regions. deleteClip destroys a clip's state, while
// syncTrackRenderers parks it when the model lists the clip as removed and brings it back when the
// clip returns. Model and renderer map change together under the render locks in a deletion. The
// view, where there is one, hears before the deletion and again once clip and state are gone.
void EditingSession::deleteClip (int32_t clipId)
{
    if (view != nullptr)
        view->clipWillBeDeleted();

    {
        const ScopedRenderLocks locks (this);
        model.deleteClip (clipId);
        trackRenderers.erase (clipId);

        if (view != nullptr)
            view->clipDeleted();
    }

    // Outside the render locks: building engines must not hold up the processing threads.
    assignResynthesisEngines();
}

void EditingSession::syncTrackRenderers()
{
    const ScopedRenderLocks locks (this);

    for (auto it = trackRenderers.begin(); it != trackRenderers.end();)
    {
        // The state is moved, not rebuilt, so what it holds is there again when the clip comes
        // back. A clip the model does not list as removed keeps its state here.
        if (model.findRemovedClip (it->first) != nullptr)
        {
            parkedTrackRenderers[it->first] = std::move (it->second);
            it = trackRenderers.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (auto it = parkedTrackRenderers.begin(); it != parkedTrackRenderers.end();)
    {
        if (model.findClip (it->first) != nullptr)
        {
            // Copied because the erase below frees the key. The range is updated last, as
            // updateRendererForClip looks the state up in trackRenderers, and the clip's times may
            // differ from those it was parked with.
            const auto clipId = it->first;
            trackRenderers[clipId] = std::move (it->second);
            it = parkedTrackRenderers.erase (it);
            updateRendererForClip (clipId);
        }
        else
        {
            ++it;
        }
    }
}

void EditingSession::updateRendererForClip (int32_t clipId)
{
    // JUCE's critical sections can be entered again by the thread that holds them, so a caller may
    // already have this lock.
    const juce::ScopedLock lock (renderLockA);
    const auto* clip = model.findClip (clipId);
    const auto found = trackRenderers.find (clipId);

    if (clip == nullptr || found == trackRenderers.end())
        return;

    found->second->setRangeSeconds (clip->start, clip->effectiveEnd(), clip->sourceStart, clip->sourceEnd,
                                    clip->timeOffset());
}

void EditingSession::notifyContentChanged (int32_t sourceId, bool sendNow)
{
    // Set ahead of the early return, so that standalone sessions are marked as well.
    setModified (true);

    if (hostContentServices == nullptr || isStandalone())
        return;

    if (! isAraMode())
    {
        hostContentServices->announceStateChanged();
        return;
    }

    // A source with a known modification is announced by itself. Any other id, removedSources
    // among them, makes the host tracks resync instead.
    if (const auto found = sourceModifications.find (sourceId); found != sourceModifications.end())
        hostContentServices->queueModificationContentChanged (found->second, HostContentServices::audioAndNotesChanged);
    else
        hostContentServices->resyncHostTracks (sendNow, sourceId == removedSources);

    if (sendNow)
        hostContentServices->refreshAllTracks();
}

//==============================================================================
void EditingSession::setProcessingRegions (const std::vector<float>& flatRanges)
{
    processingRegions.set (flatRanges);
}

std::vector<float> EditingSession::processingRegionValues() const
{
    return processingRegions.committedValues();
}

void EditingSession::removeProcessingRegion (float a, float b, bool record)
{
    const auto before = processingRegions.remove (a, b);

    if (record)
    {
        auto step = EditRecord::processingRegion ({ a, b }, before);
        // Read after the removal, so the history step holds the values on both sides of it.
        step.newValues = processingRegionValues();
        model.pushHistory ({ step }, -1);
    }

    if (view != nullptr)
        view->processingRegionsChanged();
}

void EditingSession::addProcessingRegion (float start, float end)
{
    processingRegions.add (start, end);

    if (view != nullptr)
        view->processingRegionsChanged();
}
