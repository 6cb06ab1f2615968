/*
 * Checks the undo list of an editor: its rows and the jump to a boundary between them, its memory
 * figure and size, how it opens and closes, and two text formatters that need no editor. The
 * fixture makes the same edits in two documents, so that a jump in one can be compared with plain
 * undos in the other. Rows run from the newest step down, and a boundary's number says how many
 * steps are undone there. One test uses the control bar's own panel instead of the fixture's.
 */
#include "support/CentreClick.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/SourceData.h"
#include "ui/editor/ControlBar.h"
#include "ui/sidepanels/OverviewPanel.h"
#include "ui/sidepanels/UndoRedoHistory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Press and current position are the same and the drag flag is false, so the event reads as a
    // plain move or click. Passing 2 for `clicks` makes it a double click.
    juce::MouseEvent mouseAt (juce::Component& component, float y, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), { 30.0f, y }, {}, juce::MouseInputSource::defaultPressure,
                 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, { 30.0f, y }, now, clicks, false };
    }

    /** Five pitch steps on five notes of the lead voice. */
    void editFiveNotes (TrackPanelDocument& document)
    {
        for (int note = 0; note < 5; ++note)
            document.model().editSelectedNotesPitch ({ { document.leadSource, { note } } }, 0.5f + (float) note, true,
                                                     document.leadClip);
    }

    // Boundary n is the line above row n, counted from 0. The extra pixel puts the pointer just
    // below that line.
    float boundaryY (const UndoRedoHistoryComponent& rows, int boundary)
    {
        return (float) (rows.topMargin + UndoRedoHistoryComponent::rowHeight * boundary) + 1.0f;
    }

    class UndoRedoHistoryTest : public ::testing::Test
    {
    protected:
        UndoRedoHistoryTest()
        {
            editFiveNotes (document);
            editFiveNotes (twin);
            document.editor->addAndMakeVisible (button);
            button.setBounds (600, 20, 30, 30);
            // The panel reports through this function whether the button must ignore the click
            // that closed the list. The fixture keeps the last report for the tests.
            history.storeReopenGuard = [this] (bool guard) { reopenGuard = guard; };
        }

        MainComponent& editor() const { return *document.editor; }

        TrackPanelDocument document, twin;
        juce::ToggleButton button;
        // Declared after the button and the document because it is built from pointers to both;
        // C++ also destroys it before them.
        UndoRedoHistory history { nullptr, &button, document.editor.get(), &document.panel() };
        bool reopenGuard = false;
    };
}

TEST_F (UndoRedoHistoryTest, JumpingBackThreeStepsEqualsThreeUndos)
{
    history.open();
    auto& rows = history.rows;
    ASSERT_EQ (rows.entryCount(), 5);
    EXPECT_EQ (rows.currentRow, 0) << "nothing undone: the line above the top row";
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (history.getParentComponent(), &editor());

    // The pointer on the line under the third row marks three steps for undoing.
    rows.mouseMove (mouseAt (rows, boundaryY (rows, 3)));
    EXPECT_EQ (rows.highlightedRow, 3);
    EXPECT_TRUE (rows.undoMark);
    EXPECT_TRUE (history.undoLabelMark);
    EXPECT_FALSE (history.redoLabelMark);

    rows.mouseUp (mouseAt (rows, boundaryY (rows, 3)));
    twin.editor->undo (3);
    // Five steps have the indices 0 to 4, and 4 means nothing undone, so three steps back give
    // index 1. The current row is 4 less that index, here 3.
    EXPECT_EQ (editor().getSession().model.getHistoryIndex(), 1);
    EXPECT_EQ (editor().getSession().model.getHistoryIndex(), twin.model().getHistoryIndex());
    EXPECT_EQ (document.model().findSource (document.leadSource)->pitch.values(),
               twin.model().findSource (twin.leadSource)->pitch.values());
    EXPECT_EQ (rows.currentRow, 3);
    EXPECT_TRUE (history.getParentComponent() != nullptr) << "a jump keeps the list open";

    // An undo from the editor moves the line one row further.
    editor().undo (1);
    history.refresh();
    EXPECT_EQ (rows.currentRow, 4);

    // Up to the top boundary and Return redoes everything; the next move is ignored.
    for (int i = 0; i < 6; ++i)
        history.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (rows.highlightedRow, 0) << "Up stops at the top";
    EXPECT_TRUE (rows.redoMark);
    EXPECT_TRUE (history.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (editor().getSession().model.getHistoryIndex(), 4);
    rows.mouseMove (mouseAt (rows, boundaryY (rows, 2)));
    EXPECT_EQ (rows.highlightedRow, -1) << "ignored once";
    rows.mouseMove (mouseAt (rows, boundaryY (rows, 2)));
    EXPECT_EQ (rows.highlightedRow, 2);

    // A jump without a highlight does nothing; a double click closes.
    rows.mouseExit (mouseAt (rows, 0.0f));
    rows.jumpToHighlighted (false);
    EXPECT_EQ (editor().getSession().model.getHistoryIndex(), 4);
    rows.mouseUp (mouseAt (rows, boundaryY (rows, 2), 2));
    EXPECT_EQ (history.getParentComponent(), nullptr);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (editor().getSession().model.getHistoryIndex(), 4);
}

TEST_F (UndoRedoHistoryTest, EntriesMemoryAndClear)
{
    history.updateLayout();
    const auto& entries = history.rows.entries;
    ASSERT_EQ (entries.size(), 5u);
    for (const auto& [name, position] : entries)
    {
        EXPECT_TRUE (name.isNotEmpty());
        EXPECT_TRUE (position == "-" || position.containsChar (':')) << position;
    }

    const auto bytes = UndoRedoHistoryComponent::historyMemoryUsage (document.panel());
    int64_t expected = 0;
    // Works the figure out again from the model: 36 bytes for each record plus 4 for each old or
    // new value. A record with one old and one new value counts 36 + 8 = 44.
    for (const auto& entry : document.model().getHistory())
        for (const auto& record : entry.records)
            expected += 36 + 4 * (int64_t) (record.oldValues.size() + record.newValues.size() + record.oldInts.size() + record.newInts.size());
    EXPECT_EQ (bytes, expected);
    EXPECT_GT (bytes, 36 * 5);
    EXPECT_EQ (history.memoryBytes, bytes);

    history.clearHistoryClicked();
    EXPECT_TRUE (document.model().getHistory().empty());
    EXPECT_EQ (history.rows.entryCount(), 0);
    EXPECT_EQ (history.memoryBytes, 0);
    EXPECT_EQ (history.rows.getHeight(), 25) << "room for the empty line";
    EXPECT_EQ (history.rows.getWidth(), 126);
}

TEST_F (UndoRedoHistoryTest, PanelHeightLimitsAndClosingByItsButton)
{
    for (int i = 0; i < 20; ++i)
        document.model().editSelectedNotesPitch ({ { document.leadSource, { 6 } } }, 0.1f * (float) i, true, document.leadClip);

    editor().setSize (1000, 600);
    history.updateLayout();
    EXPECT_EQ (history.getHeight(), 324) << "never taller than 324";
    // Of the 324 pixels, 50 + 27 + 1 are not part of the viewport, which leaves 246 for the
    // scrolling rows.
    EXPECT_EQ (history.viewport.getHeight(), 324 - 50 - 27 - 1);
    EXPECT_EQ (history.getWidth(), history.rows.getWidth() + 10 + 4) << "with the scroll bar";

    editor().setSize (1000, 300);
    history.updateLayout();
    // The 20 is the button's y from the fixture. The result, 241, is below the fixed limit of 324,
    // so here the editor's height decides.
    EXPECT_EQ (history.getHeight(), 300 - 20 - 39) << "nor taller than the room under the button less 39";

    // A press on the button closes the list with the guard, so that the same click cannot reopen it.
    history.open();
    // The event belongs to the button although the list receives it, which lets the list tell a
    // press on its own button from one elsewhere. The press on the editor further down closes the
    // list too, but leaves the guard false.
    history.mouseDown (mouseAt (button, 5.0f));
    EXPECT_EQ (history.getParentComponent(), nullptr);
    EXPECT_TRUE (reopenGuard);

    history.open();
    history.mouseDown (mouseAt (*editor().getOverviewPanel(), 5.0f));
    EXPECT_NE (history.getParentComponent(), nullptr) << "the overview may be used with the list open";
    history.mouseDown (mouseAt (editor(), 5.0f));
    EXPECT_EQ (history.getParentComponent(), nullptr);
    EXPECT_FALSE (reopenGuard);
}

TEST_F (UndoRedoHistoryTest, TheControlBarsButtonOpensTheEditorsOwnPanelAndItsClosingClickDoesNotReopenIt)
{
    auto& bar = *editor().getControlBar();
    // The cast is needed to reach the rows through the control bar's pointer, and the null check
    // has to come before the first use.
    auto* panel = dynamic_cast<UndoRedoHistory*> (bar.history);
    ASSERT_NE (panel, nullptr) << "every editor's control bar has its history";

    click (bar.historyButton);
    ASSERT_EQ (panel->getParentComponent(), &editor());
    EXPECT_TRUE (bar.historyButton.getToggleState());
    EXPECT_EQ (panel->rows.entryCount(), 5) << "laid out for the rows when it opened";
    EXPECT_GT (panel->getHeight(), 27 + 50);
    const auto buttonArea = editor().getLocalArea (&bar.historyButton, bar.historyButton.getLocalBounds());
    EXPECT_EQ (panel->getY(), buttonArea.getBottom());
    EXPECT_LE (panel->getRight(), editor().getWidth() - 10);

    // The press of a click on the button reaches the open panel first and closes it.
    panel->mouseDown (mouseEvent (bar.historyButton));
    click (bar.historyButton);
    EXPECT_EQ (panel->getParentComponent(), nullptr);
    EXPECT_FALSE (bar.historyButton.getToggleState());

    click (bar.historyButton);
    EXPECT_EQ (panel->getParentComponent(), &editor());
    EXPECT_EQ (panel->rows.currentRow, 0);
    // No refresh call follows here, because the editor's own commands have to update the open list
    // themselves.
    editor().undoOneStep();
    EXPECT_EQ (panel->rows.currentRow, 1) << "the open list follows the Undo command";
    editor().redoOneStep();
    EXPECT_EQ (panel->rows.currentRow, 0);
    editor().closeUndoRedoHistory();
    EXPECT_EQ (panel->getParentComponent(), nullptr);
    EXPECT_FALSE (bar.historyButton.getToggleState());
    click (bar.historyButton);
    EXPECT_EQ (panel->getParentComponent(), &editor()) << "closed by the editor, no guard";
    editor().closeUndoRedoHistory();
}

TEST (UndoRedoHistoryFormats, MemoryFigures)
{
    struct Case { int64_t bytes; const char* text; };
    // Each limit still belongs to the smaller unit: 1024 is shown in bytes and 1025 as 1.0 kB. 5LL
    // << 31 is ten times 2^30, hence 10.0 GB; the LL keeps the shift from overflowing an int.
    for (const auto c : { Case { 0, "0 byte" }, Case { 1024, "1024 byte" }, Case { 1025, "1.0 kB" },
                          Case { 1048576, "1024.0 kB" }, Case { 1048577, "1.0 MB" },
                          Case { 1LL << 30, "1024.0 MB" }, Case { (1LL << 30) + 1, "1.0 GB" }, Case { 3LL << 30, "3.0 GB" },
                          Case { 5LL << 31, "10.0 GB" } })
        EXPECT_EQ (UndoRedoHistory::memoryText (c.bytes), c.text) << c.bytes;
}

TEST (UndoRedoHistoryFormats, BarAndBeatPositions)
{
    // Four beats a bar at 120 BPM from 1 s: beat lines every 0.5 s, bars every 2 s, 3 bars.
    HistoryBeatLines lines;
    // Thirteen lines run from 1.0 to 7.0 s. The last one closes the third bar, which is why there
    // is also a fourth bar time at 7.0 s.
    for (int beat = 0; beat <= 12; ++beat)
    {
        lines.beatTimes.push_back (1.0 + 0.5 * beat);
        lines.barStarts.push_back (beat % 4 == 0);
    }
    for (int bar = 0; bar <= 3; ++bar)
        lines.barTimes.push_back (1.0 + 2.0 * bar);

    struct Case { double t; int beatsPerBar; const char* text; };
    // 3.6 s lies in the bar from 3.0 s, after its second beat line at 3.5 s, so it reads 2.2; with
    // twelve beats a bar the beat takes two digits, 2.02. Times before the first line or after the
    // last give an empty text.
    for (const auto c : { Case { 1.0, 4, "1.1" }, Case { 3.0, 4, "2.1" }, Case { 3.6, 4, "2.2" }, Case { 4.99, 4, "2.4" },
                          Case { 6.7, 4, "3.4" }, Case { 0.9, 4, "" }, Case { 7.1, 4, "" }, Case { 3.6, 12, "2.02" } })
        EXPECT_EQ (UndoRedoHistoryComponent::formatBarBeat (c.beatsPerBar, c.t, lines), c.text) << c.t;

    HistoryBeatLines single;
    single.beatTimes = { 1.0 };
    single.barTimes = { 1.0 };
    single.barStarts = { true };
    EXPECT_EQ (UndoRedoHistoryComponent::formatBarBeat (4, 1.0, single), "") << "one line holds no time";
}
