/*
 * These tests check how overlapping tracks are turned into engine lanes, and which engines,
 * buffers and frame queues a lane receives. A small editor holds a session and fills it with
 * sources and silent tracks; the tests then call assignResynthesisEngines and inspect the
 * session's renderResources. Assignment is repeatable: later calls work on the lanes already
 * there, so several tests change the tracks or the voice count between calls and compare engine
 * pointers to tell a kept engine from a rebuilt one. A source has to be added before its track,
 * because the track copies its block size, hop and rate. One test runs the two stages of an
 * assignment by hand, building first and installing under the render lock.
 */
#include "model/SourceData.h"
#include "resynthesis/EngineLane.h"
#include "resynthesis/EngineLaneAssignment.h"
#include "resynthesis/PlaybackRendererServices.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"
#include "resynthesis/VoiceEnginePair.h"
#include "session/EditingSession.h"

#include "support/AnalysisResultFixtures.h"

#include <gtest/gtest.h>

namespace
{
    using Span = EngineLaneRequirements::TrackSpan;

    /** A session whose tracks are render states without audio: the lanes only look at where the
        tracks lie and at their sources. */
    struct LaneEditor
    {
        /** A source of the rate; the fundamental in cycles per analysis block. */
        int32_t addSource (double rate, bool channelsDiffer = false, float fundamentalBin = 20.0f)
        {
            // The pitch curve is overwritten as a whole, so the source's fundamental is the bin
            // passed in and not the value the fixture was built with. The engine tuning test
            // relies on this to predict band counts.
            auto result = makeConstantResult (40, rate, 100.0f);
            std::fill (result.pitchCurve.begin(), result.pitchCurve.end(), fundamentalBin);
            result.channelsDiffer = channelsDiffer;
            return session.model.addSource (SourceData (&session.model, 0, result, 440.0f));
        }

        /** A track of the source from start to end (seconds). */
        TrackRenderState& addTrack (int32_t sourceId, double start, double end)
        {
            // The source must already be in the model, since the pointer is used without a check.
            // Start and end are converted to samples at the source's own rate, so tracks of
            // different rates can still be placed in seconds.
            const auto* source = session.model.findSource (sourceId);
            auto state = std::make_unique<TrackRenderState> (source->analysisBlockSize, source->hopSize, source->sampleRate, nullptr);
            state->sourceId = sourceId;
            state->startSample = static_cast<int32_t> (start * source->sampleRate);
            state->endSample = static_cast<int32_t> (end * source->sampleRate);
            // The padding runs from the last whole hop before the end to one block beyond it. With
            // a block of 4096 and a hop of 256, an end at sample 44100 lies 68 samples past a hop,
            // which gives 4096 - 68 = 4028.
            state->endPadding = source->analysisBlockSize - state->endSample % source->hopSize;
            // The reference is taken before the pointer is moved into the map. Moving a unique_ptr
            // leaves the object where it is, so the caller can go on using the reference until the
            // track is erased.
            auto& added = *state;
            session.trackRenderers[nextClip++] = std::move (state);
            return added;
        }

        EditingSession session;
        // Tracks get the keys 0, 1, 2 in the order they are added. Tests that erase a track by
        // number depend on that order.
        int32_t nextClip = 0;
    };

    /** Seconds a track keeps its lane after its end: priming, end padding and the ring. */
    double tailOf (const TrackRenderState& track)
    {
        // Padding and priming are sample counts at the track's rate and are divided by it; the
        // last term is already in seconds.
        return (track.endPadding + track.primingOffset) / track.sampleRate + 0.18;
    }
}

// Calls the counting function directly with spans, without a session. The result is the larger of
// the initial count and the highest number of spans open at one moment.
TEST (EngineLanes, TheLaneCountIsTheLargestOverlap)
{
    struct Case
    {
        const char* name;
        std::vector<Span> spans;
        int32_t initial, expected;
    };

    // Spans that touch share a lane, so an end equal to the next start is no overlap. In the
    // nested case the two short spans follow each other inside the long one and need one extra
    // lane between them. In the case with four spans, three are open from 2 to 3 and the last one
    // starts after they have ended.
    const Case cases[] = {
        { "none", {}, 0, 0 },
        { "one after the other", { { 0, 1 }, { 2, 3 } }, 0, 1 },
        { "touching", { { 0, 1 }, { 1, 2 } }, 0, 1 },
        { "overlapping", { { 0, 2 }, { 1, 3 } }, 0, 2 },
        { "nested", { { 0, 10 }, { 1, 2 }, { 3, 4 } }, 0, 2 },
        { "three at once", { { 0, 5 }, { 1, 6 }, { 2, 3 }, { 7, 8 } }, 0, 3 },
        { "a floor above the overlap", { { 0, 1 } }, 4, 4 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EngineLaneRequirements::countOverlapping (c.spans, c.initial), c.expected) << c.name;
}

// Places a second track 10 ms after and 10 ms before the point where the first one's tail ends, so
// the limit is tested from both sides. The first case can reuse the lane, the second needs another
// one.
TEST (EngineLanes, ATrackHoldsItsLaneUntilItsTailHasPlayed)
{
    for (const bool afterTail : { true, false })
    {
        // A new session per pass starts without lanes, so the count comes from this pass's two
        // tracks alone.
        LaneEditor lanes;
        const auto source = lanes.addSource (44100.0);
        const auto& first = lanes.addTrack (source, 0.0, 1.0);
        const double secondStart = 1.0 + tailOf (first) + (afterTail ? 0.01 : -0.01);
        lanes.addTrack (source, secondStart, secondStart + 1.0);

        lanes.session.assignResynthesisEngines();
        EXPECT_EQ (lanes.session.renderResources->engineLanes.size(), afterTail ? 1u : 2u) << (afterTail ? "after" : "inside") << " the tail";
    }
}

TEST (EngineLanes, LanesHoldTheEnginesTheSourcesNeed)
{
    LaneEditor lanes;
    auto& session = lanes.session;
    const auto mono = lanes.addSource (44100.0);
    lanes.addTrack (mono, 0.0, 1.0);
    lanes.addTrack (mono, 0.5, 1.5);
    session.assignResynthesisEngines();

    // These sizes are asserted and not merely expected, because the loop below indexes all three
    // containers with the same lane number.
    ASSERT_EQ (session.renderResources->engineLanes.size(), 2u);
    ASSERT_EQ (session.renderResources->laneBuffers.size(), 2u);
    ASSERT_EQ (session.renderResources->laneFrameQueues.size(), 2u);

    for (size_t i = 0; i < 2; ++i)
    {
        const auto& lane = session.renderResources->engineLanes[i];
        EXPECT_NE (lane.mainEngine, nullptr);
        EXPECT_EQ (lane.secondChannelEngine, nullptr);
        EXPECT_EQ (lane.mainEngineHighRate, nullptr);
        EXPECT_EQ (lane.secondChannelEngineHighRate, nullptr);
        EXPECT_EQ (lane.mainEngine->getBlockSize(), 4096);
        EXPECT_EQ (lane.mainEngine->getMaxBands(), 200);
        EXPECT_EQ (session.renderResources->laneBuffers[i].getNumChannels(), 2);
        // The buffer holds four analysis blocks, 4 x 4096 = 16384 samples. The high-rate buffers
        // further down keep that relation with 4 x 8192 = 32768.
        EXPECT_EQ (session.renderResources->laneBuffers[i].getNumSamples(), 16384);
        // A new lane's queue starts with five one-hop frames, the same start as the length queue
        // in EngineDriver. Slots play five frames late, so these entries stand for the frames that
        // come out before the first real one.
        EXPECT_EQ (session.renderResources->laneFrameQueues[i], (std::deque<std::pair<int32_t, int32_t>> (5, { 256, 256 })));
    }

    // A lane keeps its engines and its frame queue when the lanes are assigned again.
    auto* kept = session.renderResources->engineLanes[0].mainEngine.get();
    // The pair differs from the initial { 256, 256 }, so a queue that had been refilled during the
    // next assignment would be noticed.
    session.renderResources->laneFrameQueues[0].front() = { 512, 300 };

    // A 96 kHz source gives every lane its high-rate engines and larger buffers.
    const auto high = lanes.addSource (96000.0);
    // This track starts after the other two have ended, so the lane count stays at two. Both lanes
    // are still expected to get the high-rate engine, as a track may be given either of them.
    lanes.addTrack (high, 3.0, 3.5);
    session.assignResynthesisEngines();

    ASSERT_EQ (session.renderResources->engineLanes.size(), 2u);
    EXPECT_EQ (session.renderResources->engineLanes[0].mainEngine.get(), kept);
    EXPECT_EQ (session.renderResources->laneFrameQueues[0].front(), std::make_pair (512, 300));

    for (size_t i = 0; i < 2; ++i)
    {
        const auto& lane = session.renderResources->engineLanes[i];
        ASSERT_NE (lane.mainEngineHighRate, nullptr);
        EXPECT_EQ (lane.mainEngineHighRate->getBlockSize(), 8192);
        EXPECT_EQ (lane.mainEngineHighRate->getMaxBands(), 400);
        EXPECT_EQ (lane.secondChannelEngine, nullptr) << "no source's channels differ";
        EXPECT_EQ (session.renderResources->laneBuffers[i].getNumSamples(), 32768);
    }

    // Once the high-rate track is gone the lanes still keep what they built.
    session.trackRenderers.erase (2);
    // Key 2 was the third track added, the 96 kHz one. Its source remains in the model.
    session.assignResynthesisEngines();
    EXPECT_NE (session.renderResources->engineLanes[1].mainEngineHighRate, nullptr);
}

// Checks when the lane count gets a floor above what the tracks need. The single track needs one
// lane; with AAX, ARA and the renderer services all present, the count also covers the highest
// lane in use and the number of playback renderers.
TEST (EngineLanes, AnAraTrackUnderAaxKeepsTheLanesItsTracksAndTheHostsRenderersUse)
{
    // Stands in for the plug-in side and answers with the two values a case sets.
    struct Renderers : PlaybackRendererServices
    {
        juce::AudioProcessor::WrapperType wrapperType() const override { return wrapper; }
        int32_t countTrackPlaybackRenderers() const override { return count; }

        juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_AAX;
        int32_t count = 0;
    };

    // laneInUse is a zero-based lane index, with -1 for a track that has no lane yet.
    struct Case
    {
        const char* name;
        bool services, ara;
        juce::AudioProcessor::WrapperType wrapper;
        int32_t laneInUse, renderers;
        size_t expected;
    };

    // The first three cases expect the larger of laneInUse + 1 and the renderer count: 3 + 1 = 4
    // over 0, 6 over 1 + 1 = 2, and 2 over -1 + 1 = 0. The last three drop one condition each, the
    // wrapper, ARA or the services, and fall back to the one lane the track needs in spite of the
    // large numbers.
    const Case cases[] = {
        { "AAX, lane 3 in use", true, true, juce::AudioProcessor::wrapperType_AAX, 3, 0, 4 },
        { "AAX, more renderers than lanes in use", true, true, juce::AudioProcessor::wrapperType_AAX, 1, 6, 6 },
        { "AAX, no lane yet", true, true, juce::AudioProcessor::wrapperType_AAX, -1, 2, 2 },
        { "VST3 with ARA", true, true, juce::AudioProcessor::wrapperType_VST3, 3, 5, 1 },
        { "AAX without ARA", true, false, juce::AudioProcessor::wrapperType_AAX, 3, 5, 1 },
        { "no plug-in side", false, true, juce::AudioProcessor::wrapperType_AAX, 3, 5, 1 },
    };

    for (const auto& c : cases)
    {
        LaneEditor lanes;
        auto& session = lanes.session;
        Renderers renderers;
        renderers.wrapper = c.wrapper;
        renderers.count = c.renderers;

        session.playbackRendererServices = c.services ? &renderers : nullptr;
        session.setRunMode (c.ara ? RunMode::ara : RunMode::unattached);
        // The lane is written to the track before the assignment runs, since the assignment reads
        // it from there to find the lanes in use.
        lanes.addTrack (lanes.addSource (44100.0), 0.0, 1.0).lane = c.laneInUse;
        session.assignResynthesisEngines();

        EXPECT_EQ (session.renderResources->engineLanes.size(), c.expected) << c.name;
        // The run mode is put back while the services object still exists. Locals are destroyed in
        // reverse order, so the services go before the session does.
        session.setRunMode (RunMode::unattached);
    }
}

// The second engine depends on the source's channelsDiffer flag, which the fixture sets directly.
// At 48 kHz the source still uses the normal engines, so the high-rate partner stays null.
TEST (EngineLanes, StereoSourcesGetASecondChannelEngine)
{
    LaneEditor lanes;
    lanes.addTrack (lanes.addSource (48000.0, true), 0.0, 1.0);
    lanes.session.assignResynthesisEngines();

    ASSERT_EQ (lanes.session.renderResources->engineLanes.size(), 1u);
    EXPECT_NE (lanes.session.renderResources->engineLanes[0].secondChannelEngine, nullptr);
    EXPECT_EQ (lanes.session.renderResources->engineLanes[0].secondChannelEngineHighRate, nullptr);
}

// Checks that the per-voice engines and buffers grow and shrink along two axes, the number of
// lanes and the number of harmony voices. The two tracks overlap from 0.2 s on and give two lanes.
TEST (EngineLanes, EveryLaneHasOnePairPerHarmonyVoice)
{
    LaneEditor lanes;
    auto& session = lanes.session;
    const auto source = lanes.addSource (44100.0);
    lanes.addTrack (source, 0.0, 1.0);
    lanes.addTrack (source, 0.2, 1.0);
    session.harmonyVoiceCount = 3;
    session.assignResynthesisEngines();

    ASSERT_EQ (session.renderResources->voiceEngines.size(), 2u);
    std::vector<ResynthesisEngine*> firstEngines;

    for (size_t i = 0; i < 2; ++i)
    {
        ASSERT_EQ (session.renderResources->voiceEngines[i].size(), 3u);
        ASSERT_EQ (session.renderResources->voiceBuffers[i].size(), 3u);

        for (size_t v = 0; v < 3; ++v)
        {
            EXPECT_NE (session.renderResources->voiceEngines[i][v].engine, nullptr);
            EXPECT_EQ (session.renderResources->voiceEngines[i][v].engineHighRate, nullptr);
            EXPECT_EQ (session.renderResources->voiceBuffers[i][v].getNumSamples(), 16384);
            // A new voice buffer has to be silent. The JUCE flag is set by clearing and lost once
            // a write pointer is taken, so it also shows that nothing has written to the buffer
            // since.
            EXPECT_TRUE (session.renderResources->voiceBuffers[i][v].hasBeenCleared());
        }

        // The first pair's engine is remembered for each lane, to prove after the voice count
        // drops that the pair was kept and not built anew.
        firstEngines.push_back (session.renderResources->voiceEngines[i][0].engine.get());
    }

    // Removing a voice removes the last pair of every lane and keeps the others.
    session.harmonyVoiceCount = 2;
    session.assignResynthesisEngines();

    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (session.renderResources->voiceEngines[i].size(), 2u);
        EXPECT_EQ (session.renderResources->voiceBuffers[i].size(), 2u);
        EXPECT_EQ (session.renderResources->voiceEngines[i][0].engine.get(), firstEngines[i]);
    }

    // Fewer overlapping tracks: the surplus lane goes with its pairs.
    session.trackRenderers.erase (1);
    // With key 1 erased one track is left. The containers are checked one by one because the
    // renderer indexes them with the same lane number, so they have to shrink together.
    session.assignResynthesisEngines();
    EXPECT_EQ (session.renderResources->engineLanes.size(), 1u);
    EXPECT_EQ (session.renderResources->voiceEngines.size(), 1u);
    EXPECT_EQ (session.renderResources->voiceBuffers.size(), 1u);
    EXPECT_EQ (session.renderResources->laneBuffers.size(), 1u);
    EXPECT_EQ (session.renderResources->laneFrameQueues.size(), 1u);

    // Without track render states nothing changes.
    session.trackRenderers.clear();
    session.harmonyVoiceCount = 5;
    // The voice count has risen to 5, yet the lane keeps its two pairs: with an empty track map
    // the assignment leaves everything as it was.
    session.assignResynthesisEngines();
    EXPECT_EQ (session.renderResources->engineLanes.size(), 1u);
    EXPECT_EQ (session.renderResources->voiceEngines[0].size(), 2u);
}

// The band count is half the block divided by the lowest fundamental, rounded down: 2048 / 40 =
// 51.2 gives 51, and 2048 / 30 = 68.27 gives 68. A lower voice has more harmonics below the upper
// limit, so the lowest source decides for the lane engines and the voice engines alike.
TEST (EngineLanes, EnginesAreTunedToTheFundamentalsOfAllSources)
{
    LaneEditor lanes;
    auto& session = lanes.session;
    lanes.addTrack (lanes.addSource (44100.0, false, 40.0f), 0.0, 1.0);
    session.harmonyVoiceCount = 1;
    session.assignResynthesisEngines();

    EXPECT_EQ (session.renderResources->engineLanes[0].mainEngine->getActiveBands(), 51) << "floor (2048 / 40)";

    // A lower voice among the sources, even without a track of its own, retunes every engine.
    lanes.addSource (44100.0, false, 30.0f);
    session.assignResynthesisEngines();
    EXPECT_EQ (session.renderResources->engineLanes[0].mainEngine->getActiveBands(), 68) << "floor (2048 / 30)";
    EXPECT_EQ (session.renderResources->voiceEngines[0][0].engine->getActiveBands(), 68);
}

// Runs the stages of an assignment separately: work out the requirements, build the engines,
// install them. Building is the slow part and needs no lock, because it leaves the shared
// resources alone until install is called.
TEST (EngineLanes, EnginesAreBuiltBeforeTheyAreInstalled)
{
    LaneEditor lanes;
    auto& session = lanes.session;
    lanes.addTrack (lanes.addSource (44100.0), 0.0, 1.0);
    session.harmonyVoiceCount = 1;

    const auto requirements = EngineLaneRequirements::of (session.trackRenderers, session.model, session.harmonyVoiceCount.load(), 0);
    EXPECT_EQ (requirements.laneCount, 1);
    EXPECT_EQ (requirements.voiceCount, 1);

    EngineLaneAssignment assignment (*session.renderResources, requirements);
    EXPECT_TRUE (session.renderResources->engineLanes.empty()) << "building changes nothing the renderer reads";

    {
        // The lock covers the installation alone, and the inner block releases it before the
        // checks.
        const juce::ScopedLock lock (session.renderLockA);
        assignment.install (*session.renderResources);
    }

    ASSERT_EQ (session.renderResources->engineLanes.size(), 1u);
    EXPECT_NE (session.renderResources->engineLanes[0].mainEngine, nullptr);
    EXPECT_EQ (session.renderResources->voiceEngines[0].size(), 1u);
}

// Brings one lane engine and two voice engines out of their start state, then checks that a single
// reset of the session reaches all three.
TEST (EngineLanes, ResetReturnsEveryEngineToItsStartState)
{
    LaneEditor lanes;
    auto& session = lanes.session;
    lanes.addTrack (lanes.addSource (44100.0), 0.0, 1.0);
    session.harmonyVoiceCount = 2;
    session.assignResynthesisEngines();

    std::vector<float> input (4096, 0.1f), output (16384);
    // The raw pointers are used again after the reset, so the reset has to work on the existing
    // engines and must not replace them.
    std::vector<ResynthesisEngine*> engines { session.renderResources->engineLanes[0].mainEngine.get(), session.renderResources->voiceEngines[0][0].engine.get(),
                                              session.renderResources->voiceEngines[0][1].engine.get() };

    for (auto* engine : engines)
    {
        // Four frames are enough to move the slot index: the first two calls only fill, and the
        // next two advance it to 2. A return to 0 is then a real change.
        for (int frame = 0; frame < 4; ++frame)
        {
            const float* track = engine->phaseVocoderFrame (input.data(), 20.0f, 1.0f, 1.0f, 256, false, false);
            engine->multiResolutionFrame (input.data(), 20.0f, false);
            engine->synthesiseFrame (output.data(), 20.0f, 1.0f, 1.0f, 256, 1.0f, false, true, 1.0f, 256, track, 0.0f);
        }
        ASSERT_TRUE (engine->isDirty());
    }

    session.resetResynthesisEngines();

    for (auto* engine : engines)
    {
        EXPECT_FALSE (engine->isDirty());
        EXPECT_EQ (engine->getSlotIndex(), 0);
    }
}
