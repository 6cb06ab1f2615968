/*
 * Runs one processor from three threads at once and checks what it holds afterwards. Two saved
 * states are prepared first, then a host thread restores them in turn and saves after each
 * restore, an audio thread renders until the host is done, and the test's own thread dispatches
 * messages so that posted restores can run.
 */
#include "plugin/PluginBase.h"
#include "plugin/PluginProcessor.h"
#include "support/MessageLoopWaits.h"
#include "support/TemporaryHome.h"
#include "ui/editor/MainComponent.h"

#include "model/HostTempoMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    juce::MemoryBlock stateWithRegion (float start)
    {
        PluginProcessor source;
        source.createPluginBaseIfNeeded();
        source.getPluginBase()->getEditor().getSession().setProcessingRegions ({ start, start + 1.0f });
        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    }
}

// A host thread restores and saves over and over while the audio thread plays and the message
// thread reads the posted restores: no race, no lost last block, and a saved state is always one
// the host handed over or one the instance wrote itself.
TEST (PluginStateThreads, RestoresFromAHostThreadWhileTheAudioThreadPlays)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const TemporaryHome home;
    resetTempoMap (nullptr);

    // Must stay even: the last round is 199, and 199 % 2 = 1 picks the block with the region from
    // 3 to 4, which the final check expects.
    constexpr int rounds = 200;
    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;
    const juce::MemoryBlock blocks[] = { stateWithRegion (1.0f), stateWithRegion (3.0f) };

    PluginProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    processor.createPluginBaseIfNeeded();

    std::atomic<bool> hostDone { false };
    std::atomic<int> emptySaves { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        while (! hostDone.load())
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    });

    std::thread host ([&]
    {
        for (int round = 0; round < rounds; ++round)
        {
            const auto& block = blocks[round % 2];
            processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            emptySaves += saved.isEmpty() ? 1 : 0;
        }
        hostDone = true;
    });

    // Posted restores run only while this thread dispatches messages, so a plain join here would
    // leave them waiting.
    while (! hostDone.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    host.join();
    audio.join();

    // The last restore may still be pending when the host thread ends, so the region is read only
    // after it has run.
    EXPECT_TRUE (MessageLoopWaits::runUntil ([&processor] { return ! processor.hasPendingState(); }));
    EXPECT_EQ (emptySaves.load(), 0);
    EXPECT_EQ (processor.getPluginBase()->getEditor().getSession().processingRegionValues(), (std::vector<float> { 3.0f, 4.0f }))
        << "the last block handed over is the one restored";

    resetTempoMap (nullptr);
}
