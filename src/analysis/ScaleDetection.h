#pragma once

#include <cstdint>
#include <vector>

/** One scored key: a tonic pitch class (0 = C) and scale 0 ("Major") or 1 ("Minor"). */
struct ScaleCandidate
{
    int32_t tonic = 0;
    int32_t scaleIndex = 0;
    float score = 0.0f;   // 0...1
};

/** Twelve pitch-class weights; each value is split linearly between its two neighbouring semitones,
    and negative values count fully in bin 0. */
std::vector<float> pitchClassHistogram (const std::vector<float>& pitchValues);

/** All 24 major and minor keys scored against the voiced pitch values (note numbers) of a document,
    best first; equal scores keep the order tonic 0 major, tonic 0 minor, tonic 1 major, ... */
std::vector<ScaleCandidate> detectScales (const std::vector<float>& pitchValues);
