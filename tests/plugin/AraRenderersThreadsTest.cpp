/*
 * Runs two processors bound to one simulated host on two threads, each playing the region of its
 * own track, while the test thread adds and removes other tracks. Setup is finished before the
 * threads start, and the regions are taken back after both have joined. The stop flag and the
 * block counters pass between the threads, so both are atomic. At the end neither editor may still
 * be counted as in use.
 */
#include "AraDocumentFixture.h"

#include "PlaybackPathFixture.h"
#include "plugin/InstanceUseCounts.h"
#include "plugin/PluginProcessor.h"

#include <atomic>
#include <optional>
#include <thread>

namespace
{
    using AraRenderersThreads = AraDocumentFixture;

    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;
}

TEST_F (AraRenderersThreads, TwoPlaybackRenderersPlayWhileTheHostAddsAndRemovesTracks)
{
    const Track tracks[] = { addAnalysedTrack ("Lead", 0), addAnalysedTrack ("Second", 1) };

    struct Instance
    {
        PluginProcessor processor;
        FakePlayHead playHead;
        // Filled in later, because a binding needs the finished processor. Declared after it, the
        // binding is destroyed before it.
        std::optional<SimulatedAraHost::Binding> binding;
        std::atomic<int> blocks { 0 };
    };
    Instance instances[2];

    for (int i = 0; i < 2; ++i)
    {
        auto& p = instances[i].processor;
        p.setPlayHead (&instances[i].playHead);
        auto& binding = instances[i].binding.emplace (host, p, SimulatedAraHost::allRoles, ARA::kARAPlaybackRendererRole);
        ASSERT_TRUE (binding.hasPlaybackRenderer());
        binding.addPlaybackRegion (*tracks[i].region);
        p.prepareToPlay (rate, blockSize);
    }

    // Each host audio thread plays its region over and over, in real time.
    std::atomic<bool> stop { false };
    const auto play = [&stop] (Instance& instance)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int64_t at = static_cast<int64_t> (0.9 * rate);

        while (! stop.load())
        {
            instance.playHead.set (at, true, rate);
            buffer.clear();
            instance.processor.processBlock (buffer, midi);
            instance.blocks.fetch_add (1);
            // Starts run from sample 39690 (0.9 s) in steps of 256 to 141066, the last one below
            // 141120 (3.2 s); the next block jumps back, so the processors meet seeks as well.
            at = at + blockSize < static_cast<int64_t> (3.2 * rate) ? at + blockSize : static_cast<int64_t> (0.9 * rate);
        }
    };
    std::thread first (play, std::ref (instances[0]));
    std::thread second (play, std::ref (instances[1]));

    // Meanwhile the host makes and drops other tracks: the track list changes under the audio threads.
    for (int round = 0; round < 20; ++round)
    {
        const auto other = addAnalysedTrack ("Other" + juce::String (round), 2 + round);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        host.edit ([&]
        {
            host.destroyRegion (*other.region);
            host.destroyRegionSequence (*other.sequence);
        });
    }

    // Both threads served blocks before they stop.
    while (instances[0].blocks.load() < 8 || instances[1].blocks.load() < 8)
        std::this_thread::yield();

    stop = true;
    first.join();
    second.join();

    // The host stops the instances and takes their regions back.
    for (int i = 0; i < 2; ++i)
    {
        instances[i].processor.releaseResources();
        instances[i].binding->removePlaybackRegion (*tracks[i].region);
        instances[i].processor.setPlayHead (nullptr);
    }

    // 0 means listed and unused. An unlisted editor reads as -1, so this also shows that both
    // entries outlived the removals.
    for (const auto& t : tracks)
        EXPECT_EQ (InstanceUseCounts::read (&editorOf (t.sequence)), 0);
}
