/*
 * Links the side bar's MIDI reference widgets to the reference held by the session. Showing the
 * reference or choosing a track writes to it, calls update() to bring the widgets in line and then
 * referenceChanged() to tell the session; transposing and using the tempo skip update(). Whether a
 * reference counts as loaded is decided by its file name, and update() derives the enabled states
 * and texts from that.
 */
#include "MidiReferenceControls.h"

#include "persistence/MidiReference.h"
#include "ui/editor/MainComponent.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    constexpr double largestTranspose = 24.0;
    constexpr const char* alwaysToolTip = "alwaysToolTip";
}

MidiReferenceControls::MidiReferenceControls (MainComponent& owner, Widgets widgets, TempoApplier applyTempo)
    : editor (owner), w (widgets), tempoApplier (std::move (applyTempo))
{
    // Whole semitones from -24 to 24, two octaves either way.
    w.transposeSlider.setRange (-largestTranspose, largestTranspose, 1.0);
    w.transposeSlider.setTextValueSuffix (" st");
    w.openButton.onClick = [this] { openButtonClicked(); };
    w.showToggle.onClick = [this] { reference().setShown (w.showToggle.getToggleState()); update(); referenceChanged(); };
    w.trackComboBox.onChange = [this] { reference().setSelectedTrackId (w.trackComboBox.getSelectedId()); update(); referenceChanged(); };
    w.transposeSlider.onValueChange = [this] { transposeChanged(); };
    w.tempoButton.onClick = [this] { tempoButtonClicked(); };
    update();
}

MidiReferenceControls::~MidiReferenceControls()
{
    // The handlers capture this object and the widgets outlive it, so a click after destruction
    // would call into freed memory if they stayed set.
    for (juce::Button* b : std::initializer_list<juce::Button*> { &w.openButton, &w.showToggle, &w.tempoButton })
        b->onClick = nullptr;
    w.trackComboBox.onChange = nullptr;
    w.transposeSlider.onValueChange = nullptr;
}

MidiReference& MidiReferenceControls::reference() const   { return editor.getSession().getMidiReferenceData(); }
bool MidiReferenceControls::loaded() const
{
    // Asking makes no reference: the editor has none until one is loaded.
    return editor.getSession().midiReference != nullptr && editor.getSession().midiReference->getInfo().fileName.isNotEmpty();
}

void MidiReferenceControls::openButtonClicked()
{
    // One button serves both actions; the loaded state picks which, matching the text update()
    // gave it.
    if (loaded())
    {
        removeReference();
        return;
    }

    // The chooser is a member because launchAsync returns at once and the dialog needs its object
    // until the callback has run.
    chooser = std::make_unique<juce::FileChooser> ("Open Midi File...", juce::File(), "*.mid;*.midi");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& fc) {
                              // A cancelled dialog gives an empty File, and the current reference
                              // stays.
                              if (fc.getResult() != juce::File())
                                  importFile (fc.getResult().getFullPathName());
                          });
}

bool MidiReferenceControls::importFile (const juce::String& path)
{
    // A failed import returns before any widget is touched.
    if (! editor.importMidiReference (path))
        return false;

    referenceInstalled();
    return true;
}

void MidiReferenceControls::referenceInstalled()
{
    // The list is filled first, then the toggle is set, because update() reads the toggle to
    // decide on automatic pitch correction. The toggle is set without notification, so its click
    // handler does not run.
    refillTracks();
    w.showToggle.setToggleState (true, juce::dontSendNotification);
    update();
}

void MidiReferenceControls::refillTracks()
{
    // Clearing and selecting are silent here; otherwise the change handler would write a passing
    // selection back to the reference.
    w.trackComboBox.clear (juce::dontSendNotification);

    for (const auto& [id, name] : reference().getTrackItems())
        w.trackComboBox.addItem (name, id);

    w.trackComboBox.setSelectedId (reference().getSelectedTrackId(), juce::dontSendNotification);
}

void MidiReferenceControls::removeReference()
{
    reference().install ({});
    reference().setShown (false);
    reference().setTranspose (0.0);
    w.showToggle.setToggleState (false, juce::dontSendNotification);
    // Unlike in refillTracks(), a lost selection is announced: the change handler runs later,
    // stores id 0 (nothing selected) and updates once more.
    w.trackComboBox.clear (juce::sendNotificationAsync);
    update();
    referenceChanged();
}

void MidiReferenceControls::update()
{
    const auto isLoaded = loaded();
    const auto dawTempo = usesDawTempo != nullptr && usesDawTempo();

    w.trackLabel.setEnabled (isLoaded);
    // The tempo button needs a loaded reference and an editor that keeps its own tempo. With no
    // usesDawTempo callback set, the editor counts as keeping its own.
    w.tempoButton.setEnabled (isLoaded && ! dawTempo);
    w.tempoButton.setTooltip (isLoaded && dawTempo ? dawTempoTooltip : "");
    w.tempoButton.setComponentID (isLoaded && dawTempo ? alwaysToolTip : "");

    for (juce::Component* c : std::initializer_list<juce::Component*> { &w.trackComboBox, &w.showToggle, &w.transposeLabel,
                                                                        &w.transposeSlider })
        c->setEnabled (isLoaded);

    if (isLoaded)
    {
        const auto& info = reference().getInfo();
        // A reference in 3/4 at 92.5 reads "Use 3/4 Beat and 92.50 BPM".
        w.tempoButton.setButtonText (juce::String::formatted ("Use %i/%i Beat and %.2f BPM", info.numerator, info.denominator, info.tempo));
        w.nameLabel.setText (info.fileName, juce::dontSendNotification);
        w.nameLabel.setTooltip (info.path);
        w.openButton.setButtonText ("Remove");
    }
    else
    {
        w.tempoButton.setButtonText ("-");
        w.nameLabel.setText ("-", juce::dontSendNotification);
        w.nameLabel.setTooltip ({});
        w.openButton.setButtonText ("Open");
        // If the slider was not at 0, transposeChanged() runs later and stores the 0. At 0
        // already, the slider sends nothing, so repeated updates cause no further calls.
        w.transposeSlider.setValue (0.0, juce::sendNotificationAsync);
    }

    if (onControlsUpdated != nullptr)
        onControlsUpdated();

    if (editor.getTrackPanel() != nullptr)
        editor.getTrackPanel()->setAutoPitchCorrectionEnabled (isLoaded && w.showToggle.getToggleState());

    // An editor still building its side bar has no menus to refresh yet.
    if (editor.getSideBar() != nullptr)
        editor.commandStatusChanged();
}

void MidiReferenceControls::transposeChanged()
{
    reference().setTranspose (w.transposeSlider.getValue());

    if (editor.getTrackPanel() != nullptr)
        editor.getTrackPanel()->setAutoPitchCorrectionEnabled (loaded() && w.showToggle.getToggleState());

    referenceChanged();
}

void MidiReferenceControls::tempoButtonClicked()
{
    if (! loaded())
        return;

    const auto& info = reference().getInfo();
    // Without an applier no tempo is handed over, but the session is still told.
    if (tempoApplier != nullptr)
        tempoApplier (info.tempo, juce::String::formatted ("%i/%i", info.numerator, info.denominator));

    referenceChanged();
}

void MidiReferenceControls::referenceChanged()
{
    editor.getSession().notifyContentChanged (-1, false);
}
