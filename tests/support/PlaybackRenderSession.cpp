#include "PlaybackRenderSession.h"

#include "analysis/PitchTrackThreadJob.h"
#include "model/Clip.h"
#include "model/SourceData.h"
#include "resynthesis/TrackRenderState.h"

#include <cmath>

bool PlaybackRenderSession::analyse (juce::AudioFormatReader& reader, PitchTrackResult& result)
{
    PitchTrackResult request;
    request.reader = &reader;
    request.sourceId = "render session";

    PitchTrackThreadJob job (nullptr, request);
    job.runJob();

    if (! job.hasCompleted())
        return false;

    result = job.getResult();
    result.reader = nullptr;
    return true;
}

int32_t PlaybackRenderSession::addAnalysedClip (MainComponent& editor, const PitchTrackResult& result,
                                                std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& name,
                                                double start)
{
    // Stands in for the analysis intake, which builds the source, the clip and its render state.
    const double seconds = reader->sampleRate > 0.0 ? static_cast<double> (reader->lengthInSamples) / reader->sampleRate : 0.0;
    const int32_t sourceId = editor.model.addSource (SourceData (&editor.model, 0, result, 440.0f));
    auto state = std::make_unique<TrackRenderState> (result.blockSize, result.hopSize, result.sampleRate, reader.release(), true);

    const MainComponent::ScopedRenderLocks locks (&editor);
    const int32_t clipId = editor.model.addClip (sourceId, start, start + seconds, 0.0, seconds, 1.0, name);
    const auto* clip = editor.model.findClip (clipId);

    state->sourceId = sourceId;
    state->name = name;
    state->setRangeSeconds (clip->start, clip->effectiveEnd(), clip->sourceStart, clip->sourceEnd, clip->timeOffset());
    editor.trackRenderers[clipId] = std::move (state);
    return clipId;
}

juce::AudioBuffer<float> PlaybackRenderSession::renderClip (MainComponent& editor, int32_t clipId, double outputRate)
{
    auto& state = *editor.trackRenderers.at (clipId);
    const int32_t end = static_cast<int32_t> (std::llround (state.endSample / state.sampleRate * outputRate));
    const int32_t start = static_cast<int32_t> (std::llround (state.startSample / state.sampleRate * outputRate));

    editor.outputSampleRate = outputRate;
    editor.updateResamplingRatios();
    editor.assignResynthesisEngines();
    editor.seekTracks (nullptr, clipId, start, true, false, false);
    editor.renderActive = true;

    juce::AudioBuffer<float> output (2, std::max (0, end - start));
    output.clear();
    int32_t collected = 0;

    // Each service renders at most one block per track; the audio side empties the ring between them.
    while (collected < output.getNumSamples())
    {
        const bool stillRendering = editor.renderActive.load();
        editor.renderAhead();

        const juce::ScopedLock sl (state.lock);
        const int32_t n = std::min (state.ring.getFill(), output.getNumSamples() - collected);
        state.ring.read (output, collected, n, true);
        collected += n;

        if (! stillRendering && n == 0)
            break;
    }

    editor.renderActive = false;
    output.setSize (2, collected, true);
    return output;
}
