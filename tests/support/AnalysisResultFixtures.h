#pragma once

#include "model/PitchTrackResult.h"

#include "support/SungVoice.h"

#include <cstdint>
#include <vector>

/** Block and hop of the analysis at a rate: 4096 / 256, or 8192 / 512 above 60 kHz. */
void setAnalysisFormat (PitchTrackResult& result, double sampleRate);

/** Notes between consecutive boundaries, as the analysis hands them over (pitch 0, flags set). */
std::vector<Note> notesBetween (const std::vector<int32_t>& boundaries);

/** A result of one pitch (Hz) over all frames, voiced, with a flat level and the given note boundaries. */
PitchTrackResult makeConstantResult (int32_t frames, double sampleRate, float hz, const std::vector<int32_t>& boundaries = {});

/** A random but reproducible sung phrase: legato notes of 24 to 64 frames tiling the frames, each
    at its own pitch with vibrato, glides into the next note and pitch noise; a few unvoiced
    (sibilant) stretches inside notes with their unvoicedSegments; a level that moves. */
PitchTrackResult makeRandomResult (uint32_t seed, int32_t frames, double sampleRate = 44100.0);

/** A result whose pitch curve is the generator's true pitch at every frame centre (held over
    unvoiced frames), whose peaks are those of the samples around the centre and whose notes start
    where the generated notes start. */
PitchTrackResult makeResultFromVoice (const GeneratedVoice& voice);
