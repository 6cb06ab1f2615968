/*
 * Moves an analysis record between holders and checks that its per-frame vectors agree in length.
 * A move empties the strings and vectors of the source, while its pointers, numbers and flags are
 * copied and stay readable there.
 */
#include "PitchTrackResult.h"

#include <utility>

PitchTrackResult& PitchTrackResult::operator= (PitchTrackResult&& other) noexcept
{
    if (this == &other)
        return *this;

    // Spelled out because member-wise move assignment would swap the strings into the source
    // instead of leaving them empty.
    const auto take = [] (auto& member) { return std::exchange (member, {}); };

    reader = other.reader;
    audioSource = other.audioSource;
    sourceId = take (other.sourceId);
    documentController = other.documentController;
    owner = other.owner;
    isTransfer = other.isTransfer;
    transferPath = take (other.transferPath);

    sampleRate = other.sampleRate;
    blockSize = other.blockSize;
    hopSize = other.hopSize;
    endPadding = other.endPadding;
    // From here on the source reports a frame count of 0, as the count is the size of this vector.
    pitchCurve = take (other.pitchCurve);
    voiced = take (other.voiced);
    silent = take (other.silent);
    unvoicedSegments = take (other.unvoicedSegments);
    zeroCrossingRate = take (other.zeroCrossingRate);
    framePeak = take (other.framePeak);
    framePeakAbs = take (other.framePeakAbs);
    notes = take (other.notes);
    onsetStrength = take (other.onsetStrength);
    channelsDiffer = other.channelsDiffer;
    readFirstChannelOnly = other.readFirstChannelOnly;
    nonFiniteSamples = other.nonFiniteSamples;
    return *this;
}

// The pitch curve sets the expected length. Notes and unvoiced segments are not per frame and are
// not compared; an empty record passes.
bool PitchTrackResult::hasConsistentLengths() const noexcept
{
    const auto n = frameCount();

    return voiced.size() == n && silent.size() == n && zeroCrossingRate.size() == n
        && framePeak.size() == n && framePeakAbs.size() == n;
}
