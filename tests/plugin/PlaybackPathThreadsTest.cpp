/*
 * Plays two plugin instances on two host threads while the test's own thread edits them. Each host
 * loops in runHost, calling processBlock until a shared atomic flag is set, and counts its passes
 * and any output sample that is not finite. The test body makes twelve rounds of edits,
 * alternating between the instances, and in each round waits for both hosts to serve more blocks.
 * The hosts are joined before the counters are judged and before the fixtures they play go out of
 * scope.
 */
#include "PlaybackPathFixture.h"

#include "support/AnalysisResultFixtures.h"
#include "support/MemoryAudioReader.h"
#include "support/PassCounter.h"

#include "model/Clip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <set>
#include <thread>

namespace
{
    constexpr int32_t frames = 240;

    // Queues a 1.2 s clip and applies it at once, since the id can only be read from the model
    // afterwards. The audio has 240 * 256 = 61440 samples, about 1.39 s at 44100 Hz, so the clip's
    // range fits inside it.
    int32_t addClip (MainComponent& editor, double start, uint32_t seed)
    {
        const auto source = editor.getSession().addSourceFromResult (makeConstantResult (frames, 44100.0, 220.0f, { 0, 80, 160, frames - 1 }),
                                                        nullptr, {}, {}, false);
        editor.getSession().addPendingClip (nullptr, nullptr, start, start + 1.2, 0.0, 1.2, 1.0, true, true,
                               { new MemoryAudioReader (makeRandomAudio (1, frames * 256, seed), 44100.0), true },
                               true, "take", source, {});
        std::set<HostObject> applied;
        editor.getSession().applyPendingClips (applied, true);
        // The largest key is taken for the new clip, which relies on ids growing with each added
        // clip.
        return editor.getSession().model.getClips().rbegin()->first;
    }

    /** One host: blocks of a fixed size that play on, jump now and then and stop for a while. */
    void runHost (PluginProcessor& processor, const std::atomic<bool>& done, PassCounter& passes,
                  std::atomic<int64_t>& badSamples, uint32_t seed)
    {
        FakePlayHead head;
        processor.setPlayHead (&head);
        std::mt19937 random (seed);
        juce::AudioBuffer<float> buffer (2, PlaybackPathFixture::blockSize);
        juce::MidiBuffer midi;
        int64_t position = 0;

        for (int block = 0; ! done.load(); ++block)
        {
            // About one block in 40 jumps to a position from -1000 to 131299, so blocks before
            // time zero are played too.
            if (random() % 40 == 0)
                position = static_cast<int64_t> (random() % (3 * 44100)) - 1000;

            // Blocks 0 to 149 play and 150 to 199 stand still, then the pattern repeats.
            // processBlock is called in both states.
            const bool playing = (block / 50) % 4 != 3;
            head.set (position, playing, PlaybackPathFixture::rate);
            buffer.clear();
            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        badSamples.fetch_add (1);

            if (playing)
                position += buffer.getNumSamples();

            passes.increment();
        }

        // The play head is a local of this function, so the processor must drop its pointer before
        // the return.
        processor.setPlayHead (nullptr);
    }
}

// Two plain instances (sharing the tempo map of the null key) are played by two audio threads
// while the message thread adds, moves, seeks and deletes their clips and changes the regions.
TEST (PlaybackPathThreads, EditsSeeksAndDeletionsWhileTwoHostsPlay)
{
    PlaybackPathFixture first, second;
    PlaybackPathFixture* fixtures[] { &first, &second };

    for (auto* fixture : fixtures)
    {
        fixture->setRegions ({ 0.0f, 1.0f, 1.5f, 2.5f });
        addClip (fixture->editor(), 0.0, 1);
        fixture->editor().getSession().seekTracks (nullptr, -1, 0, true, false, false);
    }

    std::atomic<bool> done { false };
    std::atomic<int64_t> badSamples { 0 };
    PassCounter firstPasses, secondPasses;
    // The lambdas capture by reference, so the flag, the counters and both fixtures must outlive
    // the threads.
    std::thread firstHost ([&] { runHost (*first.processor, done, firstPasses, badSamples, 11); });
    std::thread secondHost ([&] { runHost (*second.processor, done, secondPasses, badSamples, 12); });

    for (int round = 0; round < 12; ++round)
    {
        auto* fixture = fixtures[round % 2];
        auto& editor = fixture->editor();
        const auto clip = addClip (editor, 0.1 * round, uint32_t (20 + round));

        editor.setClipRange (clip);
        editor.getSession().seekTracks (nullptr, -1, 4410 * round, true, true, false);
        fixture->setRegions ({ 0.05f * round, 1.0f + 0.05f * round });
        editor.getSession().addProcessingRegion (2.0f, 2.6f);
        editor.moveProcessingRegionEdge (0, false, 1.4f, round % 3 == 0);

        // Each host must have served blocks between the edits.
        firstPasses.waitFor (firstPasses.get() + 3);
        secondPasses.waitFor (secondPasses.get() + 3);

        // Rounds 2, 5, 8 and 11 delete their clip again, two for each fixture, so the others pile
        // up.
        if (round % 3 == 2)
            editor.getSession().deleteClip (clip);
    }

    done = true;
    firstHost.join();
    secondHost.join();

    EXPECT_EQ (badSamples.load(), 0);
    // Without served blocks the bad sample count would be zero as well, so progress is checked
    // separately.
    EXPECT_GT (firstPasses.get(), 12);
    EXPECT_GT (secondPasses.get(), 12);
}
