/*
 * Runs an audio device and a document's life cycle against each other to check that mixing
 * survives documents being added, changed and removed. The fake device calls the tap with each
 * mixed block, and the tap reports back through two atomics only. The test thread makes one
 * document per round, swaps render states into it, waits on the block counter and then removes it.
 * The counter thus both paces the rounds and shows at the end that the device ran at all.
 */
#include "StandaloneFixtures.h"

#include "resynthesis/TrackRenderState.h"
#include "standalone/FakeAudioIODeviceType.h"
#include "standalone/StandaloneProcessor.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
    constexpr int rounds = 60;
    constexpr int blockSamples = 256;
}

// The device thread mixes the documents while the message thread adds them, swaps their render
// states under the render locks and removes and deletes them.
TEST (StandaloneAudioThreads, DocumentsComeAndGoWhileTheDeviceMixesThem)
{
    StandaloneEnvironment environment;
    juce::PropertySet settings;
    // Declared before the processor because the tap captures both atomics by reference: the
    // processor, and the device with it, is destroyed first.
    std::atomic<int> blocks { 0 };
    std::atomic<bool> nonFinite { false };
    StandaloneProcessor processor (&settings, std::make_unique<FakeAudioIODeviceType> (
        juce::Array<double> { 44100.0 }, [&] (const float* const* channels, int numChannels, int numSamples)
        {
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < numSamples; ++i)
                    if (! std::isfinite (channels[c][i]))
                        nonFinite = true;

            blocks.fetch_add (1);
        }));

    auto setup = processor.deviceManager.getAudioDeviceSetup();
    setup.bufferSize = blockSamples;
    processor.deviceManager.setAudioDeviceSetup (setup, true);

    juce::AudioBuffer<float> block (2, blockSamples);
    block.clear();

    for (int round = 0; round < rounds; ++round)
    {
        auto document = std::make_unique<MainComponent>();
        processor.addDocument (document.get());
        document->getSession().transportState = 1;

        // Slots 0, 1, 0, 1: the first two swaps fill empty slots, the last two replace states the
        // device may already be reading.
        for (int swap = 0; swap < 4; ++swap)
        {
            auto state = std::make_unique<TrackRenderState>();
            {
                // The inner scope releases this state's own lock before the render locks are
                // taken, so the two are not nested here.
                const juce::ScopedLock sl (state->lock);
                state->ring.write (block, 0, blockSamples, 0);
            }
            const MainComponent::ScopedRenderLocks locks (&document->getSession());
            document->getSession().trackRenderers[swap % 2] = std::move (state);
        }

        // Wait for the device to have run over this document at least once more.
        const int seen = blocks.load();
        // The bound on the spins lets a stalled device end the wait instead of hanging the test.
        for (int spins = 0; blocks.load() == seen && spins < 2000000; ++spins)
            juce::Thread::yield();

        // The processor was given a plain pointer, so the document must leave it before the
        // unique_ptr deletes it at the end of the round.
        processor.removeDocument (document.get());
    }

    EXPECT_GT (blocks.load(), 0);
    EXPECT_FALSE (nonFinite.load());
}
