/*
 * Drives the editor's periodic update by hand, on an invented clock, and checks what it carries
 * from the session into the control bar, track panel and time bar. A test writes session fields,
 * calls periodicUpdateAt with a time, then reads the widgets and the session back. Because the
 * time is passed in, no test has to wait, and successive calls on one editor move forward in time.
 * The last group goes through MainComponentManager instead: its tick updates the registered
 * editors, and its timer runs while an editor or window is registered.
 */
#include "EditorFixture.h"

#include "platform/HostEnvironment.h"
#include "plugin/PluginProcessor.h"
#include "support/TemporaryHome.h"
#include "ui/editor/ControlBar.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/PluginEditor.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    using Host = juce::PluginHostType::HostType;
    using Wrapper = juce::AudioProcessor::WrapperType;
    using Message = MainComponent::DeferredMessage;

    // Gives the unit of the update's first argument. Expected times go through the same
    // conversion, so they can be compared exactly.
    int64_t ticksAt (double seconds)
    {
        return juce::Time::secondsToHighResolutionTicks (seconds);
    }

    /** A plug-in editor in the given host, attached, playing and showing the host position 1 s,
        which last changed at second 10. */
    std::unique_ptr<MainComponent> playingPluginEditor (RunMode mode, Host host, bool transferFileOpen = false)
    {
        // The override ends when this function returns, so updates made later by the caller run
        // without it. The per-host results they check rest on what the editor took up in here.
        const HostEnvironment::ScopedOverride environment ({ host, Wrapper::wrapperType_VST3 });
        auto editor = std::make_unique<MainComponent>();
        editor->setRunMode (mode);
        editor->getSession().pluginAttached = true;
        editor->getSession().renderActive = true;
        editor->getSession().transportState = 1;
        editor->getSession().transferFileOpen = transferFileOpen;
        // Has to differ from the position the editor last saw, or the update below would not
        // record second 10 as the time of change.
        editor->getSession().hostTransport.playPosition = 1.0f;
        editor->periodicUpdateAt (ticksAt (10.0), 0);
        return editor;
    }

    class PeriodicUpdate : public EditorFixture {};
}

// Stopping needs two things: renderActive off and the first track's ring empty. The first update
// finds 256 unread samples and lets playback go on, the second finds them read and stops it.
TEST_F (PeriodicUpdate, StandalonePlaybackEndsOnceTheFirstRingIsPlayedOut)
{
    editor.setRunMode (RunMode::standalone);
    const auto clip = addClip (addSource(), 0.0, 1.0);
    ASSERT_EQ (clip, 0);
    auto& ring = editor.getSession().trackRenderers.at (0)->ring;

    editor.getSession().transportState = 1;
    editor.getSession().renderActive = false;        // every track ran out of material
    editor.getSession().outputPeak = 0.5f;
    // The play head counts samples. 44100 of them appear below as 1.0 s, in the track panel as
    // well as in the time bar.
    editor.getSession().playHeadPosition = 44100;
    ring.writeSilence (256, 0);

    editor.periodicUpdateAt (ticksAt (1.0), 0);
    EXPECT_EQ (editor.getSession().transportState.load(), 1) << "the ring still plays";
    EXPECT_TRUE (editor.getControlBar()->isPlayButtonOn());
    EXPECT_FLOAT_EQ (editor.getControlBar()->getLastLevel(), 0.5f);
    EXPECT_FLOAT_EQ (editor.getTrackPanel()->getPlayPosition(), 1.0f);
    EXPECT_FLOAT_EQ (editor.getTimeBar().playPosition, 1.0f);

    // Takes out exactly the 256 samples written above, in place of an audio callback, so that the
    // ring is empty at second 2.
    juce::AudioBuffer<float> sink (2, 256);
    ring.read (sink, 0, 256, true);
    editor.periodicUpdateAt (ticksAt (2.0), 0);
    EXPECT_EQ (editor.getSession().transportState.load(), 0);
    // The stop carries the time handed to the update, not a reading of the real clock.
    EXPECT_EQ (editor.getSession().playStateTime.load(), ticksAt (2.0));
    EXPECT_FALSE (editor.getControlBar()->isPlayButtonOn());
    EXPECT_FLOAT_EQ (editor.getControlBar()->getLastLevel(), 0.0f) << "stopped without a preview";

    editor.getSession().outputPeak = 0.25f;
    // The transport is still at 0, so the preview flag is what lets the peak through to the meter.
    // The update before showed 0.0 although outputPeak had been set to 0.5.
    editor.getSession().previewActive = true;
    editor.getSession().previewPlayTime = 0.5f;
    editor.periodicUpdateAt (ticksAt (3.0), 0);
    EXPECT_FLOAT_EQ (editor.getControlBar()->getLastLevel(), 0.25f) << "the preview sound keeps the meter";
    EXPECT_FLOAT_EQ (editor.getTrackPanel()->getPreviewPosition(), 0.5f);
}

TEST_F (PeriodicUpdate, PlayButtonAfterTheHostPositionStoodStill)
{
    // Logic and GarageBand may stop without a last block: the button goes off 0.3 s after the
    // host position stopped changing, playState stays until the host's next block.
    struct Case { RunMode mode; Host host; bool transferFileOpen; double later; bool buttonOn; };
    // The delays 0.29 and 0.31 bracket the limit from both sides. The rows with 5.0 are far past
    // it and show that the rule does not apply to that host and mode at all.
    const Case cases[] = {
        { RunMode::plugin, Host::AppleLogic, false, 0.31, false },
        { RunMode::plugin, Host::AppleGarageBand, false, 0.31, false },
        { RunMode::plugin, Host::AppleLogic, false, 0.29, true },
        { RunMode::plugin, Host::AppleLogic, true, 0.31, true },       // a transfer file is open
        { RunMode::plugin, Host::SteinbergCubase10, false, 5.0, true },
        { RunMode::ara, Host::AppleLogic, false, 0.31, false },
        { RunMode::ara, Host::AppleGarageBand, false, 5.0, true },     // ARA: Logic only
        { RunMode::ara, Host::SteinbergCubase10, false, 5.0, true },
    };

    for (const auto& c : cases)
    {
        auto plugin = playingPluginEditor (c.mode, c.host, c.transferFileOpen);
        SCOPED_TRACE (testing::Message() << "mode " << int (c.mode) << " host " << int (c.host) << " after " << c.later);
        EXPECT_TRUE (plugin->getControlBar()->isPlayButtonOn());
        EXPECT_EQ (plugin->getLastHostPositionTime(), ticksAt (10.0));

        // The position is still 1.0, so this update sees no change and measures from second 10. In
        // the first row that is 10.31 - 10.0 = 0.31 s, just over the limit.
        plugin->periodicUpdateAt (ticksAt (10.0 + c.later), 0);
        EXPECT_EQ (plugin->getControlBar()->isPlayButtonOn(), c.buttonOn);
        EXPECT_EQ (plugin->getSession().transportState.load(), 1);
    }
}

// One editor goes through updates at seconds 11, 12 and 13, and each step builds on the state left
// by the one before: position at rest, position and loop changed, rendering ended.
TEST_F (PeriodicUpdate, PluginFollowsTheHost)
{
    auto plugin = playingPluginEditor (RunMode::plugin, Host::UnknownHost);
    plugin->getSession().outputPeak = 0.75f;

    // An unchanged position sends no update and keeps its change time.
    plugin->periodicUpdateAt (ticksAt (11.0), 0);
    EXPECT_EQ (plugin->getLastHostPositionTime(), ticksAt (10.0));
    EXPECT_FLOAT_EQ (plugin->getControlBar()->getLastLevel(), 0.75f);

    plugin->getSession().hostTransport.playPosition = 2.5f;
    plugin->getSession().hostTransport.loopStart = 1.0f;
    plugin->getSession().hostTransport.loopEnd = 3.0f;
    plugin->getSession().hostTransport.loopOn = true;
    // Announces the new loop values. The update passes them to the time bar and clears the flag,
    // so one change is taken over once.
    plugin->getSession().hostTransport.loopChanged = true;
    plugin->periodicUpdateAt (ticksAt (12.0), 0);
    EXPECT_FLOAT_EQ (plugin->getTrackPanel()->getPlayPosition(), 2.5f);
    EXPECT_FLOAT_EQ (plugin->getHostPlayPosition(), 2.5f);
    EXPECT_EQ (plugin->getLastHostPositionTime(), ticksAt (12.0));
    EXPECT_FALSE (plugin->getSession().hostTransport.loopChanged.load());
    EXPECT_FLOAT_EQ (plugin->getTimeBar().getCycleStart(), 1.0f);
    EXPECT_FLOAT_EQ (plugin->getTimeBar().getCycleEnd(), 3.0f);
    EXPECT_TRUE (plugin->getTimeBar().cycleOn);

    // The host stopped: playState ends with the render-ahead, meter and button go.
    plugin->getSession().renderActive = false;
    plugin->periodicUpdateAt (ticksAt (13.0), 0);
    EXPECT_EQ (plugin->getSession().transportState.load(), 0);
    EXPECT_EQ (plugin->getSession().playStateTime.load(), ticksAt (13.0));
    EXPECT_FALSE (plugin->getControlBar()->isPlayButtonOn());
    EXPECT_FLOAT_EQ (plugin->getControlBar()->getLastLevel(), 0.0f);
}

// The document is 60 s long. With 57.5 s recorded, 2.5 s are left and it grows by 10 s to 70. With
// 56.9 s recorded, 3.1 s are left and it stays, so the margin that triggers growth lies between
// those two.
TEST_F (PeriodicUpdate, TransferRecordingGrowsTheDocumentNearItsEnd)
{
    struct Case { double recordedSeconds; float lengthAfter; };
    for (const auto c : { Case { 57.5, 70.0f }, Case { 56.9, 60.0f }, Case { 10.0, 60.0f } })
    {
        auto plugin = playingPluginEditor (RunMode::plugin, Host::UnknownHost);
        plugin->getTrackPanel()->setDocumentLength (60.0f);
        plugin->getSession().transferRecording = true;
        const auto samples = static_cast<int64_t> (c.recordedSeconds * 44100.0);
        // The recorded length is stored in two parts, whole hops of 256 samples and the rest. 57.5
        // s are 2535750 samples, which gives 9905 hops and 70 samples over. Both parts are needed
        // to get the exact length back.
        plugin->getSession().recordedPeakValues = samples / 256;
        plugin->getSession().incompleteHopSamples = static_cast<int32_t> (samples % 256);

        plugin->periodicUpdateAt (ticksAt (11.0), 0);
        EXPECT_FLOAT_EQ (plugin->getTrackPanel()->getDocumentLength(), c.lengthAfter) << c.recordedSeconds;
        EXPECT_TRUE (plugin->getTrackPanel()->isRecordingDisplay());
    }

    auto idle = playingPluginEditor (RunMode::plugin, Host::UnknownHost);
    // Puts the button out of step with the session, which is not recording, so that the update has
    // something to correct.
    idle->getControlBar()->setHostTransferButtonOn (true);
    idle->periodicUpdateAt (ticksAt (11.0), 0);
    EXPECT_FALSE (idle->getControlBar()->hostTransferButton.getToggleState()) << "recording off";
}

TEST_F (PeriodicUpdate, DeferredMessagesOnceInOrderWhenFirstShowing)
{
    struct Case { RunMode mode; bool showing; std::vector<Message> expected; };
    // The expected order of the boxes. The flags are raised together below, so the order comes
    // from the update and not from the order of the assignments.
    const std::vector<Message> all { Message::missingSources, Message::missingTransferFiles, Message::damagedData,
                                     Message::newerVersion };
    const Case cases[] = {
        { RunMode::plugin, true, all },
        { RunMode::ara, true, all },
        { RunMode::plugin, false, {} },        // never shown, never told
        { RunMode::standalone, true, {} },     // plug-in editors only
    };

    for (const auto& c : cases)
    {
        MainComponent e;
        e.setRunMode (c.mode);
        e.setTreatAsShowing (c.showing);
        e.getSession().missingSources = e.getSession().missingTransferFiles = e.getSession().damagedData = e.getSession().newerVersion = true;
        std::vector<Message> boxes;
        // Records the messages in place of real boxes, which gives both their order and their
        // number.
        e.setDeferredMessageDisplay ([&] (Message m) { boxes.push_back (m); });

        e.periodicUpdateAt (ticksAt (1.0), 0);
        // Repeats the update with the editor still in the same state. A message that was not
        // marked as told would appear in the list twice.
        e.periodicUpdateAt (ticksAt (1.1), 0);
        EXPECT_EQ (boxes, c.expected) << "mode " << int (c.mode);
    }

    // Only the flags that are set, and an editor that shows later still shows them then.
    MainComponent late;
    late.setRunMode (RunMode::plugin);
    late.getSession().damagedData = true;
    late.periodicUpdateAt (ticksAt (1.0), 0);
    // The editor is not showing yet, so the message has to stay pending. If this update used the
    // flag up, the next one would have nothing to tell.
    EXPECT_TRUE (late.getShownDeferredMessages().empty());
    late.setTreatAsShowing (true);
    late.periodicUpdateAt (ticksAt (1.1), 0);
    EXPECT_EQ (late.getShownDeferredMessages(), std::vector<Message> { Message::damagedData });
}

// The notice starts at 1000 and the update comes at 1100 on the same clock. The fade drops from
// 1.0 straight to -1.0, its value once the notice has ended, instead of passing through values in
// between.
TEST_F (PeriodicUpdate, FocusNoticeEndsAtOnceWithoutTheFocus)
{
    editor.startFocusNotice (1000);
    ASSERT_FLOAT_EQ (editor.getFocusNoticeFade(), 1.0f);
    editor.periodicUpdateAt (ticksAt (1.0), 1100);
    EXPECT_FLOAT_EQ (editor.getFocusNoticeFade(), -1.0f) << "a headless editor never has the focus";
}

//==============================================================================

class MainComponentManagerTimer : public ::testing::Test
{
protected:
    // The manager is created and destroyed around each test, so a test starts with no editor
    // registered and the timer at rest.
    MainComponentManagerTimer()  { MainComponentManager::create(); }
    ~MainComponentManagerTimer() override { MainComponentManager::destroy(); }

    // As a member it is constructed before the constructor body runs and destroyed after the
    // destructor body, so JUCE is up for the manager's whole life.
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F (MainComponentManagerTimer, RunsWhileAnEditorOrAWindowIsRegistered)
{
    EXPECT_FALSE (MainComponentManager::isTimerActive());
    auto first = std::make_unique<MainComponent>();
    EXPECT_TRUE (MainComponentManager::isTimerActive());
    auto second = std::make_unique<MainComponent>();
    first.reset();
    EXPECT_TRUE (MainComponentManager::isTimerActive());

    // A window alone keeps it running (the processor's shared objects take over this manager).
    const TemporaryHome home;
    auto processor = std::make_unique<PluginProcessor>();
    auto window = std::make_unique<PluginEditor> (processor.get(), nullptr, nullptr, nullptr);
    // From here on the window is the one thing left that can keep the timer going.
    second.reset();
    EXPECT_TRUE (MainComponentManager::isTimerActive());
    // The window was built with a pointer to the processor, so it has to go first.
    window.reset();
    EXPECT_FALSE (MainComponentManager::isTimerActive());
    processor.reset();
}

// The outer tick reaches the first editor, whose box calls tick again and deletes the second. The
// inner call must return without updating anything, and the outer one must go on to the third
// editor without touching the deleted one.
TEST_F (MainComponentManagerTimer, BlockingBoxInAnUpdateNeitherReentersNorReachesGoneEditors)
{
    // The first editor's box runs a modal loop (the timer ticks again inside it) during which the
    // user closes the second editor.
    auto first = std::make_unique<MainComponent>();
    auto second = std::make_unique<MainComponent>();
    auto third = std::make_unique<MainComponent>();

    for (auto* e : { first.get(), second.get(), third.get() })
    {
        e->setRunMode (RunMode::plugin);
        e->setTreatAsShowing (true);
        e->getSession().damagedData = true;
    }

    std::vector<MainComponent*> shown;
    int nestedTicks = 0;
    // The callback outlives the pass of the loop that sets it, so e is captured by value. The
    // other captures are locals of the test and may be references.
    for (auto* e : { first.get(), second.get(), third.get() })
        e->setDeferredMessageDisplay ([&, e] (Message)
        {
            shown.push_back (e);

            if (e == first.get())
            {
                ++nestedTicks;
                MainComponentManager::getInstance()->tick();   // what the modal loop's timer does
                second.reset();
            }
        });

    MainComponentManager::getInstance()->tick();
    EXPECT_EQ (nestedTicks, 1);
    EXPECT_EQ (shown, (std::vector<MainComponent*> { first.get(), third.get() }))
        << "the nested tick was skipped and the closed editor not updated";
}

// Two flags are raised, so a second message is due when the first box deletes the editor. The
// update must notice the deletion before it reads the next flag, and so must the tick that called
// it.
TEST_F (MainComponentManagerTimer, EditorDeletedByItsOwnBox)
{
    auto editor = std::make_unique<MainComponent>();
    editor->setRunMode (RunMode::plugin);
    editor->setTreatAsShowing (true);
    editor->getSession().missingSources = true;
    editor->getSession().damagedData = true;
    int boxes = 0;
    // Destroys the editor while its own update is still on the call stack.
    editor->setDeferredMessageDisplay ([&] (Message) { ++boxes; editor.reset(); });

    MainComponentManager::getInstance()->tick();
    EXPECT_EQ (boxes, 1) << "no second box for a gone editor";
    EXPECT_EQ (editor, nullptr);
}
