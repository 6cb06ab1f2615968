#pragma once

#include <cstddef>

/** Seconds between two time labels of the ruler: coarser as the zoom goes out. */
int timeLabelStepSeconds (float pxPerSecond) noexcept;

/** Every how many bars a bar number is drawn, from the first bar's width in pixels. */
size_t barLabelStep (size_t barCount, float firstBarWidth) noexcept;
