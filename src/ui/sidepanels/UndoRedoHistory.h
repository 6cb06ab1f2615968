#pragma once

#include "ui/lookandfeel/LabelButton.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/sidepanels/UndoRedoHistoryComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ControlBar;

/** The drop-down list of undo steps under the control bar's undo/redo button: it jumps to any
    position in the history in one go, shows what the history holds in memory and clears it. A child
    of its editor only while open, and then a global mouse listener that closes it on a press
    elsewhere. Message thread. */
class UndoRedoHistory : public juce::Component
{
public:
    UndoRedoHistory (ControlBar* controlBar, juce::Button* undoRedoButton, MainComponent* editor, TrackPanel* trackPanel);
    ~UndoRedoHistory() override;

    void updateLayout();
    void refresh();
    void scrollToRow (bool useCurrent);
    void clearHistoryClicked();

    /** Opens the panel under its button (what the control bar does on a click). */
    void open();

    /** Closes it; the guard keeps the button's closing click from reopening it. */
    static void closePanel (UndoRedoHistory& panel, bool reopenGuard);

    /** "%.1f GB", "%.1f MB", "%.1f kB" or "%i byte". */
    static juce::String memoryText (int64_t bytes);

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void inputAttemptWhenModal() override   { closePanel (*this, false); }

    int32_t headerHeight = 27;
    int32_t footerHeight = 50;
    int32_t clearButtonWidth = 110;
    juce::DropShadower dropShadower { juce::DropShadow (juce::Colour (Palette::blackAlpha80), 10, {}) };
    UndoRedoHistoryComponent rows;
    ControlBar* const controlBar;
    MainComponent* const editor;
    TrackPanel* const trackPanel;
    juce::Button* const undoRedoButton;
    juce::Viewport viewport;
    LabelButton clearHistoryButton { 1 };
    bool undoLabelMark = false, redoLabelMark = false;
    int64_t memoryBytes = 0;

    /** Where the control bar keeps the reopen guard; set by the control bar. */
    std::function<void (bool reopenGuard)> storeReopenGuard;

    static constexpr int maximumHeight = 324;
    static constexpr int scrollBarThickness = 10;

private:
    bool isUsableWhileOpen (const juce::Component* component) const;

    JUCE_DECLARE_NON_COPYABLE (UndoRedoHistory)
};
