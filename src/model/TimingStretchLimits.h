#pragma once

/** How far a timing marker may move, in seconds of source time, before a frame hop would leave
    its allowed range with the change spread evenly over the frames of a side. */
struct TimingStretchLimits
{
    float leftShrink = 0.0f;     // earlier, compressing the frames before the boundary
    float leftStretch = 0.0f;    // later, stretching the frames before it
    float rightShrink = 0.0f;    // later, compressing the frames after it
    float rightStretch = 0.0f;   // earlier, stretching the frames after it
};
