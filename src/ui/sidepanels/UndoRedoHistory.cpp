/*
 * Shows the undo list in a scrolling viewport between a header with the Undo and Redo labels and a
 * footer with memory use and the clear button. open() attaches the panel to the editor and starts
 * global mouse listening; closePanel() undoes both, but the object lives on for the next opening.
 * Having a parent is what counts as being open. The embedded rows hold the current and highlighted
 * positions, and the keys handled here move that highlight before asking the rows to jump.
 * updateLayout() rereads the history, while refresh() only follows the position within the list
 * already read.
 */
#include "UndoRedoHistory.h"

#include "model/DocumentModel.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/sidepanels/OverviewPanel.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    juce::Colour scaled (juce::uint32 argb) { return BrightnessManager::scaled (juce::Colour (argb)); }
}

UndoRedoHistory::UndoRedoHistory (ControlBar* owningBar, juce::Button* button, MainComponent* owningEditor,
                                  TrackPanel* panelOfEditor)
    : rows (owningEditor, panelOfEditor, this),
      controlBar (owningBar),
      editor (owningEditor),
      trackPanel (panelOfEditor),
      undoRedoButton (button)
{
    // The false keeps ownership here: rows is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&rows, false);
    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (Palette::greyAAAlphaE6));
    viewport.setTopLeftPosition (1, headerHeight);
    addAndMakeVisible (viewport);

    clearHistoryButton.setButtonText ("Clear History");
    clearHistoryButton.onClick = [this] { clearHistoryClicked(); };
    addAndMakeVisible (clearHistoryButton);

    dropShadower.setOwner (this);
    memoryBytes = trackPanel != nullptr ? UndoRedoHistoryComponent::historyMemoryUsage (*trackPanel) : 0;
    setWantsKeyboardFocus (true);
}

UndoRedoHistory::~UndoRedoHistory()
{
    // The panel may be destroyed while still open, and the desktop would then keep a dangling
    // listener.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

//==============================================================================
void UndoRedoHistory::updateLayout()
{
    // The rows must be rebuilt first, since the sizes below come from their new width and height.
    rows.rebuild();
    memoryBytes = trackPanel != nullptr ? UndoRedoHistoryComponent::historyMemoryUsage (*trackPanel) : 0;

    // Rows 126 wide and 25 high give P = 25 + 27 + 50 + 1 = 103, V = 25 and W = 128. Rows 400 high
    // are capped at P = 324, leaving V = 246, so the list scrolls and W also makes room for the
    // scroll bar.
    auto P = std::min (rows.getHeight() + headerHeight + footerHeight + 1, maximumHeight);
    if (editor != nullptr && undoRedoButton != nullptr)
    {
        const auto buttonY = editor->getLocalArea (undoRedoButton, undoRedoButton->getLocalBounds()).getY();
        // A is the distance from the button's top to the editor's bottom. With A = 300 and P =
        // 324, 260 is less than 324, so P becomes 261. In a very low editor P and V can turn
        // negative, hence the limits to 0 when the sizes are set.
        const auto A = editor->getHeight() - buttonY;
        constexpr int roomBelow = 40;
        if (A - roomBelow < P)
            P = A - (roomBelow - 1);
    }

    const auto V = P - footerHeight - headerHeight - 1;
    const auto W = V < rows.getHeight() ? rows.getWidth() + viewport.getScrollBarThickness() + 4 : rows.getWidth() + 2;

    viewport.setSize (W - 1, std::max (0, V));
    setSize (W, std::max (0, P));
    clearHistoryButton.setBounds (W / 2 - clearButtonWidth / 2, P - 24, clearButtonWidth, 18);
    scrollToRow (true);
}

void UndoRedoHistory::scrollToRow (bool useCurrent)
{
    // Both values are boundaries between rows, not rows: boundary b lies above row b, and -1 means
    // there is none to show.
    const auto boundary = useCurrent ? rows.currentRow : rows.highlightedRow;
    if (boundary == -1)
        return;

    const auto y = UndoRedoHistoryComponent::rowHeight * boundary;
    const auto top = viewport.getViewPositionY(), height = viewport.getViewHeight();

    // Moving down brings the row below the boundary into view, moving up the row above it. At
    // boundary 0 the upward target is negative, and the viewport limits it to the top.
    if (y >= top + height)
        viewport.setViewPosition (0, y - height + UndoRedoHistoryComponent::rowHeight);
    else if (top >= y)
        viewport.setViewPosition (0, y - UndoRedoHistoryComponent::rowHeight);
}

void UndoRedoHistory::refresh()
{
    // A closed panel needs no update because open() lays everything out again.
    if (getParentComponent() == nullptr)
        return;

    // The marks compare the highlight with the current row, so that row has to be brought up to
    // date first.
    rows.updateCurrentRow();
    rows.updateUndoRedoMarks();
    rows.repaint();
    scrollToRow (true);
    repaint();
}

void UndoRedoHistory::clearHistoryClicked()
{
    // The pending edit is cancelled before the history is cleared, and the layout then rereads the
    // list, its memory use and its size.
    if (trackPanel != nullptr)
        trackPanel->cancelPendingEdit();
    if (editor != nullptr)
        editor->getSession().getDocument().clearHistory();
    updateLayout();
}

void UndoRedoHistory::open()
{
    // An open panel already has a parent, so a second call changes nothing and does not register
    // the listener again.
    if (editor == nullptr || getParentComponent() != nullptr)
        return;

    juce::Desktop::getInstance().addGlobalMouseListener (this);
    if (undoRedoButton != nullptr)
        undoRedoButton->setToggleState (true, juce::dontSendNotification);

    // The layout sets the width that the positioning below relies on.
    updateLayout();
    editor->addAndMakeVisible (this);

    const auto button = undoRedoButton != nullptr ? editor->getLocalArea (undoRedoButton, undoRedoButton->getLocalBounds())
                                                  : juce::Rectangle<int>();
    constexpr int edgeGap = 10;
    // Shifts the panel left by whatever would pass the edge gap. With an editor 800 wide, a button
    // at x = 700 and a panel 128 wide, the shift is 128 - 90 = 38, so the panel spans 662 to 790.
    setTopLeftPosition (button.getX() - std::max (0, getWidth() - (editor->getWidth() - button.getX() - edgeGap)),
                        button.getBottom());
    toFront (false);

    // A component can take the focus only while showing; the focus brings the arrow, Return and
    // Escape keys to keyPressed().
    if (isShowing())
        grabKeyboardFocus();
}

void UndoRedoHistory::closePanel (UndoRedoHistory& panel, bool reopenGuard)
{
    if (auto* parent = panel.getParentComponent())
        parent->removeChildComponent (&panel);

    juce::Desktop::getInstance().removeGlobalMouseListener (&panel);

    // The callback is optional. Each close stores a value, so a false also replaces an earlier
    // true.
    if (panel.storeReopenGuard != nullptr)
        panel.storeReopenGuard (reopenGuard);

    // The toggle state is changed without notification, so the button's click handlers do not run
    // in response.
    if (panel.undoRedoButton != nullptr)
        panel.undoRedoButton->setToggleState (false, juce::dontSendNotification);
}

//==============================================================================
juce::String UndoRedoHistory::memoryText (int64_t bytes)
{
    constexpr double kilo = 1024.0, mega = kilo * 1024.0, giga = mega * 1024.0;
    const auto b = static_cast<double> (bytes);

    // The comparisons are strict: 1024 bytes still reads "1024 byte", while 1536 reads "1.5 kB".
    if (b > giga) return juce::String::formatted ("%.1f GB", b / giga);
    if (b > mega) return juce::String::formatted ("%.1f MB", b / mega);
    if (b > kilo) return juce::String::formatted ("%.1f kB", b / kilo);
    return juce::String (bytes) + " byte";
}

void UndoRedoHistory::paint (juce::Graphics& g)
{
    const auto W = getWidth(), P = getHeight();
    g.fillAll (scaled (Palette::grey2A));
    g.setColour (scaled (Palette::grey20));
    g.drawRect (0, 0, W, P, 1);

    // The half-pixel offset puts the one-pixel line on a single column: for W = 128 it is centred
    // at 63.5 and fills column 63.
    const auto middle = static_cast<float> (W / 2) - 0.5f;
    g.setColour (juce::Colour (Palette::greyFA));
    g.drawLine (middle, 7.0f, middle, 19.0f);

    g.setFont (PelinorFonts::arial (12.5f, 0.06f));
    g.setColour (juce::Colour (undoLabelMark ? UndoRedoHistoryComponent::undoColour : Palette::greyF0));
    g.drawText ("Undo", W / 2 - 46, 4, 40, 20, juce::Justification::centredRight, false);
    g.setColour (juce::Colour (redoLabelMark ? UndoRedoHistoryComponent::redoColour : Palette::greyF0));
    g.drawText ("Redo", W / 2 + 5, 4, 40, 20, juce::Justification::centredLeft, false);

    const auto footerTop = static_cast<float> (P - footerHeight);
    g.setColour (scaled (Palette::grey1E));
    g.drawLine (0.0f, footerTop, static_cast<float> (W), footerTop);

    g.setFont (PelinorFonts::arial (11.5f));
    g.setColour (juce::Colour (Palette::greyDC));
    g.drawText ("Memory Usage: " + memoryText (memoryBytes), 0, P - footerHeight + 3, W, 20, juce::Justification::centred, true);
}

bool UndoRedoHistory::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        rows.jumpToHighlighted (true);
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        closePanel (*this, false);
        return true;
    }

    const bool up = key == juce::KeyPress::upKey, down = key == juce::KeyPress::downKey;
    if (! up && ! down)
        return false;

    // Without a highlight the arrows start from the current position. The range is 0 to
    // entryCount() inclusive, because n entries have n + 1 boundaries; at either end the key is
    // still consumed but the highlight stays put.
    const auto from = rows.highlightedRow != -1 ? rows.highlightedRow : rows.currentRow;
    if (up && from > 0)
        rows.highlightedRow = from - 1;
    else if (down && from < rows.entryCount())
        rows.highlightedRow = from + 1;

    rows.updateUndoRedoMarks();
    rows.repaint();
    scrollToRow (false);
    return true;
}

bool UndoRedoHistory::isUsableWhileOpen (const juce::Component* component) const
{
    if (editor == nullptr || component == nullptr)
        return false;

    const auto within = [component] (const juce::Component* target)
    {
        // A press reports the innermost component, so children of an accepted control have to
        // count as well.
        return target != nullptr && (component == target || target->isParentOf (component));
    };

    if (within (editor->getOverviewPanel()) || within (&editor->getTrackViewport().getHorizontalScrollBar())
        || within (&editor->getTrackViewport().getVerticalScrollBar()))
        return true;

    return trackPanel != nullptr
        && (within (&trackPanel->getHorizontalZoomSlider()) || within (&trackPanel->getVerticalZoomSlider())
            || within (&trackPanel->getAmplitudeZoomSlider()) || within (&trackPanel->getVerticalZoomButton())
            || within (&trackPanel->getOverviewButton()));
}

void UndoRedoHistory::mouseDown (const juce::MouseEvent& e)
{
    const auto* pressed = e.originalComponent;
    // As a global listener this also receives presses on other components. The search for a parent
    // starts above the pressed component, so the panel itself needs its own test.
    if (pressed == this || (pressed != nullptr && pressed->findParentComponentOfClass<UndoRedoHistory>() != nullptr))
        return;

    // A press on the panel's own button passes true as the guard, because the click that follows
    // would otherwise open the panel again.
    if (! isUsableWhileOpen (pressed))
        closePanel (*this, pressed == undoRedoButton);
}
