/*
 * Builds PitchTrackResult objects directly, so that code reading an analysis can be tested without
 * running one. The makers set the format first, because the pitch curve counts cycles per block:
 * 440 Hz at 44100 with a block of 4096 is about 40.9. They then fill the per-frame arrays, the
 * curve and the notes, which share one frame numbering.
 */
#include "AnalysisResultFixtures.h"

#include "model/EngineGeometry.h"
#include "support/SeededRandom.h"

#include <algorithm>
#include <cmath>

void setAnalysisFormat (PitchTrackResult& result, double sampleRate)
{
    result.sampleRate = sampleRate;
    result.blockSize = EngineGeometry::blockSizeFor (sampleRate);
    result.hopSize = EngineGeometry::hopSizeFor (sampleRate);
}

std::vector<Note> notesBetween (const std::vector<int32_t>& boundaries)
{
    std::vector<Note> notes;
    // An empty or single-entry list gives no notes; { 0, 30, 70 } gives 0 to 30 and 30 to 70.
    // Testing j + 1 avoids the unsigned wrap of size() - 1 on an empty list.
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
        // Unvoiced frames repeat the last voiced value; those before the first voiced frame get
        // the starting 1.0, which is also the floor.
        if (hz[i] > 0.0f)
            held = std::max (1.0f, hz[i] * static_cast<float> (result.blockSize) / static_cast<float> (voice.sampleRate));

        result.pitchCurve.push_back (held);
        result.voiced[i] = hz[i] > 0.0f;

        const int middle = static_cast<int> (i) * hop + centre;
        float peak = 0.0f;
        // One hop to either side of the centre, cut to the audio: with hop 256 and centre 2048,
        // frame 0 takes samples 1792 to 2303. A window wholly past the audio leaves the peak at 0,
        // so the frame counts as silent.
        for (int s = std::max (0, middle - hop); s < std::min (voice.numSamples(), middle + hop); ++s)
            peak = std::max (peak, std::abs (samples[s]));

        result.framePeak[i] = result.framePeakAbs[i] = peak;
        result.silent[i] = peak < 1.0e-4f;
    }

    std::vector<int32_t> boundaries { 0 };
    for (auto start : voice.noteStarts)
    {
        // Inverts the centre formula above: 0.5 s at 44100 gives (22050 - 2048) / 256 = 78.1, so
        // frame 78. A start that does not lie after the previous boundary and before the last
        // frame is dropped, which keeps the notes from being empty or reversed.
        const auto frame = static_cast<int32_t> (std::lround ((start * voice.sampleRate - centre) / hop));
        if (frame > boundaries.back() && frame < static_cast<int32_t> (frames) - 1)
            boundaries.push_back (frame);
    }
    boundaries.push_back (static_cast<int32_t> (frames) - 1);
    result.notes = notesBetween (boundaries);
    return result;
}

PitchTrackResult makeRandomResult (uint32_t seed, int32_t frames, double sampleRate)
{
    SeededRandom random (seed);
    PitchTrackResult result;
    setAnalysisFormat (result, sampleRate);
    const auto n = static_cast<size_t> (frames);
    fillFlatFrames (result, n, 0.0f);

    std::vector<int32_t> boundaries { 0 };
    while (boundaries.back() + 24 < frames - 1)
        boundaries.push_back (std::min (boundaries.back() + static_cast<int32_t> (random.uniform (24.0, 64.0)), frames - 1));
    // A rest of 24 frames or fewer joins the last note: for 101 frames, 0, 50, 90 becomes 0, 50,
    // 100. With 25 frames or fewer the loop above adds nothing, one boundary remains and there are
    // no notes.
    if (boundaries.back() != frames - 1)
        boundaries.back() = frames - 1;
    result.notes = notesBetween (boundaries);

    constexpr int32_t glideFrames = 6;
    const float vibratoRate = static_cast<float> (random.uniform (0.12, 0.25));   // radians per frame
    std::vector<float> notePitch;
    for (size_t k = 0; k < result.notes.size(); ++k)
        notePitch.push_back (static_cast<float> (random.uniform (52.0, 70.0)));

    for (size_t k = 0; k < result.notes.size(); ++k)
    {
        const auto& note = result.notes[k];
        const float vibrato = static_cast<float> (random.uniform (0.0, 0.5));

        for (auto j = note.firstFrame; j < std::max (note.endFrame, note.firstFrame + 1) && j < frames; ++j)
        {
            float midi = notePitch[k] + vibrato * std::sin (vibratoRate * static_cast<float> (j))
                       + 0.03f * static_cast<float> (random.gaussian());

            // Glide from the previous pitch over the first frames of the note.
            if (k > 0 && j - note.firstFrame < glideFrames)
            {
                // The weight runs from 1/7 to 6/7, so the seventh frame is the first at full
                // pitch. From 60 to 67, before vibrato and noise, the glide passes 61, 62 and so
                // on to 66.
                const float w = static_cast<float> (j - note.firstFrame + 1) / static_cast<float> (glideFrames + 1);
                midi = notePitch[k - 1] + (midi - notePitch[k - 1]) * w;
            }

            const float hz = 440.0f * std::pow (2.0f, (midi - 69.0f) / 12.0f);
            result.pitchCurve.push_back (hz * static_cast<float> (result.blockSize) / static_cast<float> (sampleRate));
        }
    }
    // The last note ends before frame frames - 1, so the curve is one value short here and its
    // last pitch is repeated. Without notes the whole curve is 20.
    result.pitchCurve.resize (n, result.pitchCurve.empty() ? 20.0f : result.pitchCurve.back());

    float levelValue = 0.4f;
    for (size_t i = 0; i < n; ++i)
    {
        levelValue = std::clamp (levelValue + 0.03f * static_cast<float> (random.gaussian()), 0.05f, 0.9f);
        result.framePeak[i] = result.framePeakAbs[i] = levelValue;
    }

    // Unvoiced stretches inside some notes, away from the curve's ends.
    for (const auto& note : result.notes)
    {
        if (note.length() < 30 || random.uniform() < 0.4)
            continue;

        // The start lies at least 4 frames into the note and the inclusive end at most length() -
        // 4 frames in, so voiced frames remain on both sides.
        const auto first = note.firstFrame + static_cast<int32_t> (random.uniform (4.0, note.length() - 14.0));
        const auto last = first + static_cast<int32_t> (random.uniform (4.0, 10.0));
        result.unvoicedSegments.push_back ({ first, last });

        for (auto j = first; j <= last; ++j)
        {
            result.voiced[static_cast<size_t> (j)] = false;
            result.framePeak[static_cast<size_t> (j)] *= 0.3f;
            result.framePeakAbs[static_cast<size_t> (j)] *= 0.3f;
        }
    }

    return result;
}
