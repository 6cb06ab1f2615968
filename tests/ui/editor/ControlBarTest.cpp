/*
 * Tests the control bar inside a complete editor in its three run modes: standalone, plain plug-in
 * and ARA. BarEditor builds the editor the way each mode needs, and the helpers below it hand
 * mouse events straight to components, so no real pointer or window is required. The layout and
 * picture tests compare bounds and pixels, while the others click or call the bar and then read
 * the effect from the track panel, the session and the editor. The numbers in the layout tables
 * all assume a bar 1000 pixels wide.
 */
#include "ScratchSettings.h"

#include "plugin/ARATrack.h"
#include "ui/editor/ControlBar.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/trackpanel/TrackPanel.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace
{
    enum class Bar { standalone, plainPlugin, ara };

    const char* nameOf (Bar bar)
    {
        switch (bar)
        {
            case Bar::standalone:  return "standalone";
            case Bar::plainPlugin: return "plain plug-in";
            case Bar::ara:         return "ARA";
        }
        return "";
    }

    /** An editor of the run mode with a bar 1000 pixels wide. The ARA editor is the one an ARA track
        builds, as the plug-in core makes it. */
    class BarEditor
    {
    public:
        // The ARA editor belongs to its track and is used in the mode the track gave it; the other
        // two are created here and get their run mode set by hand.
        explicit BarEditor (Bar kind)
        {
            if (kind == Bar::ara)
            {
                track = std::make_unique<ARATrack> (nullptr, nullptr);
                editor = &track->getEditor();
            }
            else
            {
                own = std::make_unique<MainComponent>();
                editor = own.get();
                editor->setRunMode (kind == Bar::standalone ? RunMode::standalone : RunMode::plugin);
            }

            editor->setSize (1000, 600);
        }

        // The accessors are const but give out a mutable editor, so tests can hold a const
        // BarEditor and still change what it shows.
        MainComponent& operator*() const   { return *editor; }
        MainComponent* operator->() const  { return editor; }
        ControlBar& bar() const            { return *editor->getControlBar(); }

    private:
        std::unique_ptr<MainComponent> own;
        std::unique_ptr<ARATrack> track;
        // Points into whichever of the two owners above is set and does not own the editor itself.
        MainComponent* editor = nullptr;
    };

    // The press position equals the current position and the drag flag is false, so the event
    // reads as a click without movement at the centre of the target.
    juce::MouseEvent mouseEvent (juce::Component& target, juce::ModifierKeys mods, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        return { juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, now, centre, now, clicks, false };
    }

    /** A left click as the button receives it: press, then release over it. */
    void click (juce::Component& target)
    {
        // The target is taken as a Component because juce::Button makes its mouse handlers
        // protected. The left button modifier stays set for the release too, as JUCE reports it in
        // mouseUp.
        const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
        target.mouseDown (mouseEvent (target, left));
        target.mouseUp (mouseEvent (target, left));
    }

    // Holds JUCE open for the whole test, so editors made as locals in a test body are destroyed
    // before it shuts down. The aliases below reuse this one class under four suite names.
    class ControlBarTest : public ::testing::Test
    {
    protected:
        juce::ScopedJuceInitialiser_GUI juce;
    };

    using ControlBarLayout = ControlBarTest;
    using ControlBarModes = ControlBarTest;
    using ControlBarMeter = ControlBarTest;
    using ControlBarClicks = ControlBarTest;
}

TEST_F (ControlBarLayout, BoundsOfEveryControlInTheThreeRunModes)
{
    using R = juce::Rectangle<int>;
    // The function pointer picks the control out of whichever bar is under test, so one row serves
    // all three editors. As an example of the offsets, the mode label sits at a + 210: 12 + 210 =
    // 222 standalone, 30 + 210 = 240 for ARA, and 270 in the plain plug-in with the extra 30.
    struct Row { const char* name; juce::Component* (*of) (ControlBar&); R standalone, plainPlugin, ara; };

    // a = 12 without the burger, 30 with it; the plain plug-in's transfer button moves the rest by 30.
    const Row rows[] = {
        { "burger", [] (ControlBar& b) -> juce::Component* { return &b.burgerButton; }, {}, { 12, 14, 24, 24 }, { 12, 14, 24, 24 } },
        { "stop", [] (ControlBar& b) -> juce::Component* { return &b.stopButton; }, { 42, 14, 30, 24 }, { 60, 14, 30, 24 }, { 60, 14, 30, 24 } },
        { "rewind", [] (ControlBar& b) -> juce::Component* { return &b.rewindButton; }, { 71, 14, 35, 24 }, { 89, 14, 35, 24 }, { 89, 14, 35, 24 } },
        { "play", [] (ControlBar& b) -> juce::Component* { return &b.playButton; }, { 97, 9, 37, 35 }, { 115, 9, 37, 35 }, { 115, 9, 37, 35 } },
        { "forward", [] (ControlBar& b) -> juce::Component* { return &b.forwardButton; }, { 128, 14, 37, 24 }, { 146, 14, 37, 24 }, { 146, 14, 37, 24 } },
        { "cycle", [] (ControlBar& b) -> juce::Component* { return &b.cycleButton; }, { 159, 14, 30, 24 }, { 177, 14, 30, 24 }, { 177, 14, 30, 24 } },
        { "host transfer", [] (ControlBar& b) -> juce::Component* { return &b.hostTransferButton; }, {}, { 208, 14, 30, 24 }, {} },
        { "mode label", [] (ControlBar& b) -> juce::Component* { return &b.modeLabel; }, { 222, 15, 32, 24 }, { 270, 15, 32, 24 }, { 240, 15, 32, 24 } },
        { "pitch/amplitude", [] (ControlBar& b) -> juce::Component* { return &b.pitchAmplitudeButton; }, { 254, 14, 28, 24 }, { 302, 14, 28, 24 }, { 272, 14, 28, 24 } },
        { "timing", [] (ControlBar& b) -> juce::Component* { return &b.timingButton; }, { 282, 14, 28, 24 }, { 330, 14, 28, 24 }, { 300, 14, 28, 24 } },
        { "pitch drawing", [] (ControlBar& b) -> juce::Component* { return &b.pitchDrawingButton; }, { 310, 14, 28, 24 }, { 358, 14, 28, 24 }, { 328, 14, 28, 24 } },
        { "temporary note", [] (ControlBar& b) -> juce::Component* { return &b.temporaryNoteButton; }, { 338, 14, 28, 24 }, { 386, 14, 28, 24 }, { 356, 14, 28, 24 } },
        { "harmony", [] (ControlBar& b) -> juce::Component* { return &b.harmonyButton; }, { 366, 14, 28, 24 }, { 414, 14, 28, 24 }, { 384, 14, 28, 24 } },
        { "view label", [] (ControlBar& b) -> juce::Component* { return &b.viewLabel; }, { 422, 15, 32, 24 }, { 470, 15, 32, 24 }, { 440, 15, 32, 24 } },
        { "note view", [] (ControlBar& b) -> juce::Component* { return &b.noteViewButton; }, { 454, 14, 28, 24 }, { 502, 14, 28, 24 }, { 472, 14, 28, 24 } },
        { "pitch track view", [] (ControlBar& b) -> juce::Component* { return &b.pitchTrackViewButton; }, { 482, 14, 28, 24 }, { 530, 14, 28, 24 }, { 500, 14, 28, 24 } },
        { "notes label", [] (ControlBar& b) -> juce::Component* { return &b.notesLabel; }, { 534, 15, 36, 24 }, { 582, 15, 36, 24 }, { 552, 15, 36, 24 } },
        { "notes +/-", [] (ControlBar& b) -> juce::Component* { return &b.notesPlusMinusButton; }, { 568, 14, 27, 24 }, { 616, 14, 27, 24 }, { 586, 14, 27, 24 } },
        { "edit label", [] (ControlBar& b) -> juce::Component* { return &b.editLabel; }, { 614, 15, 32, 24 }, { 662, 15, 32, 24 }, { 632, 15, 32, 24 } },
        { "history", [] (ControlBar& b) -> juce::Component* { return &b.historyButton; }, { 645, 13, 26, 24 }, { 693, 13, 26, 24 }, { 663, 13, 26, 24 } },
        { "volume", [] (ControlBar& b) -> juce::Component* { return &b.volumeSlider; }, { 820, 19, 120, 14 }, {}, {} },
        { "side bar", [] (ControlBar& b) -> juce::Component* { return &b.sideBarButton; }, { 962, 13, 26, 26 }, { 962, 13, 26, 26 }, { 962, 13, 26, 26 } },
    };

    for (const auto kind : { Bar::standalone, Bar::plainPlugin, Bar::ara })
    {
        const BarEditor editor (kind);
        auto& bar = editor.bar();
        // An ASSERT, because every rectangle in the table depends on this width.
        ASSERT_EQ (bar.getBounds(), R (0, 0, 1000, 90));

        for (const auto& row : rows)
        {
            SCOPED_TRACE (testing::Message() << nameOf (kind) << ": " << row.name);
            const auto expected = kind == Bar::standalone ? row.standalone : kind == Bar::plainPlugin ? row.plainPlugin : row.ara;
            auto* control = row.of (bar);
            // A control can be hidden in two ways, by not being added to the bar or by being
            // invisible, and both count as absent here.
            const bool shown = control->getParentComponent() == &bar && control->isVisible();

            // An empty rectangle stands for a control the bar does not hold in this run mode.
            EXPECT_EQ (shown, ! expected.isEmpty());
            if (shown)
            {
                // Checked only for shown controls: the bounds of an absent one carry no meaning,
                // and its empty table entry must not be compared.
                EXPECT_EQ (control->getBounds(), expected);
            }
        }

        EXPECT_FALSE (bar.linkPlaybackButton.isShowing());
        // Undo and redo exist as members of the bar but are not placed anywhere; the history
        // button stands in the edit group instead.
        EXPECT_EQ (bar.undoButton.getParentComponent(), nullptr);
        EXPECT_EQ (bar.redoButton.getParentComponent(), nullptr);
    }
}

TEST_F (ControlBarLayout, GroupBackgroundsFollowTheTransportGroupWidth)
{
    // Probes one pixel right of each group's left end and one left of its right end, at y 26.
    struct Case { Bar kind; int transportStart, transportEnd, modeStart; };
    // The transport group starts at a + 26 and is 156 wide, or 186 with the host transfer button:
    // 56 + 186 = 242. The mode group follows 58 further on, at 300 in that case.
    const Case cases[] = {
        { Bar::standalone, 38, 194, 252 },
        { Bar::plainPlugin, 56, 242, 300 },
        { Bar::ara, 56, 212, 270 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (nameOf (c.kind));
        const BarEditor editor (c.kind);
        auto& bar = editor.bar();
        juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
        {
            // The inner scope ends the Graphics before the pixels are read, so that drawing is
            // finished by then.
            juce::Graphics g (image);
            bar.paint (g);   // the bar alone, without its buttons over the groups
        }

        const auto group = BrightnessManager::scaled (juce::Colour (0xff2e2e2e)).getARGB();
        EXPECT_EQ (image.getPixelAt (c.transportStart + 1, 26).getARGB(), group);
        // The end is exclusive, so the last pixel of the group is transportEnd - 1 and this probe
        // lies one inside it.
        EXPECT_EQ (image.getPixelAt (c.transportEnd - 2, 26).getARGB(), group);
        EXPECT_NE (image.getPixelAt (c.transportEnd + 2, 26).getARGB(), group) << "the gap after the transport group";
        EXPECT_EQ (image.getPixelAt (c.modeStart + 1, 26).getARGB(), group);
        EXPECT_NE (image.getPixelAt (c.modeStart - 2, 26).getARGB(), group);

        // The gradient: lighter at the top than at the bottom, both through the brightness rule.
        // Gradient rows round by one level, so the top row is compared per channel within 1.
        const auto top = image.getPixelAt (5, 0);
        const auto expectedTop = BrightnessManager::scaled (juce::Colour (0xff373737));
        EXPECT_LE (std::abs (int (top.getRed()) - int (expectedTop.getRed())), 1);
        EXPECT_LE (std::abs (int (top.getBlue()) - int (expectedTop.getBlue())), 1);
        // Rows 2 and 88 lie near both ends of the 90 pixel height, where the gradient differs
        // most.
        EXPECT_GT (image.getPixelAt (5, 2).getBrightness(), image.getPixelAt (5, 88).getBrightness());
    }
}

TEST_F (ControlBarLayout, TransportTooltipsSayWhenTheHostCannotBeSteered)
{
    for (const auto kind : { Bar::standalone, Bar::plainPlugin, Bar::ara })
    {
        SCOPED_TRACE (nameOf (kind));
        const BarEditor editor (kind);
        auto& bar = editor.bar();
        // Only the plain plug-in has no way to steer the host; the standalone and ARA bars show
        // the normal texts.
        const bool available = kind != Bar::plainPlugin;

        const std::pair<juce::Button*, const char*> tips[] = {
            { &bar.stopButton, "Stop" }, { &bar.rewindButton, "Rewind" }, { &bar.playButton, "Play/Pause" },
            { &bar.forwardButton, "Forward" }, { &bar.cycleButton, "Cycle On/Off (Shortcut: C)" },
        };
        for (const auto& [button, tip] : tips)
        {
            EXPECT_EQ (button->getTooltip(), available ? juce::String (tip) : "Transport controls not available without ARA");
            // The component ID changes together with the tooltip, so both must be checked for each
            // transport button in each mode.
            EXPECT_EQ (button->getComponentID(), available ? juce::String() : "alwaysToolTip");
        }

        // These three texts do not depend on the run mode, not even the one of the volume slider,
        // which only the standalone bar shows.
        EXPECT_EQ (bar.historyButton.getTooltip(), "Undo/Redo History (Shortcut: E)");
        EXPECT_EQ (bar.notesPlusMinusButton.getTooltip(), "Notes +/- Mode (Shortcut: 9 or temporary N)");
        EXPECT_EQ (bar.volumeSlider.getTooltip(), "Volume Meter/Control");
    }
}

TEST_F (ControlBarMeter, LevelLightsSegmentsOfTheWedge)
{
    // 28 segments over the slider's range of 1.2: a level lights round (level / (1.2 / 28)).
    struct Case { float level; int lit; };
    // One segment is 1.2 / 28, about 0.043. Thus 0.02 gives 0.47 and rounds to 0, 0.03 gives 0.7
    // and rounds to 1, and 0.5 gives 11.67 and rounds to 12. Levels are first limited to 1, which
    // gives 23.3, so no level lights more than 23 of the 28 segments.
    const Case cases[] = {
        { 0.0f, 0 }, { 0.02f, 0 }, { 0.03f, 1 }, { 0.5f, 12 }, { 0.99f, 23 },
        { 1.0f, 23 }, { 1.5f, 23 }, { -0.4f, 0 }, { 0.25f, 6 },
    };

    const BarEditor editor (Bar::standalone);
    auto& bar = editor.bar();
    EXPECT_EQ (bar.volumeSlider.segmentCount, 28);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        bar.setSliderValue (c.level);
        EXPECT_EQ (bar.volumeSlider.getLitSegments(), c.lit);
        // The bar remembers the level exactly as it was given, for example 1.5 or -0.4, while the
        // slider keeps the limited value.
        EXPECT_FLOAT_EQ (bar.getLastLevel(), c.level);
        EXPECT_FLOAT_EQ (bar.volumeSlider.level, juce::jlimit (0.0f, 1.0f, c.level));
    }
}

TEST_F (ControlBarMeter, VolumeSliderSetsTheOutputGainAndTheStoredVolume)
{
    const BarEditor editor (Bar::standalone);
    auto& slider = editor.bar().volumeSlider;

    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 1.2);
    EXPECT_EQ (slider.getInterval(), 0.0) << "continuous";
    EXPECT_EQ (slider.getValue(), 1.0);
    // The volume lives in two places, the session's atomic value and the stored state, and both
    // have to agree from the start.
    EXPECT_FLOAT_EQ (editor->getSession().outputVolume.load(), 1.0f);
    EXPECT_EQ (editor->getSession().stateValues.outputVolume, 1.0) << "a new editor stores full volume, not silence";

    // The synchronous notification runs the slider's callback before setValue returns, so the
    // session can be read on the next line.
    slider.setValue (0.35, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (editor->getSession().outputVolume.load(), 0.35f);
    EXPECT_DOUBLE_EQ (editor->getSession().stateValues.outputVolume, 0.35);

    slider.setValue (7.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (editor->getSession().outputVolume.load(), 1.2f) << "clamped to the range";

    // The meter is a figure of the level, not of the volume.
    editor.bar().setSliderValue (0.5f);
    EXPECT_EQ (slider.getLitSegments(), 12);
    // Still the clamped volume from above: feeding the meter a level must not move the slider, or
    // the output gain would follow the signal.
    EXPECT_EQ (slider.getValue(), 1.2);
}

TEST_F (ControlBarModes, ModeButtonsSetTheTrackPanelAndOneToggle)
{
    const BarEditor editor (Bar::standalone);
    auto& bar = editor.bar();
    auto& panel = *editor->getTrackPanel();

    struct Case { juce::Button* button; int mode; bool harmonyPanel; };
    // The order matters for the clicks after the loop. Pitch / Amplitude comes just before Notes
    // +/-, so mode 0 is the regular mode to go back to.
    const Case cases[] = {
        { &bar.timingButton, 1, false }, { &bar.pitchDrawingButton, 2, false }, { &bar.temporaryNoteButton, 3, false },
        { &bar.harmonyButton, 6, true }, { &bar.pitchAmplitudeButton, 0, false }, { &bar.notesPlusMinusButton, 4, false },
    };
    juce::Button* toggles[] = { &bar.pitchAmplitudeButton, &bar.timingButton, &bar.pitchDrawingButton,
                                &bar.temporaryNoteButton, &bar.harmonyButton, &bar.notesPlusMinusButton };

    EXPECT_TRUE (bar.pitchAmplitudeButton.getToggleState()) << "starts in Pitch / Amplitude";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        // Taken before the click, since the menu's ticks follow the mode and each change has to be
        // announced.
        const auto commands = editor->getCommandStatusChangeCount();
        click (*c.button);

        EXPECT_EQ (panel.getEditMode(), c.mode);
        EXPECT_FALSE (panel.isTemporaryMode()) << "a click is never temporary";
        EXPECT_EQ (editor->isHarmonizerPanelShown(), c.harmonyPanel);
        EXPECT_GT (editor->getCommandStatusChangeCount(), commands);
        // Checks all six toggles, so a previous mode that stayed lit fails as well as a new one
        // that did not light.
        for (auto* toggle : toggles)
            EXPECT_EQ (toggle->getToggleState(), toggle == c.button);
    }

    // Notes +/- is on: a second click goes back to the last regular mode, Pitch / Amplitude.
    click (bar.notesPlusMinusButton);
    EXPECT_EQ (panel.getEditMode(), 0);
    EXPECT_TRUE (bar.pitchAmplitudeButton.getToggleState());
    EXPECT_FALSE (bar.notesPlusMinusButton.getToggleState());

    // Repeats the round trip from another mode, which shows that the second click returns to the
    // remembered mode and not to a fixed one.
    click (bar.timingButton);
    click (bar.notesPlusMinusButton);
    click (bar.notesPlusMinusButton);
    EXPECT_EQ (panel.getEditMode(), 1) << "back to timing";
}

// Four ways of holding N, run in sequence on one bar: each part begins in the mode the previous
// part ended in.
TEST_F (ControlBarModes, HeldNotesKeyIsATemporaryNotesPlusMinusMode)
{
    const BarEditor editor (Bar::standalone);
    auto& bar = editor.bar();
    auto& panel = *editor->getTrackPanel();

    // From Pitch / Amplitude the mode is temporary; releasing N returns.
    bar.toggleNotesTemporary (true);
    EXPECT_TRUE (bar.isNotesKeyHeld());
    EXPECT_EQ (panel.getEditMode(), 4);
    EXPECT_TRUE (panel.isTemporaryMode());
    EXPECT_TRUE (bar.notesPlusMinusButton.getToggleState());
    EXPECT_FALSE (bar.pitchAmplitudeButton.getToggleState());
    bar.toggleNotesTemporary (true);   // the key's auto-repeat
    EXPECT_TRUE (bar.isNotesKeyHeld());
    // The repeated press must not have replaced the remembered mode: one release is enough, and it
    // leads to 0 rather than staying in 4.
    bar.toggleNotesTemporary (false);
    EXPECT_EQ (panel.getEditMode(), 0);
    EXPECT_FALSE (panel.isTemporaryMode());
    EXPECT_TRUE (bar.pitchAmplitudeButton.getToggleState());

    // From the harmony mode it is not temporary, and the harmony list comes back on release.
    bar.setEditMode (6);
    bar.toggleNotesTemporary (true);
    EXPECT_EQ (panel.getEditMode(), 4);
    EXPECT_FALSE (panel.isTemporaryMode());
    // Harmony is left for as long as the key is held, so its panel is hidden and has to be shown
    // again by the release.
    EXPECT_FALSE (editor->isHarmonizerPanelShown());
    bar.toggleNotesTemporary (false);
    EXPECT_EQ (panel.getEditMode(), 6);
    EXPECT_TRUE (editor->isHarmonizerPanelShown());

    // A mode chosen while N is held stays after the release.
    bar.toggleNotesTemporary (true);
    // Harmony mode was active when N went down. Choosing mode 2 replaces it as the mode to keep,
    // so the release must not bring 6 back.
    bar.setEditMode (2);
    bar.toggleNotesTemporary (false);
    EXPECT_EQ (panel.getEditMode(), 2);
    EXPECT_EQ (bar.getLastRegularMode(), 2);
    EXPECT_TRUE (bar.pitchDrawingButton.getToggleState());

    // Notes +/- chosen by a click: N neither enters nor leaves anything.
    click (bar.notesPlusMinusButton);
    bar.toggleNotesTemporary (true);
    // The mode was already on when the key went down, so the press is not recorded as held, and
    // the release has nothing to undo.
    EXPECT_FALSE (bar.isNotesKeyHeld());
    bar.toggleNotesTemporary (false);
    EXPECT_EQ (panel.getEditMode(), 4);
    EXPECT_TRUE (bar.notesPlusMinusButton.getToggleState());
}

TEST_F (ControlBarModes, ViewButtonsAreARadioPairThatSetsTheViewStyle)
{
    const BarEditor editor (Bar::standalone);
    auto& bar = editor.bar();
    auto& panel = *editor->getTrackPanel();
    // Sets a known start for both parts of the view style, so the check below can tell that a view
    // click changes only one of them.
    panel.setViewStyle (false, false);

    EXPECT_TRUE (bar.noteViewButton.getToggleState());
    click (bar.pitchTrackViewButton);
    EXPECT_TRUE (bar.pitchTrackViewButton.getToggleState());
    EXPECT_FALSE (bar.noteViewButton.getToggleState());
    EXPECT_TRUE (panel.showsPitchTrack());
    EXPECT_FALSE (panel.coloursRelativeToNote()) << "the colour mode stays";
    EXPECT_FALSE (editor->getSession().stateValues.noteView);

    // Clicked while already on: a plain toggle would switch off here and leave neither view
    // selected.
    click (bar.pitchTrackViewButton);
    EXPECT_TRUE (bar.pitchTrackViewButton.getToggleState()) << "a radio button stays on";

    click (bar.noteViewButton);
    EXPECT_FALSE (panel.showsPitchTrack());
    EXPECT_TRUE (editor->getSession().stateValues.noteView);
}

TEST_F (ControlBarClicks, TransportCycleAndSideBarButtons)
{
    // Declared before the editor so that it outlives it; the editor is given a plain pointer to
    // the properties.
    ScratchSettings settings;
    const BarEditor editor (Bar::standalone);
    auto& bar = editor.bar();
    editor->setDialogSettings (&settings.properties);

    click (bar.cycleButton);
    EXPECT_TRUE (editor->getTimeBar().cycleOn);
    // The time bar draws the cycle and the session holds it for playback, so one click has to
    // change both.
    EXPECT_TRUE (editor->getSession().cycleEnabled.load());
    click (bar.cycleButton);
    EXPECT_FALSE (editor->getTimeBar().cycleOn);
    EXPECT_FALSE (editor->getSession().cycleEnabled.load());

    click (bar.sideBarButton);
    EXPECT_TRUE (editor->isSideBarShown());
    // The default passed in is the opposite of the expected value, here and in the check for
    // hiding. A setting that was not written therefore fails instead of passing through its
    // default.
    EXPECT_TRUE (settings.properties.getBoolValue ("ShowSidebar", false));
    EXPECT_TRUE (editor->getSideBarViewport().isVisible()) << "laid out again";
    click (bar.sideBarButton);
    EXPECT_FALSE (editor->isSideBarShown());
    EXPECT_FALSE (settings.properties.getBoolValue ("ShowSidebar", true));

    // Without a clip to play the play button only stops; it still reaches the transport.
    editor->getSession().transportState = 1;
    click (bar.playButton);
    EXPECT_EQ (editor->getSession().transportState.load(), 0);
    editor->getSession().transportState = 1;
    // Stop has to end an active render as well as the transport, so both flags are set before the
    // click.
    editor->getSession().renderActive = true;
    click (bar.stopButton);
    EXPECT_EQ (editor->getSession().transportState.load(), 0);
    EXPECT_FALSE (editor->getSession().renderActive.load());

    editor->setDialogSettings (nullptr);
}

TEST_F (ControlBarClicks, HostTransferButtonArmsAndEndsTheRecording)
{
    // TemporaryFile only picks an unused name; the next line turns it into a folder for the
    // recording.
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const BarEditor editor (Bar::plainPlugin);
    editor->getSession().transferFolder = folder.getFile();
    auto& button = editor.bar().hostTransferButton;

    click (button);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (editor->getSession().transferRecording.load());
    // The second click has to end the recording as well as release the toggle, so that the session
    // does not go on recording behind a button that is off.
    click (button);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_FALSE (editor->getSession().transferRecording.load());
    // Removes whatever the recording left in the folder; a folder that still has contents would
    // not be deleted by TemporaryFile itself.
    folder.getFile().deleteRecursively();
}

TEST_F (ControlBarClicks, HistoryPanelOpensInsideTheEditorAndAClickThatClosedItDoesNotReopenIt)
{
    // The expected x is the smaller of 645 and editorWidth - 10 - panelWidth. A panel 345 wide
    // just fits at 1000 - 10 - 345 = 645, one of 400 moves to 590, and one of 300 in an 800 pixel
    // editor moves to 490.
    struct Case { int editorWidth, panelWidth, expectedX; };
    // The button sits at x 645 in the standalone bar: the panel moves left to stay 10 pixels inside.
    const Case cases[] = { { 1000, 200, 645 }, { 1000, 345, 645 }, { 1000, 400, 590 }, { 800, 300, 490 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.panelWidth);
        const BarEditor editor (Bar::standalone);
        editor->setSize (c.editorWidth, 600);
        auto& bar = editor.bar();
        // A bare component in place of the real history list. It cannot close itself, so the test
        // performs those steps by hand further down.
        juce::Component panel;
        panel.setSize (c.panelWidth, 150);
        bar.history = &panel;

        click (bar.historyButton);
        EXPECT_TRUE (bar.historyButton.getToggleState());
        EXPECT_EQ (panel.getParentComponent(), &*editor);
        EXPECT_TRUE (panel.isVisible());
        // y 37 is the lower edge of the history button, 13 + 24, so the panel hangs directly below
        // it.
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (c.expectedX, 37, c.panelWidth, 150));

        // The panel closed itself on the press of this click: the click's release does not reopen it.
        juce::Desktop::getInstance().removeGlobalMouseListener (&panel);
        editor->removeChildComponent (&panel);
        // Without a notification the button only changes its look; no callback runs that could
        // open or close the panel.
        bar.historyButton.setToggleState (false, juce::dontSendNotification);
        bar.historyClosedByClick = true;
        // This click uses up the flag. It is cleared even though nothing opens, so that the click
        // after it works normally.
        click (bar.historyButton);
        EXPECT_FALSE (bar.historyButton.getToggleState());
        EXPECT_EQ (panel.getParentComponent(), nullptr);
        EXPECT_FALSE (bar.historyClosedByClick);

        click (bar.historyButton);
        EXPECT_TRUE (bar.historyButton.getToggleState()) << "the next click opens it again";
        // The desktop keeps plain pointers to its global listeners, and the panel is a local of
        // this iteration. It has to leave the desktop, the editor and the bar before it is
        // destroyed.
        juce::Desktop::getInstance().removeGlobalMouseListener (&panel);
        editor->removeChildComponent (&panel);
        bar.history = nullptr;
    }
}

TEST_F (ControlBarClicks, PluginBarNeverMovesItsWindow)
{
    // A press in the plug-in bar must leave the host's window alone: nothing is armed, nothing moves.
    const BarEditor editor (Bar::plainPlugin);
    // Stands in for the host's window: an ordinary parent whose position would show any move made
    // by the bar.
    juce::Component top;
    top.setBounds (100, 100, 1000, 600);
    top.addAndMakeVisible (*editor);

    auto& bar = editor.bar();
    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    bar.mouseDown (mouseEvent (bar, left));
    bar.mouseDrag (mouseEvent (bar, left));
    // The click count of 2 makes this the release of a double click, which in the standalone bar
    // would maximise the window.
    bar.mouseUp (mouseEvent (bar, left, 2));
    EXPECT_EQ (top.getPosition(), juce::Point<int> (100, 100));
    // The parent was declared after the editor and is destroyed first, so the editor is taken out
    // of it beforehand.
    top.removeChildComponent (&*editor);
}

namespace
{
    class ControlBarGui : public ::testing::Test
    {
    protected:
        juce::ScopedJuceInitialiser_GUI juce;
    };

    // Unlike mouseEvent, this takes the press position separately from the current one, so a
    // handler can work out how far the mouse has moved since the press.
    juce::MouseEvent dragEvent (juce::Component& target, juce::Point<float> downAt, juce::Point<float> at, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, downAt, now, clicks, false };
    }
}

TEST_F (ControlBarGui, ScreenshotOfTheBarInEachRunMode)
{
    for (const auto kind : { Bar::standalone, Bar::plainPlugin, Bar::ara })
    {
        SCOPED_TRACE (nameOf (kind));
        const BarEditor editor (kind);
        auto& bar = editor.bar();
        // A level of 0.6 lights 0.6 / (1.2 / 28) = 14 segments, half the wedge, so the picture
        // shows lit and unlit ones side by side.
        bar.setSliderValue (0.6f);
        bar.setPlayButtonOn (true);

        const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
        // Spaces become hyphens to give a usable file name, for example
        // control-bar-plain-plug-in.png.
        const auto name = juce::String ("control-bar-") + juce::String (nameOf (kind)).replace (" ", "-").replace ("+", "") + ".png";
        writeTestPicture (image, name);

        // Icons are drawn over the groups: the centre of each mode button is not the group colour.
        const auto group = BrightnessManager::scaled (juce::Colour (0xff2e2e2e)).getARGB();
        for (auto* button : std::initializer_list<juce::Button*> { &bar.timingButton, &bar.pitchDrawingButton, &bar.harmonyButton })
        {
            bool drawn = false;
            // Shrinks a 28 by 24 button to its inner 16 by 12 pixels, so that an edge or outline
            // alone does not count as an icon.
            const auto area = button->getBounds().reduced (6);
            for (int y = area.getY(); y < area.getBottom() && ! drawn; ++y)
                for (int x = area.getX(); x < area.getRight() && ! drawn; ++x)
                    drawn = image.getPixelAt (x, y).getARGB() != group;
            EXPECT_TRUE (drawn) << button->getTooltip();
        }

        // Standalone: the meter lights its first segment in the wedge's lower left corner.
        if (kind == Bar::standalone)
        {
            // The two probes share the column 30 pixels into the wedge, one near the bottom and
            // one near the top. The wedge is still low there, so only the lower one falls on a lit
            // segment.
            const auto wedge = bar.volumeSlider.getBounds();
            EXPECT_NE (image.getPixelAt (wedge.getX() + 30, wedge.getBottom() - 2).getARGB(),
                       image.getPixelAt (wedge.getX() + 30, wedge.getY() + 1).getARGB());
        }
    }
}

TEST_F (ControlBarGui, StandaloneBarDragsItsWindowAndADoubleClickMaximisesIt)
{
    // Declared before the window, which shows the editor without owning it and is destroyed first.
    const BarEditor editor (Bar::standalone);
    juce::DocumentWindow window ("Pelinor", juce::Colours::black, 0, false);
    window.setUsingNativeTitleBar (false);
    // With no title bar the bar itself is the only handle for moving the window.
    window.setTitleBarHeight (0);
    window.setContentNonOwned (&*editor, true);
    window.setTopLeftPosition (100, 120);   // no desktop peer: Xvfb has no window manager to maximise with
    window.setVisible (true);

    auto& bar = editor.bar();
    bar.mouseDown (dragEvent (bar, { 300.0f, 20.0f }, { 300.0f, 20.0f }));
    bar.mouseDrag (dragEvent (bar, { 300.0f, 20.0f }, { 340.0f, 5.0f }));
    // The mouse moved by (40, -15) from the press, which takes the window from (100, 120) to (140,
    // 105).
    EXPECT_EQ (window.getPosition(), juce::Point<int> (140, 105));
    bar.mouseUp (dragEvent (bar, { 300.0f, 20.0f }, { 340.0f, 5.0f }));

    // A press below the top 50 pixels does not move it.
    bar.mouseDown (dragEvent (bar, { 300.0f, 60.0f }, { 300.0f, 60.0f }));
    // This drag covers (80, 30) and would take the window to (220, 135) if the press at y 60 had
    // armed it.
    bar.mouseDrag (dragEvent (bar, { 300.0f, 60.0f }, { 380.0f, 90.0f }));
    EXPECT_EQ (window.getPosition(), juce::Point<int> (140, 105));

    bar.mouseUp (dragEvent (bar, { 300.0f, 20.0f }, { 300.0f, 20.0f }, 2));
    EXPECT_TRUE (window.isFullScreen());
    // A second double click toggles back, so the same gesture both maximises and restores.
    bar.mouseUp (dragEvent (bar, { 300.0f, 20.0f }, { 300.0f, 20.0f }, 2));
    EXPECT_FALSE (window.isFullScreen());

    // Detaches the editor while both objects still exist, so the window does not hold it as
    // content when it is destroyed.
    window.clearContentComponent();
}
