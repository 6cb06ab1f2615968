#pragma once

#include "analysis/FftLowPassFilter.h"
#include "analysis/PitchTrackThreadJob.h"

#include <cstdint>
#include <vector>

/** The low-passed blocks of a source's frames, in rising frame order, from a filter fed by a block
    source.

    Frames may be passed over. A jump longer than the filter's lead-in restarts the filter at the
    new frame: a slot of the ring holds only the blocks pushed since it was last cleared, so the
    lead-in leaves every slot read from then on as pushing each block in between would have, and
    the blocks are bit for bit those of the uninterrupted stream. A stream starting at a later
    frame than 0 leads in the same way. Used by one thread at a time.
*/
class LowPassBlockStream
{
public:
    LowPassBlockStream (FftLowPassFilter& filter, PitchTrackThreadJob::BlockSource& input);

    /** The filtered frameSize samples of the frame's block, valid until the next call. Frames are
        asked for in rising order. */
    const float* blockOf (int64_t frame);

private:
    void pushFor (int64_t frame);
    void restartAt (int64_t frame);

    FftLowPassFilter& filter;
    PitchTrackThreadJob::BlockSource& input;
    const int64_t blocksPerFrame;
    std::vector<float> block;
    int64_t nextFrame = -1;   // the frame whose block one more push completes; -1 before the first
};
