/*
 * Paints looks, buttons and sliders into off-screen images and checks chosen pixels, so no window
 * has to be on screen. The fixture fills a fresh image with a marker colour, lets a component or a
 * direct look call paint over it and hands the image back; a pixel that still shows the marker was
 * left unpainted. Many expected colours go through BrightnessManager::scaled, which depends on a
 * setting shared by the whole process, so the fixture deletes that instance after each test. A
 * component given a local look has it set back to null before the look is destroyed.
 */
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/ComboBoxLookAndFeel.h"
#include "ui/lookandfeel/CrossFaderLookAndFeel.h"
#include "ui/lookandfeel/DefaultToggleButton.h"
#include "ui/lookandfeel/IconToggleButtons.h"
#include "ui/lookandfeel/LabelButton.h"
#include "ui/lookandfeel/OverlayButtons.h"
#include "ui/lookandfeel/OvertoneMagSliderLookAndFeel.h"
#include "ui/lookandfeel/PopupMenuLookAndFeel.h"
#include "ui/lookandfeel/PreviewAutoCycleButtonLookAndFeel.h"
#include "ui/lookandfeel/ProgressBarLookAndFeel.h"
#include "ui/lookandfeel/ResizerLookAndFeel.h"
#include "ui/lookandfeel/SideBarButtonLookAndFeel.h"
#include "ui/lookandfeel/SideBarSliderLookAndFeel.h"
#include "ui/lookandfeel/TitleBarButtons.h"
#include "ui/lookandfeel/TransportButtons.h"
#include "ui/lookandfeel/VoiceButtons.h"
#include "ui/lookandfeel/VolumeSlider.h"
#include "ui/lookandfeel/WindowLookAndFeel.h"
#include "ui/lookandfeel/ZoomSliderLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // Opaque, so anything drawn with partial alpha over it gives a blend that can be worked out,
    // and dark in red (0x10), so it does not hide a light mark from brightest().
    const juce::Colour probeBackground { 0xff102030 };

    class LookPixels : public ::testing::Test
    {
    protected:
        // Drops the shared instance so that a brightness set in one test, such as the 0 in the
        // overview button test, is not carried into the next.
        void TearDown() override { BrightnessManager::deleteInstance(); }

        /** Paints into a fresh image over a marker colour that no look uses. */
        static juce::Image paint (int w, int h, const std::function<void (juce::Graphics&)>& painter)
        {
            juce::Image image (juce::Image::ARGB, w, h, true);
            juce::Graphics g (image);
            g.fillAll (probeBackground);
            painter (g);
            return image;
        }

        static juce::Image paint (juce::Component& c)
        {
            // Paints the component together with its children; the true makes it ignore the
            // component's own alpha level.
            return paint (c.getWidth(), c.getHeight(), [&c] (juce::Graphics& g) { c.paintEntireComponent (g, true); });
        }

        static juce::Image paintButton (juce::Button& b, juce::Button::ButtonState state)
        {
            // Button::paint takes its hover and down flags from this state, so no mouse is needed.
            // A pressed button counts as hovered too. The toggle state is separate and has to be
            // set beforehand.
            b.setState (state);
            return paint (b);
        }

        /** Whether any pixel of the image has this colour (to the channel). */
        static bool contains (const juce::Image& image, juce::Colour colour)
        {
            // The match is exact, alpha included, so a mark is found only if at least one of its
            // pixels is fully covered; blended edge pixels do not count.
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getARGB() == colour.getARGB())
                        return true;
            return false;
        }

        /** The largest red channel: how light the lightest drawn mark is. */
        static int brightest (const juce::Image& image)
        {
            // An unpainted image gives 0x10, the marker's red, so a result well above that means
            // something light was drawn.
            int most = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    most = juce::jmax (most, (int) image.getPixelAt (x, y).getRed());
            return most;
        }

        // Fixture members outlive the locals of a test body, so the components a test creates are
        // gone before JUCE shuts down.
        juce::ScopedJuceInitialiser_GUI gui;
    };

    /** Blending rounds per channel; one step either way is the same colour. */
    void expectColourNear (juce::Colour actual, juce::Colour expected)
    {
        // Alpha is not compared: the opaque marker under every picture already makes the pixels
        // opaque.
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 1);
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 1);
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 1);
    }
}

TEST_F (LookPixels, WindowAndPopupLooks)
{
    WindowLookAndFeel window;
    PopupMenuLookAndFeel popup;
    // The casts give the two different types one common base, so a single loop can make the same
    // virtual calls on both.
    for (juce::LookAndFeel_V4* look : { (juce::LookAndFeel_V4*) &window, (juce::LookAndFeel_V4*) &popup })
    {
        EXPECT_EQ (look->getMenuWindowFlags(), 0);
        EXPECT_EQ (look->getPopupMenuBorderSize(), 1);
    }

    // The separator row in a 20 px item: text colour at alpha 0.3 over the background.
    const auto separator = paint (40, 20, [&] (juce::Graphics& g) {
        // Black in place of the marker means the separator pixel holds nothing but the text
        // colour's share of the blend.
        g.fillAll (juce::Colours::black);
        window.drawPopupMenuItem (g, { 0, 0, 40, 20 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });
    // Alpha 0.3 is stored as 76 of 255, so a red of 240 over black gives 240 * 76 / 255 = 71.5,
    // accepted within 1.
    EXPECT_NEAR (separator.getPixelAt (20, 10).getRed(), 0xf0 * 76 / 255.0, 1.0);
    // The rows just above and below stay black, so the line is one pixel tall, and x = 4 is the
    // last column of the 5 px inset on the left.
    EXPECT_EQ (separator.getPixelAt (20, 9), juce::Colours::black);
    EXPECT_EQ (separator.getPixelAt (20, 11), juce::Colours::black);
    EXPECT_EQ (separator.getPixelAt (4, 10), juce::Colours::black);

    // Backgrounds: fill scaled with the default factor, outline in each look's own colour.
    const auto windowMenu = paint (30, 20, [&] (juce::Graphics& g) { window.drawPopupMenuBackground (g, 30, 20); });
    // The pixel at (10, 10) lies inside the fill, while column 0 and, for the popup look, row 0
    // lie on the one pixel outline.
    EXPECT_EQ (windowMenu.getPixelAt (10, 10), BrightnessManager::scaled (juce::Colour (0xff323232)));
    EXPECT_EQ (windowMenu.getPixelAt (0, 10), BrightnessManager::scaled (juce::Colour (0xff2d2d2d)));
    const auto popupMenu = paint (30, 20, [&] (juce::Graphics& g) { popup.drawPopupMenuBackground (g, 30, 20); });
    EXPECT_EQ (popupMenu.getPixelAt (10, 10), BrightnessManager::scaled (juce::Colour (0xff282828)));
    EXPECT_EQ (popupMenu.getPixelAt (10, 0), BrightnessManager::scaled (juce::Colour (0xff232323)));

    // The large-font menu uses the default sans-serif at 16; the shortcut font never follows it.
    EXPECT_FLOAT_EQ (PopupMenuLookAndFeel (true).getPopupMenuFont().getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (popup.getPopupMenuFont().getHeight(), 14.5f);
    EXPECT_FLOAT_EQ (popup.getPopupMenuFont().getExtraKerningFactor(), 0.04f);
}

TEST_F (LookPixels, LabelOutlineKeepsItsAlphaAndHalvesWhenDisabled)
{
    // The label is disabled through this parent: a component counts as disabled when its parent
    // is, even though its own flag stays on.
    juce::Component parent;
    juce::Label label ({}, {});
    parent.addAndMakeVisible (label);
    PopupMenuLookAndFeel look;
    label.setLookAndFeel (&look);
    label.setBounds (0, 0, 30, 12);
    // With no background of its own the label leaves the marker under its outline, so both
    // expected blends start from probeBackground.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::outlineColourId, juce::Colour (0x80ffffff));

    // Column 0 at row 5 of 12 is on the left edge of the outline, away from the corners.
    const auto outlineOver = [] (const juce::Image& image) { return image.getPixelAt (0, 5); };
    const auto enabled = paint (label);
    // The outline's own alpha of 0x80 must survive: red goes from 16 towards 255 by 128 / 255,
    // which gives 136.
    expectColourNear (outlineOver (enabled), probeBackground.interpolatedWith (juce::Colours::white, 0x80 / 255.0f));

    parent.setEnabled (false);
    const auto disabled = paint (label);
    // Half of 0x80 is 0x40, so red now reaches only 16 + 239 * 64 / 255 = 76.
    expectColourNear (outlineOver (disabled), probeBackground.interpolatedWith (juce::Colours::white, 0x40 / 255.0f));
    // The look is declared after the label and therefore destroyed first; without this the label
    // would still refer to it.
    label.setLookAndFeel (nullptr);
}

TEST_F (LookPixels, SideBarToggleAndSliderBox)
{
    SideBarButtonLookAndFeel look;
    juce::ToggleButton toggle ("Text");
    toggle.setLookAndFeel (&look);
    toggle.setBounds (0, 0, 80, 20);
    // Pure red cannot come from the marker, so an exact match means the tick was painted at full
    // opacity.
    toggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::red);
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = paint (toggle);
    EXPECT_TRUE (contains (on, juce::Colours::red));
    toggle.setEnabled (false);
    EXPECT_FALSE (contains (paint (toggle), juce::Colours::red)) << "a disabled tick is drawn at half opacity";
    toggle.setLookAndFeel (nullptr);

    SideBarSliderLookAndFeel sliderLook;
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::TextBoxBelow);
    bar.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::blue);
    // The look returns a new label that the caller owns, here held by the unique_ptr.
    std::unique_ptr<juce::Label> box (sliderLook.createSliderTextBox (bar));
    // Although the slider's text box background is blue, the label itself must be clear, because
    // in a LinearBar slider it lies over the bar. Only the editor opened for typing gets a
    // background, at alpha 0.7.
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId).getAlpha(), juce::roundToInt (0.7f * 255.0f));
    EXPECT_NE (dynamic_cast<SideBarSliderLookAndFeel::SliderLabelComp*> (box.get()), nullptr);
}

TEST_F (LookPixels, ZoomAndFaderSliders)
{
    ZoomSliderLookAndFeel zoom;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&zoom);
    slider.setBounds (0, 0, 100, 20);
    slider.setRange (0, 1);
    // At the minimum the thumb sits at the left end, far from the body pixel probed at x = 80.
    slider.setValue (0.0);
    // The default brightness draws the body 0xff282828 as 0xff323232.
    EXPECT_EQ (paint (slider).getPixelAt (80, 3), juce::Colour (0xff323232));

    CrossFaderLookAndFeel crossFader;
    slider.setLookAndFeel (&crossFader);
    slider.setBounds (0, 0, 150, 20);
    slider.setRange (-100, 100);
    // Zero is the middle of -100 to 100, so the thumb belongs at x = 75 of 150.
    slider.setValue (0);
    const auto fader = paint (slider);
    // The thumb (0xffaaaaaa) is centred on the centre mark at x = 75.
    EXPECT_EQ (fader.getPixelAt (75, 10), juce::Colour (0xffaaaaaa));
    EXPECT_EQ (fader.getPixelAt (74, 10), juce::Colour (0xffaaaaaa));
    EXPECT_EQ (fader.getPixelAt (76, 10), juce::Colour (0xffaaaaaa));
    // Seven pixels left of the centre the thumb has ended; without this check a solid bar in the
    // thumb's colour would pass the three tests above.
    EXPECT_NE (fader.getPixelAt (68, 10), juce::Colour (0xffaaaaaa));

    // Narrower than the icon room: nothing to slide, but the body and icons still show.
    slider.setBounds (0, 0, 30, 20);
    // LookGeometry::crossFaderSliderBounds keeps 22 px free at each side: 150 - 44 leaves 106 px,
    // but at a width of 30 the result is clamped to 0 instead of going negative, and painting must
    // cope with that.
    const auto narrow = paint (slider);
    EXPECT_NE (narrow.getPixelAt (5, 15), probeBackground);
    EXPECT_EQ (narrow.getPixelAt (10, 7), juce::Colour (0xffaaaaaa)) << "the singer's head";
    slider.setLookAndFeel (nullptr);
}

TEST_F (LookPixels, OvertoneRangeSliderEndsPointAwayFromTheRangeInBothStyles)
{
    OvertoneMagSliderLookAndFeel look;
    const juce::Colour thumb (0xffaaaaaa);

    // The two cases are the same slider turned by a quarter, 160 x 18 and 18 x 160, so one set of
    // probes can serve both.
    struct Case { juce::Slider::SliderStyle style; int w, h; };
    // Probes 3 px beyond each end on the centre line hit the tips; halfway along the range holds no thumb.
    const Case cases[] = { { juce::Slider::TwoValueHorizontal, 160, 18 }, { juce::Slider::TwoValueVertical, 18, 160 } };

    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&look);
        slider.setBounds (0, 0, c.w, c.h);
        slider.setRange (0, 100);
        // Ends at a quarter and three quarters leave room outside the range for both triangles and
        // a clear stretch between them.
        slider.setMinAndMaxValues (25, 75, juce::dontSendNotification);
        const auto image = paint (slider);
        slider.setLookAndFeel (nullptr);

        const auto horizontal = c.style == juce::Slider::TwoValueHorizontal;
        const auto minPos = (int) std::lround (slider.getPositionOfValue (25));
        const auto maxPos = (int) std::lround (slider.getPositionOfValue (75));
        // Reads a pixel by its distance along the slider's long side; the other coordinate is
        // fixed at the centre line, 18 / 2 = 9.
        const auto at = [&] (int along) { return horizontal ? image.getPixelAt (along, c.h / 2) : image.getPixelAt (c.w / 2, along); };
        // Horizontally the minimum is at the smaller x, so away from the range is -3; vertically y
        // grows downwards and the minimum is at the bottom, so it is +3. The maximum takes the
        // opposite sign. At this thickness a tip reaches 9 px beyond its value's position, so a
        // probe at 3 px falls well inside the triangle.
        const auto awayFromMin = horizontal ? -3 : 3;     // vertical: the minimum lies below

        SCOPED_TRACE (horizontal ? "horizontal" : "vertical");
        EXPECT_EQ (at (minPos + awayFromMin), thumb) << "the minimum's triangle points away from the range";
        EXPECT_EQ (at (maxPos - awayFromMin), thumb) << "the maximum's triangle points away from the range";
        EXPECT_NE (at ((minPos + maxPos) / 2), thumb) << "no triangle inside the range";
    }
}

TEST_F (LookPixels, ComboResizerAndProgress)
{
    ComboBoxLookAndFeel look;
    juce::ComboBox box;
    box.setBounds (0, 0, 100, 20);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    // Returns the red value at the arrow's tip rather than an alpha; the callers subtract the
    // body's red to get the light that the arrow adds. The look is called directly, and the box
    // supplies only its colours and enabled state.
    const auto arrowAlpha = [&] (bool enabled) {
        box.setEnabled (enabled);
        const auto image = paint (100, 20, [&] (juce::Graphics& g) {
            g.fillAll (juce::Colours::black);
            look.drawComboBox (g, 100, 20, false, 0, 0, 0, 0, box);
        });
        // LookGeometry::comboArrow (100, 20, false) puts the tip of the arrow at (86, 13).
        return image.getPixelAt (86, 13).getRed();
    };
    // Over the body, the arrow's light adds in proportion to its alpha: 0.9 enabled, 0.2 disabled.
    const auto body = (float) BrightnessManager::scaled (juce::Colour (0xff282828)).getRed();
    // The line may cover only part of the tip pixel, but it covers the same part in both states,
    // so that unknown share cancels out in the ratio below.
    const auto disabledLight = (float) arrowAlpha (false) - body;
    const auto enabledLight = (float) arrowAlpha (true) - body;
    // Keeps the divisor away from zero and large enough that rounding to whole colour steps cannot
    // upset the ratio.
    EXPECT_GT (disabledLight, 5.0f);
    // 0.9 / 0.2 is 4.5, so a ratio between 4.1 and 4.9 passes.
    EXPECT_NEAR (enabledLight / disabledLight, 0.9f / 0.2f, 0.4f);

    ResizerLookAndFeel resizer;
    // The three flags are vertical bar, mouse over and dragging; the two pictures differ only in
    // mouse over.
    const auto hovered = paint (40, 8, [&] (juce::Graphics& g) { resizer.drawStretchableLayoutResizerBar (g, 40, 8, true, true, false); });
    const auto idle = paint (40, 8, [&] (juce::Graphics& g) { resizer.drawStretchableLayoutResizerBar (g, 40, 8, true, false, false); });
    EXPECT_EQ (idle.getPixelAt (20, 4), BrightnessManager::scaled (juce::Colour (0xff232323)));
    EXPECT_EQ (idle.getPixelAt (20, 0), BrightnessManager::scaled (juce::Colour (0xff232323)));
    // Hovering lightens rows 4 and 5 but leaves row 1 as it was, so the highlight is a strip
    // inside the 8 px bar and not a new fill.
    EXPECT_GT (hovered.getPixelAt (20, 4).getRed(), idle.getPixelAt (20, 4).getRed());
    EXPECT_GT (hovered.getPixelAt (20, 5).getRed(), idle.getPixelAt (20, 5).getRed());
    EXPECT_EQ (hovered.getPixelAt (20, 1), idle.getPixelAt (20, 1));

    ProgressBarLookAndFeel progressLook ("Busy");
    // The progress bar keeps a reference to this variable, so it must be declared first and
    // outlive the bar. A negative value stands for progress of unknown length.
    double progress = -1.0;
    juce::ProgressBar bar (progress);
    bar.setBounds (0, 0, 100, 20);
    const auto busy = paint (100, 20, [&] (juce::Graphics& g) { progressLook.drawProgressBar (g, bar, 100, 20, -1.0, {}); });
    EXPECT_EQ (busy.getPixelAt (5, 10), BrightnessManager::scaled (juce::Colour (0xff232323)));
    EXPECT_TRUE (contains (busy, juce::Colour (0xfff0f0f0))) << "the busy text";
    const auto half = paint (100, 20, [&] (juce::Graphics& g) { progressLook.drawProgressBar (g, bar, 100, 20, 0.5, {}); });
    // Half of 100 px is filled, so x = 25 differs from the busy picture while x = 75 still matches
    // it.
    EXPECT_NE (half.getPixelAt (25, 2), busy.getPixelAt (25, 2));
    EXPECT_EQ (half.getPixelAt (75, 2), busy.getPixelAt (75, 2));
}

TEST_F (LookPixels, ToggleFamilyStates)
{
    NoteModeButton toggle;
    toggle.setBounds (0, 0, 30, 24);
    const auto box = juce::Colour (DefaultToggleButton::boxFill);
    // The probe at (4, 12) is near the left edge at half height, inside the box. Hovering must
    // leave it unpainted; only pressing or switching on fills it.
    EXPECT_EQ (paintButton (toggle, juce::Button::buttonNormal).getPixelAt (4, 12), probeBackground);
    EXPECT_EQ (paintButton (toggle, juce::Button::buttonOver).getPixelAt (4, 12), probeBackground);
    EXPECT_EQ (paintButton (toggle, juce::Button::buttonDown).getPixelAt (4, 12), box);
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (paintButton (toggle, juce::Button::buttonNormal).getPixelAt (4, 12), box);

    EXPECT_EQ (CycleButton::iconColour (true, true), juce::Colour (0xfffafafa));
    EXPECT_EQ (CycleButton::iconColour (false, true), juce::Colour (0xffa0a0a0));
    EXPECT_EQ (CycleButton::iconColour (false, false), juce::Colour (0xff787878));
    CycleButton cycle;
    cycle.setBounds (0, 0, 30, 24);
    EXPECT_TRUE (contains (paintButton (cycle, juce::Button::buttonOver), juce::Colour (0xfffafafa)));
    // The hovered icon is 0xfffafafa, five steps per channel below white, which the exact match
    // can tell apart.
    EXPECT_FALSE (contains (paintButton (cycle, juce::Button::buttonOver), juce::Colours::white));

    // A disabled transport button is grey whether hovered or not.
    StopButton stop;
    stop.setBounds (0, 0, 30, 24);
    stop.setEnabled (false);
    // Hover is forced on after disabling, so this shows that the disabled colour wins over the
    // hover colour.
    EXPECT_EQ (paintButton (stop, juce::Button::buttonOver).getPixelAt (9, 12), juce::Colour (0xff787878));
    PlayButton play;
    play.setBounds (0, 0, 36, 34);
    play.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (paint (play).getPixelAt (12, 17).getRed(), 0x90) << "pause bars while playing";
    play.setToggleState (false, juce::dontSendNotification);
    // The same pixel is bare while stopped, so the light value above came from the pause bars and
    // not from something drawn in both states.
    EXPECT_EQ (paint (play).getPixelAt (12, 17), probeBackground);
}

TEST_F (LookPixels, BarAndPanelButtons)
{
    // A window without a native window shows one rectangle outline, with its top edge at y = 5.
    MaximizeButton maximise (nullptr);
    maximise.setBounds (0, 0, 32, 20);
    const auto single = paint (maximise);
    EXPECT_EQ (single.getPixelAt (15, 5), juce::Colour (0xfff0f0f0));
    // Four rows below the top edge the marker still shows, so the rectangle is an outline and not
    // a filled box.
    EXPECT_EQ (single.getPixelAt (15, 9), probeBackground);

    LabelButton label (0);
    label.setBounds (0, 0, 60, 20);
    EXPECT_EQ (LabelButton::textColour (0, true), juce::Colour (0xfff0f0f0));
    EXPECT_EQ (LabelButton::textColour (2, true), juce::Colour (0xfffafafa));
    EXPECT_EQ (LabelButton::textColour (1, false), juce::Colour (0xff787878));
    expectColourNear (paint (label).getPixelAt (30, 1), BrightnessManager::scaled (juce::Colour (0xff343434)));

    VoicePitchSelectButton pitch;
    // Without text, brightest() measures the glyph and not the letters.
    pitch.setButtonText ({});
    pitch.setBounds (0, 0, 22, 20);
    pitch.setEnabled (false);
    const auto disabledGlyph = brightest (paint (pitch));
    // Both limits are needed: the upper one shows that the glyph is dimmed, the lower one that a
    // glyph was drawn at all.
    EXPECT_LE (disabledGlyph, 0x8c);
    EXPECT_GT (disabledGlyph, 0x60);
    VoicePlusButton plus;
    plus.setBounds (0, 0, 22, 20);
    plus.setEnabled (false);
    EXPECT_GT (brightest (paint (plus)), 0xc8) << "other voice buttons keep their colour";

    // The amplitude switch keeps its background; only the curve changes.
    MagSwitchButton mag;
    mag.setBounds (0, 0, 30, 26);
    const auto off = paint (mag);
    mag.setToggleState (true, juce::dontSendNotification);
    const auto on = paint (mag);
    EXPECT_EQ (off.getPixelAt (2, 13), on.getPixelAt (2, 13));
    EXPECT_NE (off.getPixelAt (15, 12), on.getPixelAt (15, 12));

    VolumeSlider volume;
    volume.setRange (0, 1.2);
    volume.setValue (1.0);
    volume.setBounds (0, 0, 120, 24);
    volume.setLevel (1.0f);
    // With 28 segments for 0 to 1.2, as in the geometry test, a level of 1 lights 28 / 1.2 = 23.3,
    // rounded to 23.
    EXPECT_EQ (volume.getLitSegments(), 23);
    // The value 1.0 of 1.2 ends at x = 100 of 120, so the probes at 95 and 105 lie 5 px to either
    // side of the change.
    const auto wedge = paint (volume);
    // Light left of the value (five sixths of the width), dark right of it, near the bottom edge.
    EXPECT_GT (wedge.getPixelAt (95, 23).getRed(), wedge.getPixelAt (105, 23).getRed() + 40);
}

// The overview toggle's box follows the brightness, its icon does not and is lighter while off.
TEST_F (LookPixels, OverviewButtonBoxFollowsTheBrightnessAndItsIconDoesNot)
{
    OverviewButton button;
    button.setSize (24, 22);
    const auto fillAt = [] (const juce::Image& image) { return image.getPixelAt (12, 20); };   // below the icon

    const auto off = paintButton (button, juce::Button::buttonNormal);
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = paintButton (button, juce::Button::buttonNormal);
    EXPECT_GT (brightest (off), brightest (on));
    EXPECT_GT (brightest (on), 0xb0) << "the icon is drawn";
    // The box is a vertical gradient from 0x32 to 0x28. The centre of row 20 is 20.5 px down a
    // height of 22, or 93 % of the way, so the grey before scaling is about 50 - 10 * 0.93 = 40.7.
    expectColourNear (fillAt (off), BrightnessManager::scaled (juce::Colour (0xff323232)).interpolatedWith (
                                        BrightnessManager::scaled (juce::Colour (0xff282828)), 20.5f / 22.0f));

    // Creates the shared instance that TearDown later deletes.
    BrightnessManager::createInstance()->setBrightness (0.0f);
    const auto dimmed = paintButton (button, juce::Button::buttonNormal);
    // The button is still switched on, so the dimmed picture is compared with the one taken while
    // on; only the brightness differs between them.
    EXPECT_LT (fillAt (dimmed).getRed(), fillAt (on).getRed());
    EXPECT_GT (brightest (dimmed), fillAt (dimmed).getRed() + 0x80) << "the icon stays light";
}
