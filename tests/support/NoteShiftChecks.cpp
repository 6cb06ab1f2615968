/*
 * Measures how far notes moved between two recordings and performs the drag that moves one. Both
 * recordings go through the pitch analysis, which gives Hz per frame with 0 for unvoiced; frames
 * voiced in both become semitone shifts, and their median stands for a note. A test finds the item
 * by pitch, drags it, renders, and then compares the render with the original.
 */
#include "support/NoteShiftChecks.h"

#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "model/SourceData.h"
#include "ui/trackpanel/TrackPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

std::vector<double> NoteShiftChecks::fundamentalOf (const juce::AudioBuffer<float>& audio, double rate, PitchTrackResult& result)
{
    MemoryAudioReader reader (audio, rate);
    EXPECT_TRUE (PlaybackRenderSession::analyse (reader, result));
    std::vector<double> hz (result.frameCount(), 0.0);
    // The curve counts in steps of sampleRate / blockSize: at a rate of 8192 and a block of 1024,
    // a value of 10 is 80 Hz. Unvoiced frames keep the 0 that medianShift skips.
    for (size_t j = 0; j < hz.size(); ++j)
        if (result.voiced[j])
            hz[j] = result.pitchCurve[j] * result.sampleRate / result.blockSize;
    return hz;
}

double NoteShiftChecks::medianShift (const std::vector<double>& original, const std::vector<double>& edited, int first, int end)
{
    std::vector<double> shifts;
    for (auto j = std::max (0, first); j < end && static_cast<size_t> (j) < std::min (original.size(), edited.size()); ++j)
        if (original[static_cast<size_t> (j)] > 0.0 && edited[static_cast<size_t> (j)] > 0.0)
            shifts.push_back (12.0 * std::log2 (edited[static_cast<size_t> (j)] / original[static_cast<size_t> (j)]));
    if (shifts.empty())
        return std::numeric_limits<double>::quiet_NaN();
    auto middle = shifts.begin() + std::ptrdiff_t (shifts.size() / 2);
    // Only the middle element has to be in its sorted place. With an even count it is the upper of
    // the two: shifts of 0, 1, 2 and 3 give 2.
    std::nth_element (shifts.begin(), middle, shifts.end());
    return *middle;
}

void NoteShiftChecks::raiseBodyByTwoSemitones (TrackPanel& panel, size_t item)
{
    const auto press = panel.getItemRects()[item].getCentre().toFloat();
    const auto t0 = juce::Time (1000000);
    const auto event = [&] (juce::Point<float> at, int ms)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel,
                                 t0 + juce::RelativeTime::milliseconds (ms), press, t0, 1, at != press);
    };
    panel.setSnapToSemitones (true);
    // The move comes first so that the panel knows which handle is under the mouse. A failed
    // assertion leaves only this function, with nothing pressed, and the caller carries on.
    panel.mouseMove (event (press, 0));
    ASSERT_EQ (panel.getHoveredHandle(), TrackPanel::bodyHandle);
    // Up is negative y. The 1.6 rows are not a whole step, so a result of exactly two semitones
    // also shows that snapping took place.
    const auto to = press.translated (0.0f, -1.6f * panel.getPxPerSemitone());
    panel.mouseDown (event (press, 0));
    panel.mouseDrag (event (to, 100));
    panel.mouseUp (event (to, 150));
}

int NoteShiftChecks::itemAtPitch (const TrackPanel& panel, const SourceData& source, float pitch)
{
    int item = -1;
    // The loop does not stop at a match, so the last of several items at this pitch is returned.
    for (size_t i = 0; i < panel.getItemRects().size(); ++i)
        if (std::abs (source.notes[static_cast<size_t> (panel.getItemNoteIndices()[i])].pitch - pitch) < 0.3f)
            item = static_cast<int> (i);
    return item;
}

void NoteShiftChecks::expectOnlyNoteRaised (const juce::AudioBuffer<float>& original, const juce::AudioBuffer<float>& rendered,
                                            double rate, const std::vector<Note>& notes, const Note& raised,
                                            const std::vector<float>& otherPitches)
{
    PitchTrackResult originalAnalysis, renderedAnalysis;
    const auto before = fundamentalOf (original, rate, originalAnalysis);
    const auto after = fundamentalOf (rendered, rate, renderedAnalysis);

    // The middle of each note, away from its transitions.
    const auto shiftOver = [&] (const Note& n)
    {
        // For frames 100 to 140 the quarter is 10, and frames 110 to 129 are compared.
        const auto quarter = (n.endFrame - n.firstFrame) / 4;
        return medianShift (before, after, n.firstFrame + quarter, n.endFrame - quarter);
    };
    // A note without frames voiced in both gives NaN, which fails this check instead of passing
    // unseen.
    EXPECT_NEAR (shiftOver (raised), 2.0, 0.1);

    size_t untouched = 0;
    for (const auto& other : notes)
        for (const auto pitch : otherPitches)
            if (std::abs (other.pitch - pitch) < 0.3f)
            {
                EXPECT_NEAR (shiftOver (other), 0.0, 0.1) << other.pitch;
                ++untouched;
            }
    // A pitch that matched no note would otherwise go unchecked without a sign; the count has to
    // come to one match per pitch on the whole.
    EXPECT_EQ (untouched, otherPitches.size());
}
