/*
 * Builds a session around one generated voice and drives its track renderer by hand, block by
 * block or frame by frame. Preparation goes from source to clip to render state to engines, and
 * ends with a seek to the start. Afterwards the fixture finds the source, clip and state through
 * the ids it kept, and each render call continues from the position stored in the state.
 */
#include "TrackRenderFixture.h"

#include "support/AnalysisResultFixtures.h"
#include "support/MemoryAudioReader.h"

#include "model/SourceData.h"
#include "resynthesis/TrackFrameRenderer.h"
#include "resynthesis/TrackRenderState.h"

namespace
{
    void append (juce::AudioBuffer<float>& collected, int32_t& used, const juce::AudioBuffer<float>& block, int32_t count)
    {
        // At least doubles when full, so repeated appends rarely copy: with 1000 samples held, 900
        // used and 300 coming, 1200 are needed and 2000 are allocated.
        if (used + count > collected.getNumSamples())
            collected.setSize (2, std::max (2 * collected.getNumSamples(), used + count), true, true);

        for (int channel = 0; channel < 2; ++channel)
            collected.copyFrom (channel, used, block, channel, 0, count);

        used += count;
    }
}

TrackRenderFixture::TrackRenderFixture (const GeneratedVoice& voiceToRender, bool channelsDiffer)
    : ownSession (std::make_unique<EditingSession>()), session (*ownSession), voice (voiceToRender)
{
    prepare (channelsDiffer);
}

TrackRenderFixture::TrackRenderFixture (EditingSession& sessionToRender, const GeneratedVoice& voiceToRender,
                                        bool channelsDiffer)
    : session (sessionToRender), voice (voiceToRender)
{
    prepare (channelsDiffer);
}

void TrackRenderFixture::prepare (bool channelsDiffer)
{
    auto result = makeResultFromVoice (voice);
    result.channelsDiffer = channelsDiffer;
    hop = result.hopSize;

    sourceId = session.model.addSource (SourceData (&session.model, 0, result, 440.0f));
    const double seconds = voice.numSamples() / voice.sampleRate;

    {
        const EditingSession::ScopedRenderLocks locks (&session);
        clipId = session.model.addClip (sourceId, 0.0, seconds, 0.0, seconds, 1.0, "voice");
    }

    // The state is built before taking the locks, which are then held only while it is moved into
    // the map.
    auto state = std::make_unique<TrackRenderState> (result.blockSize, result.hopSize, voice.sampleRate,
                                                     std::make_unique<MemoryAudioReader> (voice.audio, voice.sampleRate));
    state->sourceId = sourceId;
    state->setRangeSeconds (0.0, seconds, 0.0, seconds, 0.0);

    {
        const EditingSession::ScopedRenderLocks locks (&session);
        session.trackRenderers[clipId] = std::move (state);
    }

    session.assignResynthesisEngines();
    // The local state is empty after the move and hides the method of the same name, so this-> is
    // needed to reach the stored one.
    this->state().lane = 0;
    seek (0);
}

TrackRenderFixture::~TrackRenderFixture() = default;

SourceData& TrackRenderFixture::source() const
{
    return *session.model.findSource (sourceId);
}

TrackRenderState& TrackRenderFixture::state() const
{
    return *session.trackRenderers.at (clipId);
}

void TrackRenderFixture::seek (int32_t position)
{
    session.seekTrackRenderer (state(), session.model.findClip (clipId), position, voice.sampleRate, false, false, false);
}

int32_t TrackRenderFixture::renderBlock (bool realtime)
{
    // Goes in as one hop and comes back as the number of samples produced, which may differ.
    int32_t count = hop;
    {
        const juce::ScopedLock lock (session.renderLockA);
        session.renderTrackBlock (&state(), clipId, realtime, blockBuffer, &count);
    }

    state().position += count;
    return count;
}

juce::AudioBuffer<float> TrackRenderFixture::renderSamples (int32_t samples, bool realtime)
{
    juce::AudioBuffer<float> collected (2, samples);
    int32_t used = 0;

    // Whole blocks are kept, so the result can be longer than asked: 1000 samples from blocks of
    // 256 give 1024.
    while (used < samples)
    {
        const auto count = renderBlock (realtime);
        append (collected, used, blockBuffer, count);
    }

    collected.setSize (2, used, true);
    return collected;
}

juce::AudioBuffer<float> TrackRenderFixture::renderFrames (int32_t frames, std::vector<int32_t>* counts)
{
    juce::AudioBuffer<float> collected (2, frames * hop);
    int32_t used = 0;
    state().framePosition = 0;

    for (int32_t i = 0; i < frames; ++i)
    {
        int32_t count = hop;
        {
            const juce::ScopedLock lock (session.renderLockA);
            renderTrackFrames (session.frameRenderContext(), blockBuffer, state(), clipId, sourceId, &count, i == 0, false, true);
        }

        append (collected, used, blockBuffer, count);
        state().position += count;
        // The frame position moves by a whole hop whatever the frame put out, while the track
        // position follows the output.
        state().framePosition += hop;

        if (counts != nullptr)
            counts->push_back (count);
    }

    collected.setSize (2, used, true);
    return collected;
}

void TrackRenderFixture::setVoices (const std::vector<VoiceSettings>& voices)
{
    session.renderParameters.publishVoiceSettings (voices);
    session.harmonyVoiceCount = static_cast<int32_t> (voices.size());
    session.assignResynthesisEngines();
}

void TrackRenderFixture::setHarmonyRanges (const std::vector<TimeRange>& ranges)
{
    // As the harmony control bar and the track panel would: Clear, then one committed range each.
    session.model.clearHarmonyTimeline (0);

    // An empty list leaves the row cleared.
    for (const auto& range : ranges)
        session.model.addHarmonyRange (0, range.start, range.end, true);
}
