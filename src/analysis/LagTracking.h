#pragma once

#include "analysis/AnalysisFrameSizes.h"
#include "analysis/ConstantWeightNetworks.h"
#include "analysis/LagMinimum.h"
#include "analysis/RangeExecutor.h"

#include <cstdint>
#include <limits>
#include <set>
#include <vector>

/** Chooses one lag (period in samples) for every analysis frame from the frame's period candidates.

    The candidate network gives every frame a first choice; the continuity network scores each
    candidate again by how well it agrees with the first choices 20 to 300 frames away. Candidates
    of neighbouring frames that are mutually nearest in frequency are linked, linked candidates form
    chains, and the chains with the best mean score claim their frames first. Frames no candidate
    reached are interpolated and isolated jumps are smoothed away.

    Every vector of vectors is indexed by frame, then by candidate in the frame's stored order.
*/

struct LagTrackingLimits
{
    /** A candidate or link qualifies only when it scores above the smallest normal float. */
    static constexpr float selectionThreshold = std::numeric_limits<float>::min();

    /** A lag this far above or below the mean of its neighbours is a spike. */
    static constexpr float spikeRatio = 1.7f;

    /** Distances in frames of the neighbours a candidate is compared with, nearest first. */
    static constexpr int32_t continuityWindows[] { 20, 40, 80, 150, 300 };
};

/** The link from one candidate of a frame to a candidate of the next frame. */
struct CandidateLink
{
    int32_t nextCandidate = -1;   // candidate of the next frame, -1 when none is mutually nearest
    float score = 0.0f;           // continuity score of this candidate
    bool used = false;            // already part of a chain

    bool operator== (const CandidateLink& other) const noexcept
    {
        return nextCandidate == other.nextCandidate && score == other.score && used == other.used;
    }
};

/** A run of linked candidates, one candidate index per frame from startFrame on. The last index
    may be -1 (a chain that ran into the last frame without a link). */
struct CandidateChain
{
    int32_t startFrame = 0;
    std::vector<int32_t> candidateIndices;
    float meanScore = 0.0f;
};

/** The whole tracking: the lag of each of frameCount frames. Adds the frames where the voicing
    changes to boundaryFrames; chains never run across a frame of that set. */
std::vector<float> trackLags (const std::vector<std::vector<LagMinimum>>& lagMinima,
                              const std::vector<std::vector<CandidateFeatures>>& candidateFeatures,
                              const std::vector<bool>& voiced, int32_t frameCount, const AnalysisFrameSizes& sizes,
                              std::set<int32_t>& boundaryFrames,
                              const RangeExecutor& executor = {});

//==============================================================================
// The steps of trackLags, in order.

/** The candidate network's score of every candidate; frames may be scored on several threads. */
std::vector<std::vector<float>> scoreCandidates (const std::vector<std::vector<CandidateFeatures>>& candidateFeatures,
                                                 const RangeExecutor& executor = {});

/** Per frame the lag of the highest-scoring candidate (the earliest of equal scores), float (maxLag)
    where no candidate scores above the threshold or the frame has no candidates. */
std::vector<float> chooseFirstLags (const std::vector<std::vector<LagMinimum>>& lagMinima,
                                    const std::vector<std::vector<float>>& candidateScores,
                                    int32_t frameCount, int32_t maxLag);

/** The continuity network's inputs for a candidate of lag `lag` in frame `frame`: its features,
    then for each window the relative deviation from the first choice that far back and that far
    ahead. A neighbour before frame 0 is frame 0, one past the end is the last frame; an unvoiced
    neighbour inside the recording is replaced by the frame itself. */
ContinuityInputs continuityInputs (const CandidateFeatures& features, float lag, int32_t frame,
                                   const std::vector<float>& firstChoice, const std::vector<bool>& voiced);

/** The continuity network's score of every candidate; frames may be scored on several threads. */
std::vector<std::vector<float>> scoreContinuity (const std::vector<std::vector<LagMinimum>>& lagMinima,
                                                 const std::vector<std::vector<CandidateFeatures>>& candidateFeatures,
                                                 const std::vector<float>& firstChoice, const std::vector<bool>& voiced,
                                                 const RangeExecutor& executor = {});

/** One link per candidate of every frame but the last, indexed by candidate. A candidate links to
    the candidate of the next frame nearest to it in rate (frameSize / lag) when that candidate's
    nearest in this frame is the candidate itself. */
std::vector<std::vector<CandidateLink>> linkCandidates (const std::vector<std::vector<LagMinimum>>& lagMinima,
                                                        const std::vector<std::vector<float>>& continuityScores,
                                                        int32_t frameSize);

/** Adds the first unvoiced frame after every voiced run and the last unvoiced frame before every
    voiced run. */
void addVoicingEdges (const std::vector<bool>& voiced, std::set<int32_t>& boundaryFrames);

/** Follows the links into chains, one started per frame at its best unused link, and marks the
    links it takes as used. frames is the number of frames with candidates (links has one entry less). */
std::vector<CandidateChain> buildCandidateChains (std::vector<std::vector<CandidateLink>>& links, int32_t frames,
                                                  const std::set<int32_t>& boundaryFrames);

/** Highest mean score first; chains with equal means keep their order. */
void rankCandidateChains (std::vector<CandidateChain>& chains);

/** Each chain in turn sets the lags of the frames no earlier chain claimed. An index that names no
    candidate claims its frame without changing its lag. */
void claimChainLags (const std::vector<CandidateChain>& rankedChains,
                     const std::vector<std::vector<LagMinimum>>& lagMinima, std::vector<float>& lagCurve);

/** Every run of frames still at float (maxLag), together with the frame before it, takes the mean
    of the values at the frame before the run and the frame after it (the last frame for a run that
    reaches the end). */
void fillUnreachedLags (std::vector<float>& lagCurve, int32_t maxLag);

/** A lag more than 1.7 times above or below the mean of its two neighbours becomes that mean; in
    place, from the second to the second-to-last frame. */
void removeLagSpikes (std::vector<float>& lagCurve);
