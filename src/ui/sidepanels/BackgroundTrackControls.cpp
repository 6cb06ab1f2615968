/*
 * Connects the side bar's background widgets to the session's render parameters. The session's
 * background source is the one record of whether a file is loaded, and the button's role follows
 * from it. open() prepares a looping source first and then installs it under renderLockA; remove()
 * stops playback and clears it under the same lock. Both then update the label and button and lay
 * out the track panel's overlay controls again.
 */
#include "BackgroundTrackControls.h"

#include "analysis/AudioFormats.h"
#include "ui/editor/InfoWindow.h"
#include "ui/editor/MainComponent.h"
#include "ui/trackpanel/TrackPanel.h"

#include <cmath>

BackgroundTrackControls::BackgroundTrackControls (MainComponent& owner, Widgets widgets) : editor (owner), w (widgets)
{
    // Has to happen before open(), since createReaderFor picks from the registered formats.
    AudioFormats::registerAll (formats);
    w.panSlider.setRange (-100.0, 100.0, 1.0);
    w.panSlider.onValueChange = [this] { editor.getSession().renderParameters.setBackgroundPan (w.panSlider.getValue()); };
    w.openButton.onClick = [this] { openButtonClicked(); };
    w.openButton.setButtonText ("Open");
    w.fileLabel.setText ("-", juce::dontSendNotification);
}

BackgroundTrackControls::~BackgroundTrackControls()
{
    // The callbacks capture this, and the widgets live longer, so they must not keep them.
    w.panSlider.onValueChange = nullptr;
    w.openButton.onClick = nullptr;
}

bool BackgroundTrackControls::isLoaded() const
{
    return editor.getSession().renderParameters.getBackgroundSource() != nullptr;
}

void BackgroundTrackControls::openButtonClicked()
{
    // Decided by the loaded state, not by the button's text.
    if (isLoaded())
    {
        remove();
        return;
    }

    // Held in a member because launchAsync returns at once and the chooser must live until its
    // callback runs.
    chooser = std::make_unique<juce::FileChooser> ("Open Background File...", juce::File(), filePatterns);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& fc) {
                              // A cancelled dialog returns an empty file.
                              if (fc.getResult() != juce::File())
                                  open (fc.getResult());
                          });
}

bool BackgroundTrackControls::open (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        editor.showInfoWindow (InfoWindow::okSmall, readErrorTitle, readErrorText, false);
        relayOutPanel();
        return false;
    }

    // Read now because release() below gives the reader away to the source, which then deletes it.
    const auto channels = static_cast<int> (reader->numChannels);
    const auto rate = reader->sampleRate;
    auto source = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    source->setLooping (true);

    // Starts where the voice plays now; the render-ahead prepares it for its rate.
    const auto playSeconds = editor.getTrackPanel() != nullptr ? static_cast<double> (editor.getTrackPanel()->getPlayPosition()) : 0.0;
    // The position counts samples at the file's own rate: 2.5 seconds at 44100 Hz is sample
    // 110250. A position that is not finite or not above zero leaves the source at its start.
    if (std::isfinite (playSeconds) && playSeconds > 0.0 && rate > 0.0)
        source->setNextReadPosition (static_cast<juce::int64> (playSeconds * rate));

    {
        // Held only for the exchange, so the slow opening of the file does not block other holders
        // of the lock.
        const juce::ScopedLock lock (editor.getSession().renderLockA);
        editor.getSession().renderParameters.setBackgroundSource (std::move (source), channels);
    }

    w.fileLabel.setText (file.getFileName(), juce::dontSendNotification);
    w.fileLabel.setTooltip (file.getFullPathName());
    w.openButton.setButtonText ("Remove");
    relayOutPanel();
    return true;
}

void BackgroundTrackControls::remove()
{
    // Playback ends before the source is taken away, and before the lock is held.
    editor.stopPlayback();

    {
        const juce::ScopedLock lock (editor.getSession().renderLockA);
        editor.getSession().renderParameters.setBackgroundSource (nullptr, 0);
    }

    w.fileLabel.setText ("-", juce::dontSendNotification);
    w.fileLabel.setTooltip ({});
    w.openButton.setButtonText ("Open");
    relayOutPanel();
}

void BackgroundTrackControls::relayOutPanel()
{
    // The editor may have no track panel, and then there is nothing to lay out.
    if (editor.getTrackPanel() != nullptr)
        editor.getTrackPanel()->layoutOverlayControls();
}
