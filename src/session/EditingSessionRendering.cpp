// The session's resynthesis members: engine lanes and track blocks.

#include "session/EditingSession.h"

#include "model/SourceData.h"
#include "resynthesis/EngineLaneAssignment.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackFrameRenderer.h"
#include "resynthesis/TrackRenderState.h"

#include <algorithm>

// Reads the renderers and the harmony voice count as they stand now, so readState calls it only
// after both are in place.
void EditingSession::assignResynthesisEngines()
{
    if (trackRenderers.empty())
        return;

    const auto initialLanes = EngineLaneRequirements::initialLaneCount (playbackRendererServices, isAraMode(),
                                                                         renderLockA, trackRenderers);
    const auto requirements = EngineLaneRequirements::of (trackRenderers, model, harmonyVoiceCount.load(), initialLanes);

    // Building engines takes long (about 20 MB each): never while the processing threads wait.
    EngineLaneAssignment assignment (*renderResources, requirements);

    {
        // The lock covers only the installation. The assignment is declared outside this block, so
        // whatever it still holds is released after the lock.
        const juce::ScopedLock lock (renderLockA);
        assignment.install (*renderResources);
    }
}

void EditingSession::resetResynthesisEngines()
{
    const juce::ScopedLock lock (renderLockA);
    renderResources->resetEngines();
}

//==================================================================================================
void EditingSession::renderTrackBlock (TrackRenderState* state, int32_t clipId, bool realtime,
                                      juce::AudioBuffer<float>& output, int32_t* outputCount)
{
    // These returns leave outputCount untouched. A hop of zero would also keep the priming loop
    // below from ever advancing.
    if (state == nullptr || outputCount == nullptr || state->hop <= 0)
        return;

    // Silence still owed before the clip sounds: with a lead-in of 1000, a start of 5000 and a
    // position of 5600, 400 samples remain. A position before the start owes the full 1000.
    const int64_t lead = state->leadInSamples - std::max<int64_t> (0, state->position - state->startSample);

    if (lead > 0)
    {
        // Neither position nor framePosition moves here, so the lead shrinks only when position is
        // advanced elsewhere.
        const auto n = static_cast<int32_t> (std::min<int64_t> ({ state->hop, lead, output.getNumSamples() }));
        *outputCount = n;

        for (int channel = 0; channel < std::min (2, output.getNumChannels()); ++channel)
            output.clear (channel, 0, n);

        return;
    }

    const auto context = frameRenderContext();

    if (state->framePosition < state->primingEnd)
    {
        // After a jump the engines start afresh and render the priming frames only for their history.
        const auto* source = model.findSource (state->sourceId);
        // A source not found in the model falls back to the ordinary engines, as realtime
        // rendering does.
        const bool useHighEngines = source != nullptr && source->highRate && ! realtime;
        renderResources->resetLaneEngines (state->lane, useHighEngines);

        for (bool first = true; state->framePosition < state->primingEnd; first = false)
        {
            // An interrupted priming leaves framePosition below primingEnd, so the next call that
            // gets here resets the engines again.
            if (state->seekPending.load())
                return;

            renderTrackFrames (context, output, *state, clipId, state->sourceId, outputCount, first, true, realtime);
            state->framePosition += state->hop;
        }
    }

    // A seek can arrive during the last priming frame, after the loop's own check.
    if (state->seekPending.load())
        return;

    renderTrackFrames (context, output, *state, clipId, state->sourceId, outputCount, false, false, realtime);
    state->framePosition += state->hop;
}

FrameRenderContext EditingSession::frameRenderContext()
{
    // Harmony voices are panned only where the output has two sides.
    return { *renderResources, renderParameters, model, isStandalone() || stereoOutput.load() };
}
