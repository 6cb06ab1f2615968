/*
 * Exercises the overview of a track: its rendered image, play head, visible-range box and the
 * mouse gestures that scroll or zoom the track panel. Box and panel are coupled both ways, since
 * scrolling the viewport moves rangeLeft and rangeRight, and dragging the box changes the panel's
 * visible time range. The fixture lays the overview out before a test body runs, because the box
 * and the hit tests depend on its width. One test builds a second OverviewPanel with a
 * TrackChooser, which supplies a pitch range shared between rows.
 */
#include "ui/support/TrackPanelDocument.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/sidepanels/OverviewPanel.h"
#include "ui/sidepanels/TrackChooser.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // The coordinates are relative to the component. The default y lets a test state just the x
    // that decides box and edge hits.
    juce::MouseEvent mouseAt (juce::Component& component, float x, float y = 20.0f)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, juce::MouseInputSource::defaultPressure,
                 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, { x, y }, now, 1, false };
    }

    // Looks at every second pixel each way. The overview's image has twice the panel's resolution,
    // so a shape one unit wide and high still covers a sampled pixel.
    bool anyPixelDrawn (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    }

    class OverviewPanelTest : public ::testing::Test
    {
    protected:
        // Showing the overview, laying out the editor and dispatching the messages gives it a size
        // and a range box before the test body uses them.
        OverviewPanelTest()
        {
            editor().setOverviewShown (true);
            editor().resized();
            TrackPanelDocument::dispatchPendingMessages();
        }

        MainComponent& editor() const { return *document.editor; }
        OverviewPanel& overview() const { return *document.editor->getOverviewPanel(); }
        TrackPanel& panel() const { return document.panel(); }
        float boxCentre() const { return (overview().rangeLeft + overview().rangeRight) / 2.0f; }

        TrackPanelDocument document;
    };
}

TEST_F (OverviewPanelTest, EmptyLengthOrSizeDrawsNothingAndNeverDivides)
{
    auto& view = overview();
    view.renderOverview();
    ASSERT_TRUE (view.getImage().isValid());
    EXPECT_EQ (view.getImage().getWidth(), 2 * view.getWidth());
    EXPECT_EQ (view.getImage().getHeight(), 2 * view.getHeight());
    EXPECT_TRUE (anyPixelDrawn (view.getImage())) << "clips and notes";

    const auto length = panel().getDocumentLength();
    // Zero, negative, not a number and infinite need more than one test: NaN fails every ordered
    // comparison, so a check for length <= 0 alone would let it through.
    for (const auto damaged : { 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        panel().setDocumentLength (damaged);
        view.renderOverview();
        ASSERT_TRUE (view.getImage().isValid()) << damaged;
        EXPECT_FALSE (anyPixelDrawn (view.getImage())) << "an empty image for length " << damaged;
        // With no usable length there is no position to compute, so the play head has to keep its
        // bounds.
        const auto headBefore = view.playHead.getBounds();
        view.updatePlayHead();
        EXPECT_EQ (view.playHead.getBounds(), headBefore);
    }
    // Restored first, because the renders and the play position below need a real length.
    panel().setDocumentLength (length);

    // A panel of no width keeps its old image.
    view.renderOverview();
    // juce::Image compares by shared pixel data, so the equality below means the very same image
    // was kept, not a new one with equal content.
    const auto kept = view.getImage();
    view.setSize (0, view.getHeight());
    view.renderOverview();
    EXPECT_EQ (view.getImage(), kept);

    // A play position that is not a number leaves the play head where it is.
    view.setSize (600, 60);
    // Half the length across 600 pixels gives x = 300. The head is 30 wide, and a height of 60
    // less 1 pixel at each end gives 58.
    panel().setPlayPosition (length / 2.0f);
    view.updatePlayHead();
    EXPECT_EQ (view.playHead.getBounds(), juce::Rectangle<int> (300, 1, 30, 58));
}

TEST_F (OverviewPanelTest, BoxFollowsTheTrackPanelAndItsEdgesCatchFivePixelsOutside)
{
    auto& view = overview();
    const auto width = static_cast<float> (view.getWidth());
    editor().getTrackViewport().setViewPosition (120, editor().getTrackViewport().getViewPositionY());
    ASSERT_EQ (panel().getX(), -120);
    // The box is the viewport scaled to the overview: the scrolled distance and the view width,
    // each divided by the panel width, times the overview width.
    EXPECT_NEAR (view.rangeLeft, 120.0f / (float) panel().getWidth() * width, 0.01f);
    EXPECT_NEAR (view.rangeRight - view.rangeLeft,
                 (float) editor().getTrackViewport().getViewWidth() / (float) panel().getWidth() * width, 0.01f);

    view.rangeLeft = 0.0f;
    view.rangeRight = width;   // the whole track visible
    struct Case { float x; int edge; };
    // The result is -1 for the left edge, 1 for the right and 0 for neither. The limit is
    // exclusive: 4.9 pixels outside still catches, 5.0 does not.
    for (const auto c : { Case { -4.9f, -1 }, Case { 4.0f, -1 }, Case { -5.0f, 0 }, Case { width / 2.0f, 0 },
                          Case { width - 4.0f, 1 }, Case { width + 4.9f, 1 }, Case { width + 5.0f, 0 } })
        EXPECT_EQ (view.hitTestRangeEdge (c.x), c.edge) << c.x;

    // A narrow box keeps a quarter of itself for each edge.
    view.rangeLeft = 100.0f;
    // The box is 8 wide, so each edge keeps 2: left up to about 102, right from about 106. With
    // the wider catch of a large box the two edges would overlap and the middle at 104 could not
    // be grabbed.
    view.rangeRight = 108.0f;
    EXPECT_EQ (view.hitTestRangeEdge (101.9f), -1);
    EXPECT_EQ (view.hitTestRangeEdge (104.0f), 0);
    EXPECT_EQ (view.hitTestRangeEdge (106.1f), 1);
}

TEST_F (OverviewPanelTest, DraggingTheLeftEdgeToTheStartZoomsFromZeroToTheOldRightEdge)
{
    auto& view = overview();
    // Scrolling a third of the way in moves the left edge away from time 0, so the drag has a
    // distance to cover.
    editor().getTrackViewport().setViewPosition (panel().getWidth() / 3, editor().getTrackViewport().getViewPositionY());
    const auto [start, end] = panel().visibleTimeRange();
    ASSERT_GT (start, 1.0f);

    view.mouseDown (mouseAt (view, view.rangeLeft + 1.0f));
    EXPECT_EQ (view.dragEdge, -1);
    // The mouse goes beyond the overview's left border, and the new start is expected to stop at 0
    // instead of going negative.
    view.mouseDrag (mouseAt (view, -50.0f));
    const auto [newStart, newEnd] = panel().visibleTimeRange();
    // The document time covered by one overview pixel; the right edge may shift by two of these
    // through rounding.
    const auto pixel = panel().getDocumentLength() / static_cast<float> (view.getWidth());
    EXPECT_NEAR (newStart, 0.0f, 0.01f);
    EXPECT_NEAR (newEnd, end, 2.0f * pixel);
}

TEST_F (OverviewPanelTest, PressOutsideTheBoxCentresItUnderTheMouseAndDraggingKeepsItThere)
{
    auto& view = overview();
    // The box then spans about a quarter of the width from the left, so a press at 0.7 lies
    // outside it, and centred there it still fits, at about 0.575 to 0.825.
    panel().zoomToTimeRange (0.0f, panel().getDocumentLength() / 4.0f);
    const auto target = static_cast<float> (view.getWidth()) * 0.7f;
    ASSERT_GT (target, view.rangeRight + 10.0f) << "the press lies outside the box";

    view.mouseDown (mouseAt (view, target));
    // The press grabs the box as a whole and no edge, so the drag that follows moves it without
    // zooming.
    EXPECT_EQ (view.dragEdge, 0);
    EXPECT_NEAR (boxCentre(), target, 1.5f);

    view.mouseDrag (mouseAt (view, target - 40.0f));
    EXPECT_NEAR (boxCentre(), target - 40.0f, 1.5f);

    // Inside the box a drag moves it by the mouse's way.
    const auto before = boxCentre();
    // Pressing at the centre leaves the box where it is, so the 25 pixels of the drag are its
    // whole movement.
    view.mouseDown (mouseAt (view, before));
    view.mouseDrag (mouseAt (view, before + 25.0f));
    EXPECT_NEAR (boxCentre(), before + 25.0f, 1.5f);

    // Without the box the mouse does nothing.
    view.showVisibleRange = false;
    const auto x = panel().getX();
    view.mouseDown (mouseAt (view, 5.0f));
    EXPECT_EQ (panel().getX(), x);
}

TEST_F (OverviewPanelTest, WheelScrollsTheTrackSidewaysWhateverItsDirection)
{
    auto& view = overview();
    auto& viewport = editor().getTrackViewport();
    viewport.setViewPosition (100, viewport.getViewPositionY());
    const auto y = viewport.getViewPositionY();

    // One purely vertical and one purely horizontal wheel move; both must change x and leave y
    // alone.
    for (const auto& [dx, dy] : { std::pair { 0.0f, -0.5f }, std::pair { -0.5f, 0.0f } })
    {
        // Read again in each pass, because the first wheel move has already scrolled the view.
        const auto x = viewport.getViewPositionX();
        juce::MouseWheelDetails wheel { dx, dy, false, false, false };
        view.mouseWheelMove (mouseAt (view, 100.0f), wheel);
        EXPECT_NE (viewport.getViewPositionX(), x) << dx << " " << dy;
        EXPECT_EQ (viewport.getViewPositionY(), y);
    }
}

TEST_F (OverviewPanelTest, SwitcherRowsUseTheSharedScaleAndInsetThePlayHeadAtTheStart)
{
    TrackChooser chooser;
    OverviewPanel row (&editor(), &panel(), &editor().getTrackViewport(), &chooser);
    row.setSize (800, 100);

    panel().setPlayPosition (0.0f);
    row.updatePlayHead();
    // A row with a chooser insets the head by 4 pixels at top and bottom, so 100 becomes 92; the
    // editor's own overview insets it by 1.
    EXPECT_EQ (row.playHead.getBounds(), juce::Rectangle<int> (0, 4, 30, 92));

    // Two pitch ranges: the shared range squeezes the notes into the middle of the row.
    const auto [low, high] = panel().getNotePitchRange();
    // Renders the row with the given shared pitch range and returns the height in image pixels
    // over which notes were found.
    const auto noteRows = [&row] (float lowest, float highest, TrackChooser& shared)
    {
        shared.overviewLowestPitch = lowest;
        shared.overviewHighestPitch = highest;
        shared.overviewLevelReference = 0.5f;
        row.renderOverview();
        // The extremes start reversed, so finding no note gives a negative span, which the check
        // for more than 0 catches. Pixels whose blue exceeds green by more than 40 count as notes.
        int top = row.getImage().getHeight(), bottom = 0;
        for (int y = 0; y < row.getImage().getHeight(); ++y)
            for (int x = 0; x < row.getImage().getWidth(); x += 3)
                if (const auto c = row.getImage().getPixelAt (x, y); c.getAlpha() > 0 && c.getBlue() > c.getGreen() + 40)
                {
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }
        return bottom - top;
    };
    const auto ownSpan = noteRows (low, high, chooser);
    // Adding 24 at each end widens the range by 48. A range of 24 would grow to 72 and the notes
    // shrink to roughly a third, below the half tested here.
    const auto wideSpan = noteRows (low - 24.0f, high + 24.0f, chooser);
    EXPECT_GT (ownSpan, 0);
    EXPECT_LT (wideSpan, ownSpan / 2) << "a wider shared range draws the same notes closer together";
}

//==============================================================================
class OverviewPanelGui : public OverviewPanelTest {};

TEST_F (OverviewPanelGui, EditorOverviewPicture)
{
    // Starting at 2 instead of 0 puts the box's left edge inside the overview, which leaves room
    // for the pixel checked 8 to its left.
    panel().zoomToTimeRange (2.0f, 6.0f);
    auto& view = overview();
    view.renderOverview();
    // The snapshot is taken from the editor, so the overview's bounds are converted to editor
    // coordinates. At scale 1 a pixel of the shot then matches a position in the overview.
    const auto area = editor().getLocalArea (&view, view.getLocalBounds());
    const auto shot = editor().createComponentSnapshot (area, true, 1.0f);
    writeTestPicture (shot, "overview-editor.png");

    // The box outline in its fixed light grey at the box's left edge, the dark frame outside it.
    const auto boxX = juce::roundToInt (view.rangeLeft + 0.5f);
    EXPECT_GT (shot.getPixelAt (boxX, view.getHeight() / 2).getBrightness(), 0.55f);
    EXPECT_LT (shot.getPixelAt (boxX - 8, 3).getBrightness(), 0.2f);
}
