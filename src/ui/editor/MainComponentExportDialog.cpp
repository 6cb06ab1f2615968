// The editor's export dialog: opening it over the editor and closing its modal panels.

#include "ui/editor/MainComponent.h"

#include "persistence/GlobalPropertiesFile.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/ExportDialog.h"
#include "ui/editor/ProgressPanel.h"
#include "ui/sidepanels/SideBar.h"

// Built on first use and then kept, so the dialog's controls hold their settings from one opening
// to the next.
ExportDialog& MainComponent::getExportDialog()
{
    if (exportDialog == nullptr)
        exportDialog = std::make_unique<ExportDialog> (*this, getGlobalPropertiesFile());

    return *exportDialog;
}

void MainComponent::showExportDialog()
{
    auto& dialog = getExportDialog();

    // Stops a second opening while the dialog is in front, and any opening during a running
    // export.
    if (juce::Component::getCurrentlyModalComponent() == &dialog || session.isExportRunning())
        return;

    // A stereo first clip (or none at all) exports both channels.
    const auto first = session.trackRenderers.begin();
    const auto source = first != session.trackRenderers.end() ? first->second->getSharedSource() : nullptr;

    // A mono first clip leaves the channel choice as it was, and so does a renderer without a
    // source.
    if (first == session.trackRenderers.end() || (source != nullptr && source->numChannels > 1))
        dialog.channelsBox.setSelectedId (2, juce::sendNotificationAsync);

    // Disabling an option also clears its tick, so a hidden leftover choice cannot reach the
    // export. Enabling it leaves the tick alone.
    const auto enableOrUntick = [] (juce::ToggleButton& toggle, bool enabled)
    {
        toggle.setEnabled (enabled);

        if (! enabled)
            toggle.setToggleState (false, juce::dontSendNotification);
    };

    // A negative cycle start means that no cycle is set.
    enableOrUntick (dialog.cycleToggle, timeBar.getCycleStart() >= 0.0f);
    enableOrUntick (dialog.backgroundToggle, session.renderParameters.getBackgroundSource() != nullptr);

    modalPanelShown = true;
    commandStatusChanged();
    dialog.setCentrePosition (getLocalBounds().getCentre());
    addAndMakeVisible (dialog);
    dialog.enterModalState (true, nullptr, false);
    // The dialog hears of the editor's moves and size changes while it is open.
    addComponentListener (&dialog);
}

//==================================================================================================
int MainComponent::exportMidiTo (const juce::File& target, juce::String& error)
{
    return session.exportMidiTo (target, sideBar->timeSignatureText(), error);
}

// Stops playback, asks for a target file and writes the MIDI export there. Playback stays stopped
// if the chooser is cancelled.
void MainComponent::exportMidi()
{
    session.transportState = 0;
    session.renderActive = false;
    session.playStateTime = juce::Time::getHighResolutionTicks();

    auto folder = session.lastExportFolder;
    const auto mainAudio = session.stateValues.mainAudioPath;

    // Without an earlier export folder the main audio's own folder is offered. For /music/song.wav
    // the folder becomes /music and the name song.mid.
    if (folder.isEmpty() && juce::File::isAbsolutePath (mainAudio))
        folder = juce::File (mainAudio).getParentDirectory().getFullPathName();

    const auto name = juce::File::isAbsolutePath (mainAudio) ? juce::File (mainAudio).getFileNameWithoutExtension() + ".mid"
                                                             : juce::String ("Export.mid");
    // An empty or relative folder falls back to the user's home directory.
    const auto base = juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto target = askForFile ({ "Midi Export...", base.getChildFile (folder.isEmpty() ? juce::String ("Export.mid") : name),
                                      "*.mid", true, false });

    // An empty file means that the chooser was cancelled, which is no error.
    if (target == juce::File())
        return;

    juce::String error;

    // A negative result is a failure, and error then holds the text to show.
    if (exportMidiTo (target, error) < 0)
        showMessage ({ EditorMessage::plain, "Error", error, false, {} });
}

//==================================================================================================
void MainComponent::startAudioExport (const juce::String& format, double sampleRate, int bitsPerSample, int numChannels,
                                      bool includeBackground, bool cycleOnly)
{
    // Checked before anything is touched: with no clip or renderer to export, playback goes on and
    // no chooser opens.
    if (session.model.findClip (EditingSession::exportedClipId) == nullptr || session.firstClipRenderer() == nullptr)
        return;

    // Playback stops and stays stopped, whatever the chooser's answer.
    session.transportState = 0;
    session.renderActive = false;
    session.playStateTime = juce::Time::getHighResolutionTicks();

    const auto extension = session.exportExtensionFor (format);
    const auto target = askForFile ({ "Export...", session.defaultExportFile (extension), "*" + extension, true, false });

    if (target == juce::File())
        return;

    juce::String error;

    // The format values and both options go to the session unchanged; this method adds only the
    // target and the error message.
    if (! session.exportAudioTo (target, format, sampleRate, bitsPerSample, numChannels, includeBackground, cycleOnly, error))
        showMessage ({ EditorMessage::plain, "Error", error, false, {} });
}

//==================================================================================================
void MainComponent::showExportProgress (std::atomic<double>& progress)
{
    if (exportProgressPanel == nullptr)
        exportProgressPanel = std::make_unique<ProgressPanel> (progress, "Export...", juce::String());

    // Repeated calls during one export leave the open panel as it is.
    if (exportProgressPanel->isCurrentlyModal (false))
        return;

    exportProgressPanel->setCentrePosition (getLocalBounds().getCentre());
    addAndMakeVisible (*exportProgressPanel);
    // Modal without taking the keyboard focus, and not deleted on dismissal, because a unique_ptr
    // owns the panel.
    exportProgressPanel->enterModalState (false, nullptr, false);
}

void MainComponent::hideExportProgress()
{
    if (exportProgressPanel == nullptr)
        return;

    // Leaves the modal state before the panel is taken out of the editor. The panel object stays
    // for the next export.
    if (exportProgressPanel->isCurrentlyModal (false))
        exportProgressPanel->exitModalState (1);

    removeChildComponent (exportProgressPanel.get());
}
