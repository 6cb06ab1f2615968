#include "SwitcherTestSupport.h"
#include "support/MessageLoopWaits.h"

#include "ui/trackpanel/TrackPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// State restoring may refresh the track panels and apply stored rows from another thread: the
// posted work runs on the message thread and finds the rows that exist then.
TEST (TrackChooserThreads, PostedRefreshesAndEntriesMeetOnlyTheRowsThatStillExist)
{
    SharedKeyInstances tracks ({ 0, 1, 2, 3 });
    auto& chooser = tracks.chooser();
    auto* leaving = &tracks.editor (3);
    const auto refreshesBefore = tracks.editor (0).getTrackPanel()->getTrackSwitcherRefreshCount();

    constexpr int rounds = 300;
    std::atomic<bool> done { false };
    std::thread restorer ([&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            chooser.repaintAllTrackPanels();
            chooser.applyTrackEntry (&tracks.editor (1), i, 1000 + i, (i % 2) == 0);
        }
        done = true;
    });

    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    restorer.join();
    ASSERT_TRUE (MessageLoopWaits::runPostedMessages());
    EXPECT_EQ (tracks.row (1).customIndex, rounds - 1) << "the last entry applied wins";
    EXPECT_EQ (tracks.row (1).lastUseMs, 1000 + rounds - 1);
    EXPECT_FALSE (tracks.row (1).isReferenceEnabled());

    // Work posted for a track that goes before it runs must not reach it.
    chooser.applyTrackEntry (leaving, 7, 7, true);
    std::thread last ([&] { chooser.repaintAllTrackPanels(); chooser.applyTrackEntry (leaving, 5, 5, true); });
    last.join();
    tracks.processors[3].reset();
    ASSERT_TRUE (MessageLoopWaits::runPostedMessages());

    EXPECT_EQ (chooser.getNumRows(), 3);
    EXPECT_GT (tracks.editor (0).getTrackPanel()->getTrackSwitcherRefreshCount(), refreshesBefore);
    EXPECT_EQ (tracks.row (1).customIndex, rounds - 2) << "lowered past the removed track's position";
}
