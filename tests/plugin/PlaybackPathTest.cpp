/*
 * Follows audio through the processor's callback, from the host position to the samples that come
 * out. Most block tests hold the render lock and prime the rings by hand, so exact values tell
 * track, input and silence apart. The rendering tests leave the lock free and let the processing
 * threads work on a generated voice. Such tests first process a block that ends where the checked
 * one starts, or otherwise settle any jump, and prime the ring after it. The last test calls the
 * editor's own audio callback without a processor.
 */
#include "PlaybackPathFixture.h"
#include "session/EditorMessage.h"

#include "../resynthesis/AllocationCounter.h"

#include "model/HostTempoMap.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/PreviewRendering.h"
#include "support/AnalysisResultFixtures.h"
#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "support/SungVoice.h"
#include "ui/editor/ControlBar.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace
{
    using Fixture = PlaybackPathFixture;

    // Compares exactly, without a tolerance, which holds because the expected values are constants
    // that reach the output unscaled. A count of zero gives true.
    bool allEqual (const juce::AudioBuffer<float>& buffer, int first, int count, float value)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = first; i < first + count; ++i)
                if (buffer.getSample (channel, i) != value)
                    return false;
        return true;
    }

    /** The test thread is the audio thread and holds renderLockA (re-entrant) throughout, so the
        processing threads never render into the rings the tests fill by hand. */
    class PlaybackPath : public ::testing::Test, public PlaybackPathFixture
    {
    protected:
        // Initialised after the fixture base has been constructed, since editor() needs its
        // processor.
        std::unique_ptr<juce::ScopedLock> holdRenderers = std::make_unique<juce::ScopedLock> (editor().getSession().renderLockA);

        void TearDown() override   { holdRenderers.reset(); }
    };
}

TEST (HostPosition, JumpTestWrapsWithoutOverflowAndKnowsTheNoneMark)
{
    // A position may differ from the expected one by up to 10 samples before it counts as a jump.
    constexpr auto none = TransportEntry::none;
    constexpr auto top = std::numeric_limits<int32_t>::max();

    struct Case { int32_t sample, expected, last; bool playing, jump; };
    // The expected sample is where the last block ended, and last is where it began. A stopped
    // host may stand at last without a jump, though that is 512 away from the expected sample.
    const Case cases[] = {
        { 1522, 1512, 1000, true,  false },   // 10 away: no jump
        { 1523, 1512, 1000, true,  true },    // 11 away
        { 1501, 1512, 1000, true,  true },
        { 1502, 1512, 1000, true,  false },
        { 1000, 1512, 1000, false, false },   // stopped and standing still
        { 5000, 1512, 1000, false, true },    // stopped, moved
        { 0,    none, none, true,  false },   // the first block at 0
        { 512,  none, none, true,  true },    // the first block anywhere else
        { 0,    none, none, false, false },
        { none + 5, top - 4, top - 516, true, false },   // across the wrap: 10 apart
        { none + 6, top - 4, top - 516, true, true },
    };

    // In the wrapping rows five steps lead from top - 4 to the lowest value and five more to none
    // + 5, a distance of 10. Compared as plain numbers, the two would lie almost the whole integer
    // range apart.
    for (const auto& c : cases)
        EXPECT_EQ (HostPosition::isJump (c.sample, c.expected, c.last, c.playing), c.jump)
            << c.sample << " expected " << c.expected;
}

TEST (HostPosition, PlayHeadDefaultsAndLaterChunks)
{
    const auto none = HostPosition::read (nullptr, 44100.0);
    EXPECT_EQ (none.bpm, 120.0);
    EXPECT_EQ (none.numerator, 4);
    EXPECT_EQ (none.denominator, 4);
    EXPECT_FALSE (none.playing);

    FakePlayHead head;
    // Before the start of the timeline the signed position keeps its sign, while the
    // unsigned-style position and the seconds are held at 0.
    head.set (-300, true, 44100.0);
    head.info.setBpm (90.0);
    head.info.setPpqPosition (0.0);
    const auto preRoll = HostPosition::read (&head, 44100.0);
    EXPECT_EQ (preRoll.signedSamplePosition, -300);
    EXPECT_EQ (preRoll.samplePosition, 0);
    EXPECT_EQ (preRoll.seconds, 0.0);

    // Advancing counts from the signed position: -300 + 4710 = 4410 samples, or 0.1 s. The
    // quarters grow by all 4710 samples at 90 BPM, 1.5 quarters per second, because the given
    // quarter position belongs to sample -300.
    const auto later = preRoll.advancedBy (4410 + 300, 44100.0);
    EXPECT_EQ (later.signedSamplePosition, 4410);
    EXPECT_DOUBLE_EQ (later.seconds, 0.1);
    EXPECT_NEAR (later.quarterNotes, (4710.0 / 44100.0) * 1.5, 1e-12);
}

TEST (OutputBudget, NinetyPercentOfTheBlockLessTwoMilliseconds)
{
    struct Case { int32_t block; double rate, ms; };
    // 512 samples at 44.1 kHz last 11.610 ms; 90 percent is 10.449, less 2 leaves 8.449. A short
    // block gives a negative budget, which is returned as it is and not raised to 0.
    const Case cases[] = { { 512, 44100.0, 8.4490 }, { 64, 44100.0, -0.6939 }, { 2048, 48000.0, 36.4 },
                           { 1024, 96000.0, 7.6 } };

    for (const auto& c : cases)
        EXPECT_NEAR (EditingSession::outputBudgetMs (c.block, c.rate), c.ms, 1e-3) << c.block << " at " << c.rate;
}

//==============================================================================
TEST_F (PlaybackPath, WithoutAPluginBaseTheInputPasses)
{
    processor->releasePluginBase();
    const auto out = process (0, true);
    EXPECT_TRUE (allEqual (out, 0, blockSize, input));
}

// A host rate the renderer cannot play passes the input through, even inside a region, and the
// editor says so once per rate.
TEST_F (PlaybackPath, UnsupportedHostRatesPassTheInputAndAreReportedOnce)
{
    std::vector<EditorMessage> shown;
    editor().setMessageHandler ([&] (const EditorMessage& m, juce::String&) { shown.push_back (m); return EditorMessage::ok; });
    editor().setTreatAsShowing (true);
    auto& track = addTrack (0, 0.0, 3.0);
    setRegions ({ 0.0f, 3.0f });

    // One rate too high and one too low, each of which must add one message of its own.
    for (const double hostRate : { 705600.0, 4000.0 })
    {
        SCOPED_TRACE (hostRate);
        processor->setRateAndBufferSizeDetails (hostRate, blockSize);
        processor->prepareToPlay (hostRate, blockSize);
        // With a full ring ready inside the region, passing the input can only come from the rate
        // and not from a lack of samples.
        primeRing (track, 0, 2048, 0.75f, true);

        EXPECT_TRUE (allEqual (process (0, true), 0, blockSize, input));
        editor().periodicUpdate();
        // The second update must not repeat the message for the same rate.
        editor().periodicUpdate();
    }

    ASSERT_EQ (shown.size(), 2u);
    EXPECT_TRUE (shown[0].text.contains ("705600 Hz"));
    EXPECT_TRUE (shown[1].text.contains ("4000 Hz"));

    // Back at a playable rate the track sounds again, without a further message.
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    primeRing (track, 0, 2048, 0.75f, true);
    EXPECT_TRUE (allEqual (process (0, true), 0, blockSize, 0.75f));
    editor().periodicUpdate();
    EXPECT_EQ (shown.size(), 2u);
}

TEST_F (PlaybackPath, RegionsDecideBetweenTrackAndInputAndRingsAdvanceOutside)
{
    // Region 1 s to 2 s; the track plays 0.5 s to 3 s with a ring of 0.75.
    auto& track = addTrack (0, 0.5, 3.0);
    setRegions ({ 1.0f, 2.0f });

    struct Case { int64_t start; bool inRegion; };
    // The first block covers samples 43588 up to 44100, where the region begins. One sample past
    // the region's end at 88200 is enough for the input to pass.
    const Case cases[] = {
        { 44100 - blockSize, true },   // ends exactly at the region's start: touching counts
        { 2 * 44100, true },           // starts exactly at its end
        { 2 * 44100 + 1, false },
        { 30000, false },
        { 60000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start);
        // It must come before the priming, since a restart taken in the checked block would throw
        // the primed samples away.
        process (c.start - blockSize, true);   // the block before: any jump is taken there
        primeRing (track, static_cast<int32_t> (c.start), 2048, 0.75f, true);

        const auto out = process (c.start, true);
        EXPECT_TRUE (allEqual (out, 0, blockSize, c.inRegion ? 0.75f : input));
        // 1536 samples are left even where the input passed. If the ring stood still outside
        // regions, the track would come in late at the next one.
        EXPECT_EQ (track.ring.getFill(), 2048 - blockSize);   // read either way
    }
}

TEST_F (PlaybackPath, PreRollInsideARegionClearsTheFrontAndPlaysTheRest)
{
    // Offline, the callback waits for the renderers without a time budget, so a slow machine
    // cannot turn the expected samples into silence.
    processor->setNonRealtime (true);
    auto& track = addTrack (0, 0.0, 5.0);
    setRegions ({ 0.0f, 10.0f });

    process (-300 - blockSize, false);   // stopped: the restart seeks at once
    primeRing (track, 0, 4096, 0.5f, true);
    // The block spans -300 up to 212: the 300 samples before the timeline are silent, and the
    // remaining 212 come from the ring's position 0.
    const auto out = process (-300, true);

    EXPECT_TRUE (allEqual (out, 0, 300, 0.0f));
    // The ring must lose just these 212 samples; taking a full block would shift the track by 300.
    EXPECT_TRUE (allEqual (out, 300, 212, 0.5f));
    EXPECT_EQ (track.ring.getFill(), 4096 - 212);
}

TEST_F (PlaybackPath, OlderRingSamplesAreDroppedSoTheOutputLinesUpWithTheHost)
{
    processor->setNonRealtime (true);
    auto& track = addTrack (0, 0.0, 5.0);
    setRegions ({ 0.0f, 10.0f });

    process (10000 - blockSize, false);
    // The ring starts 1000 samples behind the host. Read without regard to position, the block
    // would begin with 0.1.
    primeRing (track, 9000, 1000, 0.1f, true);   // 9000 .. 9999: before the host
    {
        // Priming again would clear the ring, so the second stretch is appended by hand, under the
        // same lock and directly after the first.
        const juce::ScopedLock sl (track.lock);
        juce::AudioBuffer<float> later (2, 2048);
        later.clear();
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (later.getWritePointer (channel), 0.6f, 2048);
        track.ring.write (later, 0, 2048, 10000);
        track.ringPosition = 10000 + 2048;
    }

    const auto out = process (10000, true);
    EXPECT_TRUE (allEqual (out, 0, blockSize, 0.6f));
}

TEST_F (PlaybackPath, StoppedHostHearsOnlyThePreviewInsideAndOutsideRegions)
{
    addTrack (0, 0.0, 5.0);
    setRegions ({ 1.0f, 2.0f });

    // One start before the region, one inside it at sample 45100, and one after it: a stopped host
    // gets neither input nor track in any of them.
    for (const int64_t start : { int64_t { 0 }, int64_t { 44100 + 1000 }, int64_t { 3 * 44100 } })
    {
        const auto out = process (start, false);
        EXPECT_TRUE (allEqual (out, 0, blockSize, 0.0f)) << start;
    }

    EXPECT_EQ (editor().getSession().transportState.load(), 0);
}

TEST_F (PlaybackPath, HostJumpsRestartTheRenderersAsTheTableSays)
{
    // Far from the host, so no block reads or waits for the track.
    auto& track = addTrack (0, 100.0, 110.0);

    struct Case { int64_t start; bool playing, restart; };
    // Each row depends on the one before. The block at 1034 ends at 1546, so 1557 is 11 off and a
    // jump; that block ends at 2069, which the next one meets exactly.
    const Case cases[] = {
        { 0, true, false },               // first block at 0
        { 512, true, false },
        { 1024 + 10, true, false },
        { 1546 + 11, true, true },
        { 2069, true, false },
        { 2069, false, false },           // stopped where the last block started: not where it ended, still no jump
        { 2069, true, true },             // playing on from there is one
        { 90000, false, true },
    };

    for (const auto& c : cases)
    {
        // Writes nothing, but clears the ring and any seek request left by the previous row.
        primeRing (track, 0, 0, 0.0f, false);
        {
            const juce::ScopedLock sl (track.lock);
            track.position = track.startSample;
            // Serves as a mark: a restart carried out at once moves the ring position away from
            // -1, and one that is put off shows as a pending seek.
            track.ringPosition = -1;
        }

        process (c.start, c.playing);
        const bool restarted = track.seekPending.load() || track.ringPosition != -1;
        EXPECT_EQ (restarted, c.restart) << c.start << (c.playing ? " playing" : " stopped");
    }
}

TEST_F (PlaybackPath, TrackShortOfSamplesPastTheBudgetSilencesTheWholeBlock)
{
    auto& track = addTrack (0, 0.0, 5.0);
    setRegions ({ 0.0f, 10.0f });

    // Lets the next block follow on without a jump, so that the shortage alone decides its output.
    process (0, true);
    // The test thread holds the render lock, so waiting out the budget brings no samples.
    primeRing (track, blockSize, 100, 0.9f, false);   // 100 of 512, and the renderer cannot add more
    const auto out = process (blockSize, true);

    // The 100 samples that were there are not played either, yet they are taken out of the ring,
    // which ends up empty.
    EXPECT_TRUE (allEqual (out, 0, blockSize, 0.0f));
    EXPECT_EQ (track.ring.getFill(), 0);
}

TEST_F (PlaybackPath, LongHostBlocksGoInChunksOfThePreparedSize)
{
    processor->setNonRealtime (true);
    auto& track = addTrack (0, 0.0, 5.0);
    setRegions ({ 0.0f, 10.0f });

    // 2660 samples: five chunks of 512 and a last one of 100. Each chunk must continue at its own
    // position for the output to stay unbroken.
    constexpr int hostBlock = 5 * blockSize + 100;
    // Ends at sample 0, where the playing block starts, although it is stopped.
    process (-hostBlock, false, hostBlock);
    primeRing (track, 0, 8192, 0.3f, true);
    const auto out = process (0, true, hostBlock);

    EXPECT_TRUE (allEqual (out, 0, hostBlock, 0.3f));
    EXPECT_EQ (track.ring.getFill(), 8192 - hostBlock);
}

TEST_F (PlaybackPath, FirstBlockMakesTheTempoPlaceholderAndTheBaseFollowsTheHost)
{
    playHead.info.setBpm (90.0);
    playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 4 });
    process (0, false);

    {
        // Held just for this look at the map and released before the next block is processed.
        const juce::ScopedReadLock lock (hostTempoMapLock);
        const auto* map = HostTempoMap::find (nullptr);
        ASSERT_NE (map, nullptr);
        EXPECT_TRUE (map->hostInitialised);
        ASSERT_EQ (map->points.size(), 1u);
        EXPECT_TRUE (map->points[0].initial);
        EXPECT_EQ (map->points[0].bpm, 90.0);
        EXPECT_EQ (map->points[0].numerator, 3);
    }

    auto& base = *processor->getPluginBase();
    // Asking also clears the flag, so a change is reported once.
    EXPECT_TRUE (base.hostTempoChanged());
    EXPECT_FALSE (base.hostTempoChanged());

    // Tempos at or below 0.1 BPM and zero signatures are not taken.
    playHead.info.setBpm (0.1);
    playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 0, 0 });
    process (blockSize, false);
    EXPECT_EQ (base.hostTempo.load(), 90.0);
    EXPECT_EQ (base.hostNumerator.load(), 3);
    EXPECT_FALSE (base.hostTempoChanged());
}

TEST_F (PlaybackPath, HostLoopIsConvertedOnceAndAReversedLoopKeepsItsSeconds)
{
    auto& base = *processor->getPluginBase();
    // Has to run first, because the loop is given in quarters and needs a tempo to become seconds.
    process (0, false);   // the 120 BPM placeholder

    // At 120 BPM a quarter lasts 0.5 s, so quarters 4 to 8 become 2 s to 4 s, or samples 88200 to
    // 176400.
    base.setHostLoop (4.0, 8.0, true);
    // The exchange lowers the flag, so the next checks see whether the following call raises it
    // again.
    EXPECT_TRUE (base.loopChanged.exchange (false));
    EXPECT_FLOAT_EQ (base.loopStartSeconds.load(), 2.0f);
    EXPECT_FLOAT_EQ (base.loopEndSeconds.load(), 4.0f);
    EXPECT_EQ (base.loopStartSample.load(), 88200);
    EXPECT_EQ (base.loopEndSample.load(), 176400);

    base.setHostLoop (4.0, 8.0, true);
    EXPECT_FALSE (base.loopChanged.load());

    // A loop whose end precedes its start is stored in quarters and reported as changed, but the
    // seconds and samples of the last good loop remain.
    base.setHostLoop (10.0, 6.0, true);
    EXPECT_TRUE (base.loopChanged.load());
    EXPECT_EQ (base.hostLoopStart.load(), 10.0);
    EXPECT_FLOAT_EQ (base.loopStartSeconds.load(), 2.0f);
    EXPECT_EQ (base.loopEndSample.load(), 176400);
}

TEST_F (PlaybackPath, HostPlayFlagDrivesThePlayState)
{
    // The track lies far from the host position, so these blocks do not wait for its samples.
    addTrack (0, 100.0, 110.0);
    process (0, true);
    EXPECT_EQ (editor().getSession().transportState.load(), 1);
    EXPECT_TRUE (editor().getSession().renderActive.load());

    process (blockSize, false);
    EXPECT_EQ (editor().getSession().transportState.load(), 0);
    EXPECT_FALSE (editor().getSession().renderActive.load());
}

TEST_F (PlaybackPath, SteadyPlaybackAllocatesNothing)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations cannot be counted in this build";

    auto& track = addTrack (0, 0.0, 50.0);
    setRegions ({ 0.0f, 1.0f, 30.0f, 40.0f });
    processor->setNonRealtime (true);

    constexpr int blocks = 16;
    // One buffer is reused for the measured blocks, because process() makes a new one each time
    // and that allocation would be counted.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    process (-blockSize, false);
    // 17 blocks of samples: one for the warm-up, 15 for the counted loop and one left over, which
    // the last check finds.
    primeRing (track, 0, blocks * blockSize + blockSize, 0.2f, true);
    process (0, true);   // warm-up: the locks' first use

    long allocations = 0;

    for (int b = 1; b < blocks; ++b)
    {
        playHead.set (b * blockSize, true, rate);
        buffer.clear();
        // Created after the play head and buffer are set, so that it counts the callback alone.
        const AllocationCounter counter;
        processor->processBlock (buffer, midi);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (track.ring.getFill(), blockSize);
}

//==============================================================================
namespace
{
    const GeneratedVoice& halfSecondVoice()
    {
        // Generated on first use and then shared by the rendering tests, which just read it.
        static const auto voice = []
        {
            auto settings = SungVoiceSettings::melody ({ 57.0f, 60.0f }, 0.25, 0.0, PlaybackPathFixture::rate);
            settings.length = 0.5;
            return generateSungVoice (settings);
        }();
        return voice;
    }

    float rmsOf (const juce::AudioBuffer<float>& buffer, int first, int count)
    {
        // Looks at the first channel alone.
        return buffer.getRMSLevel (0, first, count);
    }
}

// The real path: the processing threads render an analysed clip ahead, the callback plays it in
// place of the input inside the region and passes the input outside; a jump back replays it.
TEST (PlaybackPathRendering, AnalysedClipPlaysInsideItsRegionAndRestartsAfterAJump)
{
    // Unlike the tests above, nothing here holds the render lock, so the processing threads are
    // free to fill the rings.
    PlaybackPathFixture fixture;
    auto& editor = fixture.editor();
    const auto& voice = halfSecondVoice();
    PlaybackRenderSession::addAnalysedClip (editor.getSession(), makeResultFromVoice (voice),
                                            std::make_unique<MemoryAudioReader> (voice.audio, voice.sampleRate), "voice", 0.0);
    editor.getSession().assignResynthesisEngines();
    fixture.setRegions ({ 0.0f, 0.25f });
    fixture.processor->setNonRealtime (true);   // waits for the renderers without a budget

    constexpr int block = PlaybackPathFixture::blockSize;
    const auto playFrom = [&] (int64_t start, int blocks)
    {
        juce::AudioBuffer<float> played (2, blocks * block);

        for (int b = 0; b < blocks; ++b)
        {
            const auto out = fixture.process (start + b * block, true);
            for (int channel = 0; channel < 2; ++channel)
                played.copyFrom (channel, b * block, out, channel, 0, block);
        }

        return played;
    };

    fixture.process (0, false);
    const auto first = playFrom (0, 40);   // 0.46 s
    // The region ends at sample 11025, inside block 21. That block is left out of both checks
    // below: the blocks before it must not be all input, and those from sample 11264 on must be
    // nothing else.
    const int regionEnd = static_cast<int> (0.25 * PlaybackPathFixture::rate);
    const int lastRegionBlock = regionEnd / block;

    // Skips the first two blocks, so the level is not judged by the voice's onset.
    EXPECT_GT (rmsOf (first, 2 * block, 8 * block), 0.01f);                 // the voice, not silence
    EXPECT_FALSE (allEqual (first, 0, block * lastRegionBlock, PlaybackPathFixture::input));
    EXPECT_TRUE (allEqual (first, (lastRegionBlock + 1) * block, (40 - lastRegionBlock - 1) * block,
                           PlaybackPathFixture::input));

    // The host goes from sample 20480 back to 0. The repeat is compared by level within 0.02, not
    // sample by sample.
    const auto again = playFrom (0, 10);                                     // the host jumps back
    EXPECT_GT (rmsOf (again, 2 * block, 8 * block), 0.01f);
    EXPECT_NEAR (rmsOf (again, 2 * block, 8 * block), rmsOf (first, 2 * block, 8 * block), 0.02f);
}

// A preview the editor starts is what a stopped host hears, in place of its input.
TEST (PlaybackPathRendering, AStoppedHostHearsTheEditorsPreviewOfAnAnalysedClip)
{
    PlaybackPathFixture fixture;
    auto& editor = fixture.editor();
    const auto& voice = halfSecondVoice();
    const auto clipId = PlaybackRenderSession::addAnalysedClip (editor.getSession(), makeResultFromVoice (voice),
                                                                std::make_unique<MemoryAudioReader> (voice.audio, voice.sampleRate),
                                                                "voice", 0.0);
    editor.getSession().assignResynthesisEngines();
    // Without this, a block that came before the preview was ready could turn out silent.
    fixture.processor->setNonRealtime (true);   // the callback waits for the preview without a budget
    fixture.process (0, false);

    editor.previewClipWithVoiceSettings (clipId, 10, 40);
    ASSERT_TRUE (editor.getSession().previewActive.load());

    constexpr int blocks = 10;
    constexpr int block = PlaybackPathFixture::blockSize;
    juce::AudioBuffer<float> played (2, blocks * block);
    // Once the ring is ahead, each block waits for what it lacks.
    auto& preview = *editor.getSession().previewRendering;
    // Also ends when the thread has stopped, since waiting on idleness alone could then hang the
    // test.
    while (! preview.isIdle() && preview.isThreadRunning())
        std::this_thread::yield();

    for (int b = 0; b < blocks; ++b)
    {
        // A full block must be in the ring before the callback reads, so the measured level does
        // not hang on thread timing.
        while (editor.getSession().previewRing->getFill() < block && preview.isThreadRunning())
            std::this_thread::yield();

        const auto out = fixture.process (b * block, false);
        for (int channel = 0; channel < 2; ++channel)
            played.copyFrom (channel, b * block, out, channel, 0, block);
    }

    EXPECT_GT (rmsOf (played, 0, blocks * block), 0.01f) << "the voice, not silence";
    EXPECT_FALSE (allEqual (played, 0, blocks * block, PlaybackPathFixture::input));

    editor.resetTransientState();
    // With the preview reset, a stopped host gets silence again and not its input.
    const auto after = fixture.process (blocks * block, false);
    EXPECT_TRUE (allEqual (after, 0, block, 0.0f));
}

// The standalone device callback: volume and meter apply once to the mix of all tracks.
TEST (StandaloneOutput, VolumeAndPeakApplyOnceToTheMixOfAllTracks)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    MainComponent editor;
    editor.setRunMode (RunMode::standalone);
    // The rendered frames carry the main voice's volume already; the output applies only the bar's.
    editor.getSession().renderParameters.setMainVolume (50.0);
    // Sent synchronously, so the volume is in place before the audio callback below runs.
    editor.getControlBar()->volumeSlider.setValue (0.5, juce::sendNotificationSync);

    for (int32_t clipId = 0; clipId < 2; ++clipId)
    {
        auto state = std::make_unique<TrackRenderState>();
        state->setRangeSeconds (0.0, 1.0, 0.0, 1.0, 0.0);
        juce::AudioBuffer<float> samples (2, 1024);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (samples.getWritePointer (channel), 0.2f, 1024);
        // No lock is needed yet, because the state is still owned here alone; the render locks are
        // taken for the insertion into the shared map.
        state->ring.write (samples, 0, 1024, 0);
        state->ringPosition = 1024;
        state->position = state->endSample;
        state->active = true;
        const ScopedRenderLocks locks (&editor.getSession());
        editor.getSession().trackRenderers[clipId] = std::move (state);
    }

    // No host drives this editor, so playback is switched on by hand, and off again at the end.
    editor.getSession().transportState = 1;
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    editor.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));

    EXPECT_TRUE (allEqual (buffer, 0, 512, 0.2f));   // (0.2 + 0.2) x 0.5
    // The peak is that of the scaled mix. Measured per track after the volume it would be 0.1, and
    // before the volume 0.4 for the mix.
    EXPECT_FLOAT_EQ (editor.getSession().outputPeak.load(), 0.2f);
    editor.getSession().transportState = 0;
}
