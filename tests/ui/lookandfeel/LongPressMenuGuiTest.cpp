/*
 * Drives buttons that tell a click from a long press, and some of the controls around them, by
 * calling their mouse handlers directly. event() makes up a mouse event at the middle of a
 * component, press() and release() pass it on, and the tests call timerCallback() themselves in
 * place of waiting for the hold time. Counters bound to the callbacks show how often a menu opened
 * or a click went through. The remaining tests cover the colour choice, the layout of the zoom
 * options, row hovering and the mouse wheel over a slider's value box.
 */
#include "ui/lookandfeel/IconToggleButtons.h"
#include "ui/lookandfeel/PopupMenuLookAndFeel.h"
#include "ui/lookandfeel/PreviewAutoCycleButton.h"
#include "ui/lookandfeel/SideBarSliderLookAndFeel.h"
#include "ui/lookandfeel/VerticalZoomButton.h"

#include <gtest/gtest.h>

namespace
{
    class LongPressMenuGui : public ::testing::Test
    {
    protected:
        // Press and event position are the same point, with one click and no drag, so a button
        // sees the pointer inside its bounds. The modifiers say which button is held.
        juce::MouseEvent event (juce::Component& target, juce::ModifierKeys mods) const
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::Point<float> centre = target.getLocalBounds().getCentre().toFloat();
            return { juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                     &target, &target, now, centre, now, 1, false };
        }

        void press (juce::Component& c, juce::ModifierKeys button) { c.mouseDown (event (c, button)); }
        void release (juce::Component& c, juce::ModifierKeys button) { c.mouseUp (event (c, button)); }

        const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
        const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

        juce::ScopedJuceInitialiser_GUI gui;
    };

    // Stands in for the view that the line mode button controls. It keeps the last style it was
    // given and counts the calls, so a test can tell "not called" from "called with the same
    // value".
    struct FakeColourTarget : LineModeButton::ColourModeTarget
    {
        bool isColourRelativeToNote() const override { return relative; }
        void setViewStyle (bool pitchTrackView, bool colourRelativeToNote) override
        {
            ++styleCalls;
            lastPitchView = pitchTrackView;
            relative = colourRelativeToNote;
        }
        void commandStatusChanged() override { ++commandCalls; }

        bool relative = true, lastPitchView = false;
        int styleCalls = 0, commandCalls = 0;
    };

    // Gives the button a real size, so the middle of its bounds lies inside it, and counts menu
    // requests in the caller's variable, which must outlive its use by the button.
    template <class Button>
    void prepare (Button& button, int& menus)
    {
        button.setBounds (0, 0, 30, 24);
        button.setVisible (true);
        button.onMenuRequest = [&menus] { ++menus; };
    }
}

TEST_F (LongPressMenuGui, LineModeButtonClickRightClickAndHold)
{
    LineModeButton button;
    int menus = 0;
    prepare (button, menus);

    // A right click opens the menu and neither presses nor toggles.
    press (button, right);
    EXPECT_EQ (menus, 1);
    EXPECT_FALSE (button.isDown());
    release (button, right);
    EXPECT_FALSE (button.getToggleState());

    // A short left click toggles.
    press (button, left);
    EXPECT_TRUE (button.isHoldPending());
    release (button, left);
    EXPECT_FALSE (button.isHoldPending());
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (menus, 1);

    // A held press opens the menu; releasing it afterwards does not toggle, even after a drag.
    press (button, left);
    // The elapsed hold is played by hand, so the test depends on no timing.
    button.timerCallback();
    EXPECT_EQ (menus, 2);
    // A juce::Button goes back to its down state when dragged with the pointer over it, and a
    // release from that state is a click. After the menu has opened, the drag must not bring that
    // state back, or the release would toggle.
    button.mouseDrag (event (button, left));
    EXPECT_FALSE (button.isDown());
    release (button, left);
    EXPECT_TRUE (button.getToggleState());

    // And the next short click works as before.
    press (button, left);
    release (button, left);
    EXPECT_FALSE (button.getToggleState());
}

TEST_F (LongPressMenuGui, VerticalZoomButtonZoomsOnlyOnAShortLeftClick)
{
    VerticalZoomButton button;
    int menus = 0, zooms = 0;
    prepare (button, menus);
    button.onClick = [&zooms] { ++zooms; };

    press (button, right);
    release (button, right);
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (zooms, 0);

    press (button, left);
    release (button, left);
    EXPECT_EQ (zooms, 1);

    // After a hold the click must stay out: the menu count rises to 2 while the zoom count remains
    // 1.
    press (button, left);
    button.timerCallback();
    release (button, left);
    EXPECT_EQ (menus, 2);
    EXPECT_EQ (zooms, 1);
}

TEST_F (LongPressMenuGui, RightPressDuringAHoldOpensTheMenuOnce)
{
    VerticalZoomButton button;
    int menus = 0, zooms = 0;
    prepare (button, menus);
    button.onClick = [&zooms] { ++zooms; };

    press (button, left);
    ASSERT_TRUE (button.isHoldPending());
    // With both buttons down the modifiers hold left and right together, and the press must still
    // count as a right click. It opens the menu and ends the pending hold.
    press (button, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (menus, 1);
    EXPECT_FALSE (button.isHoldPending()) << "the hold no longer opens a second menu";
    release (button, right);
    release (button, left);
    EXPECT_EQ (menus, 1);
}

TEST_F (LongPressMenuGui, ColourModeChoices)
{
    FakeColourTarget target;
    LineModeButton button (&target);

    // Dismissed: nothing changes, but the command states are refreshed.
    button.applyColourModeChoice (0);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (target.styleCalls, 0);
    EXPECT_EQ (target.commandCalls, 1);

    // Relative to pitch while off: the pitch-track view switches on as well.
    button.applyColourModeChoice (LineModeButton::relativeToPitch);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (target.lastPitchView);
    EXPECT_FALSE (target.relative);
    EXPECT_EQ (target.commandCalls, 2);

    button.applyColourModeChoice (LineModeButton::relativeToNote);
    EXPECT_TRUE (target.relative);
    EXPECT_EQ (target.styleCalls, 2);
}

TEST_F (LongPressMenuGui, ZoomOptionsListOnlyTheTogglesThatApply)
{
    // Standalone shows 6 of the 8 toggles, a plugin 7 with the track switcher added, and an ARA
    // track in AAX all 8.
    struct Case { bool standalone, araTrackInAax; int shown; };
    const Case cases[] = { { true, false, 6 }, { false, false, 7 }, { false, true, 8 } };
    for (const auto& c : cases)
    {
        juce::Component container;
        juce::Label title ({}, "Vertical Auto Zoom on:");
        std::array<juce::ToggleButton, 8> toggles;
        PopupMenuLookAndFeel look;
        VerticalZoomButton::ZoomOptions options;
        options.container = &container;
        options.title = &title;
        options.look = &look;
        options.standalone = c.standalone;
        options.araTrackInAax = c.araTrackInAax;
        for (size_t i = 0; i < toggles.size(); ++i)
            options.toggles[i] = &toggles[i];

        const auto size = VerticalZoomButton::layoutZoomOptions (options);
        // 28 for the title, 20 per shown toggle and 8 below: 156, 176 and 196 high for 6, 7 and 8
        // toggles. The title is a child as well, hence the extra one in the count.
        EXPECT_EQ (size, juce::Rectangle<int> (0, 0, 195, 28 + 20 * c.shown + 8));
        EXPECT_EQ (container.getNumChildComponents(), c.shown + 1);
        EXPECT_EQ (title.getBounds(), juce::Rectangle<int> (8, 8, 170, 18));
        EXPECT_EQ (toggles[0].getBounds(), juce::Rectangle<int> (22, 28, 170, 18));
        // The last toggle is shown in all three cases and moves up over the ones left out: y is
        // 128, 148 or 168, with no gap in between.
        EXPECT_EQ (toggles[7].getY(), 28 + 20 * (c.shown - 1));
        EXPECT_EQ (toggles[VerticalZoomButton::trackSwitcherToggle].getParentComponent() != nullptr, ! c.standalone);
    }
}

TEST_F (LongPressMenuGui, HoveringAChooserRowMarksIt)
{
    // Keeps the row reported last and counts the reports, so entering and leaving must give
    // exactly two, the second one with null.
    struct Chooser : PreviewAutoCycleButton::Chooser
    {
        void setHoveredButton (PreviewAutoCycleButton* button) override { hovered = button; ++changes; }
        juce::Component& chooserComponent() override { return component; }
        juce::Component component;
        PreviewAutoCycleButton* hovered = nullptr;
        int changes = 0;
    } chooser;

    PreviewAutoCycleButton row (chooser, 2);
    row.setBounds (0, 0, 60, 16);
    row.mouseEnter (event (row, {}));
    EXPECT_EQ (chooser.hovered, &row);
    row.mouseExit (event (row, {}));
    EXPECT_EQ (chooser.hovered, nullptr);
    EXPECT_EQ (chooser.changes, 2);
}

TEST_F (LongPressMenuGui, WheelOverTheValueBoxMovesTheSlider)
{
    SideBarSliderLookAndFeel look;
    // Declared after the look and therefore destroyed before it. Setting the look makes the slider
    // build its value box anew, so the box is searched for only after that.
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setLookAndFeel (&look);
    slider.setRange (0, 100, 1);
    slider.setValue (50);
    slider.setBounds (0, 0, 160, 20);
    slider.setVisible (true);

    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<SideBarSliderLookAndFeel::SliderLabelComp*> (child))
            box = label;
    ASSERT_NE (box, nullptr);

    juce::MouseWheelDetails wheel {};
    // A positive delta is a turn upwards. The test asks for a rise above 50 but not for a certain
    // step.
    wheel.deltaY = 0.5f;
    box->mouseWheelMove (event (*box, {}), wheel);
    EXPECT_GT (slider.getValue(), 50.0);
    // Takes the look off the slider while both still exist.
    slider.setLookAndFeel (nullptr);
}
