/*
 * Feeds one document's rendered audio to the mixer and switches its transport. Other code renders
 * ahead into a ring per track; getNextAudioBlock takes from the rings, moves the play head and
 * asks for more. The static methods run on the message thread and steer the audio thread through
 * the session's transport state, where 1 means playing.
 */
#include "DocumentAudioSource.h"

#include "analysis/GlobalThreadPool.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/MainComponent.h"

#include <algorithm>

void DocumentAudioSource::prepareToPlay (int samplesPerBlockExpected, double)
{
    document.getSession().hostBlockSize = samplesPerBlockExpected;
}

void DocumentAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Cleared before the first return, so that leaving early gives silence.
    info.clearActiveBufferRegion();

    if (document.getSession().transportState.load() != 1 || info.buffer->getNumChannels() == 0)
        return;

    {
        // The message thread changes the track list under both render locks; it holds renderLockB
        // only briefly, so the device thread tries that one and plays silence rather than wait.
        const juce::ScopedTryLock trackListLock (document.getSession().renderLockB);

        if (! trackListLock.isLocked())
            return;

        for (auto& [clipId, state] : document.getSession().trackRenderers)
        {
            const juce::ScopedLock sl (state->lock);
            // Takes no more than the ring holds: when 512 samples are wanted and 300 are ready,
            // this track adds nothing to the last 212.
            state->ring.read (*info.buffer, info.startSample, std::min (info.numSamples, state->ring.getFill()), false);
        }
    }

    float peak = 0.0f;

    for (int c = 0; c < std::min (2, info.buffer->getNumChannels()); ++c)
        peak = std::max (peak, info.buffer->getMagnitude (c, info.startSample, info.numSamples));

    document.getSession().outputPeak = peak;
    // The play head moves by the whole block even when a ring ran short, but stands still when the
    // track list was locked.
    document.getSession().playHeadPosition.fetch_add (info.numSamples);
    requestProcessing (document.getSession());
}

void DocumentAudioSource::togglePlayback (MainComponent& document)
{
    // Without tracks there is nothing to start, so the toggle then ends in the stopped state. The
    // play head is left where it is.
    if (document.getSession().transportState.load() == 1 || document.getSession().trackRenderers.empty())
    {
        document.getSession().transportState = 0;
        document.getSession().renderActive = false;
        return;
    }

    document.resetTransientState();
    document.getSession().seekTracks (nullptr, -1, document.getSession().playHeadPosition.load(), true, false, true);
    document.getSession().realtimeRendering = true;
    document.getSession().renderActive = true;
    // Set after the seek, so the audio thread does not read the rings while they are being moved
    // to the play head.
    document.getSession().transportState = 1;
    requestProcessing (document.getSession());
}

void DocumentAudioSource::stopPlayback (MainComponent& document)
{
    // The transport stops before the tracks are moved, so that blocks starting from here on are
    // silent.
    document.getSession().transportState = 0;
    document.getSession().renderActive = false;
    document.getSession().seekTracks (nullptr, -1, 0, true, true, true);
    document.getSession().playHeadPosition = 0;
}
