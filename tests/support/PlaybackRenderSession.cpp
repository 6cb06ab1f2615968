/*
 * Runs analysis and rendering step by step without a view or an audio device. A result from the
 * analysis methods goes to addAnalysedClip together with a reader of the same audio, and the clip
 * id that returns picks the render state renderClip works on. renderClip plays the audio side
 * itself, alternating render passes with ring reads on the calling thread, while
 * startCyclePlayback only starts playback and leaves rendering to the processing threads. Both set
 * the output rate before updating ratios, assigning engines and seeking, and raise renderActive
 * after that.
 */
#include "PlaybackRenderSession.h"

#include "analysis/AudioFileOpener.h"
#include "analysis/GlobalThreadPool.h"
#include "analysis/PitchTrackThreadJob.h"
#include "support/MemoryAudioReader.h"
#include "model/Clip.h"
#include "model/SourceData.h"
#include "resynthesis/TrackRenderState.h"

#include <cmath>
#include <set>

bool PlaybackRenderSession::analyse (juce::AudioFormatReader& reader, PitchTrackResult& result)
{
    PitchTrackResult request;
    request.reader = &reader;
    request.sourceId = "render session";

    PitchTrackThreadJob job (nullptr, request);
    job.runJob();

    // On failure result is left as the caller passed it, which is why analyseBuffer then returns a
    // default-constructed one.
    if (! job.hasCompleted())
        return false;

    result = job.getResult();
    // The reader is only borrowed. Without this reset the result of analyseBuffer would point at a
    // local reader that is gone once it returns.
    result.reader = nullptr;
    return true;
}

PitchTrackResult PlaybackRenderSession::analyseBuffer (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    MemoryAudioReader reader (audio, sampleRate);
    PitchTrackResult result;
    analyse (reader, result);
    return result;
}

bool PlaybackRenderSession::analyseFile (const juce::File& file, AnalysedFile& analysed)
{
    auto analysisFile = AudioFileOpener::open (file);
    auto renderFile = AudioFileOpener::open (file);

    if (! analysisFile || ! renderFile)
    {
        // Reports the file that failed to open; when both did, the analysis file's error is the
        // one kept.
        analysed.error = (analysisFile ? renderFile : analysisFile).error;
        return false;
    }

    const auto& reader = *analysisFile.reader;
    analysed.sampleRate = reader.sampleRate;
    analysed.seconds = static_cast<double> (reader.lengthInSamples) / reader.sampleRate;
    analysed.channels = juce::jlimit (1, 2, (int) reader.numChannels);

    // Rate, length and channels are already filled in when this fails, but renderReader stays
    // empty.
    if (! analyse (*analysisFile.reader, analysed.result))
    {
        analysed.error = "the analysis did not complete";
        return false;
    }

    analysed.renderReader = std::move (renderFile.reader);
    return true;
}

int32_t PlaybackRenderSession::addAnalysedClip (EditingSession& session, const PitchTrackResult& result,
                                                std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& name,
                                                double start)
{
    // The analysis intake builds the source, then the pending clip becomes a clip with its render state.
    const double seconds = reader->sampleRate > 0.0 ? static_cast<double> (reader->lengthInSamples) / reader->sampleRate : 0.0;
    const int32_t sourceId = session.addSourceFromResult (result, nullptr, name, {}, false);

    // The length is computed above because reader is null after release().
    session.addPendingClip (nullptr, nullptr, start, start + seconds, 0.0, seconds, 1.0, false, false,
                           { reader.release(), true }, false, name, sourceId, name);

    std::set<HostObject> applied;
    session.applyPendingClips (applied, true);

    // The id is found by searching the render states for the new source, taking the highest match.
    // It stays -1 when none matches, and such an id must not go to renderClip, whose lookup needs
    // an existing entry.
    int32_t clipId = -1;

    for (const auto& [id, state] : session.trackRenderers)
        if (state != nullptr && state->sourceId == sourceId)
            clipId = std::max (clipId, id);

    return clipId;
}

void PlaybackRenderSession::startCyclePlayback (EditingSession& session, double outputRate, float cycleEnd)
{
    session.outputSampleRate = outputRate;
    session.cycleEnabled = true;
    session.renderParameters.setCycle (0.0f, cycleEnd);
    session.updateResamplingRatios();
    session.assignResynthesisEngines();
    session.seekTracks (nullptr, -1, 0, true, false, false);
    session.renderActive = true;
    requestProcessing (session);
}

namespace
{
    constexpr int32_t maxIdleServices = 1000;   // far more than a seek or a lead-in ever takes
}

juce::AudioBuffer<float> PlaybackRenderSession::renderClip (EditingSession& session, int32_t clipId, double outputRate,
                                                           double longestSeconds)
{
    auto& state = *session.trackRenderers.at (clipId);
    // Rescales from the clip's sample rate to the output rate: sample 22050 at 44100 Hz becomes
    // 24000 at 48000 Hz.
    const int64_t start = std::llround (static_cast<double> (state.startSample) / state.sampleRate * outputRate);
    auto end = std::llround (static_cast<double> (state.endSample) / state.sampleRate * outputRate);

    if (longestSeconds > 0.0)
        end = std::min<int64_t> (end, start + std::llround (longestSeconds * outputRate));

    session.outputSampleRate = outputRate;
    session.updateResamplingRatios();
    session.assignResynthesisEngines();
    session.seekTracks (nullptr, clipId, start, true, false, false);
    session.renderActive = true;

    // An end before the start gives an empty buffer, and the loop below is then skipped.
    juce::AudioBuffer<float> output (2, static_cast<int> (std::max<int64_t> (0, end - start)));
    output.clear();
    int32_t collected = 0;
    int32_t idleServices = 0;

    // Each service renders at most one block per track; the audio side empties the ring between them.
    // A render-ahead that stops making progress ends the render instead of spinning.
    while (collected < output.getNumSamples() && idleServices < maxIdleServices)
    {
        // Read before the render pass, so that a block produced by the very pass that ends
        // rendering is still collected. The loop leaves only once rendering had already stopped
        // and the ring gave nothing.
        const bool stillRendering = session.renderActive.load();
        const auto positionBefore = state.position;
        session.renderAhead();

        const juce::ScopedLock sl (state.lock);
        const int32_t n = std::min (state.ring.getFill(), output.getNumSamples() - collected);
        state.ring.read (output, collected, n, true);
        collected += n;

        if (! stillRendering && n == 0)
            break;

        // Audio read or a moved position resets the count, so only consecutive passes without
        // either reach the limit.
        idleServices = n == 0 && state.position == positionBefore ? idleServices + 1 : 0;
    }

    session.renderActive = false;
    // Keeps the collected samples and cuts the tail that was never filled.
    output.setSize (2, collected, true);
    return output;
}
