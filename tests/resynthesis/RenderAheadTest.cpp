/*
 * Calls the session's renderAhead directly, without playback threads, and inspects the track
 * states and rings it leaves behind. The usual path is to seek, set renderActive, call renderAhead
 * and then drain the ring, with each call adding up to one block of 256 per track in these tests.
 * The return value is the time in milliseconds until the next call is due. Ring positions and
 * seeks count samples at the output rate, while a track's own position counts at the rate of its
 * voice, so the tests convert wherever the two rates differ. Seeks, cycles, fades, the background
 * and cloned tracks are all checked through that same path.
 */
#include "session/EditingSession.h"

#include "AllocationCounter.h"
#include "support/AnalysisResultFixtures.h"
#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "support/SungVoice.h"

#include "model/Clip.h"
#include "resynthesis/EngineLane.h"
#include "resynthesis/FrameRenderHelpers.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
    const GeneratedVoice& voiceAt (double rate, double seconds = 0.5)
    {
        // Each voice is generated once per pair of rate and length. A std::map never moves its
        // entries, so a reference handed out earlier stays valid when another voice is added.
        static std::map<std::pair<double, double>, GeneratedVoice> voices;
        // A new key creates an empty voice, and having no samples is what marks it as not yet
        // generated.
        auto& voice = voices[{ rate, seconds }];

        if (voice.numSamples() == 0)
        {
            auto settings = SungVoiceSettings::melody ({ 57.0f, 60.0f }, seconds / 2, 0.0, rate);
            settings.length = seconds;
            voice = generateSungVoice (settings);
        }

        return voice;
    }

    /** A session with one clip of the voice per start time (seconds), rendering at the output rate. */
    struct PlaybackFixture
    {
        // The clips come first, then the rate and block size, and last the calls that set up
        // ratios and lanes for the tracks. A clip added later needs assignResynthesisEngines
        // again, as the test with the short clip does.
        PlaybackFixture (const GeneratedVoice& voice, const std::vector<double>& starts, double outputRate, int32_t hostBlock = 512)
        {
            const auto result = makeResultFromVoice (voice);

            for (const double start : starts)
                clipIds.push_back (PlaybackRenderSession::addAnalysedClip (session, result,
                                       std::make_unique<MemoryAudioReader> (voice.audio, voice.sampleRate), "clip", start));

            session.outputSampleRate = outputRate;
            session.hostBlockSize = hostBlock;
            session.updateResamplingRatios();
            session.assignResynthesisEngines();
        }

        // The nested at() calls throw if the index is out of range or the clip's track has been
        // erased, so a wrong index can't create an empty entry.
        TrackRenderState& track (size_t index) const    { return *session.trackRenderers.at (clipIds.at (index)); }

        /** Everything the ring holds, as the audio thread would take it. */
        juce::AudioBuffer<float> drain (size_t index)
        {
            // The fill is read under the same lock as the samples, so the buffer is just large
            // enough. An empty ring gives a buffer of length 0.
            auto& state = track (index);
            const juce::ScopedLock sl (state.lock);
            juce::AudioBuffer<float> out (2, state.ring.getFill());
            state.ring.read (out, 0, out.getNumSamples(), true);
            return out;
        }

        // Clip id -1 addresses all tracks. The position is in samples at the output rate.
        void seekAll (int32_t position)   { session.seekTracks (nullptr, -1, position, true, false, false); }

        EditingSession session;
        std::vector<int32_t> clipIds;
    };

    /** A background source that calls back from inside its reads. */
    class CallbackSource : public juce::PositionableAudioSource
    {
    public:
        CallbackSource (juce::int64 lengthToUse, float valueToUse) : length (lengthToUse), value (valueToUse) {}

        void prepareToPlay (int, double) override {}
        void releaseResources() override {}
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
        {
            // Past its length the source delivers silence, even within a block, so its end can
            // fall on any sample.
            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                for (int i = 0; i < info.numSamples; ++i)
                    info.buffer->setSample (c, info.startSample + i, position + i < length ? value : 0.0f);
            position += info.numSamples;
            // The callback runs once the block is filled and the position moved, in the middle of
            // the track's render. A test can use that moment to act as another thread would.
            if (onRead)
                onRead();
        }
        void setNextReadPosition (juce::int64 p) override   { position = p; }
        juce::int64 getNextReadPosition() const override    { return position; }
        juce::int64 getTotalLength() const override          { return length; }
        bool isLooping() const override                      { return false; }

        std::function<void()> onRead;

    private:
        juce::int64 length;
        float value;
        juce::int64 position = 0;
    };

    CallbackSource& loadBackground (EditingSession& session, juce::int64 length, float value)
    {
        // The reference is taken before the pointer is handed to the session, which owns the
        // source from then on. It may be used as long as the session keeps that source.
        auto source = std::make_unique<CallbackSource> (length, value);
        auto& ref = *source;
        const juce::ScopedLock lock (session.renderLockA);
        session.renderParameters.setBackgroundSource (std::move (source), 1);
        return ref;
    }
}

TEST (RenderAhead, WaitsBySecondsBufferedOrOneSecondWhenIdle)
{
    PlaybackFixture fixture (voiceAt (48000.0), { 0.0 }, 48000.0);
    EXPECT_EQ (fixture.session.renderAhead(), 1000);   // not active

    fixture.seekAll (0);
    fixture.session.renderActive = true;

    {
        auto& state = fixture.track (0);
        const juce::ScopedLock sl (state.lock);
        // The silence stands in for sound rendered earlier, so the wait can be checked against a
        // known fill.
        state.ring.writeSilence (4320, 0);
    }

    // One block of 256 on top of 4320: round (1000 x 4576 / 48000).
    EXPECT_EQ (fixture.session.renderAhead(), 95);
    // The call added its block although the ring already held 90 ms. 4576 samples at 48 kHz are
    // 95.3 ms, hence the 95 above.
    EXPECT_EQ (fixture.track (0).ring.getFill(), 4576);

    // Nothing in range.
    fixture.session.seekTracks (nullptr, -1, 10 * 48000, true, false, false);
    EXPECT_EQ (fixture.session.renderAhead(), 1000);
}

TEST (RenderAhead, TracksShareTheLanesAndGiveThemUpOutOfRange)
{
    PlaybackFixture fixture (voiceAt (44100.0), { 0.0, 0.0, 0.0 }, 44100.0);
    {
        const juce::ScopedLock lock (fixture.session.renderLockA);
        ASSERT_EQ (fixture.session.renderResources->engineLanes.size(), 3u);
        // Removing one of the three lanes leaves two for three tracks that all start at 0, so one
        // has to go without.
        fixture.session.renderResources->engineLanes.pop_back();
    }

    fixture.seekAll (0);
    fixture.session.renderActive = true;
    fixture.session.renderAhead();

    EXPECT_EQ (fixture.track (0).lane, 0);
    EXPECT_EQ (fixture.track (1).lane, 1);
    // A track without a lane is left as it is: no samples and no error, until a lane is free.
    EXPECT_EQ (fixture.track (2).lane, -1);
    EXPECT_EQ (fixture.track (2).ring.getFill(), 0);

    // The first track leaves its range; the third takes its lane at the next call.
    fixture.session.seekTracks (nullptr, fixture.clipIds[0], 5 * 44100, true, false, false);
    fixture.session.renderAhead();

    // 5 s is past the end of a clip of half a second, so the first track has nothing to render and
    // gives lane 0 back. Both the release and the takeover happen within one call, and the third
    // track gets its first block at once.
    EXPECT_EQ (fixture.track (0).lane, -1);
    EXPECT_EQ (fixture.track (2).lane, 0);
    EXPECT_EQ (fixture.track (2).ring.getFill(), 256);
}

TEST (RenderAhead, RendersOnlyWithinOneOutputBlockOfTheStartAndFillsTheGapWithSilence)
{
    PlaybackFixture fixture (voiceAt (44100.0), { 1.0 }, 44100.0, 512);
    fixture.session.renderActive = true;

    // With a host block of 512 samples, 600 before the start is too early and 300 is near enough.
    fixture.seekAll (44100 - 600);
    EXPECT_EQ (fixture.session.renderAhead(), 1000);
    EXPECT_EQ (fixture.track (0).ring.getFill(), 0);

    fixture.seekAll (44100 - 300);
    fixture.session.renderAhead();
    auto& state = fixture.track (0);
    EXPECT_EQ (state.ring.nextPosition(), 44100 - 300);
    // The ring position is where the next block will go: the gap of 300 has been filled up to the
    // clip's start at 44100, and one block of 256 follows it.
    EXPECT_EQ (state.ringPosition, 44100 + 256);

    const auto out = fixture.drain (0);
    ASSERT_EQ (out.getNumSamples(), 300 + 256);
    EXPECT_EQ (out.getMagnitude (0, 0, 300), 0.0f);

    const auto& voice = voiceAt (44100.0);
    // Output sample 300 is the clip's first sample, so a gap that is off by one would show here.
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (out.getSample (0, 300 + i), voice.audio.getSample (0, i), 1.0e-6f) << i;
}

TEST (RenderAhead, SeekRecordedDuringARenderIsPerformedFirstByTheNextCall)
{
    PlaybackFixture fixture (voiceAt (44100.0), { 0.0 }, 44100.0);
    // The background is silent and serves as a hook into the middle of a render.
    auto& background = loadBackground (fixture.session, 1 << 20, 0.0f);
    auto& state = fixture.track (0);
    background.onRead = [&] { state.requestSeek ({ nullptr, fixture.clipIds[0], 10240, true, false, false }); };

    fixture.seekAll (0);
    fixture.session.renderActive = true;
    // A wait of 0 asks for the next call at once, because a seek is pending.
    EXPECT_EQ (fixture.session.renderAhead(), 0);
    EXPECT_TRUE (state.seekPending.load());
    // The request is recorded and does not disturb the block in progress, which is still written
    // from 0 to 256.
    EXPECT_EQ (state.ringPosition, 256);

    // Without this the next render would record the seek again and the flag would still be set
    // afterwards.
    background.onRead = nullptr;
    fixture.session.renderAhead();
    EXPECT_FALSE (state.seekPending.load());
    EXPECT_EQ (state.ringPosition, 10240 + 256);
    EXPECT_EQ (state.ring.getFill(), 256);   // the seek emptied the ring
}

TEST (RenderAhead, CycleWrapsEveryTrackToItsStart)
{
    // The voice has to be longer than the cycle's end at 4 s, or the tracks would run out before
    // they could wrap.
    const auto& voice = voiceAt (44100.0, 4.2);
    PlaybackFixture fixture (voice, { 0.0, 0.0 }, 44100.0);
    fixture.session.cycleEnabled = true;
    fixture.session.renderParameters.setCycle (2.0f, 4.0f);
    // The cycle ends at 4 s, sample 176400. This starts three blocks and 100 samples before it, so
    // the end falls inside a block and not on its edge.
    fixture.seekAll (176400 - 3 * 256 - 100);
    fixture.session.renderActive = true;

    bool wrapped = false;
    // The limit of 20 calls turns a cycle that never wraps into a failure instead of an endless
    // loop.
    for (int call = 0; call < 20 && ! wrapped; ++call)
    {
        fixture.session.renderAhead();
        // 100000 lies between the cycle's start at 88200 and the seek position at 175532, so a
        // position below it can be reached by wrapping alone. Both tracks must have wrapped.
        wrapped = fixture.track (0).ringPosition < 100000 && fixture.track (1).ringPosition < 100000;
    }

    ASSERT_TRUE (wrapped);
    for (size_t t = 0; t < 2; ++t)
    {
        const auto& state = fixture.track (t);
        EXPECT_GE (state.ringPosition, 88200);
        // At most one block past the start: neither track may run ahead while the other still has
        // to wrap.
        EXPECT_LE (state.ringPosition, 88200 + 256);
        // Here a wrap differs from a seek, which empties the ring.
        EXPECT_GT (state.ring.getFill(), 0);   // what was rendered before the wrap still plays
    }

    EXPECT_TRUE (fixture.session.renderActive.load());
}

TEST (RenderAhead, PlaybackEndsWithTheLastClip)
{
    // Two clips from 0; the first ends after 0.25 s, the second after 0.5 s.
    PlaybackFixture fixture (voiceAt (44100.0), { 0.0 }, 44100.0);
    const auto shortClip = PlaybackRenderSession::addAnalysedClip (fixture.session, makeResultFromVoice (voiceAt (44100.0, 0.25)),
                                                                   std::make_unique<MemoryAudioReader> (voiceAt (44100.0, 0.25).audio, 44100.0), "short");
    // The fixture assigned the lanes before this clip existed, so it has to be done again. Adding
    // the id to the list lets track (1) and drain (1) find the new clip.
    fixture.session.assignResynthesisEngines();
    fixture.clipIds.push_back (shortClip);
    fixture.seekAll (0);
    fixture.session.renderActive = true;

    bool shortEnded = false;
    // 0.5 s are 22050 samples or 87 blocks, so 1000 calls are ample. The rings are drained after
    // each call so that a full one can't hold rendering up.
    for (int call = 0; call < 1000 && fixture.session.renderActive.load(); ++call)
    {
        fixture.session.renderAhead();
        fixture.drain (0);
        fixture.drain (1);
        // Remembers that the short track reached its end. Playback must go on after that until the
        // longer one is through.
        shortEnded = shortEnded || fixture.track (1).position >= fixture.track (1).endSample;
    }

    EXPECT_TRUE (shortEnded);
    EXPECT_FALSE (fixture.session.renderActive.load());
    EXPECT_GE (fixture.track (0).position, fixture.track (0).endSample);
}

TEST (RenderAhead, RingNeverOverflowsAtAnyOutputRate)
{
    for (const double trackRate : { 44100.0, 96000.0 })
        for (const double outputRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            SCOPED_TRACE (testing::Message() << trackRate << " -> " << outputRate);
            PlaybackFixture fixture (voiceAt (trackRate, 1.0), { 0.1 }, outputRate, 4096);
            auto& state = fixture.track (0);

            // As early as the margin allows, so the lead-in gap is as long as it gets.
            const int32_t margin = int32_t (std::ceil (4096 / outputRate * trackRate));
            // The margin is one host block in the track's rate. From 44100 to 48000 it is 3764
            // samples, so with the start at 4410 the seek goes to 646 / 44100 x 48000, rounded up
            // to 704. The clip starts at 0.1 s because the longest margin, 4096 / 44100, is 0.093
            // s, which keeps the position above 0.
            const int32_t seekPosition = int32_t (std::ceil ((state.startSample - margin) / trackRate * outputRate));
            fixture.seekAll (seekPosition);
            fixture.session.renderActive = true;

            int64_t taken = 0;
            int64_t wait = 0;

            for (int call = 0; call < 300; ++call)
            {
                wait = fixture.session.renderAhead();
                ASSERT_LE (state.ring.getFill(), PlaybackRingBuffer::capacity);
                // Whatever the ring position has advanced since the seek must either still be in
                // the ring or have been taken. If the ring refused part of a write while the
                // position moved on, the two sides would differ.
                ASSERT_EQ (state.ring.getFill() + taken, state.ringPosition - seekPosition) << "samples were dropped";

                // Draining on every 40th call lets the ring fill up and then puts it back to
                // empty, so both states are met several times.
                if (call % 40 == 39)   // now and then the audio side takes a few blocks
                    taken += fixture.drain (0).getNumSamples();
            }

            EXPECT_GE (wait, 180) << "a full ring lets the processing threads sleep";
        }
}

TEST (RenderAhead, FadesTheFirstAndLastHopAlongHalfAHannWindow)
{
    const auto& voice = voiceAt (44100.0);
    PlaybackFixture fixture (voice, { 0.0 }, 44100.0);
    auto& state = fixture.track (0);
    state.fadeIn = true;
    state.fadeOut = true;
    fixture.seekAll (0);
    fixture.session.renderActive = true;

    juce::AudioBuffer<float> out (2, voice.numSamples());
    int used = 0;
    // The loop ends when renderAhead clears the flag at the end of the clip. Draining each time
    // keeps the ring from filling, and channel 0 is enough for the comparison.
    while (fixture.session.renderActive.load())
    {
        fixture.session.renderAhead();
        const auto block = fixture.drain (0);
        out.copyFrom (0, used, block, 0, 0, block.getNumSamples());
        used += block.getNumSamples();
    }

    ASSERT_EQ (used, state.endSample);
    // The window is 512 long. The first hop uses its rising half, index k, and the last hop its
    // falling half, index 256 + k. The last hop is counted back from endSample, so a render that
    // ended late would shift the whole fade.
    for (int k = 0; k < 256; ++k)
    {
        ASSERT_NEAR (out.getSample (0, k), voice.audio.getSample (0, k) * hannFadeValue (k, 256), 1.0e-6f) << k;
        const int e = state.endSample - 256 + k;
        ASSERT_NEAR (out.getSample (0, e), voice.audio.getSample (0, e) * hannFadeValue (256 + k, 256), 1.0e-6f) << k;
    }

    // Sample 300 lies beyond the first hop, where the voice must be back at full level.
    EXPECT_NEAR (out.getSample (0, 300), voice.audio.getSample (0, 300), 1.0e-6f);
}

TEST (RenderAhead, BackgroundKeepsItsLevelToItsLastSample)
{
    const auto& voice = voiceAt (44100.0);
    PlaybackFixture fixture (voice, { 0.0 }, 44100.0);
    loadBackground (fixture.session, 1000, 0.25f);   // ends inside the fourth block of 256
    // In the middle position neither voice nor background is lowered, so the output is their plain
    // sum.
    fixture.session.renderParameters.setCrossFader (0.0);
    fixture.seekAll (0);
    fixture.session.renderActive = true;

    juce::AudioBuffer<float> out (2, 2048);
    int used = 0;
    while (used < 2048)
    {
        fixture.session.renderAhead();
        const auto block = fixture.drain (0);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, used, block, c, 0, std::min (block.getNumSamples(), 2048 - used));
        used += block.getNumSamples();
    }

    // Subtracting the voice leaves the background alone. Sample 999 is its last and must still
    // have the full 0.25.
    for (const int i : { 0, 500, 999 })
        EXPECT_NEAR (out.getSample (1, i) - voice.audio.getSample (0, i), 0.25f, 1.0e-6f) << i;
    // 1000 and 1023 share a block with the background's last samples, while 1500 lies in a later
    // block that starts after the end. Both kinds must hold the voice alone.
    for (const int i : { 1000, 1023, 1500 })
        EXPECT_NEAR (out.getSample (1, i), voice.audio.getSample (0, i), 1.0e-6f) << i;
}

TEST (RenderAhead, CrossFaderAndPanWeighVoiceAndBackground)
{
    const auto& voice = voiceAt (44100.0);
    struct Case { double crossFader, pan; float voiceGain, leftGain, rightGain; };

    // The cross fader lowers one side and leaves the other at 1: 50 halves the voice, -50 the
    // background. Pan moves the background alone: -40 leaves its left at 1 and takes its right to
    // 0.6, so the right output is the voice plus 0.15.
    for (const auto& c : { Case { 50.0, 0.0, 0.5f, 1.0f, 1.0f }, Case { -50.0, 0.0, 1.0f, 0.5f, 0.5f },
                           Case { 0.0, 100.0, 1.0f, 0.0f, 1.0f }, Case { 0.0, -40.0, 1.0f, 1.0f, 0.6f } })
    {
        SCOPED_TRACE (testing::Message() << c.crossFader << " / " << c.pan);
        PlaybackFixture fixture (voice, { 0.0 }, 44100.0);
        loadBackground (fixture.session, 1 << 20, 0.25f);
        fixture.session.renderParameters.setCrossFader (c.crossFader);
        fixture.session.renderParameters.setBackgroundPan (c.pan);
        fixture.seekAll (0);
        fixture.session.renderActive = true;
        fixture.session.renderAhead();
        const auto out = fixture.drain (0);

        // Two places within the first block show that the gains are constant and not ramped in.
        for (const int i : { 10, 200 })
        {
            EXPECT_NEAR (out.getSample (0, i), c.voiceGain * voice.audio.getSample (0, i) + 0.25f * c.leftGain, 1.0e-6f);
            EXPECT_NEAR (out.getSample (1, i), c.voiceGain * voice.audio.getSample (0, i) + 0.25f * c.rightGain, 1.0e-6f);
        }
    }
}

TEST (RenderAhead, RatioChangeOnTheAudioThreadAllocatesNothing)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations cannot be counted in this build";

    // The tracks and the run mode are set up before anything is counted, since both may allocate.
    PlaybackFixture fixture (voiceAt (44100.0), { 0.0, 0.0 }, 44100.0);
    fixture.session.setRunMode (RunMode::plugin);

    for (const double rate : { 48000.0, 96000.0, 44100.0 })
    {
        fixture.session.outputSampleRate = rate;
        // The counter starts after the rate is stored, so it covers the ratio update alone. The
        // rates go up and back down, as memory kept from a lower rate must also do for a higher
        // one.
        const AllocationCounter counter;
        fixture.session.updateResamplingRatios();
        EXPECT_EQ (counter.count(), 0) << rate;
    }
}

TEST (RenderAhead, ClonedTrackOutlivesItsOriginal)
{
    const auto& voice = voiceAt (44100.0);
    PlaybackFixture fixture (voice, { 0.0 }, 48000.0);
    auto& original = fixture.track (0);
    original.fadeIn = true;
    original.name = "original";

    int32_t secondClip = -1;
    {
        // The model and the track map change together, so the locks are held over the whole block.
        const EditingSession::ScopedRenderLocks locks (&fixture.session);
        secondClip = fixture.session.model.addClip (original.sourceId, 1.0, 1.0 + voice.numSamples() / 44100.0, 0.0,
                                                   voice.numSamples() / 44100.0, 1.0, "second");
        fixture.session.cloneTrackRenderer (fixture.clipIds[0], secondClip);
        fixture.session.cloneTrackRenderer (fixture.clipIds[0], 999);   // no such clip: nothing
        // The original goes last because cloning reads from it. Its reference and the fixture's
        // track (0) can't be used after this, so the clone is looked up by its own id.
        fixture.session.trackRenderers.erase (fixture.clipIds[0]);
    }

    ASSERT_EQ (fixture.session.trackRenderers.size(), 1u);
    auto& clone = *fixture.session.trackRenderers.at (secondClip);
    // The start comes from the clone's own clip, at 1 s, while the fade and the name are taken
    // over from the original.
    EXPECT_EQ (clone.startSample, 44100);
    EXPECT_TRUE (clone.fadeIn);
    EXPECT_EQ (clone.name, "original");
    EXPECT_FLOAT_EQ (clone.resampler.getRatio(), 1.0f);   // the new ratio shows with the first conversion

    // The clone needs a lane of its own before it can render. The seek to 48000 is 1 s at the
    // output rate, which is where its clip begins.
    fixture.session.assignResynthesisEngines();
    fixture.session.seekTracks (nullptr, -1, 48000, true, false, false);
    fixture.session.renderActive = true;
    fixture.session.renderAhead();
    fixture.session.renderAhead();
    EXPECT_GT (clone.ring.getFill(), 0);
    EXPECT_FLOAT_EQ (clone.resampler.getRatio(), float (44100.0 / 48000.0));
}

TEST (RenderAhead, SeekPositionsTheTrackOnItsFrameGrid)
{
    PlaybackFixture fixture (voiceAt (44100.0), { 0.5 }, 48000.0);
    auto& state = fixture.track (0);

    // 0.6 s at 48 kHz is 26460 at 44.1 kHz, 4410 into the clip: frame 17 (4352) and 58 to skip.
    fixture.session.seekTracks (nullptr, -1, 28800, true, false, true);
    EXPECT_TRUE (state.active.load());
    EXPECT_EQ (state.ringPosition, 28800);
    // The ring position above stays in output samples; this one and the background's are the same
    // moment at the track's 44.1 kHz.
    EXPECT_EQ (state.position, 26460);
    EXPECT_EQ (state.backgroundPosition, 26460);
    EXPECT_EQ (state.framePosition, 17 * 256);
    EXPECT_EQ (state.skipSamples, 58);
    // Priming runs 1792 samples, or seven hops, beyond the frame where the engine starts: 4352 +
    // 1792 = 6144.
    EXPECT_EQ (state.primingEnd, 17 * 256 + 1792);
    EXPECT_EQ (fixture.session.playHeadPosition.load(), 28800);

    // Before the start the track waits at its first frame.
    fixture.session.seekTracks (nullptr, -1, 0, true, true, false);
    EXPECT_EQ (state.framePosition, 0);
    EXPECT_EQ (state.skipSamples, 0);
    EXPECT_FALSE (fixture.session.startFadeDone.load());

    // A host jump outside ARA playback seeks at once and forgets a recorded seek.
    state.requestSeek ({ nullptr, fixture.clipIds[0], 96000, true, false, false });
    fixture.session.restartTrackPlayback (nullptr, -1, 48000);
    // If the recorded seek were kept, the next render would carry it out and move the track from
    // 48000 to 96000.
    EXPECT_FALSE (state.seekPending.load());
    EXPECT_EQ (state.ringPosition, 48000);
}

TEST (RenderAhead, HostJumpInAraPlaybackWaitsForTheNextService)
{
    PlaybackFixture fixture (voiceAt (44100.0), { 0.0, 0.0 }, 44100.0);
    fixture.seekAll (0);

    // Only the session's ARA mode matters here.
    fixture.session.setRunMode (RunMode::ara);
    fixture.session.restartTrackPlayback (nullptr, -1, 12800);
    // The mode is put back before rendering, so the checks below depend on the recorded requests
    // and not on the mode.
    fixture.session.setRunMode (RunMode::unattached);

    for (size_t t = 0; t < 2; ++t)
    {
        EXPECT_TRUE (fixture.track (t).seekPending.load());
        // The jump has been recorded for both tracks, but neither has moved yet.
        EXPECT_EQ (fixture.track (t).ringPosition, 0);
    }

    fixture.session.renderActive = true;
    fixture.session.renderAhead();

    for (size_t t = 0; t < 2; ++t)
    {
        EXPECT_FALSE (fixture.track (t).seekPending.load());
        // One call performs both seeks and then renders a block, so each track stands one block
        // past the new position, at 13056.
        EXPECT_EQ (fixture.track (t).ringPosition, 12800 + 256);
    }
}
