#pragma once

/** A range of notes to preview or to cycle: display items, source frames of one clip and the
    clip; every field -1 when empty. */
struct PreviewRange
{
    int firstItem = -1, lastItem = -1;
    int startFrame = -1, endFrame = -1;
    int clipId = -1;

    bool isEmpty() const noexcept   { return clipId < 0 || startFrame < 0; }
    bool operator== (const PreviewRange& o) const noexcept
    {
        return firstItem == o.firstItem && lastItem == o.lastItem && startFrame == o.startFrame
               && endFrame == o.endFrame && clipId == o.clipId;
    }
};
