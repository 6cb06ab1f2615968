#pragma once

#include "analysis/PitchFrameAnalyser.h"

#include <cstdint>
#include <memory>
#include <vector>

/** Feeds a whole mono signal through the first analysis pass, for tests and benchmarks that need
    analysed frames without an audio reader. */

/** Copies the analysis block for a position the way the block reader delivers it: the block covers
    [position - blockSize / 2 - hop / 2, position + blockSize / 2 - hop / 2), zeros outside the signal. */
void copyAnalysisBlock (const std::vector<float>& signal, int64_t position, int32_t blockSize, int32_t hop,
                        float* destination);

/** The frames of a signal at an analysis rate: a low-pass filter with cutoff 1200 / rate, primed with
    one frame's worth of blocks and kept that far ahead of the raw blocks, and one analysed frame per
    hop (ceil(length / hop) frames). */
std::unique_ptr<PitchFrameAnalyser> analyseSignal (const std::vector<float>& signal, double analysisRate);
