#include "analysis/PitchTrack.h"

#include "support/FlagPictures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Optional;
using ::testing::Pair;

namespace
{
    /** The lag in samples at 44.1 kHz of a note's frequency. */
    float lagOfNote (int note)
    {
        return float (44100.0 / (440.0 * std::pow (2.0, (note - 69) / 12.0)));
    }

    /** Frames sung at the given notes in turn (voiced), then unvoiced frames at the first note. */
    struct Recording
    {
        Recording (const std::vector<std::pair<int, int>>& notesAndFrames, int unvoicedFrames, float probability)
        {
            for (const auto& [note, frames] : notesAndFrames)
                for (int f = 0; f < frames; ++f)
                    add (note, true, probability);

            for (int f = 0; f < unvoicedFrames; ++f)
                add (notesAndFrames.front().first, false, probability);
        }

        void add (int note, bool isVoiced, float probability)
        {
            lags.push_back (lagOfNote (note));
            marks.push_back ({ int32_t (std::lround (lags.back())) });
            voiced.push_back (isVoiced);
            probabilities.push_back (probability);
        }

        std::vector<float> lags, probabilities;
        std::vector<std::vector<int32_t>> marks;
        std::vector<bool> voiced;
    };
}

TEST (PitchTrack, MeanPeriodsAndGaps)
{
    EXPECT_THAT (meanPeriodLengths ({ {}, { 100 }, { 100, 101 }, { 99, 100, 102 } }),
                 ElementsAre (-1.0f, 100.0f, 100.5f, float (301.0 / 3.0)));

    using G = VoicingGap;
    EXPECT_THAT (findVoicingGaps (flagsFromPicture ("..###...##.")), ElementsAre (G { -1, 2 }, G { 4, 8 }, G { 9, 10 }));
    EXPECT_THAT (findVoicingGaps (flagsFromPicture ("###")), ElementsAre());
    EXPECT_THAT (findVoicingGaps (flagsFromPicture ("....")), ElementsAre (G { -1, 3 }));
    EXPECT_THAT (findVoicingGaps (flagsFromPicture ("#.#")), ElementsAre (G { 0, 2 }));
    EXPECT_THAT (findVoicingGaps ({}), ElementsAre());
}

TEST (PitchTrack, NotesOfLags)
{
    EXPECT_EQ (noteOfLag (44100.0, 100.0f), 69) << "441 Hz";
    EXPECT_EQ (noteOfLag (44100.0, 200.0f), 57);
    EXPECT_EQ (noteOfLag (96000.0, lagOfNote (60) * 96000.0f / 44100.0f), 60);
    EXPECT_EQ (noteOfLag (44100.0, 800.0f), 33);
}

TEST (PitchTrack, TheCommonRangeComesFromTheHistogramOfVoicedNotes)
{
    const auto notesOf = [] (const std::vector<std::pair<int, int>>& bins, std::vector<bool>& voiced)
    {
        std::vector<int32_t> notes;
        for (const auto& [note, frames] : bins)
            notes.insert (notes.end(), size_t (frames), note);
        voiced.assign (notes.size(), true);
        return notes;
    };

    std::vector<bool> voiced;
    auto notes = notesOf ({ { 60, 200 }, { 61, 30 }, { 62, 300 }, { 70, 10 } }, voiced);
    EXPECT_THAT (commonNoteRange (notes, voiced), Optional (Pair (59, 64)));

    // Unvoiced frames do not count: without the 300 frames at 62 nothing above 60 is well used.
    for (size_t f = 230; f < 530; ++f)
        voiced[f] = false;
    EXPECT_THAT (commonNoteRange (notes, voiced), Optional (Pair (59, 62)));

    // Sparse lowest notes are passed over: the range starts two below the first well-used note.
    notes = notesOf ({ { 55, 20 }, { 58, 51 }, { 63, 60 }, { 66, 50 } }, voiced);
    EXPECT_THAT (commonNoteRange (notes, voiced), Optional (Pair (56, 65)));

    // Without any well-used note the limits cross unless the notes span at most two semitones.
    notes = notesOf ({ { 60, 10 }, { 61, 10 }, { 65, 10 } }, voiced);
    EXPECT_THAT (commonNoteRange (notes, voiced), Optional (Pair (64, 62)));
    notes = notesOf ({ { 60, 10 }, { 62, 50 } }, voiced);
    EXPECT_THAT (commonNoteRange (notes, voiced), Optional (Pair (61, 62)));

    notes = notesOf ({ { 60, 100 } }, voiced);
    EXPECT_EQ (commonNoteRange (notes, voiced), std::nullopt) << "a single note";
    voiced.assign (notes.size(), false);
    EXPECT_EQ (commonNoteRange (notes, voiced), std::nullopt) << "nothing voiced";
}

TEST (PitchTrack, VoicedFramesOutsideTheRangeNextToAGapBecomeUnvoiced)
{
    for (const float probability : { 0.6f, 0.9f })
    {
        // Frames 530 to 539 at note 70, then 20 unvoiced frames.
        Recording r ({ { 60, 200 }, { 61, 30 }, { 62, 300 }, { 70, 10 } }, 20, probability);
        auto voiced = r.voiced;
        const auto track = buildPitchTrackFromPeriods (4096, 44100.0, r.lags, r.marks, r.probabilities, voiced);

        const bool trimmed = probability <= 0.85f;
        for (size_t f = 0; f < voiced.size(); ++f)
            EXPECT_EQ (voiced[f], f < (trimmed ? 530u : 540u)) << "frame " << f << " probability " << probability;

        EXPECT_EQ (track.voiced, voiced);

        // The gap reaches the end, so it continues the period before it; the last frame keeps its own.
        const float before = 4096.0f / float (trimmed ? std::lround (lagOfNote (62)) : std::lround (lagOfNote (70)));
        EXPECT_NEAR (track.pitchCurve[size_t (trimmed ? 540 : 545)], before, 0.1f);
    }
}

TEST (PitchTrack, TrimmingWalksAwayFromTheGapUntilAKeptFrame)
{
    // Frames:          0123456789012
    auto voiced = flagsFromPicture ("#####...#####");
    const std::vector<int32_t> notes { 60, 70, 60, 70, 70, 70, 70, 70, 70, 70, 70, 70, 60 };
    std::vector<float> probability (notes.size(), 0.5f);
    probability[10] = 0.9f;

    trimGapEdges (findVoicingGaps (voiced), notes, probability, { 59, 64 }, voiced);

    // Back from frame 4 to frame 2, which is in range; forward from frame 8 to frame 10, which is
    // out of range but surely voiced. Frames beyond the first kept one stay as they are.
    EXPECT_EQ (pictureOfFlags (voiced), "###.......###");
}

TEST (PitchTrack, GapsContinueThePeriodBeforeThenAnticipateThePeriodAfter)
{
    struct Case
    {
        const char* voicing;
        std::vector<float> periods, filled;
    };

    const Case cases[] {
        // An interior gap: frames 1 to 4 between 100 and 200, mid (0 + 5) / 2 = 2.
        { "#....##", { 100, -1, -1, -1, -1, 200, 200 }, { 100, 100, 200, 200, 200, 200, 200 } },
        // A trailing gap keeps the period before it, except the last frame.
        { "##...", { 100, 100, -1, -1, 300 }, { 100, 100, 100, 100, 300 } },
        // A leading gap takes the period after it throughout.
        { "...##", { 50, -1, -1, 100, 100 }, { 100, 100, 100, 100, 100 } },
        // Nothing voiced: every frame takes the last frame's value.
        { "....", { 10, 20, 30, 40 }, { 40, 40, 40, 40 } },
        // A missing period on one side borrows the other side's.
        { "#..#", { -1, 7, 7, 120 }, { 120, 120, 120, 120 } },
        { "#..##", { 120, 7, 7, -1, 50 }, { 120, 120, 120, -1, 50 } },
    };

    for (const auto& c : cases)
    {
        auto periods = c.periods;
        const auto voiced = flagsFromPicture (c.voicing);
        fillGapPeriods (findVoicingGaps (voiced), int32_t (voiced.size()), periods);
        EXPECT_THAT (periods, ElementsAreArray (c.filled)) << c.voicing;
    }

    // Frames 10 to 19 between 100 at frame 9 and 200 at frame 20: mid (9 + 20) / 2 = 14.
    std::vector<float> periods (30, 150.0f);
    std::fill (periods.begin() + 10, periods.begin() + 20, -1.0f);
    periods[9] = 100.0f;
    periods[20] = 200.0f;
    auto voiced = std::vector<bool> (30, true);
    std::fill (voiced.begin() + 10, voiced.begin() + 20, false);
    fillGapPeriods (findVoicingGaps (voiced), 30, periods);

    for (size_t f = 9; f <= 20; ++f)
        EXPECT_EQ (periods[f], f < 14 ? 100.0f : 200.0f) << "frame " << f;
}

TEST (PitchTrack, MissingPeriodsBorrowTheNearestOne)
{
    std::vector<float> periods { -1, -1, 5, -1, -1, -1, 7, -1 };
    fillMissingPeriods (periods);
    EXPECT_THAT (periods, ElementsAre (5, 5, 5, 5, 5, 5, 7, 7));

    periods = { -1, -1, 9 };
    fillMissingPeriods (periods);
    EXPECT_THAT (periods, ElementsAre (9, 9, 9));

    periods = { -1, -1, -1 };
    fillMissingPeriods (periods);
    EXPECT_THAT (periods, ElementsAre (-1, -1, -1)) << "nothing to borrow";
}

TEST (PitchTrack, PitchIsCyclesPerBlockSmoothedAndNeverBelowOne)
{
    for (const float pitch : pitchCurveFromPeriods (4096, std::vector<float> (100, 100.0f)))
        EXPECT_NEAR (pitch, 40.96f, 1e-4f);

    for (const float period : { 4096.0f, 5000.0f, -1.0f, 0.0f })
        for (const float pitch : pitchCurveFromPeriods (4096, std::vector<float> (100, period)))
            EXPECT_FLOAT_EQ (pitch, 1.0f) << "period " << period;

    // The smoothing softens a step but keeps both levels away from it.
    std::vector<float> step (100, 200.0f);
    std::fill (step.begin() + 50, step.end(), 100.0f);
    const auto pitch = pitchCurveFromPeriods (4096, step);
    ASSERT_EQ (pitch.size(), 100u);
    EXPECT_NEAR (pitch[20], 20.48f, 1e-3f);
    EXPECT_NEAR (pitch[80], 40.96f, 1e-3f);
    EXPECT_GT (pitch[50], 20.48f);
    EXPECT_LT (pitch[49], 40.96f);
}

TEST (PitchTrack, AnUnvoicedRecordingTakesTheLastFramesPeriod)
{
    Recording r ({ { 60, 1 } }, 40, 0.1f);
    r.voiced.assign (r.voiced.size(), false);
    r.marks.back() = { 128 };
    auto voiced = r.voiced;

    const auto track = buildPitchTrackFromPeriods (4096, 44100.0, r.lags, r.marks, r.probabilities, voiced);

    EXPECT_EQ (track.voiced, std::vector<bool> (41, false));
    ASSERT_EQ (track.pitchCurve.size(), 41u);
    for (const float pitch : track.pitchCurve)
        EXPECT_NEAR (pitch, 32.0f, 1e-4f);
}
