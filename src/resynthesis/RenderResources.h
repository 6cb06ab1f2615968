#pragma once

#include "model/EngineGeometry.h"
#include "resynthesis/EngineLane.h"
#include "resynthesis/VoiceEnginePair.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class UpperBandExtractor;

/** What an editor's renderers work with: the engine lanes with their buffers and frame queues,
    the harmony voice pairs of every lane, the scratch of the rendering thread and the completion
    of a frame's render jobs. The editor owns one; the frame renderer and the lane assignment take
    it instead of the editor, and the render-ahead keeps its scratch here.

    Threads: the lanes, their buffers and the scratch are used under the editor's renderLockA, by
    one rendering thread at a time; the pool jobs of a frame write only the buffers they are given
    and count themselves done through signalRenderJobDone. */
class RenderResources
{
public:
    /** Allocates the scratch; no lanes until the lane assignment installs them. */
    RenderResources();
    ~RenderResources();

    /** Counts one harmony job of the frame done and wakes the renderer after the last one. */
    void signalRenderJobDone();

    /** Resets every engine of every lane and harmony pair. */
    void resetEngines();

    /** Resets the engines of one lane and of its harmony pairs at the engine size; nothing for a
        lane that does not exist. */
    void resetLaneEngines (int32_t laneIndex, bool useHighEngines);

    // Engine lanes: per lane its engines, render buffer, frame queue, harmony pairs and their buffers.
    std::vector<EngineLane> engineLanes;
    std::vector<std::vector<VoiceEnginePair>> voiceEngines;
    std::vector<juce::AudioBuffer<float>> laneBuffers;
    std::vector<std::vector<juce::AudioBuffer<float>>> voiceBuffers;
    std::vector<std::deque<std::pair<int32_t, int32_t>>> laneFrameQueues;   // (block length, frame length)

    // Scratch of the rendering thread.
    // The top of the spectrum that a double block leaves to the source: one high-rate block and hop.
    static constexpr int32_t upperBandSize = EngineGeometry::highRateBlockSize;
    static constexpr int32_t upperBandLength = EngineGeometry::highRateHopSize;
    std::unique_ptr<UpperBandExtractor> upperBandExtractor;
    juce::AudioBuffer<float> upperBandBuffer;
    juce::AudioBuffer<float> upperBandResampled;
    juce::AudioBuffer<float> alignmentScratch;
    juce::AudioBuffer<float> analysisBlock;          // mix, left, right of the frame's analysis block
    std::vector<float> overtoneGains;                // of the frame being rendered

    // Scratch of the render-ahead.
    juce::AudioBuffer<float> resampledBlock;         // the resampler's output
    juce::AudioBuffer<float> backgroundBlock;        // the background track's block
    std::vector<uint8_t> lanesTaken;

    // Completion of the frame's render jobs.
    std::atomic<int32_t> renderJobsDone { 0 };
    std::atomic<int32_t> renderJobsExpected { 0 };
    juce::CriticalSection renderJobLock;
    juce::WaitableEvent harmonyJobsEvent;      // automatic reset
    juce::WaitableEvent secondChannelEvent;    // automatic reset

    RenderResources (const RenderResources&) = delete;
    RenderResources& operator= (const RenderResources&) = delete;
};
