#include "platform/HostEnvironment.h"
#include "plugin/PluginBase.h"
#include "plugin/PluginProcessor.h"
#include "support/MessageLoopWaits.h"
#include "support/TemporaryHome.h"
#include "ui/editor/MainComponent.h"

#include "model/HostTempoMap.h"
#include "persistence/SerializationInputStream.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    class PluginState : public ::testing::Test
    {
    protected:
        PluginState()   { resetTempoMap (nullptr); }
        ~PluginState() override   { resetTempoMap (nullptr); }

        juce::ScopedJuceInitialiser_GUI juce;
        TemporaryHome home;
    };

    juce::MemoryBlock stateOf (PluginProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
}

TEST_F (PluginState, WithoutAnyEditorActivityNothingIsStoredAndAnEmptyBlockRestoresNothing)
{
    PluginProcessor processor;
    EXPECT_EQ (stateOf (processor).getSize(), 0u);   // no base yet

    processor.setStateInformation (nullptr, 0);
    ASSERT_NE (processor.getPluginBase(), nullptr);  // the restore made the base
    EXPECT_FALSE (processor.getPluginBase()->stateRestored.load());

    // Now a block: an empty document, the switcher row of a track without a host index (custom
    // position -1, never used: 131072 + 1, reference off) and a tempo block without points.
    const auto block = stateOf (processor);
    ASSERT_GT (block.getSize(), 0u);
    EXPECT_TRUE (processor.getPluginBase()->stateRestored.load());

    juce::MemoryInputStream raw (block, false);
    SerializationInputStream payload (raw);
    ASSERT_FALSE (payload.isDamaged());
    juce::MemoryBlock body;
    payload.readIntoMemoryBlock (body);
    ASSERT_GE (body.getSize(), 4u + 8u + 1u + 4u + 1u);
    const auto* bytes = static_cast<const uint8_t*> (body.getData());
    const auto tail = body.getSize();
    EXPECT_EQ (bytes[tail - 1], 0);                                        // not initialised
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + tail - 5), 0u);   // no points
    EXPECT_EQ (bytes[tail - 6], 0);                                        // row: reference off
    EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (bytes + tail - 14), uint64_t (131073));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + tail - 18), uint32_t (-1));
}

TEST_F (PluginState, AnotherInstanceTakesTheDocumentAndTheTempoPointsItsOwnBlockChangesNothing)
{
    PluginProcessor first;
    first.createPluginBaseIfNeeded();
    first.getPluginBase()->getEditor().getSession().setProcessingRegions ({ 1.0f, 2.0f, 4.0f, 6.5f });
    HostTempoMap::replaceRange (nullptr, { { 0.0, 0.0, 90.0, 3, 4, false } });
    const auto block = stateOf (first);

    // The same instance gets its own block back: it is not read.
    first.getPluginBase()->getEditor().getSession().setProcessingRegions ({ 8.0f, 9.0f });
    first.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (first.getPluginBase()->getEditor().getSession().processingRegionValues(), (std::vector<float> { 8.0f, 9.0f }));

    resetTempoMap (nullptr);
    PluginProcessor second;
    second.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    auto& editor = second.getPluginBase()->getEditor();
    EXPECT_EQ (editor.getSession().processingRegionValues(), (std::vector<float> { 1.0f, 2.0f, 4.0f, 6.5f }));
    EXPECT_FALSE (editor.getSession().damagedData.load());

    const juce::ScopedReadLock lock (hostTempoMapLock);
    const auto* map = HostTempoMap::find (nullptr);
    ASSERT_NE (map, nullptr);
    ASSERT_EQ (map->points.size(), 1u);
    EXPECT_EQ (map->points[0].bpm, 90.0);
    EXPECT_EQ (map->points[0].numerator, 3);
}

TEST_F (PluginState, DamagedBlocksSetTheDamagedFlagAndReadNothing)
{
    PluginProcessor first;
    first.createPluginBaseIfNeeded();
    first.getPluginBase()->getEditor().getSession().setProcessingRegions ({ 1.0f, 2.0f });
    const auto good = stateOf (first);

    std::vector<juce::MemoryBlock> damaged;
    damaged.emplace_back (good.getData(), 10);   // cut inside the digest
    auto flipped = good;
    static_cast<uint8_t*> (flipped.getData())[good.getSize() - 3] ^= 0x5a;
    damaged.push_back (flipped);

    for (const auto& block : damaged)
    {
        PluginProcessor second;
        second.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        auto& editor = second.getPluginBase()->getEditor();
        EXPECT_TRUE (editor.getSession().damagedData.load()) << block.getSize();
        EXPECT_TRUE (editor.getSession().processingRegionValues().empty());
    }
}

TEST_F (PluginState, LogicRebuildsTheBaseOnceAStateWasStored)
{
    const HostEnvironment::ScopedOverride logic ({ HostEnvironment::HostType::AppleLogic,
                                                   HostEnvironment::WrapperType::wrapperType_AudioUnit });
    PluginProcessor processor;
    processor.createPluginBaseIfNeeded();
    processor.getPluginBase()->getEditor().getSession().setProcessingRegions ({ 3.0f, 4.0f });
    const auto block = stateOf (processor);
    processor.getPluginBase()->getEditor().getSession().setProcessingRegions ({ 8.0f, 9.0f });

    // A fresh base reads the block, though it came from this instance.
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (processor.getPluginBase()->getEditor().getSession().processingRegionValues(), (std::vector<float> { 3.0f, 4.0f }));
}

// Hosts restore from threads of their own. Locking the message thread from there would hang a
// host whose message thread waits for the call; the restore is posted instead, and a host that
// asks for the state meanwhile gets back what it handed over.
TEST_F (PluginState, ARestoreFromAnotherThreadIsPostedAndItsBlockIsTheStateUntilThen)
{
    PluginProcessor first;
    first.createPluginBaseIfNeeded();
    first.getPluginBase()->getEditor().getSession().setProcessingRegions ({ 1.0f, 2.0f });
    const auto block = stateOf (first);
    first.getPluginBase()->getEditor().getSession().setProcessingRegions ({ 5.0f, 6.0f });
    const auto newer = stateOf (first);

    PluginProcessor second;
    second.createPluginBaseIfNeeded();
    auto& editor = second.getPluginBase()->getEditor();

    // Two blocks from the host's thread: the later one is what gets restored.
    std::thread host ([&]
    {
        second.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        second.setStateInformation (newer.getData(), static_cast<int> (newer.getSize()));
    });
    host.join();

    EXPECT_TRUE (second.hasPendingState());
    EXPECT_TRUE (editor.getSession().processingRegionValues().empty()) << "nothing is read off the message thread";
    EXPECT_EQ (stateOf (second), newer);

    ASSERT_TRUE (MessageLoopWaits::runUntil ([&second] { return ! second.hasPendingState(); }));
    EXPECT_EQ (second.getPluginBase()->getEditor().getSession().processingRegionValues(), (std::vector<float> { 5.0f, 6.0f }));
    EXPECT_NE (stateOf (second), newer) << "the restored instance writes its own state again";

    // A restore on the message thread supersedes one still waiting.
    std::thread ([&] { second.setStateInformation (block.getData(), static_cast<int> (block.getSize())); }).join();
    second.setStateInformation (newer.getData(), static_cast<int> (newer.getSize()));
    EXPECT_FALSE (second.hasPendingState());
    // The waiting restore's posted update runs and finds nothing to do.
    ASSERT_TRUE (MessageLoopWaits::runPostedMessages());
    EXPECT_EQ (second.getPluginBase()->getEditor().getSession().processingRegionValues(), (std::vector<float> { 5.0f, 6.0f }));
}
