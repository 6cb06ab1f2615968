#include "LowPassBlockStream.h"

#include <algorithm>
#include <cassert>

LowPassBlockStream::LowPassBlockStream (FftLowPassFilter& filterToUse, PitchTrackThreadJob::BlockSource& inputToUse)
    : filter (filterToUse),
      input (inputToUse),
      blocksPerFrame (filterToUse.getBlocksPerFrame()),
      block (static_cast<size_t> (filterToUse.getFftSize()))
{
}

const float* LowPassBlockStream::blockOf (int64_t frame)
{
    assert (frame >= nextFrame);

    // Frame k's block sums the blocks k - (B - 1) to k + (B - 1): past that many frames, leading
    // in afresh costs fewer transforms than pushing every block in between.
    const int64_t leadInPushes = 2 * blocksPerFrame - 1;

    if (nextFrame < 0 || frame - nextFrame > leadInPushes)
        restartAt (frame);

    while (nextFrame < frame)
        pushFor (nextFrame++);

    pushFor (frame);
    nextFrame = frame + 1;
    filter.readOutput (block.data());
    return block.data();
}

void LowPassBlockStream::pushFor (int64_t frame)
{
    filter.pushBlock (input.readBlock ((frame + blocksPerFrame) * filter.getHop()));
}

void LowPassBlockStream::restartAt (int64_t frame)
{
    filter.reset();

    for (int64_t push = std::max<int64_t> (0, frame - blocksPerFrame + 1); push < frame + blocksPerFrame; ++push)
        filter.pushBlock (input.readBlock (push * filter.getHop()));

    nextFrame = frame;
}
