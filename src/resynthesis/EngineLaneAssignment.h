#pragma once

#include "model/EngineGeometry.h"
#include "resynthesis/EngineLane.h"
#include "resynthesis/VoiceEnginePair.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DocumentModel;
class PlaybackRendererServices;
class RenderResources;
class TrackRenderState;

/** An editor's track render states by clip id. */
using TrackRendererMap = std::map<int32_t, std::unique_ptr<TrackRenderState>>;

/** What an editor's engine lanes must hold: enough lanes for the tracks that sound at once, the
    engine sizes and channels its sources need, one pair per harmony voice, and the range of
    fundamentals every engine is tuned to. */
struct EngineLaneRequirements
{
    /** One track as the lane count sees it: it occupies a lane from its start until its end,
        which includes the renderer's priming and end padding plus the ring's 0.18 s. */
    struct TrackSpan
    {
        double start = 0.0;   // seconds
        double end = 0.0;     // seconds, rounded to single precision
    };

    int32_t laneCount = 0;
    int32_t voiceCount = 0;
    bool needHighRate = false;
    bool needSecondChannel = false;
    float minFundamental = FLT_MAX;   // cycles per analysis block over every source
    float maxFundamental = FLT_MIN;

    /** The largest number of spans that overlap ([start, end): one ending where another starts
        does not overlap it), and at least initialCount. */
    static int32_t countOverlapping (const std::vector<TrackSpan>& spans, int32_t initialCount);

    /** The fewest lanes the editor keeps: 0, except for an ARA track (araMode) in the AAX plug-in
        (services, null while none is registered), which keeps the lanes its tracks use (the
        highest lane + 1) and one per playback renderer of the host that plays the track. Message
        thread; reads the tracks' lanes under renderLockA. */
    static int32_t initialLaneCount (const PlaybackRendererServices* services, bool araMode,
                                     const juce::CriticalSection& renderLockA, const TrackRendererMap& trackRenderers);

    /** What the editor's track render states, the model's sources and the harmony voice count
        need. Message thread (the only writer of what it reads). */
    static EngineLaneRequirements of (const TrackRendererMap& trackRenderers, const DocumentModel& model,
                                      int32_t harmonyVoiceCount, int32_t initialLaneCount);
};

/** One change of the engine lanes of an editor's render resources, in two steps so that no
    engine is built while the processing threads wait: the constructor builds every engine and
    buffer the lanes lack (message thread, no lock), install() moves them in and takes out what is no longer needed
    (under renderLockA; only pointer moves and the engines' fundamental ranges), and the
    destructor frees what was taken out (after the lock is released).

    Lanes keep the engines they have while they stay, so a lane that once served a high-rate
    track keeps its high-rate engines. */
class EngineLaneAssignment
{
public:
    /** Builds what the current lanes lack for the requirements. Message thread. */
    EngineLaneAssignment (const RenderResources& resources, const EngineLaneRequirements& requirements);
    ~EngineLaneAssignment();

    /** Brings the lanes to the requirements; call under renderLockA. Once only. */
    void install (RenderResources& resources);

    // The renderer needs four engine blocks of buffer.
    static constexpr int32_t laneBufferSize = 4 * EngineGeometry::blockSize;
    static constexpr int32_t highRateLaneBufferSize = 4 * EngineGeometry::highRateBlockSize;
    static constexpr int32_t initialQueuedFrames = 5;
    static constexpr int32_t initialQueuedLength = EngineGeometry::hopSize;

    EngineLaneAssignment (const EngineLaneAssignment&) = delete;
    EngineLaneAssignment& operator= (const EngineLaneAssignment&) = delete;

private:
    struct StagedVoice
    {
        VoiceEnginePair engines;                          // only the engines the pair lacks
        std::optional<juce::AudioBuffer<float>> buffer;   // a replacement buffer, cleared
    };

    struct StagedLane
    {
        EngineLane engines;                               // only the engines the lane lacks
        std::optional<juce::AudioBuffer<float>> buffer;
        std::vector<StagedVoice> voices;                  // one per harmony voice
    };

    std::unique_ptr<ResynthesisEngine> makeEngine (bool highRate) const;
    static juce::AudioBuffer<float> makeBuffer (int32_t size);
    void installVoices (RenderResources& resources, size_t laneIndex, StagedLane& staged);
    void retireSurplusLanes (RenderResources& resources);

    EngineLaneRequirements requirements;
    std::vector<StagedLane> staged;

    // What install() took out, freed by the destructor outside the lock.
    std::vector<std::unique_ptr<ResynthesisEngine>> retiredEngines;
    std::vector<juce::AudioBuffer<float>> retiredBuffers;
    bool installed = false;
};
