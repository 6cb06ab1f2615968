/*
 * Checks how the overtone strip stays aligned with the track panel, reacts to the mouse and paints
 * its cached image. Horizontal position passes both ways: scrolling the track viewport moves the
 * strip, and moving the strip moves the panel. The mouse and paint tests call the handlers
 * directly with a built event or an off-screen image, so they need no visible window.
 */
#include "ui/support/TrackPanelDocument.h"

#include "ui/sidepanels/OvertonePanel.h"

#include <gtest/gtest.h>

namespace
{
    // Builds a single click at a fixed point inside the component, so the cases differ just in
    // their modifiers.
    juce::MouseEvent mouseAt (juce::Component& component, juce::ModifierKeys modifiers)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, modifiers,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                 { 10.0f, 10.0f }, now, 1, false };
    }

    class OvertonePanelTest : public ::testing::Test
    {
    protected:
        TrackPanelDocument document;
        OvertonePanel& overtones() const { return *document.editor->getOvertonePanel(); }
    };
}

TEST_F (OvertonePanelTest, FollowsTheTrackPanelAndScrollsItAlong)
{
    auto& panel = document.panel();
    auto& strip = overtones();
    document.editor->getOvertoneViewport().setViewedComponent (nullptr, false);   // its viewport would pin y
    // A y other than 0 makes it visible if following the panel resets the strip's vertical
    // position.
    strip.setTopLeftPosition (0, 7);

    // The strip takes x and width from the panel but keeps its own y of 7 and height of 400.
    document.editor->getTrackViewport().setViewPosition (90, document.editor->getTrackViewport().getViewPositionY());
    EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (panel.getX(), 7, panel.getWidth(), 400)) << "keeps its own y";

    // A horizontal scroll of the strip scrolls the track panel too, keeping the panel's y and size.
    const auto before = panel.getBounds();
    strip.setTopLeftPosition (-40, 7);
    EXPECT_EQ (panel.getBounds(), before.withX (-40));

    // Not showing: a resize starts no worker.
    strip.setSize (strip.getWidth() + 10, 400);
    EXPECT_FALSE (strip.isThreadRunning());
}

TEST_F (OvertonePanelTest, HoverAndSelectionTables)
{
    auto& strip = overtones();
    // An exit clears the hover and keeps the selection. A release keeps the hover, and with the
    // right button it clears the selection, ctrl or not.
    struct Case { const char* event; juce::ModifierKeys modifiers; bool selectionKept; int hoveredAfter; };
    const Case cases[] = {
        { "exit", {}, true, -1 },
        { "left release", juce::ModifierKeys::leftButtonModifier, true, 4 },
        { "right release", juce::ModifierKeys::rightButtonModifier, false, 4 },
        { "right release with ctrl", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier), false, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.event);
        // Set again for each case, because the handlers change both values.
        strip.hoveredIndex = 4;
        strip.selection = { 1, 3 };
        const auto event = mouseAt (strip, c.modifiers);

        if (juce::String (c.event) == "exit")
            strip.mouseExit (event);
        else
            strip.mouseUp (event);

        EXPECT_EQ (strip.hoveredIndex, c.hoveredAfter);
        EXPECT_EQ (strip.selection.empty(), ! c.selectionKept);
    }
}

TEST_F (OvertonePanelTest, PaintsItsImageUnscaledAtTheOrigin)
{
    auto& strip = overtones();
    strip.setSize (200, 400);

    // The image starts fully transparent, so an alpha of 0 after painting means that pixel was not
    // drawn.
    juce::Image blank (juce::Image::ARGB, 200, 400, true);
    {
        juce::Graphics g (blank);
        strip.paint (g);
    }
    EXPECT_EQ (blank.getPixelAt (5, 5).getAlpha(), 0) << "nothing without an image";

    // Much smaller than the strip: at its own size the last column is x = 19, while stretching to
    // 200 pixels would also colour x = 20.
    juce::Image cached (juce::Image::ARGB, 20, 10, true);
    cached.clear (cached.getBounds(), juce::Colours::orange);
    strip.setImage (cached);

    juce::Image painted (juce::Image::ARGB, 200, 400, true);
    {
        juce::Graphics g (painted);
        strip.paint (g);
    }
    EXPECT_EQ (painted.getPixelAt (19, 9), juce::Colours::orange);
    EXPECT_EQ (painted.getPixelAt (20, 9).getAlpha(), 0) << "drawn at its own size";
    TrackPanelDocument::dispatchPendingMessages();   // the posted repaint
}
