// What the editor hands its side bar.

#include "ui/editor/MainComponent.h"

#include "persistence/MidiReference.h"
#include "session/HostTrackServices.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/TrackPanel.h"

void MainComponent::followHostTempo()
{
    // The host is asked for a change only once both pointers are known to be set.
    if (pluginBase == nullptr || sideBar == nullptr || ! pluginBase->hostTempoChanged())
        return;

    const auto tempo = pluginBase->currentHostTempo();
    // The tempo and both numbers of the time signature come from one reading, so they belong
    // together.
    sideBar->setHostTempo (tempo.bpm, tempo.numerator, tempo.denominator);
}

void MainComponent::ownerKeyChanged()
{
    if (sideBar != nullptr)
        sideBar->joinProject (false);

    if (trackPanel != nullptr)
        getTrackPanelServices()->updateDocumentLength();
}

void MainComponent::midiReferenceInstalled()
{
    if (sideBar != nullptr)
        sideBar->midiReferenceImported();
}

bool MainComponent::importMidiReference (const juce::String& path)
{
    const auto ok = session.getMidiReferenceData().importFile (path);

    if (! ok)
    {
        // Shown after the drop or menu action that asked has finished, over this editor if it is still there.
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<MainComponent> (this)] {
            if (editor != nullptr)
                editor->showInfoWindow (InfoWindow::okSmall, MidiReference::readErrorTitle, MidiReference::readErrorText,
                                        false);
        });
        return false;
    }

    // Reached only after a successful import: the side bar takes up the new reference first, then
    // the session reports the change.
    midiReferenceInstalled();
    session.notifyContentChanged (-1, false);
    return true;
}

//==================================================================================================
VoiceStateValues MainComponent::captureVoiceState() const
{
    // Needs an existing side bar, as does applyVoiceState(); neither checks for one.
    return sideBar->voiceStateValues();
}

void MainComponent::applyVoiceState (const VoiceStateValues& values)
{
    sideBar->applyVoiceState (values);
}

void MainComponent::applyHarmonyVoices (const RenderParameters::VoiceSettingsList& voices)
{
    // Replaces all rows and publishes them without adding history steps.
    harmonizerPanel->showVoices (voices);
}

// Must run while the old document is still in place, so that a visible pitch correction is
// cancelled before its document goes.
void MainComponent::documentWillBeReplaced()
{
    if (trackPanel != nullptr)
        trackPanel->cancelVisibleAutoPitchCorrection();
}

void MainComponent::documentReplaced()
{
    if (trackPanel != nullptr)
    {
        // The panel first catches up with the new model, then takes its size, and the display
        // lists are rebuilt last.
        getTrackPanelServices()->refreshAfterModelChange (true, false, false);
        getTrackPanelServices()->updateSize();
        getTrackPanelServices()->rebuildDisplayLists();
    }
}

void MainComponent::trackDataCollected()
{
    // Without a track panel there is no current clip to validate.
    if (trackPanel != nullptr)
        getTrackPanelServices()->validateCurrentClip();
}
