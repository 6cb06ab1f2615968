/*
 * Lists the history newest first and lets the user pick a position to jump to. Positions are
 * boundaries from 0 to the number of entries: the rows above currentRow are undone steps, those
 * below it are applied ones. rebuild() reads the entries and sets the size; mouse or arrow keys
 * then set highlightedRow, from which updateUndoRedoMarks() derives the direction, also for the
 * owning panel's labels. jumpToHighlighted() turns the distance between the two boundaries into a
 * number of undo or redo steps.
 */
#include "UndoRedoHistoryComponent.h"

#include "model/DocumentModel.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/sidepanels/UndoRedoHistory.h"
#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int recordBaseBytes = 36;

    /** The index of the line at or before t, bisecting; -1 when t lies before the first line. */
    int lineAtOrBefore (const std::vector<double>& lines, double t)
    {
        const auto after = std::upper_bound (lines.begin(), lines.end(), t);
        return static_cast<int> (after - lines.begin()) - 1;
    }

    bool holds (const std::vector<double>& lines, double t)
    {
        // Both ends count as inside. A single line spans no range, so at least two are needed.
        return lines.size() >= 2 && t >= lines.front() && t <= lines.back();
    }

    juce::String clockText (float seconds)
    {
        // The cap keeps the value within int range for the cast. Fractions are dropped, so 75.9
        // gives 01:15, and minutes may grow past two digits: 6000 gives 100:00.
        const auto s = static_cast<int> (std::floor (std::min (seconds, 3.0e8f)));
        return juce::String::formatted ("%02i:%02i", s / 60, s % 60);
    }
}

UndoRedoHistoryComponent::UndoRedoHistoryComponent (MainComponent* owningEditor, TrackPanel* panelOfEditor,
                                                    UndoRedoHistory* owningPanel)
    : editor (owningEditor), trackPanel (panelOfEditor), panel (owningPanel), font (PelinorFonts::arial (12.0f, 0.04f))
{
    // The keyboard focus stays with the owning panel, which handles the keys for this list.
    setWantsKeyboardFocus (false);
}

juce::String UndoRedoHistoryComponent::formatBarBeat (int beatsPerBar, double t, const HistoryBeatLines& lines)
{
    // A time outside either grid gives an empty text rather than an extrapolated position.
    if (! std::isfinite (t) || ! holds (lines.barTimes, t) || ! holds (lines.beatTimes, t))
        return {};

    const auto bar = 1 + lineAtOrBefore (lines.barTimes, t);
    auto beat = lineAtOrBefore (lines.beatTimes, t);
    int steps = 0;
    // Counts beats back to the nearest bar start, or to the first beat if none is flagged. With
    // bars at 0, 2 and 4 and beats every 0.5, t = 2.6 is in bar 2 at beat index 5; one step back
    // reaches the bar start at index 4, giving "2.2", or "2.02" with 12 beats per bar.
    while (beat > 0 && ! (static_cast<size_t> (beat) < lines.barStarts.size() && lines.barStarts[(size_t) beat]))
    {
        --beat;
        ++steps;
    }

    constexpr int twoDigitBeats = 10;
    const auto beatText = beatsPerBar >= twoDigitBeats ? juce::String::formatted ("%02i", steps + 1) : juce::String (steps + 1);
    return juce::String (bar) + "." + beatText;
}

std::vector<std::pair<juce::String, juce::String>> UndoRedoHistoryComponent::historyEntries (const TrackPanel& trackPanel,
                                                                                            const HistoryBeatLines* beatLines)
{
    std::vector<std::pair<juce::String, juce::String>> result;
    const auto* document = trackPanel.getDocument();
    if (document == nullptr)
        return result;

    for (const auto& [name, time] : document->historyList())
    {
        // The dash stays for entries with a negative or non-finite time. In beat display without
        // beat lines the clock text is used instead.
        juce::String position = "-";
        if (std::isfinite (time) && time >= 0.0f)
            position = trackPanel.showsBeats() && beatLines != nullptr
                         ? formatBarBeat (trackPanel.getBeatGridSettings().beatsPerBar, time, *beatLines)
                         : clockText (time);
        result.emplace_back (name, position);
    }

    return result;
}

int64_t UndoRedoHistoryComponent::historyMemoryUsage (const TrackPanel& trackPanel)
{
    int64_t bytes = 0;
    const auto* document = trackPanel.getDocument();
    if (document == nullptr)
        return bytes;

    // Counts the stored values plus a fixed amount per record, not names or spare vector capacity.
    // A record with 10 old and 10 new floats and no ints adds 36 + 40 + 40 = 116 bytes.
    for (const auto& entry : document->getHistory())
        for (const auto& record : entry.records)
            bytes += recordBaseBytes
                   + static_cast<int64_t> (record.oldValues.size() * sizeof (float) + record.newValues.size() * sizeof (float)
                                           + record.oldInts.size() * sizeof (int32_t) + record.newInts.size() * sizeof (int32_t));
    return bytes;
}

//==============================================================================
void UndoRedoHistoryComponent::updateCurrentRow()
{
    const auto n = entryCount();
    const auto k = trackPanel != nullptr && trackPanel->getDocument() != nullptr ? trackPanel->getDocument()->getHistoryIndex() : -1;
    // The history index counts from the oldest entry, the rows from the newest. With n = 5, index
    // 4 gives row 0 (nothing undone), index 1 gives row 3 and -1 gives row 5 (all undone). The
    // limits keep the row inside the list even when the history has changed since the last
    // rebuild.
    currentRow = juce::jlimit (0, n, n - k - 1);
}

void UndoRedoHistoryComponent::rebuild()
{
    HistoryBeatLines lines;
    const bool haveLines = beatLinesSource != nullptr && beatLinesSource (lines);
    entries = trackPanel != nullptr ? historyEntries (*trackPanel, haveLines ? &lines : nullptr)
                                    : std::vector<std::pair<juce::String, juce::String>>();
    // Has to follow the new entries, as the row depends on their count. The old highlight is
    // dropped because it may not exist in the new list.
    updateCurrentRow();
    highlightedRow = -1;

    constexpr int leastWidth = 126, leastHeight = 25, textPadding = 20 + 26;
    int widest = 0;
    // Name and position share one line, so they are measured together, in the same font that
    // paint() uses.
    for (const auto& [name, position] : entries)
        widest = std::max (widest, static_cast<int> (std::ceil (font.getStringWidthFloat (name + position))));

    setSize (std::max (leastWidth, widest + textPadding),
             std::max (leastHeight, rowHeight * entryCount() + bottomMargin + topMargin));
}

void UndoRedoHistoryComponent::updateUndoRedoMarks()
{
    undoMark = redoMark = false;
    if (highlightedRow != -1)
    {
        // Lower row numbers are newer, so a highlight above the current boundary means redo and
        // one below it undo. On the boundary itself neither mark is set.
        redoMark = highlightedRow < currentRow;
        undoMark = currentRow < highlightedRow;
    }

    if (panel != nullptr)
    {
        panel->undoLabelMark = undoMark;
        panel->redoLabelMark = redoMark;
        panel->repaint();
    }
}

void UndoRedoHistoryComponent::jumpToHighlighted (bool fromKey)
{
    if (highlightedRow != -1 && editor != nullptr)
    {
        // The boundary distance is the step count: from row 1 to row 4 is undo (3), from row 4 to
        // row 1 is redo (3).
        if (currentRow < highlightedRow)
            editor->undo (highlightedRow - currentRow);
        else if (highlightedRow < currentRow)
            editor->redo (currentRow - highlightedRow);

        currentRow = highlightedRow;
        highlightedRow = -1;
    }

    // After a jump by key, the next mouse move is swallowed, so a pointer resting over the list
    // does not highlight a row again at once.
    if (fromKey)
        ignoreNextMove = true;

    undoMark = redoMark = false;
    if (panel != nullptr)
    {
        panel->undoLabelMark = panel->redoLabelMark = false;
        panel->repaint();
    }
    repaint();
}

//==============================================================================
void UndoRedoHistoryComponent::highlightAt (const juce::MouseEvent& e)
{
    const auto n = entryCount();
    const auto span = static_cast<float> (getHeight() - bottomMargin - topMargin);
    // Rounds to the nearest boundary instead of picking the row under the pointer. If four rows
    // span 80 pixels, 29 pixels below the top margin gives 1.45 and so boundary 1, while 31 gives
    // 1.55 and so 2. Positions past the last row are held at n; an empty list gives -1.
    const auto row = n > 0 && span > 0.0f ? juce::roundToInt ((e.position.y - (float) topMargin) / span * (float) n) : -1;
    highlightedRow = row < 0 ? -1 : std::min (row, n);
    updateUndoRedoMarks();
    repaint();
}

void UndoRedoHistoryComponent::mouseMove (const juce::MouseEvent& e)
{
    if (ignoreNextMove)
    {
        ignoreNextMove = false;
        return;
    }
    highlightAt (e);
}

void UndoRedoHistoryComponent::mouseExit (const juce::MouseEvent&)
{
    highlightedRow = -1;
    updateUndoRedoMarks();
    repaint();
}

void UndoRedoHistoryComponent::mouseUp (const juce::MouseEvent& e)
{
    // The first release of a double click has already made the jump, so the second only closes the
    // panel.
    if (e.getNumberOfClicks() > 1)
    {
        if (panel != nullptr)
            UndoRedoHistory::closePanel (*panel, false);
        return;
    }

    jumpToHighlighted (false);
    // The jump cleared the highlight, so it is worked out again for the pointer's present place.
    highlightAt (e);
    repaint();
}

//==============================================================================
void UndoRedoHistoryComponent::paintBracket (juce::Graphics& g, float yc, float yh) const
{
    const auto w = static_cast<float> (getWidth());
    // The bracket starts at the current boundary yc and closes at the highlighted one yh. The sign
    // makes the rounded corners bend the right way in both directions.
    const auto direction = yh > yc ? 1.0f : -1.0f;   // down for an undo, up for a redo
    constexpr float radius = 3.0f;

    juce::Path bracket;
    bracket.startNewSubPath (5.5f, yc);
    bracket.lineTo (5.5f, yh - direction * radius);
    bracket.quadraticTo (5.5f, yh, 5.5f + radius, yh);
    bracket.lineTo (w - 5.5f - radius, yh);
    bracket.quadraticTo (w - 5.5f, yh, w - 5.5f, yh - direction * radius);
    bracket.lineTo (w - 5.5f, yc);
    g.setColour (juce::Colour (redoMark ? redoColour : undoColour));
    g.strokePath (bracket, juce::PathStrokeType (1.0f));
}

void UndoRedoHistoryComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey28)));
    g.setFont (font);

    if (entries.empty())
    {
        g.setColour (juce::Colour (Palette::grey8C));
        g.drawText ("History Empty", 0, topMargin, w, rowHeight, juce::Justification::centred, true);
        return;
    }

    // The line marks the top edge of row currentRow, so it separates undone steps from applied
    // ones and lies below the last row when everything is undone.
    const auto yc = static_cast<float> (topMargin + rowHeight * currentRow) - 0.5f;
    g.setColour (juce::Colour (Palette::greyC8));
    g.drawLine (3.0f, yc, static_cast<float> (w) - 3.0f, yc);

    // Drawn before the texts, so the names stay on top of the bracket.
    if (highlightedRow != -1 && (undoMark || redoMark))
        paintBracket (g, yc, static_cast<float> (topMargin + rowHeight * highlightedRow) - 0.5f);

    const auto n = entryCount();
    for (int i = 0; i < n; ++i)
    {
        // Entries are stored oldest first, so row 0 takes the last one.
        const auto& [name, position] = entries[(size_t) (n - 1 - i)];
        juce::uint32 colour = Palette::greyF0;
        // Only the rows a jump would change get the redo or undo colour; other undone rows are
        // grey. With currentRow 2, highlighting 4 colours rows 2 and 3 as undo, while highlighting
        // 1 colours row 1 as redo and leaves row 0 grey.
        if (i < currentRow)
            colour = highlightedRow != -1 && highlightedRow <= i ? redoColour : Palette::grey78;
        else if (i < highlightedRow)
            colour = undoColour;

        const auto y = topMargin + rowHeight * i;
        g.setColour (juce::Colour (colour));
        g.drawText (name, 10, y, w - 20, rowHeight, juce::Justification::centredLeft, true);
        g.drawText (position, 10, y, w - 20, rowHeight, juce::Justification::centredRight, true);
    }
}
