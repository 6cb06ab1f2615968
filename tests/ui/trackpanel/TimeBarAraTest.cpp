/*
 * Checks which playback requests reach the host from an editor's time bar in an ARA document, and
 * in what order. Each step changes the bar or the session directly, runs the posted messages and
 * then reads the list the host has recorded, so nothing may be compared before dispatch() has run.
 */
#include "plugin/AraDocumentFixture.h"

#include "support/MessageLoopWaits.h"
#include "ui/trackpanel/TimeBar.h"

namespace
{
    using AraTimeBar = AraDocumentFixture;

    void dispatch()
    {
        EXPECT_TRUE (MessageLoopWaits::runPostedMessages()) << "the posted messages did not run";
    }
}

TEST_F (AraTimeBar, TheHostHearsOfTheMarkerTheCycleAndACycleOffNeverOfALoopAtMinus1000)
{
    const auto track = addAnalysedTrack ("lead", 0);
    auto& editor = editorOf (track.sequence);
    auto& bar = editor.getTimeBar();
    host.playbackRequests.clear();

    bar.setCycle (1.0f, 2.0f, true);
    bar.pendingMarkerTime = 1.0f;
    dispatch();
    // The position goes out first although the cycle was set before it, and the range comes ahead
    // of the switch.
    EXPECT_EQ (host.playbackRequests, (std::vector<juce::String> { "position", "cycle", "enableCycle" }));

    // The host's own loop coming back changes nothing further.
    editor.getSession().hostTransport.loopStart = 1.0f;
    editor.getSession().hostTransport.loopEnd = 2.0f;
    editor.getSession().hostTransport.loopOn = true;
    host.playbackRequests.clear();
    bar.sendChangeMessage();
    dispatch();
    EXPECT_TRUE (host.playbackRequests.empty());

    // Clearing switches the host's cycle off and sends no range.
    bar.clearCycle();
    dispatch();
    EXPECT_EQ (host.playbackRequests, (std::vector<juce::String> { "enableCycle" }));
}
