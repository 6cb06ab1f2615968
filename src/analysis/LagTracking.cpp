/*
 * Turns each frame's period candidates into one lag per frame, in two passes. A first pass takes
 * the best-scoring candidate of every frame on its own; a second scores the candidates again
 * against those first choices, links them from frame to frame into chains, and lets the chains
 * with the best mean score overwrite the curve. What no pass reached still holds maxLag, which
 * serves as the marker for the gap filling that follows, and single-frame spikes are smoothed
 * last. The steps share no hidden state: links, chains and the curve are passed along by
 * trackLags, and their order matters.
 */
#include "LagTracking.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
    using Limits = LagTrackingLimits;

    size_t index (int32_t i) noexcept   { return static_cast<size_t> (i); }

    int32_t count (size_t n) noexcept   { return static_cast<int32_t> (n); }

    // Frames outside the voicing vector, on either side, count as unvoiced, so callers can pass a
    // frame plus or minus a window unchecked.
    bool isVoiced (const std::vector<bool>& voiced, int32_t frame)
    {
        return frame >= 0 && index (frame) < voiced.size() && voiced[index (frame)];
    }

    float lagOf (const std::vector<std::vector<LagMinimum>>& lagMinima, size_t frame, size_t candidate)
    {
        return static_cast<float> (lagMinima[frame][candidate].lag);
    }

    /** |max / min - 1| of two positive lags. */
    float deviation (float lag, float other)
    {
        // Dividing the larger by the smaller makes the measure symmetric: 100 against 120 gives
        // 0.2, and so does 120 against 100.
        return std::abs (std::max (lag, other) / std::min (lag, other) - 1.0f);
    }

    /** The candidate of a frame whose rate is nearest to the given rate; the first of equal distances. */
    size_t nearestInRate (const std::vector<LagMinimum>& candidates, float rate, float frameSize)
    {
        size_t nearest = 0;
        float nearestDistance = std::numeric_limits<float>::infinity();

        for (size_t c = 0; c < candidates.size(); ++c)
        {
            // Nearness in rate is not nearness in lag. With a frame size of 1000 and a rate of 10
            // (lag 100), lag 125 is 2 away and lag 80 is 2.5 away, so 125 wins although 80 is
            // closer in samples.
            const float distance = std::abs (frameSize / static_cast<float> (candidates[c].lag) - rate);

            if (distance < nearestDistance)
            {
                nearest = c;
                nearestDistance = distance;
            }
        }

        return nearest;
    }

    /** The highest-scoring unused link of a frame above the threshold, the lowest index of equal
        scores; -1 when there is none. */
    int32_t bestUnusedLink (const std::vector<CandidateLink>& frameLinks)
    {
        int32_t best = -1;
        // Starting at the threshold with a strict comparison rejects a score equal to it.
        float bestScore = Limits::selectionThreshold;

        for (size_t c = 0; c < frameLinks.size(); ++c)
            if (! frameLinks[c].used && frameLinks[c].score > bestScore)
            {
                best = count (c);
                bestScore = frameLinks[c].score;
            }

        return best;
    }

    // Walks the links from one start candidate, marking what it counts as used so that a later
    // chain cannot start there. Entry k of the result belongs to frame startFrame + k, which
    // claimChainLags relies on, so no frame may be skipped.
    CandidateChain followChain (std::vector<std::vector<CandidateLink>>& links, int32_t startFrame, int32_t first,
                                int32_t frames, const std::set<int32_t>& boundaryFrames)
    {
        auto& start = links[index (startFrame)][index (first)];

        CandidateChain chain;
        chain.startFrame = startFrame;
        chain.candidateIndices.push_back (first);
        start.used = true;

        float sum = start.score;
        int32_t counted = 1;
        int32_t next = start.nextCandidate;
        int32_t frame = startFrame + 1;

        // Links exist for frames 0 to frames - 2, so the walk may enter a frame only below frames
        // - 1.
        if (next != -1 && frame < frames - 1)
        {
            for (;;)
            {
                // Listed before the tests below, so the candidate that ends the chain still gets
                // its lag into the curve. At a boundary it is not marked used and can start the
                // next chain.
                chain.candidateIndices.push_back (next);

                // Links only ever name a candidate of the next frame; anything else ends the chain.
                assert (index (next) < links[index (frame)].size());
                if (index (next) >= links[index (frame)].size())
                    break;

                auto& link = links[index (frame)][index (next)];

                // The candidate at a boundary ends the chain; it is listed but its score is not counted.
                if (link.used || boundaryFrames.count (frame) != 0)
                    break;

                sum += link.score;
                ++counted;
                link.used = true;
                next = link.nextCandidate;
                ++frame;

                // Must be tested before the loop goes round, since links has no entry for this
                // frame. The candidate added here can be -1; claimChainLags copes with that.
                if (frame == frames - 1)
                {
                    chain.candidateIndices.push_back (next);   // the last frame has no links of its own
                    break;
                }

                if (next == -1)
                    break;
            }
        }

        // Counted candidates can be fewer than listed ones: scores 0.9 and 0.7 followed by a
        // boundary candidate give 0.8 over two, with three listed.
        chain.meanScore = sum / static_cast<float> (counted);
        return chain;
    }
}

//==============================================================================
std::vector<float> trackLags (const std::vector<std::vector<LagMinimum>>& lagMinima,
                              const std::vector<std::vector<CandidateFeatures>>& candidateFeatures,
                              const std::vector<bool>& voiced, int32_t frameCount, const AnalysisFrameSizes& sizes,
                              std::set<int32_t>& boundaryFrames, const RangeExecutor& executor)
{
    const auto firstChoice = chooseFirstLags (lagMinima, scoreCandidates (candidateFeatures, executor), frameCount,
                                              sizes.maxLag);
    // The curve starts as a copy, so frames that no chain claims keep their first choice.
    auto lagCurve = firstChoice;

    const auto scores = scoreContinuity (lagMinima, candidateFeatures, firstChoice, voiced, executor);
    auto links = linkCandidates (lagMinima, scores, sizes.frameSize);

    // Adds to the caller's set, and has to come before the chains are built, because they end at
    // these frames.
    addVoicingEdges (voiced, boundaryFrames);

    auto chains = buildCandidateChains (links, count (lagMinima.size()), boundaryFrames);
    rankCandidateChains (chains);
    claimChainLags (chains, lagMinima, lagCurve);

    fillUnreachedLags (lagCurve, sizes.maxLag);
    removeLagSpikes (lagCurve);
    return lagCurve;
}

std::vector<std::vector<float>> scoreCandidates (const std::vector<std::vector<CandidateFeatures>>& candidateFeatures,
                                                 const RangeExecutor& executor)
{
    // Sized up front so that each range writes only to its own frames and the outer vector never
    // reallocates while ranges run.
    std::vector<std::vector<float>> scores (candidateFeatures.size());

    runRanges (executor, candidateFeatures.size(), [&] (size_t first, size_t end)
    {
        for (size_t f = first; f < end; ++f)
        {
            scores[f].reserve (candidateFeatures[f].size());

            for (const auto& features : candidateFeatures[f])
                scores[f].push_back (evaluateCandidateNet (features));
        }
    });

    return scores;
}

std::vector<float> chooseFirstLags (const std::vector<std::vector<LagMinimum>>& lagMinima,
                                    const std::vector<std::vector<float>>& candidateScores,
                                    int32_t frameCount, int32_t maxLag)
{
    // Frames without a candidate above the threshold keep maxLag, the value fillUnreachedLags
    // looks for.
    std::vector<float> firstChoice (index (std::max (frameCount, 0)), static_cast<float> (maxLag));
    const auto frames = std::min ({ lagMinima.size(), candidateScores.size(), firstChoice.size() });

    for (size_t f = 0; f < frames; ++f)
    {
        const auto candidates = std::min (candidateScores[f].size(), lagMinima[f].size());
        float bestScore = Limits::selectionThreshold;

        for (size_t c = 0; c < candidates; ++c)
            if (candidateScores[f][c] > bestScore)
            {
                bestScore = candidateScores[f][c];
                firstChoice[f] = lagOf (lagMinima, f, c);
            }
    }

    return firstChoice;
}

// Appends two deviations per window to the candidate's features: its lag against the first choice
// before and after the frame. The order of the inputs is what the network is evaluated on, so it
// must not change.
ContinuityInputs continuityInputs (const CandidateFeatures& features, float lag, int32_t frame,
                                   const std::vector<float>& firstChoice, const std::vector<bool>& voiced)
{
    assert (! firstChoice.empty());

    ContinuityInputs inputs {};
    std::copy (features.begin(), features.end(), inputs.begin());

    const int32_t lastFrame = count (firstChoice.size()) - 1;
    auto input = features.size();

    for (const int32_t window : Limits::continuityWindows)
    {
        const int32_t before = frame - window, after = frame + window;
        // Past the start, frame 0 is used whatever its voicing: frame 1 with a window of 3 would
        // give -2, hence 0. An unvoiced neighbour is replaced by the frame itself, whose own first
        // choice then serves as the reference.
        const int32_t backward = before < 0 ? 0 : (isVoiced (voiced, before) ? before : frame);
        const int32_t forward = after > lastFrame ? lastFrame : (isVoiced (voiced, after) ? after : frame);

        inputs[input++] = deviation (lag, firstChoice[index (backward)]);
        inputs[input++] = deviation (lag, firstChoice[index (forward)]);
    }

    return inputs;
}

std::vector<std::vector<float>> scoreContinuity (const std::vector<std::vector<LagMinimum>>& lagMinima,
                                                 const std::vector<std::vector<CandidateFeatures>>& candidateFeatures,
                                                 const std::vector<float>& firstChoice, const std::vector<bool>& voiced,
                                                 const RangeExecutor& executor)
{
    // One entry per frame of lagMinima, even where features or first choices run short;
    // linkCandidates reads the missing scores as 0.
    std::vector<std::vector<float>> scores (lagMinima.size());
    const auto frames = std::min ({ lagMinima.size(), candidateFeatures.size(), firstChoice.size() });

    runRanges (executor, frames, [&] (size_t first, size_t end)
    {
        for (size_t f = first; f < end; ++f)
        {
            const auto candidates = std::min (lagMinima[f].size(), candidateFeatures[f].size());
            scores[f].reserve (candidates);

            for (size_t c = 0; c < candidates; ++c)
                scores[f].push_back (mlpEvaluate (continuityInputs (candidateFeatures[f][c], lagOf (lagMinima, f, c),
                                                                    count (f), firstChoice, voiced)));
        }
    });

    return scores;
}

std::vector<std::vector<CandidateLink>> linkCandidates (const std::vector<std::vector<LagMinimum>>& lagMinima,
                                                        const std::vector<std::vector<float>>& continuityScores,
                                                        int32_t frameSize)
{
    const float size = static_cast<float> (frameSize);
    std::vector<std::vector<CandidateLink>> links (lagMinima.empty() ? 0 : lagMinima.size() - 1);

    for (size_t r = 0; r < links.size(); ++r)
    {
        const auto& here = lagMinima[r];
        const auto& next = lagMinima[r + 1];
        links[r].resize (here.size());

        for (size_t c = 0; c < here.size(); ++c)
        {
            auto& link = links[r][c];
            link.score = c < continuityScores[r].size() ? continuityScores[r][c] : 0.0f;

            if (next.empty())
                continue;

            // A link needs both candidates to be each other's nearest. With lags 100 and 104 here
            // and 101 next, both point to 101, but 101 points back to 100, so 104 gets no
            // successor. At most one candidate therefore links to any candidate of the next frame.
            const auto d = nearestInRate (next, size / static_cast<float> (here[c].lag), size);
            const auto back = nearestInRate (here, size / static_cast<float> (next[d].lag), size);

            if (back == c)
                link.nextCandidate = count (d);
        }
    }

    return links;
}

void addVoicingEdges (const std::vector<bool>& voiced, std::set<int32_t>& boundaryFrames)
{
    // The boundary is the unvoiced frame of each change: unvoiced, unvoiced, voiced, voiced,
    // unvoiced gives frames 1 and 4.
    for (size_t s = 0; s + 1 < voiced.size(); ++s)
        if (voiced[s] != voiced[s + 1])
            boundaryFrames.insert (voiced[s] ? count (s + 1) : count (s));
}

std::vector<CandidateChain> buildCandidateChains (std::vector<std::vector<CandidateLink>>& links, int32_t frames,
                                                  const std::set<int32_t>& boundaryFrames)
{
    assert (frames <= 0 || links.size() == index (frames - 1));
    std::vector<CandidateChain> chains;

    // Each frame starts at most one chain. Going forward in time lets earlier chains mark their
    // candidates before later frames look for a start.
    for (int32_t s = 0; s + 1 < frames; ++s)
    {
        const int32_t first = bestUnusedLink (links[index (s)]);

        if (first >= 0)
            chains.push_back (followChain (links, s, first, frames, boundaryFrames));
    }

    return chains;
}

void rankCandidateChains (std::vector<CandidateChain>& chains)
{
    // Stable, so chains with equal means stay in order of their start frame and the result is
    // reproducible.
    std::stable_sort (chains.begin(), chains.end(),
                      [] (const CandidateChain& a, const CandidateChain& b) { return a.meanScore > b.meanScore; });
}

void claimChainLags (const std::vector<CandidateChain>& rankedChains,
                     const std::vector<std::vector<LagMinimum>>& lagMinima, std::vector<float>& lagCurve)
{
    std::vector<bool> claimed (lagCurve.size(), false);

    for (const auto& chain : rankedChains)
        for (size_t k = 0; k < chain.candidateIndices.size(); ++k)
        {
            const auto frame = index (chain.startFrame) + k;

            // Chains arrive best first, so the first to reach a frame decides it.
            if (frame >= lagCurve.size() || claimed[frame])
                continue;

            const int32_t candidate = chain.candidateIndices[k];

            if (frame < lagMinima.size() && candidate >= 0 && index (candidate) < lagMinima[frame].size())
                lagCurve[frame] = lagOf (lagMinima, frame, index (candidate));

            // Claimed even when the candidate was -1 or out of range: the frame then keeps its
            // first choice and weaker chains cannot change it.
            claimed[frame] = true;
        }
}

void fillUnreachedLags (std::vector<float>& lagCurve, int32_t maxLag)
{
    if (lagCurve.empty())
        return;

    const float unreached = static_cast<float> (maxLag);
    const size_t last = lagCurve.size() - 1;

    struct Run { size_t start, end; };
    std::vector<Run> runs;

    for (size_t f = 0; f < lagCurve.size();)
    {
        // Exact comparison works because the marker is the same integer converted the same way. A
        // real candidate with a lag of maxLag is treated as unreached too.
        if (lagCurve[f] != unreached)
        {
            ++f;
            continue;
        }

        const size_t start = f;
        while (f < lagCurve.size() && lagCurve[f] == unreached)
            ++f;

        runs.push_back ({ start, std::min (f, last) });
    }

    // Runs are listed before any is filled; a fill never reaches the frame after its run.
    for (const auto& run : runs)
    {
        // The fill begins one frame before the run, so that frame takes the mean as well: 100,
        // maxLag, maxLag, 120 becomes 110, 110, 110, 120. Runs go left to right because of this:
        // in 100, maxLag, 120, maxLag, 140 the first run must read 120 before the second replaces
        // it with 130.
        const size_t lo = run.start == 0 ? 0 : run.start - 1;
        const size_t hi = std::min (run.end, last);
        const float mean = (lagCurve[lo] + lagCurve[hi]) / 2.0f;

        std::fill (lagCurve.begin() + static_cast<std::ptrdiff_t> (lo),
                   lagCurve.begin() + static_cast<std::ptrdiff_t> (hi), mean);
    }
}

void removeLagSpikes (std::vector<float>& lagCurve)
{
    // Works in place, so the left neighbour may already be corrected. The first and last frames
    // have one neighbour and stay as they are.
    for (size_t v = 1; v + 1 < lagCurve.size(); ++v)
    {
        const float mean = (lagCurve[v - 1] + lagCurve[v + 1]) / 2.0f;
        float ratio = lagCurve[v] / mean;

        // Inverting makes one limit serve both directions: 50 between two lags of 100 gives 2, as
        // does 200.
        if (ratio < 1.0f)
            ratio = 1.0f / ratio;

        if (ratio > Limits::spikeRatio)
            lagCurve[v] = mean;
    }
}
