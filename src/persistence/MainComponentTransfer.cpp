/*
 * Carries a transfer recording from the audio blocks to an opened project file. Starting arms the
 * recorder, each block goes through writeTransferBlock, and a stop or disarm ends it;
 * handOverFinishedTransfer then collects the result, reports failures and opens the file. The
 * flags transferRecording and transferFileOpen tell the rest of the editor how far this has come.
 */
#include "ui/editor/MainComponent.h"

#include "persistence/TransferRecorder.h"

#include <algorithm>

namespace
{
    const juce::String transferWriteFailure = "Could not write the transfer file...";
}

juce::File EditingSession::defaultTransferFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Pelinor").getChildFile ("Transfer");
}

void MainComponent::startTransferRecording (int maxChannels, bool hostInsertsGaps)
{
    TransferRecorder::Settings settings;
    settings.folder = transferFolder;
    settings.transferRate = outputSampleRate.load();
    settings.outputRate = outputSampleRate.load();
    settings.maxChannels = maxChannels;
    settings.insertsGaps = hostInsertsGaps;
    transferRecorder->start (std::move (settings));
}

void MainComponent::writeTransferBlock (const juce::AudioBuffer<float>& buffer, int64_t hostPosition)
{
    transferRecorder->writeBlock (buffer, hostPosition);
    transferStartSample = static_cast<int32_t> (transferRecorder->getRecordingStart());

    // What the periodic update shows of the recording's length.
    const auto hop = std::max<int64_t> (1, transferPeakHop.load());
    // With 1000 samples written and a hop of 256, 3 peak values are complete and 232 samples wait
    // in the fourth. The lower bound of 1 on the hop keeps a hop of 0 from dividing by zero.
    const auto written = transferRecorder->getSamplesWritten();
    recordedPeakValues = written / hop;
    incompleteHopSamples = static_cast<int32_t> (written % hop);
}

void MainComponent::stopTransferRecording()
{
    // Armed without a block yet: a stopped host or its first jump keeps the recording armed.
    if (! (transferRecorder->isRecording() && transferRecorder->getChannelCount() > 0))
        return;

    transferRecorder->stopOnAudioThread();
    transferRecording = false;
}

// Unlike stopTransferRecording this has no channel check, so it also ends a recording that is
// armed but has had no block.
void MainComponent::disarmTransferRecording()
{
    transferRecording = false;
    transferRecorder->stop();
}

bool MainComponent::isTransferRecording() const noexcept
{
    return transferRecorder->isRecording();
}

// The three outputs are written only when a result was waiting; on false they keep what the caller
// put in them.
bool MainComponent::takeFinishedTransfer (juce::File& file, bool& failed, int64_t& refusedSamples)
{
    const auto result = transferRecorder->takeFinished();

    if (! result.has_value())
        return false;

    file = result->file;
    failed = result->failed;
    refusedSamples = result->refusedSamples;
    return true;
}

void MainComponent::handOverFinishedTransfer()
{
    // Set while the recording still runs, and cleared only once its result has been taken below.
    if (transferRecorder->isRecording() && transferRecorder->getChannelCount() > 0)
        transferFileOpen = true;

    juce::File file;
    bool failed = false;
    int64_t refusedSamples = 0;

    if (! takeFinishedTransfer (file, failed, refusedSamples))
        return;

    transferFileOpen = false;
    transferRecording = false;   // a recording whose file failed may still be armed

    // Switched off before the host played: nothing was recorded.
    if (! failed && file == juce::File())
        return;

    // A file that has vanished since the recorder finished it counts as a failed write. Returning
    // here leaves the tempo map as it was.
    if (failed || ! file.existsAsFile())
    {
        showMessage ({ EditorMessage::plain, "Error", transferWriteFailure, false, {} });
        return;
    }

    // A copy: the audio thread appends to the vector only while a recording runs.
    HostTempoMap::replaceRange (ownerId(), std::vector<TempoPoint> (recordedTempoPoints.begin(), recordedTempoPoints.end()));

    // Lost samples only warn: the file is opened all the same.
    if (refusedSamples > 0)
        showMessage ({ EditorMessage::warning, "Warning",
                       "The disk did not keep up with the transfer recording: " + juce::String (refusedSamples)
                           + " samples are missing from " + file.getFileName() + ".",
                       false, {} });

    openProjectFile (file.getFullPathName(), true);
}
