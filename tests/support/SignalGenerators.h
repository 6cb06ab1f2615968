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

/** Noises that are not white: pink (-3 dB/octave), brown (-6 dB/octave above a few hertz), breath
    (a 300 to 2500 Hz band) and low-passed (two poles at 400 Hz). */
enum class NoiseColour { white, pink, brown, breath, lowPassed };

/** Noise of a colour with its largest magnitude at peak. */
std::vector<float> makeColouredNoise (NoiseColour colour, double sampleRate, double seconds, float peak, uint32_t seed);
