/*
 * Exercises the clip order menu of the track panel end to end on a document whose two clips
 * overlap in time. A row highlight only previews an order: the model's clip order and the clips'
 * hiddenRanges change, while savedHiddenRanges stay as committed. Closing the menu settles it,
 * either back to the order it opened with or, for a chosen row, by committing the preview, marking
 * the session modified and dropping selection and drawing that became hidden. The fixture opens,
 * highlights and closes in that order and dispatches pending messages after opening and closing.
 * The last test paints a single row without a panel.
 */
#include "PanelGesture.h"
#include "support/TestPictures.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "ui/trackpanel/ClipOrderMenuItem.h"

#include <gtest/gtest.h>

namespace
{
    using Ranges = std::vector<Clip::FrameRange>;

    /** The panel's clip order menu opened inside the editor, driven row by row. */
    struct ClipOrderFixture
    {
        // Giving the menu the editor as parent makes its window a child component there, which
        // lets a test find the window by walking up from a row. The two clip pointers belong to
        // the model and are looked up once, so the fixture must not remove clips.
        ClipOrderFixture()
        {
            panel().setClipOrderMenuParent (document.editor.get());
            lead = document.model().findClip (document.leadClip);
            second = document.model().findClip (document.secondClip);
        }

        TrackPanel& panel() { return document.panel(); }

        void open()
        {
            panel().showClipOrderMenu();
            TrackPanelDocument::dispatchPendingMessages();
        }

        // Ids and row components are parallel lists. A row whose component is null counts as
        // absent, and the exception fails the test instead of handing out a null reference.
        juce::PopupMenu::CustomComponent& row (int clipId)
        {
            auto& p = panel();
            for (size_t i = 0; i < p.getClipOrderItemIds().size(); ++i)
                if (p.getClipOrderItemIds()[i] == clipId && p.getClipOrderItems()[i] != nullptr)
                    return *p.getClipOrderItems()[i];
            throw std::runtime_error ("no row");
        }

        // Setting the flag alone does not tell the panel, so the poll is called directly and the
        // preview is in place on return, without waiting for a timer.
        void highlight (int clipId, bool on)
        {
            row (clipId).setHighlighted (on);
            panel().pollClipOrderHighlight();
        }

        /** Closes the menu as the framework does: a row's own trigger, or a dismissal. */
        void close (int chosenClipId)
        {
            // A row has a parent component only while a real menu window holds it. Without one the
            // closing callback is called directly with the menu result: clip id plus one, so that
            // clip 0 gives 1 and stays distinct from 0, the result of a dismissal.
            const auto inWindow = row (document.leadClip).getParentComponent() != nullptr;
            if (inWindow && chosenClipId >= 0)
                row (chosenClipId).triggerMenuItem();
            else if (inWindow)
                juce::PopupMenu::dismissAllActiveMenus();
            else
                panel().clipOrderMenuClosed (chosenClipId >= 0 ? chosenClipId + 1 : 0);
            TrackPanelDocument::dispatchPendingMessages();
        }

        bool anyInactiveOf (int clipId)
        {
            auto& p = panel();
            for (size_t i = 0; i < p.getItemClipIds().size(); ++i)
                if (p.getItemClipIds()[i] == clipId && p.getItemInactive()[i])
                    return true;
            return false;
        }

        // Gives the first item of the clip that is not covered, or -1, which callers must rule out
        // before selecting by it.
        int activeItemOf (int clipId)
        {
            auto& p = panel();
            for (size_t i = 0; i < p.getItemClipIds().size(); ++i)
                if (p.getItemClipIds()[i] == clipId && ! p.getItemInactive()[i])
                    return static_cast<int> (i);
            return -1;
        }

        TrackPanelDocument document;
        Clip* lead = nullptr;
        Clip* second = nullptr;
    };
}

TEST (TrackPanelClipOrderGui, HighlightShowsTheOrderAndDismissalBringsBackTheOneItOpenedWith)
{
    ClipOrderFixture f;
    auto& model = f.document.model();
    ASSERT_EQ (model.overlappingClipIds(), (std::set<int32_t> { f.document.leadClip, f.document.secondClip }));
    ASSERT_EQ (model.getClipOrder().front(), f.document.secondClip) << "the later clip starts in front";
    const auto orderBefore = model.getClipOrder();
    // Copies, not references, since the clips' own ranges are compared with them after each step.
    const auto leadSaved = f.lead->savedHiddenRanges, secondSaved = f.second->savedHiddenRanges;
    ASSERT_FALSE (leadSaved.empty());
    ASSERT_TRUE (secondSaved.empty());

    // A selected note of the second clip that the lead would hide.
    const auto selected = f.activeItemOf (f.document.secondClip);
    ASSERT_GE (selected, 0);
    f.panel().getLassoSelection().selectOnly (selected);

    f.open();
    ASSERT_EQ (f.panel().getClipOrderItems().size(), 2u);
    EXPECT_EQ (f.panel().getClipOrderItemIds(), (std::vector<int> { f.document.leadClip, f.document.secondClip }));

    // The menu window, above the button and at least as wide.
    auto* window = f.row (f.document.leadClip).getParentComponent();
    // Climbs from the row to the direct child of the editor. The loop ends with null if the menu
    // lives in a window of its own.
    while (window != nullptr && window->getParentComponent() != f.document.editor.get())
        window = window->getParentComponent();
    ASSERT_NE (window, nullptr) << "the menu opened inside the editor";
    // The button's bounds are brought into editor coordinates, the same as those of the menu
    // window, before edges are compared. One pixel of overlap is allowed.
    const auto button = f.document.editor->getLocalArea (&f.panel().getViewOrderButton(), f.panel().getViewOrderButton().getLocalBounds());
    EXPECT_GE (window->getWidth(), button.getWidth());
    EXPECT_LE (window->getBottom(), button.getY() + 1);

    f.highlight (f.document.leadClip, true);
    writeTestPicture (f.document.paintEditor(), "track-panel-clip-order-menu.png");
    EXPECT_EQ (model.getClipOrder().front(), f.document.leadClip);
    EXPECT_TRUE (f.lead->hiddenRanges.empty()) << "the lead is shown in front";
    EXPECT_FALSE (f.second->hiddenRanges.empty());
    EXPECT_TRUE (f.anyInactiveOf (f.document.secondClip));
    EXPECT_EQ (f.lead->savedHiddenRanges, leadSaved) << "playback keeps the committed ranges";
    EXPECT_EQ (f.panel().getLassoSelection().getNumSelected(), 1) << "a highlight alone deselects nothing";

    f.highlight (f.document.leadClip, false);
    EXPECT_EQ (f.lead->hiddenRanges, leadSaved) << "off the rows the committed order shows again";
    EXPECT_EQ (f.second->hiddenRanges, secondSaved);

    // The lead is previewed again so that the dismissal has something to undo; from the committed
    // order the checks below would pass without any restoring.
    f.highlight (f.document.leadClip, true);
    f.close (-1);
    EXPECT_FALSE (f.panel().isClipOrderMenuOpen());
    EXPECT_EQ (model.getClipOrder(), orderBefore) << "the stacking order the menu opened with";
    EXPECT_EQ (f.lead->hiddenRanges, leadSaved);
    EXPECT_EQ (f.second->hiddenRanges, secondSaved);
    EXPECT_EQ (f.panel().getLassoSelection().getNumSelected(), 1);
}

TEST (TrackPanelClipOrderGui, ChoosingARowCommitsTheOrderAndDropsWhatItHides)
{
    ClipOrderFixture f;
    auto& model = f.document.model();
    // Cleared first, so that the flag checked at the end can only come from what this test does.
    f.document.editor->getSession().setModified (false);

    const auto selected = f.activeItemOf (f.document.secondClip);
    ASSERT_GE (selected, 0);
    f.panel().getLassoSelection().selectOnly (selected);

    // A pending pitch drawing over the start of the second clip, which the lead will hide.
    f.panel().setEditMode (TrackPanel::pitchDrawingMode, false);
    {
        const auto& source = *f.second->source();
        // Just 0.05 s into the second clip, where the lead still sounds: the point is drawn on the
        // second clip now and gets covered once the lead comes to the front.
        const auto time = static_cast<float> (TrackPanelDocument::secondClipStart) + 0.05f;
        const auto frame = f.second->frameAtTime (time);
        ASSERT_TRUE (f.lead->start <= time && time < f.lead->effectiveEnd()) << "the lead spans the point";
        const juce::Point<float> pen { time * f.panel().getPxPerSecond(), f.panel().yOfPitch (source.pitchBackup[static_cast<size_t> (frame)] + 1.0f) + 4.0f };
        PanelGesture (f.panel()).dragFromTo (pen, pen);
    }
    ASSERT_EQ (f.panel().getCurrentClipId(), f.document.secondClip) << "the pen is over the front clip";
    ASSERT_FALSE (f.panel().getDrawingCurve().empty());

    f.open();
    f.highlight (f.document.leadClip, true);
    EXPECT_FALSE (f.panel().getDrawingCurve().empty()) << "a highlight keeps the drawing";
    f.close (f.document.leadClip);

    EXPECT_EQ (model.getClipOrder().front(), f.document.leadClip);
    EXPECT_TRUE (f.lead->savedHiddenRanges.empty()) << "playback now uses the new order";
    EXPECT_FALSE (f.second->savedHiddenRanges.empty());
    EXPECT_EQ (f.second->savedHiddenRanges, f.second->hiddenRanges);
    EXPECT_TRUE (f.panel().getDrawingCurve().empty()) << "the hidden drawing is discarded";
    EXPECT_TRUE (f.document.editor->getSession().isModified()) << "the host hears of the change";

    // An emptied selection passes too; what must not remain is a selected item that is inactive.
    for (auto i : f.panel().getLassoSelection())
        EXPECT_FALSE (f.panel().getItemInactive()[static_cast<size_t> (i)]) << "hidden notes are deselected";
}

TEST (TrackPanelClipOrderGui, RowsPaintTheirNameAndInvertWhenHighlighted)
{
    ClipOrderMenuItem item (3, "Verse take 2");
    auto width = 0, height = 0;
    item.getIdealSize (width, height);
    EXPECT_GT (width, 40);
    EXPECT_GE (height, 18);

    // At least 120 pixels wide, whatever the ideal width, so both snapshots share one size and the
    // probe at x = 3 means the same place in each.
    item.setSize (std::max (width, 120), height);
    const auto plain = item.createComponentSnapshot (item.getLocalBounds());
    item.setHighlighted (true);
    const auto lit = item.createComponentSnapshot (item.getLocalBounds());

    // The snapshot starts out transparent, so alpha 0 proves that nothing was painted there. The
    // lit row must reach above 0xa0, or 160 of 255.
    EXPECT_EQ (plain.getPixelAt (3, height / 2).getAlpha(), 0) << "no fill without the highlight";
    const auto fill = lit.getPixelAt (3, height / 2);
    EXPECT_GT (fill.getBrightness(), 0.6f);
    EXPECT_GT (fill.getAlpha(), 0xa0);
}
