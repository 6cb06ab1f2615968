/*
 * Allocates the renderers' scratch buffers up front, counts a frame's harmony jobs and resets
 * engines. Lanes and voice pairs start empty, so the resets do nothing until they are filled. The
 * job count works only if renderJobsDone is zero and renderJobsExpected is set before a frame's
 * first job reports.
 */
#include "RenderResources.h"

#include "model/EngineGeometry.h"
#include "resynthesis/MainVoiceFrame.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/TrackRenderState.h"
#include "resynthesis/UpperBandExtractor.h"

namespace
{
    constexpr int32_t analysisBlockChannels = 3;     // mix, left, right
    constexpr int32_t largestFrameBlock = EngineGeometry::highRateBlockSize / 4;
    constexpr size_t overtoneGainCapacity = ResynthesisEngine::highRateMaxBands;   // the high-rate engine's harmonic bands

    void resetEach (std::initializer_list<ResynthesisEngine*> engines)
    {
        // Null entries are skipped, so a lane or pair may lack some of its engines.
        for (auto* engine : engines)
            if (engine != nullptr)
                engine->reset();
    }
}

RenderResources::RenderResources()
    : upperBandExtractor (std::make_unique<UpperBandExtractor> (upperBandSize, upperBandLength))
{
    upperBandBuffer.setSize (2, upperBandLength);
    upperBandResampled.setSize (2, maxFrameOutputLength);
    alignmentScratch.setSize (1, largestFrameBlock);
    analysisBlock.setSize (analysisBlockChannels, EngineGeometry::highRateBlockSize);
    resampledBlock.setSize (2, PlaybackRingBuffer::capacity);
    backgroundBlock.setSize (2, TrackRenderState::blockBufferLength);

    for (auto* buffer : { &upperBandBuffer, &upperBandResampled, &alignmentScratch, &analysisBlock, &resampledBlock, &backgroundBlock })
        buffer->clear();

    // Reserves capacity only; the vector stays empty, and filling it up to this size does not
    // reallocate.
    overtoneGains.reserve (overtoneGainCapacity);
}

// Defined here because the header only forward-declares UpperBandExtractor, and its unique_ptr
// needs the complete type to delete it.
RenderResources::~RenderResources() = default;

void RenderResources::signalRenderJobDone()
{
    bool last = false;

    {
        const juce::ScopedLock lock (renderJobLock);
        // Counting and comparing under one lock lets a single job see the match: with 3 expected,
        // the counts run 1, 2, 3 and the third signals.
        last = ++renderJobsDone == renderJobsExpected.load();
    }

    // After the lock is let go: once woken, the renderer may finish and the resources go, and
    // the lock with them, while a job would still be leaving it.
    if (last)
        harmonyJobsEvent.signal();
}

void RenderResources::resetEngines()
{
    for (auto& lane : engineLanes)
        resetEach ({ lane.mainEngine.get(), lane.secondChannelEngine.get(), lane.mainEngineHighRate.get(),
                     lane.secondChannelEngineHighRate.get() });

    for (auto& pairs : voiceEngines)
        for (auto& pair : pairs)
            resetEach ({ pair.engine.get(), pair.engineHighRate.get() });
}

void RenderResources::resetLaneEngines (int32_t laneIndex, bool useHighEngines)
{
    const auto index = static_cast<size_t> (laneIndex);

    // A negative index turns into a huge size_t, so the signed value is tested as well.
    if (laneIndex < 0 || index >= engineLanes.size())
        return;

    const auto& lane = engineLanes[index];
    resetEach ({ lane.mainEngineFor (useHighEngines), lane.secondChannelEngineFor (useHighEngines) });

    // Checked separately because voiceEngines is its own vector and may hold fewer lanes than
    // engineLanes.
    if (index < voiceEngines.size())
        for (auto& pair : voiceEngines[index])
            resetEach ({ pair.engineFor (useHighEngines) });
}
