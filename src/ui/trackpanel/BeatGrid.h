#pragma once

#include <vector>

/** Beat, bar and snap positions of a document in seconds on the timeline, built on request and
    never stored: the ruler labels, the grid lines and every snap read one. */
struct BeatGrid
{
    std::vector<float> beatTimes;   // every beat from 0, ascending
    std::vector<float> barTimes;    // the beats that start a bar
    std::vector<bool> barStarts;    // per beat: it starts a bar
    std::vector<float> snapTimes;   // the beats subdivided by the grid division

    /** Fills snapTimes from beatTimes: division 1 is the beats, n > 1 gives 2^(n-1) steps a beat,
        the final beat itself not included. */
    void setSnapDivision (int division);

    /** The nearest snap time (the later on a tie), the first or last outside their range; an empty
        list leaves the value as it is. */
    float snap (float seconds) const;

    /** Index of the snap time that snap returns; -1 for an empty list. */
    int nearestSnapIndex (float seconds) const;
};

/** A steady grid from 0 to one bar past the length. A unit or numerator of 0 counts as 4 and a
    tempo below 0.1 BPM as 120, so that nothing divides by zero. */
BeatGrid beatGridFromTempo (double bpm, int beatsPerBar, float beatUnit, float lengthSeconds);
