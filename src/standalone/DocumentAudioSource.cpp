#include "DocumentAudioSource.h"

#include "analysis/GlobalThreadPool.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/MainComponent.h"

#include <algorithm>

void DocumentAudioSource::prepareToPlay (int samplesPerBlockExpected, double)
{
    document.hostBlockSize = samplesPerBlockExpected;
}

void DocumentAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();

    if (document.transportState.load() != 1 || info.buffer->getNumChannels() == 0)
        return;

    {
        // The message thread changes the track list under both render locks; it holds renderLockB
        // only briefly, so the device thread tries that one and plays silence rather than wait.
        const juce::ScopedTryLock trackListLock (document.renderLockB);

        if (! trackListLock.isLocked())
            return;

        for (auto& [clipId, state] : document.trackRenderers)
        {
            const juce::ScopedLock sl (state->lock);
            state->ring.read (*info.buffer, info.startSample, std::min (info.numSamples, state->ring.getFill()), false);
        }
    }

    float peak = 0.0f;

    for (int c = 0; c < std::min (2, info.buffer->getNumChannels()); ++c)
        peak = std::max (peak, info.buffer->getMagnitude (c, info.startSample, info.numSamples));

    document.outputPeak = peak;
    document.playHeadPosition.fetch_add (info.numSamples);
    requestProcessing (document);
}

void DocumentAudioSource::togglePlayback (MainComponent& document)
{
    if (document.transportState.load() == 1 || document.trackRenderers.empty())
    {
        document.transportState = 0;
        document.renderActive = false;
        return;
    }

    document.resetTransientState();
    document.seekTracks (nullptr, -1, document.playHeadPosition.load(), true, false, true);
    document.realtimeRendering = true;
    document.renderActive = true;
    document.transportState = 1;
    requestProcessing (document);
}

void DocumentAudioSource::stopPlayback (MainComponent& document)
{
    document.transportState = 0;
    document.renderActive = false;
    document.seekTracks (nullptr, -1, 0, true, true, true);
    document.playHeadPosition = 0;
}
