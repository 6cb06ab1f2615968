#include "AnalysisResultFixtures.h"

#include <algorithm>
#include <cmath>

void setAnalysisFormat (PitchTrackResult& result, double sampleRate)
{
    result.sampleRate = sampleRate;
    result.blockSize = sampleRate > 60000.0 ? 8192 : 4096;
    result.hopSize = sampleRate > 60000.0 ? 512 : 256;
}

std::vector<Note> notesBetween (const std::vector<int32_t>& boundaries)
{
    std::vector<Note> notes;
    for (size_t j = 0; j + 1 < boundaries.size(); ++j)
        notes.push_back ({ boundaries[j], boundaries[j + 1], 0.0f, true, true });
    return notes;
}

namespace
{
    void fillFlatFrames (PitchTrackResult& result, size_t frames, float peak)
    {
        result.voiced.assign (frames, true);
        result.silent.assign (frames, false);
        result.zeroCrossingRate.assign (frames, 0.0f);
        result.framePeak.assign (frames, peak);
        result.framePeakAbs.assign (frames, peak);
        result.onsetStrength.assign (frames + 1, 0.0f);
    }
}

PitchTrackResult makeConstantResult (int32_t frames, double sampleRate, float hz, const std::vector<int32_t>& boundaries)
{
    PitchTrackResult result;
    setAnalysisFormat (result, sampleRate);
    result.pitchCurve.assign (static_cast<size_t> (frames), hz * static_cast<float> (result.blockSize) / static_cast<float> (sampleRate));
    fillFlatFrames (result, static_cast<size_t> (frames), 0.5f);
    result.notes = notesBetween (boundaries);
    return result;
}

PitchTrackResult makeResultFromVoice (const GeneratedVoice& voice)
{
    PitchTrackResult result;
    setAnalysisFormat (result, voice.sampleRate);
    const int hop = result.hopSize;
    const int centre = result.blockSize / 2;
    const auto hz = voice.pitchAtHops (hop, centre);
    const auto frames = hz.size();
    const auto* samples = voice.audio.getReadPointer (0);

    fillFlatFrames (result, frames, 0.0f);
    float held = 1.0f;

    for (size_t i = 0; i < frames; ++i)
    {
        if (hz[i] > 0.0f)
            held = std::max (1.0f, hz[i] * static_cast<float> (result.blockSize) / static_cast<float> (voice.sampleRate));

        result.pitchCurve.push_back (held);
        result.voiced[i] = hz[i] > 0.0f;

        const int middle = static_cast<int> (i) * hop + centre;
        float peak = 0.0f;
        for (int s = std::max (0, middle - hop); s < std::min (voice.numSamples(), middle + hop); ++s)
            peak = std::max (peak, std::abs (samples[s]));

        result.framePeak[i] = result.framePeakAbs[i] = peak;
        result.silent[i] = peak < 1.0e-4f;
    }

    std::vector<int32_t> boundaries { 0 };
    for (auto start : voice.noteStarts)
    {
        const auto frame = static_cast<int32_t> (std::lround ((start * voice.sampleRate - centre) / hop));
        if (frame > boundaries.back() && frame < static_cast<int32_t> (frames) - 1)
            boundaries.push_back (frame);
    }
    boundaries.push_back (static_cast<int32_t> (frames) - 1);
    result.notes = notesBetween (boundaries);
    return result;
}
