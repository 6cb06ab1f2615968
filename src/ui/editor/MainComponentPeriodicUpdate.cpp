// The editor's share of the manager's 20 ms tick: the views follow the transport or the host, and
// work that other threads only flagged is done here, on the message thread.

#include "MainComponent.h"

#include "persistence/TransferRecorder.h"
#include "platform/HostEnvironment.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/ControlBar.h"
#include "ui/sidepanels/OverviewPanel.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    constexpr double hostStopTimeout = 0.3;          // seconds without a host position change
    constexpr float recordingEndMargin = 3.0f;       // seconds before the document end
    constexpr float recordingExtension = 10.0f;
    constexpr double focusNoticeDuration = 1500.0;   // ms
    const juce::String transferWriteFailure = "Could not write the transfer file...";

    double secondsBetween (int64_t earlierTicks, int64_t laterTicks)
    {
        return juce::Time::highResolutionTicksToSeconds (laterTicks - earlierTicks);
    }
}

void MainComponent::periodicUpdate()
{
    periodicUpdateAt (juce::Time::getHighResolutionTicks(), juce::Time::getMillisecondCounter());
}

// Both clocks come in as arguments, so one tick works with one fixed time throughout: high
// resolution ticks for the transport, milliseconds for the fading notice.
void MainComponent::periodicUpdateAt (int64_t nowTicks, juce::uint32 nowMilliseconds)
{
    switch (session.getRunMode())
    {
        case RunMode::standalone:  updateStandaloneTransport (nowTicks); break;
        case RunMode::plugin:      updatePluginTransport (nowTicks); break;
        case RunMode::ara:         updateAraTransport (nowTicks); break;
        case RunMode::unattached:  break;
    }

    updateFocusNotice (nowMilliseconds);
    followHostTempo();

    // Last: a deferred box may delete its editor.
    if (session.isPluginMode())
    {
        reportUnsupportedOutputRate();
        showDeferredMessages();
    }
}

void MainComponent::showPlayPosition (float seconds)
{
    trackPanel->setPlayPosition (seconds);
    timeBar.playPosition = seconds;
}

void MainComponent::updateStandaloneTransport (int64_t nowTicks)
{
    // Playback ends once the first clip's ring has been played out, not when rendering stops.
    if (! session.renderActive.load() && session.transportState.load() != 0)
        if (const auto* first = session.firstClipRenderer(); first != nullptr && first->ring.getFill() == 0)
        {
            session.realtimeRendering = true;
            session.transportState = 0;
            session.playStateTime = nowTicks;
        }

    // With neither playback nor preview running, the last peak would otherwise stay on the slider,
    // which is set from outputPeak a few lines below.
    if (session.transportState.load() == 0 && ! session.previewActive.load())
        session.outputPeak = 0.0f;

    // The play head counts output samples, and dividing by the rate gives seconds: 88200 samples
    // at 44100 Hz show as 2.0.
    showPlayPosition (static_cast<float> (session.playHeadPosition.load() / session.outputSampleRate.load()));
    trackPanel->setPreviewPosition (session.previewActive.load() ? session.previewPlayTime.load() : -1.0f);
    controlBar->setSliderValue (session.outputPeak.load());
    controlBar->setPlayButtonOn (session.transportState.load() == 1);
}

// Here the button follows renderActive, while the standalone and ARA updates take it from
// transportState. The stored state is only ever cleared here, when rendering has ended.
void MainComponent::updatePluginTransport (int64_t nowTicks)
{
    const bool playing = session.renderActive.load();

    if (! playing && session.transportState.load() != 0)
    {
        session.transportState = 0;
        session.playStateTime = nowTicks;
    }

    controlBar->setPlayButtonOn (playing);
    controlBar->setSliderValue (playing ? session.outputPeak.load() : 0.0f);

    if (session.pluginAttached)
    {
        // This must follow setPlayButtonOn above, since it may switch off the button that was just
        // lit.
        if (hostEnvironment->isLogicOrGarageBand())
            checkPlayIndicatorTimeout (nowTicks);

        updateHostPosition (session.hostTransport.playPosition.load(), nowTicks);
        updateTransferRecording();
    }
    else
    {
        showPlayPosition (static_cast<float> (session.playHeadPosition.load() / session.outputSampleRate.load()));
    }

    trackPanel->setPreviewPosition (session.previewActive.load() ? session.previewPlayTime.load() : -1.0f);
}

// Differs from the plugin update in three ways: the button shows transportState, the timeout
// applies to AppleLogic only, and no transfer recording is handled.
void MainComponent::updateAraTransport (int64_t nowTicks)
{
    controlBar->setSliderValue (session.renderActive.load() ? session.outputPeak.load() : 0.0f);
    controlBar->setPlayButtonOn (session.transportState.load() == 1);

    if (session.pluginAttached)
    {
        if (hostEnvironment->hostType == HostEnvironment::HostType::AppleLogic)
            checkPlayIndicatorTimeout (nowTicks);

        updateHostPosition (session.hostTransport.playPosition.load(), nowTicks);
    }
    else
    {
        showPlayPosition (static_cast<float> (session.playHeadPosition.load() / session.outputSampleRate.load()));
    }

    trackPanel->setPreviewPosition (session.previewActive.load() ? session.previewPlayTime.load() : -1.0f);
}

void MainComponent::updateHostPosition (float position, int64_t nowTicks)
{
    hostPlayPosition = position;

    // The views move only when the host reports a new position. The time of that last change is
    // what checkPlayIndicatorTimeout measures from, so it must not be refreshed for a repeated
    // position.
    if (position != lastHostPositionShown)
    {
        showPlayPosition (position);
        lastHostPositionShown = position;
        lastHostPositionTime = nowTicks;
    }

    // The exchange reads and clears the flag in one step, before the loop values are loaded. A
    // change that arrives in between sets the flag again and is picked up by the next tick.
    if (session.hostTransport.loopChanged.exchange (false))
        timeBar.setCycle (session.hostTransport.loopStart.load(), session.hostTransport.loopEnd.load(), session.hostTransport.loopOn.load());
}

void MainComponent::checkPlayIndicatorTimeout (int64_t nowTicks)
{
    // A position that last moved 0.35 s ago exceeds the 0.3 s limit and turns the button off. Only
    // the button changes, not transportState. An open transfer file suspends the check, and so
    // does a time of 0, which means no position change has been noted.
    if (session.transportState.load() == 1 && lastHostPositionTime > 0 && ! session.transferFileOpen
        && secondsBetween (lastHostPositionTime, nowTicks) > hostStopTimeout)
        controlBar->setPlayButtonOn (false);
}

void MainComponent::updateTransferRecording()
{
    // Comes first because it can clear transferRecording, so the button goes off in the same tick
    // in which the transfer is finished.
    handOverFinishedTransfer();

    if (! session.transferRecording.load())
    {
        controlBar->setHostTransferButtonOn (false);
        return;
    }

    // Full hops count by their peak values and the unfinished hop is added in samples: 100 peaks
    // of 512 samples plus 128 make 51328 samples, about 1.16 s at 44100 Hz.
    const auto recordedSamples = static_cast<double> (session.recordedPeakValues.load()) * session.transferPeakHop.load() + session.incompleteHopSamples.load();
    const auto recorded = static_cast<float> (recordedSamples / session.transferSampleRate.load());

    // A recording that nears the end grows the document step by step instead of stopping.
    if (recorded > trackPanel->getDocumentLength() - recordingEndMargin)
    {
        // With a 60 s document the step comes once more than 57 s are recorded, and the length
        // becomes 70 s. The panel's size has to be updated after the length.
        trackPanel->setDocumentLength (trackPanel->getDocumentLength() + recordingExtension);
        getTrackPanelServices()->updateSize();
    }

    trackPanel->setRecordingDisplay (true);
    overviewPanel->repaint();
    trackPanel->repaint();
}

void MainComponent::updateFocusNotice (juce::uint32 nowMilliseconds)
{
    if (focusNoticeFade <= 0.0f)
        return;

    // The fade runs from 1 down to 0 in 1500 ms, so 750 ms after the start it is 0.5. Values at or
    // below zero mean that no notice is shown.
    focusNoticeFade = 1.0f - static_cast<float> ((nowMilliseconds - focusNoticeStart) / focusNoticeDuration);

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool focusInside = focused == this || isParentOf (focused);

    // The notice also ends early when the focus leaves the editor or no component has it; -1 makes
    // the next tick return at the top.
    if (focusNoticeFade <= 0.0f || ! focusInside)
        focusNoticeFade = -1.0f;

    // Runs on the ending tick too, otherwise the last faint notice would stay on the control bar.
    repaint (controlBar->getBounds());
}

bool MainComponent::isShowingForMessages() const
{
    return treatAsShowing || isShowing();
}

void MainComponent::showDeferredMessages()
{
    // An editor that is not showing keeps its messages for a later tick; once they have been
    // shown, this editor does not start them again.
    if (deferredMessagesShown || ! isShowingForMessages())
        return;

    // Returning before deferredMessagesShown is set leaves the way open for a flag that is raised
    // on a later tick.
    if (! (session.missingSources.load() || session.missingTransferFiles.load() || session.damagedData.load() || session.newerVersion.load()))
        return;

    // Set first: a blocking box shown below runs a modal loop that ticks the update again.
    deferredMessagesShown = true;

    const std::pair<const std::atomic<bool>*, DeferredMessage> messages[] = {
        { &session.missingSources, DeferredMessage::missingSources },
        { &session.missingTransferFiles, DeferredMessage::missingTransferFiles },
        { &session.damagedData, DeferredMessage::damagedData },
        { &session.newerVersion, DeferredMessage::newerVersion },
    };

    // A box may outlive the editor's turn: the editor can be gone when it returns.
    const juce::Component::SafePointer<MainComponent> alive (this);

    for (const auto& [flag, message] : messages)
    {
        if (alive == nullptr)
            return;

        // Each flag is read at its turn, not when the list is built, so a change made while an
        // earlier box was open still counts.
        if (! flag->load())
            continue;

        shownDeferredMessages.push_back (message);

        // A copy: the box may delete the editor, and with it this member, while it runs.
        if (auto show = showDeferredMessage)
            show (message);
        else
            showDeferredMessageBox (message);
    }
}

//==================================================================================================
void MainComponent::handOverFinishedTransfer()
{
    // This lasts from the first tick that sees the recorder running with channels until the
    // finished file is taken below, and keeps the host timeout from switching off the play button.
    if (session.transferRecorder->isRecording() && session.transferRecorder->getChannelCount() > 0)
        session.transferFileOpen = true;

    juce::File file;
    bool failed = false;
    int64_t refusedSamples = 0;

    if (! session.takeFinishedTransfer (file, failed, refusedSamples))
        return;

    session.transferFileOpen = false;
    session.transferRecording = false;   // a recording whose file failed may still be armed

    // Switched off before the host played: nothing was recorded.
    if (! failed && file == juce::File())
        return;

    if (failed || ! file.existsAsFile())
    {
        showMessage ({ EditorMessage::plain, "Error", transferWriteFailure, false, {} });
        return;
    }

    // A copy: the audio thread appends to the vector only while a recording runs.
    HostTempoMap::replaceRange (ownerId(), std::vector<TempoPoint> (session.recordedTempoPoints.begin(), session.recordedTempoPoints.end()));

    // The box does not block, so the incomplete file is still opened right below while the warning
    // is up.
    if (refusedSamples > 0)
        showMessage ({ EditorMessage::warning, "Warning",
                       "The disk did not keep up with the transfer recording: " + juce::String (refusedSamples)
                           + " samples are missing from " + file.getFileName() + ".",
                       false, {} });

    // The second argument adds the recording to the document; mainAudioPath and the existing
    // contents stay as they are.
    openProjectFile (file.getFullPathName(), true);
}
