// The editor's resynthesis members: engine lanes, track blocks and the completion of render jobs.

#include "ui/editor/MainComponent.h"

#include "model/SourceData.h"
#include "resynthesis/EngineLane.h"
#include "resynthesis/EngineLaneAssignment.h"
#include "resynthesis/PublishedHarmonyTimelines.h"
#include "resynthesis/TrackFrameRenderer.h"
#include "resynthesis/TrackRenderState.h"
#include "resynthesis/UpperBandExtractor.h"
#include "resynthesis/VoiceEnginePair.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"

#include <algorithm>

namespace
{
    // Allocates the editor's render buffers, installs and resets the engine lanes, and renders a
    // track block by block. A block is either lead-in silence or one frame, preceded after a jump
    // by priming frames that rebuild the engines' history. Installing and resetting engines share
    // renderLockA, while finished voice jobs are counted under renderJobLock. Harmony timelines go
    // through a published copy, which has to be created before anything is published or read.
    constexpr int32_t analysisBlockChannels = 3;     // mix, left, right
    constexpr int32_t largestAnalysisBlock = 8192;
    constexpr int32_t largestFrameBlock = 2048;      // a quarter of the 8192 engine's block
    constexpr size_t overtoneGainCapacity = 400;     // the 8192 engine's harmonic bands
}

void MainComponent::createRenderResources()
{
    sideBar = std::make_unique<SideBar>();
    harmonizerPanel = std::make_unique<HarmonizerPanel>();
    publishedHarmonyTimelines = std::make_unique<PublishedHarmonyTimelines>();
    upperBandExtractor = std::make_unique<UpperBandExtractor> (upperBandSize, upperBandLength);

    upperBandBuffer.setSize (2, upperBandLength);
    upperBandResampled.setSize (2, maxFrameOutputLength);
    alignmentScratch.setSize (1, largestFrameBlock);
    analysisBlock.setSize (analysisBlockChannels, largestAnalysisBlock);
    resampledBlock.setSize (2, PlaybackRingBuffer::capacity);
    backgroundBlock.setSize (2, TrackRenderState::blockBufferLength);

    // setSize leaves new samples uninitialised by default, so each buffer is silenced before its
    // first use.
    for (auto* buffer : { &upperBandBuffer, &upperBandResampled, &alignmentScratch, &analysisBlock, &resampledBlock, &backgroundBlock })
        buffer->clear();

    // Reserved up front so that filling it with up to 400 gains doesn't allocate while rendering.
    overtoneGains.reserve (overtoneGainCapacity);
    publishHarmonyTimelines();
}

//==================================================================================================
void MainComponent::assignResynthesisEngines()
{
    if (trackRenderers.empty())
        return;

    // The lane count floor of an ARA track under AAX (its lane in use, the host's playback
    // renderers) comes with the plug-in side; every other editor starts from no lane.
    const auto requirements = EngineLaneRequirements::of (*this, 0);

    // Building engines takes long (about 20 MB each): never while the processing threads wait.
    EngineLaneAssignment assignment (*this, requirements);

    {
        // Only the swap is done under the lock. The assignment outlives this scope, so whatever it
        // still holds afterwards is destroyed with the lock released.
        const juce::ScopedLock lock (renderLockA);
        assignment.install (*this);
    }

    // Clip changes may have expanded the timelines.
    publishHarmonyTimelines();
}

void MainComponent::resetResynthesisEngines()
{
    // The same lock as for installing, so the lanes can't be exchanged while this walks through
    // them.
    const juce::ScopedLock lock (renderLockA);

    // A lane need not have all four engines, hence the null check.
    for (auto& lane : engineLanes)
        for (auto* engine : { lane.mainEngine.get(), lane.secondChannelEngine.get(), lane.mainEngineHighRate.get(),
                              lane.secondChannelEngineHighRate.get() })
            if (engine != nullptr)
                engine->reset();

    for (auto& pairs : voiceEngines)
        for (auto& pair : pairs)
            for (auto* engine : { pair.engine.get(), pair.engineHighRate.get() })
                if (engine != nullptr)
                    engine->reset();
}

//==================================================================================================
void MainComponent::renderTrackBlock (TrackRenderState* state, int32_t clipId, bool realtime,
                                      juce::AudioBuffer<float>& output, int32_t* outputCount)
{
    // A hop of 0 or less would keep the priming loop below from ever reaching primingEnd.
    if (state == nullptr || outputCount == nullptr || state->hop <= 0)
        return;

    // Silence still owed before the clip sounds: with a lead-in of 1000 and a position 300 past
    // the start, 700 samples remain. A position before the start counts as 0 and leaves the whole
    // lead-in.
    const int32_t lead = state->leadInSamples - std::max (0, state->position - state->startSample);

    if (lead > 0)
    {
        // With a hop of 512 and 700 samples owed, this block is 512 long; with 188 owed it is 188,
        // so silence never runs into the first frame.
        const int32_t n = std::min ({ state->hop, lead, output.getNumSamples() });
        *outputCount = n;

        for (int channel = 0; channel < std::min (2, output.getNumChannels()); ++channel)
            output.clear (channel, 0, n);

        // framePosition stays where it is: no source frame is used up by the lead-in.
        return;
    }

    if (state->framePosition < state->primingEnd)
    {
        // After a jump the engines start afresh and render the priming frames only for their history.
        const auto* source = model.findSource (state->sourceId);
        // The high-rate engines serve only high-rate sources outside realtime rendering. The same
        // choice picks the engines to reset here, so the other set keeps its state.
        const bool useHighEngines = source != nullptr && source->highRate && ! realtime;
        const auto laneIndex = static_cast<size_t> (state->lane);

        // The lane is signed and may be negative, so it is tested before the converted index is
        // compared with the size.
        if (state->lane >= 0 && laneIndex < engineLanes.size())
        {
            const auto& lane = engineLanes[laneIndex];

            for (auto* engine : { lane.mainEngineFor (useHighEngines), lane.secondChannelEngineFor (useHighEngines) })
                if (engine != nullptr)
                    engine->reset();

            if (laneIndex < voiceEngines.size())
                for (auto& pair : voiceEngines[laneIndex])
                    if (auto* engine = pair.engineFor (useHighEngines))
                        engine->reset();
        }

        // Only the first priming frame is flagged as first. From position 0 to a primingEnd of
        // 1024 with a hop of 256, four frames are rendered, at 0, 256, 512 and 768.
        for (bool first = true; state->framePosition < state->primingEnd; first = false)
        {
            // Checked before each frame, so a new jump cuts the priming short instead of waiting
            // for history it no longer needs.
            if (state->seekPending.load())
                return;

            renderTrackFrames (*this, output, *state, clipId, state->sourceId, outputCount, first, true, realtime);
            state->framePosition += state->hop;
        }
    }

    // Asked again because a jump can arrive during the last priming frame, or when there was
    // nothing to prime.
    if (state->seekPending.load())
        return;

    // The audible frame: both the first and the priming flag are false, and it continues from the
    // history the engines now hold.
    renderTrackFrames (*this, output, *state, clipId, state->sourceId, outputCount, false, false, realtime);
    state->framePosition += state->hop;
}

void MainComponent::signalRenderJobDone()
{
    // Counting and comparing form one step under the lock, so two jobs that end together can't
    // both miss or both hit the expected count. With 3 expected, the third call signals. The test
    // is for equality, so later calls don't signal again.
    const juce::ScopedLock lock (renderJobLock);

    if (++renderJobsDone == renderJobsExpected.load())
        harmonyJobsEvent.signal();
}

//==================================================================================================
void MainComponent::publishHarmonyTimelines()
{
    publishHarmonyTimelines (model.getWorkingHarmonyTimelines());
}

void MainComponent::publishHarmonyTimelines (std::vector<std::vector<TimeRange>> rows)
{
    // The rows arrive by value and are moved on, so the caller's own copy stays independent of
    // what the renderer reads.
    publishedHarmonyTimelines->publish (std::move (rows));
}

std::shared_ptr<const std::vector<std::vector<TimeRange>>> MainComponent::harmonyTimelinesForRendering() const
{
    // The shared pointer keeps these rows alive for its holder even when newer ones are published
    // meanwhile.
    return publishedHarmonyTimelines->current();
}
