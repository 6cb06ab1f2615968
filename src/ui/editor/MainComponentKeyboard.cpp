// Single keys of the editor and the keys it watches while they are held (N, R, M, S). Modified
// presses of the plain letter keys go on to the command manager or the host.

#include "MainComponent.h"

#include "ControlBar.h"
#include "ShortcutsPanel.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
// Shift counts as well, so Shift+N is not taken for a plain N.
bool isModifiedPress (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
}

// Lets the key tests use capitals only: 'n' (110) becomes 110 - 97 + 65 = 78, which is 'N'. Other
// codes pass unchanged.
int upperCaseKeyCode (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}
}

// Returning true uses up the key, false passes it on. The order matters: keys tested before the
// isModifiedPress check work with modifiers held, while the letters and digits after it count only
// when pressed plain.
bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    const auto code = upperCaseKeyCode (key);

    if (code == juce::KeyPress::backspaceKey)
        return stopPlayback();

    if (code == juce::KeyPress::spaceKey)
    {
        // A clip preview ends first; in the plug-ins Space belongs to the host's transport.
        if (session.previewActive.load())
        {
            resetTransientState();
            return true;
        }
        // In a plug-in the first operand is false, so togglePlayback is not called and the key is
        // passed on.
        return session.isStandalone() && togglePlayback();
    }

    if (trackPanel == nullptr)
        return false;

    auto& panel = *trackPanel;

    if (code == juce::KeyPress::escapeKey)
    {
        panel.cancelPendingEdit();
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        panel.applyPendingEdit();
        return true;
    }

    const bool zoomIn = code == '+' || code == juce::KeyPress::numberPadAdd;
    if (zoomIn || code == '-' || code == juce::KeyPress::numberPadSubtract)
    {
        // Ctrl and Alt are handed over as options of the zoom, which is why this test stands
        // before the modifier check.
        panel.startKeyZoom (zoomIn, key.getModifiers().isCtrlDown(), key.getModifiers().isAltDown());
        return true;
    }

    if (code == 'X')
    {
        // The editor's in every mode, so that X never reaches the host.
        if (panel.getEditMode() == TrackPanel::pitchAmplitudeMode && ! panel.cancelVisibleAutoPitchCorrection())
            panel.showAutoPitchCorrectPanel();
        return true;
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        // Sent synchronously, so the view has moved before the automatic zoom below looks at it.
        trackViewport.getHorizontalScrollBar().moveScrollbarInPages (code == juce::KeyPress::leftKey ? -1 : 1,
                                                                     juce::sendNotificationSync);
        panel.autoZoomIfEnabled (TrackPanel::leftRightKeysTrigger);
        return true;
    }

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        constexpr int arrowSteps = 3;
        trackViewport.getVerticalScrollBar().moveScrollbarInSteps (code == juce::KeyPress::upKey ? -arrowSteps : arrowSteps,
                                                                   juce::sendNotificationAsync);
        return true;
    }

    if (isModifiedPress (key))
        return false;

    // The notification makes a key press act like a click, since the button's listeners run before
    // this returns.
    const auto flip = [] (juce::Button& button) { button.setToggleState (! button.getToggleState(), juce::sendNotificationSync); };

    switch (code)
    {
        case '0':
            if (controlBar != nullptr)
                flip (controlBar->sideBarButton);
            // The key is used up even without a control bar, so it does not reach the host; the
            // other letters here do the same.
            return true;

        case 'A': panel.setAutoCycleAroundNotes(); return true;

        case 'C':
            if (controlBar != nullptr && controlBar->cycleButton.isEnabled())
                flip (controlBar->cycleButton);
            return true;

        case 'E':
            // Ignored while a mouse press is active in the track panel, so the history cannot
            // change in the middle of a drag.
            if (controlBar != nullptr && ! panel.isPressActive())
            {
                auto& bar = *controlBar;

                if (! bar.historyButton.getToggleState())
                {
                    bar.showUndoRedoHistory();
                }
                else
                {
                    if (bar.history != nullptr)
                    {
                        // The list listens to mouse events of the whole desktop, so it is taken
                        // off that list before it is hidden.
                        juce::Desktop::getInstance().removeGlobalMouseListener (bar.history);
                        bar.history->setVisible (false);
                    }
                    // No notification here, as the closing work is already done above.
                    bar.historyButton.setToggleState (false, juce::dontSendNotification);
                }
            }
            return true;

        case 'F':
            if (sideBar != nullptr)
                sideBar->toggleFollowCursor();
            return true;

        case 'N':
            // Held keys switch on here and off in checkReleasedKeys or endHeldKeys. Key repeat
            // calls this again while N is down, so switching on twice must do no harm.
            if (controlBar != nullptr)
                controlBar->toggleNotesTemporary (true);
            return true;

        case 'P':
            if (sideBar != nullptr && ! panel.isPressActive())
                sideBar->togglePreviewEditingSound();
            return true;

        case 'M': panel.setMidiNotesToFront (true); return true;
        case 'R': panel.setReferenceToFront (true); return true;
        case 'S': panel.setPreviewKeyDown (true); return true;
        case 'Z': panel.verticalAutoZoom(); return true;

        case 'O':
            panel.getOverviewButton().setToggleState (! panel.getOverviewButton().getToggleState(), juce::sendNotificationSync);
            return true;

        case 'Q':
        {
            // getShortcutsPanel builds the panel if needed, so Q works before the shortcuts were
            // ever opened.
            auto& quickHelp = getShortcutsPanel().getQuickHelpToggle();
            quickHelp.setToggleState (! quickHelp.getToggleState(), juce::sendNotificationSync);
            return true;
        }

        default:
            return false;
    }
}

bool MainComponent::keyStateChanged (bool)
{
    checkReleasedKeys();
    // Only watches: the key change is left for other components to handle.
    return false;
}

// Runs on any key change and asks for the real state of each held key, as JUCE does not say which
// key was released. With N and R down, letting go of R ends only the reference display. Keys that
// were never pressed are switched off again too.
void MainComponent::checkReleasedKeys()
{
    if (trackPanel == nullptr)
        return;

    if (! keyState.isKeyDown ('N') && controlBar != nullptr)
        controlBar->toggleNotesTemporary (false);
    if (! keyState.isKeyDown ('R'))
        trackPanel->setReferenceToFront (false);
    if (! keyState.isKeyDown ('M'))
        trackPanel->setMidiNotesToFront (false);
    if (! keyState.isKeyDown ('S'))
        trackPanel->setPreviewKeyDown (false);
}

// Switches all four held keys off without asking the keyboard, for the case that their release can
// no longer be seen here.
void MainComponent::endHeldKeys()
{
    if (trackPanel == nullptr)
        return;

    if (controlBar != nullptr)
        controlBar->toggleNotesTemporary (false);
    trackPanel->setReferenceToFront (false);
    trackPanel->setMidiNotesToFront (false);
    trackPanel->setPreviewKeyDown (false);
}

void MainComponent::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    if (trackPanel == nullptr)
        return;

    // Shift is passed on as a state rather than a key press, and the repaint shows its effect at
    // once.
    trackPanel->setShiftDown (modifiers.isShiftDown());
    trackPanel->repaint();
}

void MainComponent::focusLost (FocusChangeType)
{
    releaseHeldKeysUnlessFocused();
}

void MainComponent::focusOfChildComponentChanged (FocusChangeType)
{
    // Also called when the focus moves between two children of the editor; the shared check below
    // keeps held keys going in that case, since it counts the children's focus as the editor's.
    releaseHeldKeysUnlessFocused();
}

void MainComponent::releaseHeldKeysUnlessFocused()
{
    // A key released while another window has the focus is never reported here.
    if (! hasKeyboardFocus (true))
        endHeldKeys();
}
