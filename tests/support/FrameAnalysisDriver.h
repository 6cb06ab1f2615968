#pragma once

#include "analysis/PitchFrameAnalyser.h"
#include "analysis/PitchTrack.h"
#include "analysis/PitchTrackThreadJob.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

/** Feeds a whole mono signal through the analysis job's passes, for tests and benchmarks that need
    analysed frames without an audio reader. */

/** Copies the analysis block for a position the way the block reader delivers it: the block covers
    [position - blockSize / 2 - hop / 2, position + blockSize / 2 - hop / 2), zeros outside the signal. */
void copyAnalysisBlock (const std::vector<float>& signal, int64_t position, int32_t blockSize, int32_t hop,
                        float* destination);

/** The frames of a signal at an analysis rate: a low-pass filter with cutoff 1200 / rate, primed with
    one frame's worth of blocks and kept that far ahead of the raw blocks, and one analysed frame per
    hop (ceil(length / hop) frames). */
std::unique_ptr<PitchFrameAnalyser> analyseSignal (const std::vector<float>& signal, double analysisRate);

/** Everything the three analysis passes and the final stages yield for one signal. */
using PitchTrackAnalysis = PitchTrackStages;

/** The second pass over an analysed signal: spectra and band levels of the raw blocks, then the
    novelty and level curves and the frames that lag chains must not cross. */
void analyseSpectralFeatures (const std::vector<float>& signal, double analysisRate, PitchTrackAnalysis& analysis);

/** The third pass over a classified signal: the period marks of every hop, from a freshly primed
    low-pass filter. */
void markSignalPeriods (const std::vector<float>& signal, double analysisRate, PitchFrameAnalyser& analyser);

/** The pitch track, onset curve and note boundaries of a signal whose three passes are done. */
void finishPitchTrack (double analysisRate, PitchTrackAnalysis& analysis);

/** All three passes and the final stages, in the order the analysis job runs them. */
PitchTrackAnalysis analysePitchTrack (const std::vector<float>& signal, double analysisRate);
