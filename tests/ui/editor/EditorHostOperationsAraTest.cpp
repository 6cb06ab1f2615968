/*
 * Checks what an editor asks of an ARA host when the user jumps to the next bar, toggles playback
 * or stops. The fixture builds a host document with one region on a 120 BPM timeline and returns
 * the editor of its sequence, which is then marked as attached and given a host position. The
 * tests run one editor command and compare the host's recorded requests, in order, with the
 * expected ones. Those lists live in the fixture's host and outlast a single command, so they are
 * cleared before a case that compares them whole.
 */
#include "plugin/AraDocumentFixture.h"

#include "platform/HostEnvironment.h"
#include "ui/editor/ControlBar.h"
#include "ui/trackpanel/BeatGrid.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    class AraForward : public AraDocumentFixture
    {
    protected:
        /** An analysed region on a sequence whose musical context is 120 BPM in 4/4: bars every 2 s. */
        MainComponent& editorOnTheHostGrid()
        {
            // Stored under the same name as the audio source added below, which is how the region
            // comes to be analysed.
            storeResult ("source-lead");
            ARA::PlugIn::RegionSequence* sequence = nullptr;
            host.edit ([&]
            {
                // The second tempo point puts quarter note 1 at 0.5 s, so a 4/4 bar of four
                // quarters lasts 2 s and bar lines fall on 0, 2, 4 and so on.
                auto* context = host.addMusicalContext ({ { 0.0, 0.0 }, { 0.5, 1.0 } }, { { 4, 4, 0.0 } });
                sequence = host.addRegionSequence ("lead", 0, context);
                auto* source = host.addAudioSource ("source-lead", 4 * 44100, 1, 44100.0, true);
                host.addRegion (*host.addModification (*source, "modification-lead"), sequence, 1.0, 2.0);
            });
            // The sequence is assigned inside the edit, so its editor can be looked up only
            // afterwards.
            auto& editor = editorOf (sequence);
            {
                auto grid = editor.getTrackPanel()->getBeatGridSettings();
                grid.useHostTempo = true;
                editor.getTrackPanel()->setBeatGridSettings (grid);
            }
            return editor;
        }
    };

    /** The host's play position reaches the editor as its periodic update reads it. */
    void hostMovesTo (MainComponent& editor, float seconds)
    {
        editor.getSession().hostTransport.playPosition = seconds;
        editor.periodicUpdate();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_FLOAT_EQ (editor.getHostPlayPosition(), seconds);
    }

    /** The editor of a new analysed track, attached as the plug-in core attaches it. */
    MainComponent& attachedEditor (MainComponent& editor, float hostPosition)
    {
        editor.getSession().pluginAttached = true;
        hostMovesTo (editor, hostPosition);
        // Differs from the host positions used in the tests, so a jump that moved the editor's own
        // play time would show.
        editor.getSession().currentPlayTime = 3.0f;
        return editor;
    }
}

TEST_F (AraForward, AsksTheHostForTheNextBarAndShowsItAtOnce)
{
    auto& editor = attachedEditor (editorOnTheHostGrid(), 12.0f);
    host.playbackRequests.clear();

    editor.jumpToNearestGridPoint();

    EXPECT_EQ (host.playbackRequests, (std::vector<juce::String> { "position" }));
    // 12.0 is itself a bar line (6 x 2 s), so the jump goes on to the next one.
    EXPECT_EQ (host.requestedPositions, (std::vector<double> { 14.0 }));
    EXPECT_FLOAT_EQ (editor.getHostPlayPosition(), 14.0f) << "shown before the host answers";
    EXPECT_FLOAT_EQ (editor.getSession().currentPlayTime.load(), 3.0f) << "the host moves the editor's own transport";

    // The host's timeline is not the document: past its end the last bar still counts.
    const auto lastBar = editor.getTrackPanel()->getBeatGrid().barTimes.back();
    // Guards the case below: if the last bar lay inside the document, the jump could not show that
    // the document's end is ignored.
    ASSERT_GT (lastBar, editor.getTrackPanel()->getDocumentLength());
    hostMovesTo (editor, lastBar + 5.0f);
    editor.jumpToNearestGridPoint();
    EXPECT_DOUBLE_EQ (host.requestedPositions.back(), lastBar);
}

TEST_F (AraForward, ReaperIsStoppedAroundTheMoveOnlyWhilePlaying)
{
    // Set before the editor is made, because the editor reads its host at that moment.
    const HostEnvironment::ScopedOverride reaper ({ HostEnvironment::HostType::Reaper, juce::AudioProcessor::wrapperType_VST3 });
    auto& editor = attachedEditor (editorOnTheHostGrid(), 11.5f);

    struct Case { int transport; std::vector<juce::String> requests; };
    const Case cases[] = {
        { 1, { "stop", "position", "start" } },
        { 0, { "position" } },
    };

    for (const auto& c : cases)
    {
        host.playbackRequests.clear();
        editor.getSession().transportState = c.transport;
        // The previous jump already showed 12.0 as the host position. Without going back to 11.5
        // the next case would start on a bar line and ask for 14.0.
        hostMovesTo (editor, 11.5f);
        editor.jumpToNearestGridPoint();
        EXPECT_EQ (host.playbackRequests, c.requests) << c.transport;
        EXPECT_DOUBLE_EQ (host.requestedPositions.back(), 12.0) << c.transport;
    }
}

// With an ARA host the play and stop buttons ask the host; Logic and GarageBand go by the play
// button, every other host by the editor's play state. Stop also moves the host to 0.
TEST_F (AraForward, PlayAndStopAskTheHost)
{
    // In each row the button and the transport state call for opposite requests, so the result
    // shows which one was followed. Reaper with transport 0 and the button on gives "start", while
    // Logic with the same values gives "stop".
    struct Case { HostEnvironment::HostType hostType; int transport; bool button; const char* toggled; };
    const Case cases[] = {
        { HostEnvironment::HostType::Reaper, 0, true, "start" },
        { HostEnvironment::HostType::Reaper, 1, false, "stop" },
        { HostEnvironment::HostType::AppleLogic, 0, true, "stop" },
        { HostEnvironment::HostType::AppleGarageBand, 1, false, "start" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.toggled);
        // Lasts for one pass of the loop, and each pass makes a new sequence and editor under its
        // own host.
        const HostEnvironment::ScopedOverride environment ({ c.hostType, juce::AudioProcessor::wrapperType_VST3 });
        auto& editor = attachedEditor (editorOnTheHostGrid(), 6.0f);
        editor.getSession().transportState = c.transport;
        editor.getControlBar()->setPlayButtonOn (c.button);
        host.playbackRequests.clear();
        host.requestedPositions.clear();

        EXPECT_TRUE (editor.togglePlayback());
        EXPECT_EQ (host.playbackRequests, (std::vector<juce::String> { c.toggled }));

        host.playbackRequests.clear();
        // With the transport at rest, stop still sends both requests, "stop" before "position".
        editor.getSession().transportState = 0;
        EXPECT_TRUE (editor.stopPlayback());
        EXPECT_EQ (host.playbackRequests, (std::vector<juce::String> { "stop", "position" }));
        // The list was last cleared before the toggle, so a single 0.0 also shows that toggling
        // asked for no position.
        EXPECT_EQ (host.requestedPositions, (std::vector<double> { 0.0 }));
        EXPECT_FLOAT_EQ (editor.getHostPlayPosition(), 0.0f);
    }
}
