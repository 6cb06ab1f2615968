#pragma once

#include <cstdint>
#include <vector>

/** Plain test signals; every random one is deterministic from its seed. */
std::vector<float> makeSine (double sampleRate, double seconds, double frequency, float amplitude = 0.5f);

/** Equal-amplitude harmonics 1..count of f0 (those below Nyquist), peak-normalised to amplitude. */
std::vector<float> makeHarmonicTone (double sampleRate, double seconds, double f0, int count, float amplitude = 0.5f);

/** Gaussian white noise with the given RMS. */
std::vector<float> makeWhiteNoise (double sampleRate, double seconds, float rms, uint32_t seed);

std::vector<float> makeSilence (double sampleRate, double seconds);
