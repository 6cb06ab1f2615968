#pragma once

#include "ui/lookandfeel/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class MainComponent;
class TrackPanel;
class UndoRedoHistory;

/** The beat and bar lines a history position is told against (seconds, ascending). */
struct HistoryBeatLines
{
    std::vector<double> beatTimes, barTimes;
    std::vector<bool> barStarts;   // per beat line: a bar starts there
};

/** The rows of the undo history view: one per undo step, newest at the top, with a line at the
    current position in the history. The pointer picks a boundary; a click jumps there. */
class UndoRedoHistoryComponent : public juce::Component
{
public:
    UndoRedoHistoryComponent (MainComponent* editor, TrackPanel* trackPanel, UndoRedoHistory* panel);

    void rebuild();
    void updateCurrentRow();
    void updateUndoRedoMarks();
    void jumpToHighlighted (bool fromKey);
    int entryCount() const noexcept { return static_cast<int> (entries.size()); }

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The (name, position) texts of the editor's history, oldest first. */
    static std::vector<std::pair<juce::String, juce::String>> historyEntries (const TrackPanel& trackPanel,
                                                                              const HistoryBeatLines* beatLines);

    /** "bar.beat" of the time, or "" when the time lies outside the lines. */
    static juce::String formatBarBeat (int beatsPerBar, double time, const HistoryBeatLines& lines);

    /** What the history holds, in bytes (an estimate from element counts); 64-bit, since a long
        session's history can pass 2 GB. */
    static int64_t historyMemoryUsage (const TrackPanel& trackPanel);

    MainComponent* const editor;
    TrackPanel* const trackPanel;
    UndoRedoHistory* const panel;
    std::vector<std::pair<juce::String, juce::String>> entries;
    int32_t currentRow = 0;
    int32_t highlightedRow = -1;
    int32_t topMargin = 2, bottomMargin = 4;
    bool undoMark = false, redoMark = false;
    bool ignoreNextMove = false;
    juce::Font font;

    /** Where beat positions come from while the panel shows beats; null tells times as mm:ss. */
    std::function<bool (HistoryBeatLines&)> beatLinesSource;

    static constexpr int rowHeight = 20;
    static constexpr juce::uint32 undoColour = Palette::undoRed, redoColour = Palette::redoBlue;

private:
    void highlightAt (const juce::MouseEvent& e);
    void paintBracket (juce::Graphics& g, float yc, float yh) const;

    JUCE_DECLARE_NON_COPYABLE (UndoRedoHistoryComponent)
};
