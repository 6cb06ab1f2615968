/*
 * Runs the session's transfer recording by passing each step to the TransferRecorder and keeping
 * the figures the display needs. Starting fills the settings and arms the recorder, each written
 * block then refreshes the recording's start and length, and stopping or disarming ends it. The
 * outcome is fetched separately, once the recorder has one.
 */
#include "session/EditingSession.h"

#include "persistence/TransferRecorder.h"

#include <algorithm>

juce::File EditingSession::defaultTransferFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Pelinor").getChildFile ("Transfer");
}

void EditingSession::startTransferRecording (int maxChannels, bool hostInsertsGaps)
{
    TransferRecorder::Settings settings;
    settings.folder = transferFolder;
    settings.transferRate = outputSampleRate.load();
    settings.outputRate = outputSampleRate.load();
    settings.maxChannels = maxChannels;
    settings.insertsGaps = hostInsertsGaps;
    transferRecorder->start (std::move (settings));
}

void EditingSession::writeTransferBlock (const juce::AudioBuffer<float>& buffer, int64_t hostPosition)
{
    transferRecorder->writeBlock (buffer, hostPosition);
    transferStartSample = static_cast<int32_t> (transferRecorder->getRecordingStart());

    // What the periodic update shows of the recording's length.
    const auto hop = std::max<int64_t> (1, transferPeakHop.load());
    const auto written = transferRecorder->getSamplesWritten();
    // With a hop of 256, 1000 written samples give 3 whole peak values and 232 samples of an
    // incomplete one.
    recordedPeakValues = written / hop;
    incompleteHopSamples = static_cast<int32_t> (written % hop);
}

void EditingSession::stopTransferRecording()
{
    // Armed without a block yet: a stopped host or its first jump keeps the recording armed.
    if (! (transferRecorder->isRecording() && transferRecorder->getChannelCount() > 0))
        return;

    transferRecorder->stopOnAudioThread();
    transferRecording = false;
}

// Has no check for a first block, so unlike stopTransferRecording it also ends a recording that is
// armed but still empty.
void EditingSession::disarmTransferRecording()
{
    transferRecording = false;
    transferRecorder->stop();
}

bool EditingSession::isTransferRecording() const noexcept
{
    return transferRecorder->isRecording();
}

// False leaves the three outputs untouched. True only means that a recording has ended; failed
// tells how.
bool EditingSession::takeFinishedTransfer (juce::File& file, bool& failed, int64_t& refusedSamples)
{
    const auto result = transferRecorder->takeFinished();

    if (! result.has_value())
        return false;

    file = result->file;
    failed = result->failed;
    refusedSamples = result->refusedSamples;
    return true;
}
