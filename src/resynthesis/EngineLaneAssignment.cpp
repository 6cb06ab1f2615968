/*
 * Works out how many engine lanes an editor needs and brings its render resources to that number.
 * countOverlapping and initialLaneCount give the lane count, and EngineLaneRequirements::of
 * combines it with the engine sizes, channels, voices and pitch range. The EngineLaneAssignment
 * constructor compares this with the current resources and stages only what they lack; install
 * then moves the staged parts in and collects the engines and buffers it replaces or drops in the
 * retired lists. Staged entry i belongs to lane i, and entry v in it to harmony voice v.
 */
#include "EngineLaneAssignment.h"

#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "resynthesis/PlaybackRendererServices.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"

#include <algorithm>
#include <set>

namespace
{
    struct EngineSize
    {
        int32_t blockSize, hopSize, maxBands;
    };

    constexpr EngineSize standardEngine { EngineGeometry::blockSize, EngineGeometry::hopSize, ResynthesisEngine::standardMaxBands };
    constexpr EngineSize highRateEngine { EngineGeometry::highRateBlockSize, EngineGeometry::highRateHopSize, ResynthesisEngine::highRateMaxBands };

    template <typename Function>
    void forEachEngine (EngineLane& lane, Function&& function)
    {
        // Pointers to the slots are listed because an initializer list copies its elements and a
        // unique_ptr cannot be copied.
        for (auto* engine : { &lane.mainEngine, &lane.secondChannelEngine, &lane.mainEngineHighRate, &lane.secondChannelEngineHighRate })
            if (*engine != nullptr)
                function (**engine);
    }

    template <typename Function>
    void forEachEngine (VoiceEnginePair& pair, Function&& function)
    {
        for (auto* engine : { &pair.engine, &pair.engineHighRate })
            if (*engine != nullptr)
                function (**engine);
    }

    /** Moves a staged engine into an empty slot; one that finds the slot taken is retired. */
    void fill (std::unique_ptr<ResynthesisEngine>& slot, std::unique_ptr<ResynthesisEngine>& stagedEngine,
               std::vector<std::unique_ptr<ResynthesisEngine>>& retired)
    {
        // Nothing is staged when the slot was already filled or the engine is not required.
        if (stagedEngine == nullptr)
            return;

        if (slot == nullptr)
            slot = std::move (stagedEngine);
        else
            retired.push_back (std::move (stagedEngine));
    }

    // Leaves the slots null, so removing the lane afterwards destroys no engine while the lock is
    // held.
    void retire (EngineLane& lane, std::vector<std::unique_ptr<ResynthesisEngine>>& retired)
    {
        for (auto* engine : { &lane.mainEngine, &lane.secondChannelEngine, &lane.mainEngineHighRate, &lane.secondChannelEngineHighRate })
            if (*engine != nullptr)
                retired.push_back (std::move (*engine));
    }

    void retire (VoiceEnginePair& pair, std::vector<std::unique_ptr<ResynthesisEngine>>& retired)
    {
        for (auto* engine : { &pair.engine, &pair.engineHighRate })
            if (*engine != nullptr)
                retired.push_back (std::move (*engine));
    }
}

//==================================================================================================
int32_t EngineLaneRequirements::countOverlapping (const std::vector<TrackSpan>& spans, int32_t initialCount)
{
    struct Event
    {
        double time;
        bool isStart;
        size_t span;
    };

    // Sweeps over the starts and ends in time order. For [0, 2), [1, 3) and [2, 4) the set holds
    // 0, 1, 2, 1, 2 and 1 spans before the six events, so the result is 2.
    std::vector<Event> events;
    events.reserve (2 * spans.size());

    for (size_t i = 0; i < spans.size(); ++i)
    {
        events.push_back ({ spans[i].start, true, i });
        events.push_back ({ spans[i].end, false, i });
    }

    // At equal times an end goes first: intervals are half-open.
    std::sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
    {
        return a.time != b.time ? a.time < b.time : (! a.isStart && b.isStart);
    });

    std::set<size_t> sounding;
    auto count = static_cast<size_t> (std::max (0, initialCount));

    for (const auto& event : events)
    {
        // Measured before the event is applied. The last event is an end when spans have a
        // positive length, so no peak is missed.
        count = std::max (count, sounding.size());

        if (event.isStart)
            sounding.insert (event.span);
        else
            sounding.erase (event.span);
    }

    return static_cast<int32_t> (count);
}

int32_t EngineLaneRequirements::initialLaneCount (const PlaybackRendererServices* services, bool araMode,
                                                  const juce::CriticalSection& renderLockA, const TrackRendererMap& trackRenderers)
{
    if (services == nullptr || ! araMode || services->wrapperType() != juce::AudioProcessor::wrapperType_AAX)
        return 0;

    // Starts at -1 so that no render states give 0 lanes from highestLane + 1.
    int32_t highestLane = -1;

    {
        // The render-ahead hands lanes out under this lock.
        const juce::ScopedLock lock (renderLockA);

        for (const auto& entry : trackRenderers)
            if (entry.second != nullptr)
                highestLane = std::max (highestLane, entry.second->lane);
    }

    // The highest index decides, not the number of tracks: lanes 0 and 2 in use with two renderers
    // give max (3, 2) = 3, so lane 2 keeps its place.
    return std::max (highestLane + 1, services->countTrackPlaybackRenderers());
}

EngineLaneRequirements EngineLaneRequirements::of (const TrackRendererMap& trackRenderers, const DocumentModel& model,
                                                   int32_t harmonyVoiceCount, int32_t initialLaneCount)
{
    EngineLaneRequirements result;
    std::vector<TrackSpan> spans;

    for (const auto& [clipId, state] : trackRenderers)
    {
        // Skips a state with no usable rate, which would otherwise divide by zero below; it adds
        // no span and sets no flag.
        if (state == nullptr || state->sampleRate <= 0.0)
            continue;

        const double rate = state->sampleRate;
        // Sample positions become seconds. At 44100 Hz, a start of 44100 and an end of 88200
        // without padding or priming give 1.0 and 2.0 plus the ring time, so a track starting at
        // 2.0 still needs another lane.
        const double end = static_cast<double> (state->endPadding + state->endSample + state->primingOffset) / rate + EngineGeometry::ringTargetSeconds;
        spans.push_back ({ static_cast<double> (state->startSample) / rate, static_cast<double> (static_cast<float> (end)) });

        result.needHighRate = result.needHighRate || rate > EngineGeometry::highRateThreshold;

        if (const auto* source = model.findSource (state->sourceId))
            result.needSecondChannel = result.needSecondChannel || source->channelsDiffer;
    }

    result.laneCount = countOverlapping (spans, initialLaneCount);
    result.voiceCount = std::max (0, harmonyVoiceCount);

    // Covers all sources of the model, also those without a render state. If there is no pitch
    // frame, the range stays at FLT_MAX and FLT_MIN.
    for (const auto& [id, source] : model.getSources())
    {
        for (const auto fundamental : source->rawPitch)
        {
            result.minFundamental = std::min (result.minFundamental, fundamental);
            result.maxFundamental = std::max (result.maxFundamental, fundamental);
        }
    }

    return result;
}

//==================================================================================================
EngineLaneAssignment::EngineLaneAssignment (const RenderResources& resources, const EngineLaneRequirements& requirementsToMeet)
    : requirements (requirementsToMeet)
{
    const bool high = requirements.needHighRate;
    const bool second = requirements.needSecondChannel;
    // One buffer length for every lane, chosen for the larger engine as soon as one track needs
    // it.
    const auto laneBufferLength = high ? highRateLaneBufferSize : laneBufferSize;

    staged.resize (static_cast<size_t> (std::max (0, requirements.laneCount)));

    for (size_t i = 0; i < staged.size(); ++i)
    {
        auto& lane = staged[i];
        const bool exists = i < resources.engineLanes.size();
        // Used when lane i does not exist yet: its null engines make the tests below stage every
        // required one.
        const EngineLane empty;
        const auto& current = exists ? resources.engineLanes[i] : empty;

        if (current.mainEngine == nullptr)
            lane.engines.mainEngine = makeEngine (false);

        if (second && current.secondChannelEngine == nullptr)
            lane.engines.secondChannelEngine = makeEngine (false);

        if (high && current.mainEngineHighRate == nullptr)
            lane.engines.mainEngineHighRate = makeEngine (true);

        if (high && second && current.secondChannelEngineHighRate == nullptr)
            lane.engines.secondChannelEngineHighRate = makeEngine (true);

        // A buffer longer than needed is kept, so a lane that stays never gets a shorter one.
        if (! exists || i >= resources.laneBuffers.size() || resources.laneBuffers[i].getNumSamples() < laneBufferLength)
            lane.buffer = makeBuffer (laneBufferLength);

        const auto* pairs = exists && i < resources.voiceEngines.size() ? &resources.voiceEngines[i] : nullptr;
        const auto* buffers = exists && i < resources.voiceBuffers.size() ? &resources.voiceBuffers[i] : nullptr;
        lane.voices.resize (static_cast<size_t> (requirements.voiceCount));

        for (size_t v = 0; v < lane.voices.size(); ++v)
        {
            auto& voice = lane.voices[v];
            const bool pairExists = pairs != nullptr && v < pairs->size();

            if (! pairExists || (*pairs)[v].engine == nullptr)
                voice.engines.engine = makeEngine (false);

            if (high && (! pairExists || (*pairs)[v].engineHighRate == nullptr))
                voice.engines.engineHighRate = makeEngine (true);

            if (buffers == nullptr || v >= buffers->size() || (*buffers)[v].getNumSamples() < laneBufferLength)
                voice.buffer = makeBuffer (laneBufferLength);
        }
    }
}

EngineLaneAssignment::~EngineLaneAssignment() = default;

std::unique_ptr<ResynthesisEngine> EngineLaneAssignment::makeEngine (bool highRate) const
{
    const auto& size = highRate ? highRateEngine : standardEngine;
    // A new engine starts with the new range; engines already in place receive it at the end of
    // install.
    return std::make_unique<ResynthesisEngine> (size.blockSize, size.hopSize, size.maxBands,
                                                requirements.minFundamental, requirements.maxFundamental);
}

juce::AudioBuffer<float> EngineLaneAssignment::makeBuffer (int32_t size)
{
    juce::AudioBuffer<float> buffer (2, size);
    buffer.clear();
    return buffer;
}

void EngineLaneAssignment::install (RenderResources& resources)
{
    jassert (! installed);
    installed = true;

    for (size_t i = 0; i < staged.size(); ++i)
    {
        auto& lane = staged[i];

        // Here i equals the current size, as lanes are added in ascending order. All five
        // containers grow together so that index i is valid in each.
        if (i >= resources.engineLanes.size())
        {
            resources.engineLanes.emplace_back();
            resources.laneBuffers.push_back (lane.buffer ? std::move (*lane.buffer) : makeBuffer (laneBufferSize));
            resources.laneFrameQueues.emplace_back (static_cast<size_t> (initialQueuedFrames),
                                                 std::make_pair (initialQueuedLength, initialQueuedLength));
            resources.voiceEngines.emplace_back();
            resources.voiceBuffers.emplace_back();
            // A moved-from optional still holds a value; without the reset the swap below would
            // put that emptied buffer back into the lane.
            lane.buffer.reset();
        }

        auto& target = resources.engineLanes[i];
        fill (target.mainEngine, lane.engines.mainEngine, retiredEngines);
        fill (target.secondChannelEngine, lane.engines.secondChannelEngine, retiredEngines);
        fill (target.mainEngineHighRate, lane.engines.mainEngineHighRate, retiredEngines);
        fill (target.secondChannelEngineHighRate, lane.engines.secondChannelEngineHighRate, retiredEngines);

        if (lane.buffer)
        {
            // The old buffer goes to the retired list so that its memory is not freed under the
            // lock. Its samples are not carried over.
            std::swap (resources.laneBuffers[i], *lane.buffer);
            retiredBuffers.push_back (std::move (*lane.buffer));
        }

        installVoices (resources, i, lane);
    }

    retireSurplusLanes (resources);

    const auto tune = [this] (ResynthesisEngine& engine)
    {
        engine.setFundamentalRange (requirements.minFundamental, requirements.maxFundamental);
    };

    // Kept engines may have been set for an earlier range, so all installed ones are tuned, not
    // only the new.
    for (auto& lane : resources.engineLanes)
        forEachEngine (lane, tune);

    for (auto& pairs : resources.voiceEngines)
        for (auto& pair : pairs)
            forEachEngine (pair, tune);
}

// Needs the lane's entries in voiceEngines and voiceBuffers, so install adds them first. Missing
// voices are appended, existing ones are topped up, and those beyond the staged count are retired:
// going from 3 voices to 1 removes indices 2 and 1.
void EngineLaneAssignment::installVoices (RenderResources& resources, size_t laneIndex, StagedLane& lane)
{
    auto& pairs = resources.voiceEngines[laneIndex];
    auto& buffers = resources.voiceBuffers[laneIndex];

    for (size_t v = 0; v < lane.voices.size(); ++v)
    {
        auto& voice = lane.voices[v];

        if (v >= pairs.size())
            pairs.emplace_back();

        if (v >= buffers.size())
            buffers.push_back (voice.buffer ? std::move (*voice.buffer) : makeBuffer (laneBufferSize));
        else if (voice.buffer)
            std::swap (buffers[v], *voice.buffer);

        if (voice.buffer)
            retiredBuffers.push_back (std::move (*voice.buffer));

        fill (pairs[v].engine, voice.engines.engine, retiredEngines);
        fill (pairs[v].engineHighRate, voice.engines.engineHighRate, retiredEngines);
    }

    while (pairs.size() > lane.voices.size())
    {
        retire (pairs.back(), retiredEngines);
        pairs.pop_back();
    }

    while (buffers.size() > lane.voices.size())
    {
        retiredBuffers.push_back (std::move (buffers.back()));
        buffers.pop_back();
    }
}

// Removes from the back, so lanes below the staged count keep their index: with 4 lanes and 2
// staged, lanes 3 and 2 go. Each container has its own loop, so none stays above the count even if
// their sizes differed.
void EngineLaneAssignment::retireSurplusLanes (RenderResources& resources)
{
    const auto count = staged.size();

    while (resources.engineLanes.size() > count)
    {
        retire (resources.engineLanes.back(), retiredEngines);
        resources.engineLanes.pop_back();
    }

    while (resources.laneBuffers.size() > count)
    {
        retiredBuffers.push_back (std::move (resources.laneBuffers.back()));
        resources.laneBuffers.pop_back();
    }

    while (resources.laneFrameQueues.size() > count)
        resources.laneFrameQueues.pop_back();

    while (resources.voiceEngines.size() > count)
    {
        // Engines are moved out before the pop, which would otherwise destroy them under the lock.
        for (auto& pair : resources.voiceEngines.back())
            retire (pair, retiredEngines);

        resources.voiceEngines.pop_back();
    }

    while (resources.voiceBuffers.size() > count)
    {
        for (auto& buffer : resources.voiceBuffers.back())
            retiredBuffers.push_back (std::move (buffer));

        resources.voiceBuffers.pop_back();
    }
}
