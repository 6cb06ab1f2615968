// Scale choice: chromatic or a key and scale, hover previews, the detected scales and the
// double-click snap choices.

#include "SideBar.h"

#include "model/ScaleDefinition.h"
#include "persistence/MidiReference.h"
#include "ui/editor/MainComponent.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    // A combo box reports id 0 when nothing is selected, so real ids start at 1. Table index n has
    // id n + 2: note 0 is id 2, note 11 is id 13.
    constexpr int noChoiceId = 1, firstEntryId = 2;
    enum SnapChoice { pitchCentreChoice = 1, scaleChoice = 2, midiReferenceChoice = 3 };

    /** The combo's entry index (id - 2), or -1 for "-" or nothing. */
    int entryOf (const juce::ComboBox& box)
    {
        const auto id = box.getSelectedId();
        return id >= firstEntryId ? id - firstEntryId : -1;
    }
}

std::pair<int, int> SideBar::selectedScale() const
{
    const auto note = entryOf (scaleNoteComboBox);
    const auto scale = entryOf (scaleTypeComboBox);

    // Both halves or neither: a key without a scale type gives (-1, -1), so callers never get a
    // half choice from here.
    if (note < 0 || scale < 0)
        return { -1, -1 };
    return { note, scale };
}

void SideBar::setScale (int note, int scale, bool switchScaleOn)
{
    // Stored or detected numbers outside the tables choose nothing.
    const auto noteId = note >= 0 && note < 12 ? note + firstEntryId : noChoiceId;
    const auto scaleId = isValidScaleIndex (scale) ? scale + firstEntryId : noChoiceId;
    // Note 12 or an invalid scale index selects id 1, the "-" entry. Listeners run before each
    // call returns, so they can see the new note beside the old scale.
    scaleNoteComboBox.setSelectedId (noteId, juce::sendNotificationSync);
    scaleTypeComboBox.setSelectedId (scaleId, juce::sendNotificationSync);

    // Switched on last, so its listeners find both boxes already holding the new choice.
    if (switchScaleOn)
        scaleToggle.setToggleState (true, juce::sendNotificationSync);
}

// Ends a hover preview. previewScale changes only the panel, so the toggles and boxes still hold
// the user's choice and can be painted from again.
void SideBar::restoreChosenScaleDisplay()
{
    auto* p = panel();
    if (p == nullptr)
        return;

    p->setScaleDisplay (showScaleColorsToggle.getToggleState());
    if (scaleToggle.getToggleState())
        p->setScale (entryOf (scaleNoteComboBox), entryOf (scaleTypeComboBox));
    else
        p->setScale (-1, -1);
}

void SideBar::previewScale (int note, int scale)
{
    auto* p = panel();
    if (p == nullptr)
        return;

    // A missing half ("-") previews no scale.
    if (note == -1 || scale == -1)
    {
        p->setScaleDisplay (showScaleColorsToggle.getToggleState());
        p->setScale (-1, -1);
        return;
    }

    // -2 keeps the chosen half.
    if (note == -2)
        note = entryOf (scaleNoteComboBox);
    if (scale == -2)
        scale = entryOf (scaleTypeComboBox);

    // Colours are forced on so that the preview shows even with the colour toggle off;
    // restoreChosenScaleDisplay goes back to the toggle's value.
    p->setScaleDisplay (true);
    p->setScale (note, scale);
}

// Brings the panel, the snap choices and the colour toggle in line with the scale controls.
// Refresh also tells the session that content changed; store writes the choice to the project.
void SideBar::applyScaleSettings (bool refresh, bool store)
{
    const auto [note, scale] = selectedScale();
    const bool scaleOn = scaleToggle.getToggleState();
    const bool hasScale = scaleOn && note >= 0 && scale >= 0;

    if (auto* p = panel())
    {
        p->setScale (hasScale ? note : -1, hasScale ? scale : -1);
        p->setScaleDisplay (hasScale && showScaleColorsToggle.getToggleState());
    }

    updateDoubleClickSnapChoices();
    refreshCommandState();

    showScaleColorsToggle.setEnabled (scaleOn);
    showScaleColorsToggle.setTooltip (scaleOn ? juce::String() : juce::String ("Set Scale to Enable"));
    showScaleColorsToggle.setComponentID (scaleOn ? juce::String() : juce::String ("alwaysToolTip"));

    if (refresh)
        owner.getSession().notifyContentChanged (-1, false);

    if (store)
    {
        // The combo ids are stored, not table indices: note 0 is written as 2 and "-" as 1.
        storeProject ("ScaleNote", scaleNoteComboBox.getSelectedId());
        storeProject ("Scale", scaleTypeComboBox.getSelectedId());
    }
}

void SideBar::setDetectedScales (std::vector<ScaleCandidate> candidates)
{
    detectedScales = std::move (candidates);

    // An empty result replaces the list but keeps the last detected key and the button's enabled
    // state.
    if (! detectedScales.empty())
    {
        detectedNote = detectedScales.front().tonic;
        detectedScale = detectedScales.front().scaleIndex;
        showDetectedScalesButton.setEnabled (true);
    }
}

void SideBar::detectedScalesChooserClosed (bool apply)
{
    // The time stamp lets showDetectedScalesChooser ignore the click that closed the popup. The
    // settings are stored either way; apply only decides whether the session is notified.
    detectedScalesChooserClosedMs = juce::Time::currentTimeMillis();
    applyScaleSettings (apply, true);
    showDetectedScalesButton.setToggleState (false, juce::dontSendNotification);
}

void SideBar::switchScaleOn()
{
    scaleToggle.setToggleState (true, juce::sendNotificationSync);
}

void SideBar::showDetectedScalesChooser()
{
    constexpr juce::int64 reopenBlockMs = 300;
    // The toggle state marks the popup as open. Closed at 1000 ms, a click at 1300 ms is ignored
    // and one at 1301 ms opens it again.
    if (showDetectedScalesButton.getToggleState()
        || juce::Time::currentTimeMillis() - detectedScalesChooserClosedMs <= reopenBlockMs)
        return;

    showDetectedScalesButton.setToggleState (true, juce::dontSendNotification);

    const auto button = showDetectedScalesButton.getBounds();
    auto& chooser = detectedScalesChooser;
    chooser.setBounds (button.getX(), button.getBottom(), button.getWidth(), button.getHeight());
    // Filled before its height is read below, as the popup is sized from the list.
    chooser.list.setCandidates (detectedScales);

    const auto listHeight = chooser.list.getHeight();
    const auto buttonTop = owner.getLocalPoint (this, button.getPosition()).y;
    constexpr int bottomMargin = 20, scrollBarRoom = 10;
    // With an owner 800 high and a 20 high button at y 600, 160 pixels remain. A list of 200 then
    // gets a popup of 162 and scrolls; one of 100 gets 102, a pixel of border above and below.
    const auto available = owner.getHeight() - button.getHeight() - buttonTop - bottomMargin;

    int chooserHeight = listHeight + 2;
    int listWidth = chooser.getWidth();
    if (available < listHeight)
    {
        chooserHeight = std::max (0, available + 2);
        listWidth = chooser.getWidth() - scrollBarRoom;
    }

    chooser.viewport.setBounds (1, 1, chooser.getWidth() - 2, std::max (0, chooserHeight - 2));
    chooser.list.setSize (listWidth, listHeight);
    chooser.setSize (chooser.getWidth(), chooserHeight);

    chooser.setVisible (true);
    addAndMakeVisible (chooser);
    // The popup is a member of the side bar, so the last argument keeps JUCE from deleting it when
    // the modal state ends.
    chooser.enterModalState (true, nullptr, false);
}

void SideBar::updateDoubleClickSnapChoices()
{
    const bool scaleAvailable = scaleToggle.getToggleState();
    const bool midiAvailable = midiReferenceInfo().fileName.isNotEmpty() && showMidiReferenceToggle.getToggleState();

    // Read before clear, which resets the selection to 0.
    const auto selected = doubleClickSnapComboBox.getSelectedId();
    doubleClickSnapComboBox.clear (juce::dontSendNotification);
    doubleClickSnapComboBox.addItem ("Pitch Center", pitchCentreChoice);
    doubleClickSnapComboBox.addItem ("Scale", scaleChoice);
    doubleClickSnapComboBox.addItem ("Midi Ref.", midiReferenceChoice);
    doubleClickSnapComboBox.setItemEnabled (scaleChoice, scaleAvailable);
    doubleClickSnapComboBox.setItemEnabled (midiReferenceChoice, midiAvailable);

    // A choice whose entry has just been disabled falls back to the pitch centre: with "Scale" (2)
    // selected and the scale off, the box shows 1. No listener hears of it.
    const bool unusable = selected == 0 || (selected == scaleChoice && ! scaleAvailable)
                          || (selected == midiReferenceChoice && ! midiAvailable);
    doubleClickSnapComboBox.setSelectedId (unusable ? pitchCentreChoice : selected, juce::dontSendNotification);
}
