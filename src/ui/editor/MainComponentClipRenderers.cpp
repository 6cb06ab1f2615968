/*
 * Moves render states between a live and a parked map as clips leave the model and come back, so a
 * returning clip gets its old state back. Clip ids key both maps, and the returned ones are
 * refreshed last through updateRendererForClip.
 */
#include "MainComponent.h"

#include "resynthesis/TrackRenderState.h"

#include <vector>

void MainComponent::syncTrackRenderers()
{
    // Held until return, so the refresh at the end runs under the locks too.
    const ScopedRenderLocks locks (this);

    for (auto it = trackRenderers.begin(); it != trackRenderers.end();)
    {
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

    std::vector<int32_t> restored;

    for (auto it = parkedTrackRenderers.begin(); it != parkedTrackRenderers.end();)
    {
        if (model.findClip (it->first) != nullptr)
        {
            restored.push_back (it->first);
            trackRenderers[it->first] = std::move (it->second);
            it = parkedTrackRenderers.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // The restored states take their clips' current times (the render side adds the engine lanes).
    for (auto clipId : restored)
        updateRendererForClip (clipId);
}
