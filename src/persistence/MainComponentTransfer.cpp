#include "ui/editor/MainComponent.h"

#include "persistence/TransferRecorder.h"

juce::File MainComponent::defaultTransferFolder()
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
}

void MainComponent::stopTransferRecording()
{
    transferRecorder->stop();
}

bool MainComponent::isTransferRecording() const noexcept
{
    return transferRecorder->isRecording();
}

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
