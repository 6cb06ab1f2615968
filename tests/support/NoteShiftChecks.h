#pragma once

#include "model/PitchTrackResult.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <vector>

class SourceData;
class TrackPanel;
struct Note;

/** How a test shows that a rendered note moved: the analysis's fundamental per frame of the
    original and of the render, and the median shift in semitones between them over a span of
    frames; and the drag of a note's body that moves it. */
struct NoteShiftChecks
{
    /** Hz per frame (0 where unvoiced) of the pitch-track job over the audio. */
    static std::vector<double> fundamentalOf (const juce::AudioBuffer<float>& audio, double rate, PitchTrackResult& result);

    /** The median of 12 log2 (edited / original) over the frames [first, end) voiced in both; NaN without any. */
    static double medianShift (const std::vector<double>& original, const std::vector<double>& edited, int first, int end);

    /** The panel's item of the source's note sung at the pitch (within 0.3), -1 without one. */
    static int itemAtPitch (const TrackPanel& panel, const SourceData& source, float pitch);

    /** Expects the render to hold the note raised by two semitones and the notes at the other
        pitches as sung (0.1 semitones), each judged over its middle half; both audios start at
        the source's first frame. */
    static void expectOnlyNoteRaised (const juce::AudioBuffer<float>& original, const juce::AudioBuffer<float>& rendered,
                                      double rate, const std::vector<Note>& notes, const Note& raised,
                                      const std::vector<float>& otherPitches);

    /** Hovers the body of the panel's item, presses and drags it 1.6 rows up with snapping on
        (two semitones), and releases, through mouse events. */
    static void raiseBodyByTwoSemitones (TrackPanel& panel, size_t item);
};
