/*
 * Checks the document model as the keeper of sources, clips and edit history. Clips refer to
 * sources by id and history records do too, so removing a source also deletes its live clips and
 * prunes the history, while the history index follows. A clip can be parked and brought back as
 * the same object, or deleted for good. The remaining tests cover lookups by time and note, pitch
 * averages, the reference frequency, levels and ends, and the tables a new model sets up.
 */
#include "ModelFixtures.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/NoteNames.h"
#include "model/SourceData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{
    class DocumentModelFixture : public ::testing::Test
    {
    protected:
        int32_t addSource (float hz = 440.0f, int32_t frames = 100, const std::vector<int32_t>& boundaries = { 0, 50, 99 })
        {
            return model.addSource (SourceData (nullptr, 77, makeConstantResult (frames, 44100.0, hz, boundaries), model.getReferenceFrequency()));
        }

        int32_t addClip (int32_t sourceId, double start, double end)
        {
            return model.addClip (sourceId, start, end, 0.0, 0.0, 1.0, {});
        }

        // Builds an entry with one record per source id, in the order given. The records hold no
        // curves, which is enough for tests that look at source ids and the focus clip.
        static HistoryEntry entryFor (std::initializer_list<int32_t> sourceIds, int32_t focusClip = -1)
        {
            HistoryEntry entry;
            entry.focusClipId = focusClip;
            for (auto id : sourceIds)
            {
                EditRecord record;
                record.kind = EditKind::notePitch;
                record.sourceId = id;
                entry.records.push_back (record);
            }
            return entry;
        }

        DocumentModel model { nullptr };
    };
}

TEST_F (DocumentModelFixture, NewModel)
{
    // -1 means that no history entry is current; the first one appended gets index 0.
    EXPECT_EQ (model.getHistoryIndex(), -1);
    EXPECT_TRUE (model.getHistory().empty());
    EXPECT_EQ (model.getReferenceFrequency(), 440.0f);
    EXPECT_EQ (model.getTempo(), 120.0);
    EXPECT_EQ (model.getMaxLevel(), 0.0f);
    EXPECT_FALSE (model.isRestoredFromState());
    EXPECT_FALSE (model.isAraMode());
    EXPECT_TRUE (model.getSources().empty() && model.getClips().empty() && model.getRemovedClips().empty());

    ASSERT_EQ (model.getHarmonyTimelines().size(), 1u);
    EXPECT_EQ (model.getHarmonyTimelines()[0], (std::vector<TimeRange> { { 0.0f, 0.0f } })) << "row 0 spans the empty arrangement";
    EXPECT_EQ (model.getWorkingHarmonyTimelines(), model.getHarmonyTimelines());

    // The table is keyed by half-length, 4 to 80, hence 80 - 4 + 1 = 77 windows of twice the key
    // in samples.
    const auto& windows = model.getHannWindows();
    EXPECT_EQ (windows.size(), 77u);
    EXPECT_EQ (windows.begin()->first, 4);
    EXPECT_EQ (windows.rbegin()->first, 80);
    EXPECT_EQ (windows.at (4).size(), 8u);
    EXPECT_EQ (windows.at (4)[0], 0.0f);
    EXPECT_FLOAT_EQ (windows.at (4)[4], 1.0f) << "periodic: the peak sits at the half-length";

    EXPECT_EQ (model.getSmoothingKernel().size(), 30u);
    EXPECT_EQ (model.getShortSmoothingKernel().size(), 10u);
    // Weights that add up to 1 leave a constant curve at its level when it is smoothed.
    EXPECT_NEAR (std::accumulate (model.getSmoothingKernel().begin(), model.getSmoothingKernel().end(), 0.0f), 1.0f, 1e-5f);

    const auto& names = model.getEditKindNames();
    EXPECT_EQ (names.size(), 28u);
    EXPECT_EQ (names.at (0), "Note Pitch");
    EXPECT_EQ (names.at (7), "Note Sibilant Amplitude");
    EXPECT_EQ (names.at (13), "Harmony Timeline");
    EXPECT_EQ (names.at (26), "Delete Notes");
    EXPECT_EQ (names.at (27), "Processing Region");
}

TEST_F (DocumentModelFixture, IdsCountParkedClips)
{
    EXPECT_EQ (model.nextSourceId(), 0);
    EXPECT_EQ (model.nextClipId(), 0);

    const auto source = addSource();
    EXPECT_EQ (source, 0);
    EXPECT_EQ (model.findSource (source)->id, 0) << "the copy takes the new id";
    EXPECT_EQ (model.findSource (source)->model, &model);
    EXPECT_EQ (addSource(), 1);

    // Clips 0 to 5. Afterwards the next id is one above the highest id still held, live or parked,
    // so the gaps at 1, 3 and 4 are not filled.
    for (int i = 0; i < 6; ++i)
        addClip (source, i, i + 1.0);
    for (int id : { 1, 3, 4 })
        model.deleteClip (id);
    model.removeClip (5);   // live 0 and 2, parked 5

    EXPECT_EQ (model.nextClipId(), 6) << "a parked clip's id is never handed out again";

    // Once 5 is deleted instead of parked, 2 is the highest id left and 3 comes next.
    model.restoreClip (5);
    model.deleteClip (5);
    EXPECT_EQ (model.nextClipId(), 3) << "deleting the highest id frees it";

    model.deleteAllClips();
    EXPECT_EQ (model.nextClipId(), 0);

    model.removeSource (1);
    EXPECT_EQ (model.nextSourceId(), 1);
}

// Parking moves a clip out of the live map without destroying it, so pointers to it stay good and
// its fields come back untouched.
TEST_F (DocumentModelFixture, ParkingKeepsTheClipObject)
{
    const auto source = addSource();
    const auto id = model.addClip (source, 1.0, 1.5, 0.25, 0.0, 1.0, "Take");
    auto* clip = model.findClip (id);
    // Set by hand and found again at the end: restoring does not rebuild overlaps, which would
    // clear the list.
    clip->hiddenRanges = { { 3, 4 } };
    const auto lastFrame = clip->lastFrame;

    model.removeClip (id);
    EXPECT_EQ (model.findClip (id), nullptr);
    EXPECT_EQ (model.findRemovedClip (id), clip);

    model.removeClip (id);    // not live: nothing
    model.restoreClip (99);   // not parked: nothing
    model.restoreClip (id);

    ASSERT_EQ (model.findClip (id), clip) << "the same object comes back";
    EXPECT_EQ (model.findRemovedClip (id), nullptr);
    EXPECT_EQ (clip->name, "Take");
    EXPECT_EQ (clip->start, 1.0);
    EXPECT_EQ (clip->sourceStart, 0.25);
    EXPECT_EQ (clip->lastFrame, lastFrame);
    EXPECT_EQ (clip->hiddenRanges, (std::vector<Clip::FrameRange> { { 3, 4 } }));
}

// History entries remember a clip to focus on. When that clip is deleted, each entry naming it
// falls back to -1, so a later clip that gets the same id is not focused by mistake. An unknown id
// changes nothing.
TEST_F (DocumentModelFixture, DeletingAClipClearsTheFocusOnIt)
{
    const auto source = addSource();
    const auto first = addClip (source, 0.0, 1.0);
    const auto second = addClip (source, 2.0, 3.0);
    model.appendHistoryEntry (entryFor ({ source }, first));
    model.appendHistoryEntry (entryFor ({ source }, second));
    model.appendHistoryEntry (entryFor ({ source }, first));

    model.deleteClip (first);
    model.deleteClip (12345);

    EXPECT_EQ (model.getHistory()[0].focusClipId, -1);
    EXPECT_EQ (model.getHistory()[1].focusClipId, second);
    EXPECT_EQ (model.getHistory()[2].focusClipId, -1);
    EXPECT_EQ (model.getHistory().size(), 3u) << "the records stay";
}

// Records of a removed source have nothing left to act on. They are taken out one by one, and an
// entry goes when no record remains in it.
TEST_F (DocumentModelFixture, RemovingASourcePrunesTheHistory)
{
    const auto a = addSource();
    const auto b = addSource();
    const auto liveClip = addClip (b, 0.0, 1.0);
    const auto parkedClip = addClip (b, 1.0, 2.0);
    const auto otherClip = addClip (a, 2.0, 3.0);
    model.removeClip (parkedClip);

    model.appendHistoryEntry (entryFor ({ b }));      // goes entirely
    model.appendHistoryEntry (entryFor ({ a, b }));   // keeps the record of a
    model.appendHistoryEntry (entryFor ({ a }));
    model.appendHistoryEntry (entryFor ({ b }));      // goes entirely
    model.appendHistoryEntry (entryFor ({ a }));
    // Appending makes the new entry current, so after five of them the index is 4.
    ASSERT_EQ (model.getHistoryIndex(), 4);

    // Entries 0 and 3 held records of b alone. Both lie at or before index 4, so the index drops
    // to 4 - 2 = 2, still on the last entry.
    model.removeSource (b);

    ASSERT_EQ (model.getHistory().size(), 3u);
    EXPECT_EQ (model.getHistoryIndex(), 2) << "two removed entries lay at or before the index";
    for (const auto& entry : model.getHistory())
        for (const auto& record : entry.records)
            EXPECT_EQ (record.sourceId, a);
    EXPECT_EQ (model.getHistory()[0].records.size(), 1u);

    EXPECT_EQ (model.findSource (b), nullptr);
    EXPECT_EQ (model.findClip (liveClip), nullptr) << "its live clips are deleted";
    EXPECT_NE (model.findRemovedClip (parkedClip), nullptr) << "its parked clips stay";
    EXPECT_NE (model.findClip (otherClip), nullptr);

    model.removeSource (4242);   // unknown: nothing
    EXPECT_EQ (model.getHistory().size(), 3u);
}

// The index also steps back when the current entry itself goes, from 1 to 0 and then to -1 with an
// empty history. It never points past the end.
TEST_F (DocumentModelFixture, RemovingTheCurrentEntryMakesThePreviousOneCurrent)
{
    const auto a = addSource();
    const auto b = addSource();
    model.appendHistoryEntry (entryFor ({ a }));
    model.appendHistoryEntry (entryFor ({ b }));

    model.removeSource (b);
    EXPECT_EQ (model.getHistory().size(), 1u);
    EXPECT_EQ (model.getHistoryIndex(), 0);

    model.removeSource (a);
    EXPECT_TRUE (model.getHistory().empty());
    EXPECT_EQ (model.getHistoryIndex(), -1);
}

// The search goes by ascending id and takes the first clip that covers the time and does not hide
// its frame there.
TEST_F (DocumentModelFixture, ClipAtTimeSkipsHiddenFrames)
{
    const auto source = addSource();
    const auto low = addClip (source, 0.0, 0.5);
    const auto high = addClip (source, 0.2, 0.5);

    EXPECT_EQ (model.clipAtTime (0.3f), low) << "two clips cover the time: the lower id";
    EXPECT_EQ (model.clipAtTime (0.1f), low);
    EXPECT_EQ (model.clipAtTime (0.6f), -1);

    auto* lowClip = model.findClip (low);
    const auto frame = lowClip->frameAtTime (0.3f);
    // Both ends of a hidden range count, so the looked-up frame is hidden as the last of three. At
    // 0.1 s the same clip reads a much earlier frame and is still found.
    lowClip->hiddenRanges = { { frame - 2, frame } };
    EXPECT_EQ (model.clipAtTime (0.3f), high) << "the hidden frame of the lower clip passes on to the next";
    EXPECT_EQ (model.clipAtTime (0.1f), low);
}

// Note k runs from boundary k up to boundary k + 1, the end not included. Notes 2 and 3 share
// boundary 30 and become one span, while the absent note 4 keeps note 5 apart.
TEST_F (DocumentModelFixture, NoteFrameRangesJoinConsecutiveNotes)
{
    const auto source = addSource (440.0f, 100, { 0, 10, 20, 30, 40, 50, 60, 99 });
    using Ranges = std::vector<DocumentModel::FrameSpan>;

    EXPECT_EQ (model.noteFrameRanges (source, 0, 100, { 2, 3, 5 }), (Ranges { { 20, 40 }, { 50, 60 } }));
    // The limits 25 and 55 fall inside notes 2 and 5 and cut the spans there.
    EXPECT_EQ (model.noteFrameRanges (source, 25, 55, { 2, 3, 5 }), (Ranges { { 25, 40 }, { 50, 55 } })) << "clipped";
    EXPECT_TRUE (model.noteFrameRanges (source, 0, 100, {}).empty());
    EXPECT_TRUE (model.noteFrameRanges (9, 0, 100, { 1 }).empty()) << "unknown source";
}

// The octave is the note divided by 12, rounded down, minus 1. Below 0 the rounding direction
// matters: -1 / 12 rounds down to -1 and gives B-2, where truncation to 0 would give octave -1.
TEST (MidiNoteName, NamesAndOctaves)
{
    const std::pair<int32_t, const char*> cases[] {
        { 0, "C-1" }, { 1, "C#-1" }, { 60, "C4" }, { 69, "A4" }, { 127, "G9" }, { 11, "B-1" },
        { -1, "B-2" }, { -12, "C-2" }, { -13, "B-3" },
    };

    for (const auto& [note, name] : cases)
        EXPECT_EQ (midiNoteName (note), name) << note;
}

// The average takes the voiced frames that clips play, while voicedPitchValues() collects them
// from the whole source, clips or not.
TEST_F (DocumentModelFixture, AverageVoicedPitchOverClipFrames)
{
    const auto source = addSource (440.0f);
    auto* data = model.findSource (source);
    for (size_t i = 0; i < 100; ++i)
        data->voiced[i] = false;

    addClip (source, 0.0, 0.3);
    EXPECT_EQ (model.averageVoicedPitch(), 0.0f) << "only unvoiced frames";

    data->voiced[5] = true;
    data->pitch.set (5, 70.0f);
    data->voiced[6] = true;
    data->pitch.set (6, 72.0f);
    data->voiced[90] = true;   // outside the clip
    data->pitch.set (90, 65.0f);
    // (70 + 72) / 2 = 71. Frame 90 lies at about 0.52 s, after the clip's end at 0.3 s, and would
    // pull the mean down to 69.
    EXPECT_FLOAT_EQ (model.averageVoicedPitch(), 71.0f);

    EXPECT_EQ (model.voicedPitchValues(), (std::vector<float> { 70.0f, 72.0f, 65.0f }));
}

// Pitches are stored as note numbers relative to the reference, 69 + 12 * log2 (hz / reference). A
// new reference therefore has to shift the stored values, or the same numbers would mean other
// frequencies.
TEST_F (DocumentModelFixture, ReferenceFrequencyShiftsLiveCurvesAndNotes)
{
    const auto id = addSource (440.0f);
    auto* source = model.findSource (id);
    source->temporaryNote.pitch = 69.0f;
    const auto segments = source->segments;
    ASSERT_NEAR (source->pitch[10], 69.0f, 1e-4f);
    ASSERT_NEAR (source->notes[0].pitch, 69.0f, 1e-4f);

    // 440 * 2^(1/12) = 466.1638, so each shifted value falls by 12 * log2 (466.1638 / 440) = 1.
    model.setReferenceFrequency (466.1638f);   // one semitone up

    EXPECT_EQ (model.getReferenceFrequency(), 466.1638f);
    EXPECT_NEAR (source->pitch[10], 68.0f, 1e-3f) << "the same 440 Hz reads one note lower";
    EXPECT_NEAR (source->pitchBackup[10], 68.0f, 1e-3f);
    // The original pitch curve moves along with the live one, unlike the original notes checked
    // below.
    EXPECT_NEAR (source->originalPitch[10], 68.0f, 1e-3f);
    EXPECT_NEAR (source->notes[0].pitch, 68.0f, 1e-3f);
    EXPECT_NEAR (source->notes[1].pitch, 68.0f, 1e-3f);
    EXPECT_NEAR (source->originalNotes[0].pitch, 69.0f, 1e-4f) << "the original notes stay";
    EXPECT_EQ (source->temporaryNote.pitch, 69.0f);
    EXPECT_EQ (source->segments, segments);

    // Neither 0 nor NaN gives a finite logarithm, and shifting by such a value would ruin each
    // curve, so the old reference stays.
    model.setReferenceFrequency (0.0f);
    model.setReferenceFrequency (std::nanf (""));
    EXPECT_EQ (model.getReferenceFrequency(), 466.1638f) << "no usable reference: nothing changes";
    EXPECT_NEAR (source->pitch[10], 68.0f, 1e-3f);

    DocumentModel empty { nullptr };
    empty.setReferenceFrequency (432.0f);
    EXPECT_EQ (empty.getReferenceFrequency(), 432.0f) << "stored without sources too";
}

TEST_F (DocumentModelFixture, LevelsAndEnds)
{
    // With no clips both ends are 0, not some sentinel value.
    EXPECT_EQ (model.lastClipEnd(), 0.0f);
    EXPECT_EQ (model.lastClipEndTime(), 0.0f);

    const auto source = addSource();
    // The expected level comes from the source's original level curve, so the check does not
    // depend on what the test signal holds.
    const float peak = *std::max_element (model.findSource (source)->originalLevel.begin(), model.findSource (source)->originalLevel.end());
    EXPECT_EQ (model.getMaxLevel(), peak);
    EXPECT_GT (peak, 0.0f);

    addClip (source, 1.0, 1.1);
    const auto& clip = *model.getClips().begin()->second;
    EXPECT_FLOAT_EQ (model.lastClipEnd(), clip.endTime());
    EXPECT_FLOAT_EQ (model.lastClipEndTime(), static_cast<float> (clip.end)) << "outside ARA mode the effective end is the fitted end";

    // The maximum is worked out again when a source goes, and falls to 0 with the last one.
    model.removeSource (source);
    EXPECT_EQ (model.getMaxLevel(), 0.0f);
}
