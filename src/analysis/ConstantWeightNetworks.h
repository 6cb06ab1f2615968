#pragma once

#include "analysis/VoicingFeatures.h"

#include <array>
#include <cstddef>

/** The four small feed-forward networks with built-in weights that turn analysis features into
    scores. Hidden units are logistic, the output is linear and unbounded. They keep no state,
    allocate nothing and may be called from any thread. */

constexpr size_t candidateFeatureCount = 12;
constexpr size_t continuityInputCount = 22;
constexpr size_t onsetInputCount = 6;

/** The features of one period candidate, feature 0 first. */
using CandidateFeatures = std::array<float, candidateFeatureCount>;

/** A candidate's features followed by its ten deviations from the periods chosen around it
    (backward then forward, for each neighbour distance in ascending order). */
using ContinuityInputs = std::array<float, continuityInputCount>;

/** Novelty, level change, pitch variation, peak variation, frame peak, +1 voiced or -1 unvoiced. */
using OnsetInputs = std::array<float, onsetInputCount>;

/** Above 0.5 the frame is voiced. */
float evaluateVoicingNet (const VoicingFeatures& features) noexcept;

/** How likely the frame is a note start; compared between frames only. */
float evaluateOnsetNet (const OnsetInputs& inputs) noexcept;

/** How likely the candidate is the frame's period; the best candidate has the highest score and a
    candidate qualifies only when it scores above zero. */
float evaluateCandidateNet (const CandidateFeatures& features) noexcept;

/** The candidate's score judged together with its agreement with the neighbouring frames. */
float mlpEvaluate (const ContinuityInputs& inputs) noexcept;
