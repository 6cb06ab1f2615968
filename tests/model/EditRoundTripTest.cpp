/*
 * Checks that an edit of each kind can be previewed, committed, undone and redone without leaving
 * a trace or losing a value. A table of cases supplies a selection step, a value range and an
 * edit; the test runs each case for each seed on a fresh scene, beside a twin built from the same
 * seed that sees one preview instead of two. Snapshots taken before and after the commit are what
 * undo and redo must reproduce. Most edits call the model or a source directly, while a few
 * helpers build a record and push it themselves.
 */
#include "EditFixtures.h"
#include "ModelFixtures.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/NoteQueries.h"
#include "model/ScaleSnapping.h"
#include "model/SourceData.h"
#include "session/EditingSession.h"

#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <tuple>
#include <stdexcept>

namespace
{
    constexpr int32_t sceneFrames = 360;
    // The remainders matter too: modulo 3 these seeds hit each drawing span four times, and the
    // even ones, 12, 24, 38 and 42, are those that correct pitch with a scale.
    constexpr uint32_t seeds[] { 11, 12, 13, 23, 24, 25, 37, 38, 39, 41, 42, 43 };

    /** A document of two generated sources with a clip each, overtone curves, a temporary note,
        two harmony rows and a processing region; everything an edit kind can touch. */
    struct Scene
    {
        // Everything random here derives from the seed, so two scenes built with one seed hold the
        // same document and later draw the same selections. The comparison of a scene with its
        // twin depends on this, so new random content must come from the seed as well.
        explicit Scene (uint32_t seedToUse) : seed (seedToUse), random (seedToUse * 7919u)
        {
            for (uint32_t k = 0; k < 2; ++k)
            {
                const auto id = model.addSource (SourceData (&model, 0, makeRandomResult (seed + 1000u * k, sceneFrames), 440.0f));
                sources.push_back (id);
                auto& source = *model.findSource (id);

                SeededRandom overtoneRandom (seed + 17u * k);
                for (int o = 0; o < 4; ++o)
                {
                    // Each of the four curves gets 360 values between -0.5 and 0. The live,
                    // original and backup copies start out equal, and the check after a commit
                    // relies on live and backup agreeing.
                    std::vector<float> magnitudes;
                    for (int32_t j = 0; j < sceneFrames; ++j)
                        magnitudes.push_back (static_cast<float> (overtoneRandom.uniform (-0.5, 0.0)));
                    source.overtoneMagnitudes.emplace_back (magnitudes);
                    source.originalOvertoneMagnitudes.emplace_back (magnitudes);
                    source.overtoneMagnitudesBackup.push_back (magnitudes);
                }

                const EditingSession::ScopedRenderLocks locks (&session);
                clips.push_back (model.addClip (id, 0.0, 2.0, 0.0, 2.0, 1.0, "Clip " + juce::String (k + 1)));
            }

            auto& first = *model.findSource (sources[0]);
            first.temporaryNote.firstFrame = 60;
            first.temporaryNote.endFrame = 100;
            first.updateTemporaryNote();

            model.addHarmonyVoiceTimeline();
            session.setProcessingRegions ({ 0.25f, 1.5f });
        }

        SourceData& source (size_t k) { return *model.findSource (sources[k]); }

        /** Random notes of both sources, or the temporary note of the first now and then. */
        NoteSelection randomSelection()
        {
            // The result holds either the temporary note alone or regular notes, never both. A
            // source gets an entry only when one of its notes is picked, so an empty map means
            // that nothing was picked; note 1 of the first source then gives the edit something to
            // change.
            NoteSelection chosen;

            if (random.uniform() < 0.2)
            {
                chosen[sources[0]] = { temporaryNoteIndex };
                return chosen;
            }

            for (size_t k = 0; k < sources.size(); ++k)
            {
                const auto count = static_cast<int32_t> (source (k).notes.size());
                for (int32_t i = 0; i < count; ++i)
                    if (random.uniform() < 0.4)
                        chosen[sources[k]].insert (i);
            }

            if (chosen.empty())
                chosen[sources[0]] = { 1 };

            return chosen;
        }

        /** The notes that hold an unvoiced stretch, per source. */
        NoteSelection sibilantSelection()
        {
            NoteSelection chosen;

            for (size_t k = 0; k < sources.size(); ++k)
                for (size_t i = 0; i < source (k).notes.size(); ++i)
                    if (! frameRangesOfNotes (source (k), { static_cast<int32_t> (i) }, true).empty())
                        chosen[sources[k]].insert (static_cast<int32_t> (i));

            return chosen;
        }

        bool usesTemporaryNote() const
        {
            for (const auto& entry : selection)
                if (entry.second.count (temporaryNoteIndex) != 0)
                    return true;
            return false;
        }

        /** What the track panel does after an undo or redo in the temporary-note mode. */
        void refreshTemporaryNote()
        {
            // The temporary note is picked for the first source only, so no other source needs the
            // refresh.
            if (usesTemporaryNote())
                source (0).updateTemporaryNote();
        }

        uint32_t seed;
        SeededRandom random;
        EditingSession session;
        // Binds to a member of the session above, so it must stay declared after it. A copied
        // scene would still refer to the first scene's model.
        DocumentModel& model = session.model;
        std::vector<int32_t> sources;
        std::vector<int32_t> clips;
        std::vector<int32_t> extraClips;
        NoteSelection selection;
    };

    using Edit = std::function<void (Scene&, float value, bool record, bool firstPreview)>;

    // One row of the table. Where previews is false the edit runs once, with record true, and its
    // lambda ignores that flag, so such an edit has to record by itself. Equal low and high values
    // mark edits that take no value.
    struct EditCase
    {
        const char* name;
        EditKind kind;
        bool previews;
        float lowValue, highValue;
        std::function<void (Scene&)> prepare;   // picks the selection and whatever else the edit needs
        Edit edit;
    };

    //==============================================================================
    // Stand-ins for the producers outside the model (the overtone strip, the panels' values, audio
    // transfer, note deletion): each changes the document as its producer does and pushes the record
    // it would push.
    void changeOvertones (Scene& scene, float change)
    {
        auto& source = scene.source (0);
        // Frames 50 to 79 of curves 1 and 3 change. The record lists the values curve by curve, 30
        // for each, so frame 55 of curve 3 sits at position 35 in both value lists.
        const int32_t first = 50, count = 30;
        EditRecord record;
        record.kind = EditKind::overtoneMagnitude;
        record.sourceId = scene.sources[0];
        record.firstFrame = first;
        record.oldInts = { 1, 3 };

        for (auto o : record.oldInts)
        {
            auto& backup = source.overtoneMagnitudesBackup[static_cast<size_t> (o)];
            for (int32_t j = first; j < first + count; ++j)
            {
                const auto i = static_cast<size_t> (j);
                // The old value is stored before the sum, because subtracting the change later
                // would not always give back the same float. Live and backup then take the same
                // new value, as the check after the commit demands.
                record.oldValues.push_back (backup[i]);
                backup[i] += change;
                source.overtoneMagnitudes[static_cast<size_t> (o)].set (i, backup[i]);
                record.newValues.push_back (backup[i]);
            }
        }

        scene.model.pushHistory ({ record }, scene.clips[0]);
    }

    // Pushes a record and touches nothing else itself. Its two range values lie 1 apart, such as
    // 0.4 and 1.4, and the index is 1 for kinds numbered up to harmonyVoicePhase and 0 for the
    // rest.
    void recordEditorValue (Scene& scene, EditKind kind, float value)
    {
        EditRecord record;
        record.kind = kind;
        record.index = toNumber (kind) <= toNumber (EditKind::harmonyVoicePhase) ? 1 : 0;
        record.rangeStart = value;
        record.rangeEnd = value + 1.0f;
        if (kind == EditKind::deleteHarmonyVoice)
            record.oldValues = { 50.0f, 0.0f, 3.0f, -2.0f, 0.5f };
        if (kind == EditKind::processingRegion)
        {
            record.oldValues = scene.session.processingRegionValues();
            record.newValues = { 0.25f, value };
        }
        scene.model.pushHistory ({ record }, -1);
    }

    /** Clips that a transfer over 2.5 to 3 s covers, cuts in two and trims. */
    void prepareTransfer (Scene& scene)
    {
        const auto source = scene.sources[0];
        const EditingSession::ScopedRenderLocks locks (&scene.session);
        // The first clip lies inside the transfer. The second reaches past both ends, which leaves
        // 2.25 to 2.5 s and 3 to 3.5 s, and the third keeps 3 to 3.75 s. These times are sums of
        // powers of two, so floating point holds them exactly.
        scene.extraClips = { scene.model.addClip (source, 2.625, 2.875, 0.0, 0.25, 1.0, "covered"),
                             scene.model.addClip (source, 2.25, 3.5, 0.0, 1.25, 1.0, "cut"),
                             scene.model.addClip (source, 2.75, 3.75, 0.0, 1.0, 1.0, "trimmed") };
    }

    void transferAudio (Scene& scene)
    {
        juce::String name;
        const EditingSession::ScopedRenderLocks locks (&scene.session);
        scene.model.addTransferredClip (scene.sources[0], 2.5, 3.0, 0.0, 0.5, 1.0, name, true);
    }

    /** A clip that a note deletion trims and one that it removes. */
    void prepareNoteDeletion (Scene& scene)
    {
        const auto source = scene.sources[1];
        const EditingSession::ScopedRenderLocks locks (&scene.session);
        scene.extraClips = { scene.model.addClip (source, 3.0, 5.0, 0.0, 2.0, 1.0, "trimmed"),
                             scene.model.addClip (source, 6.0, 7.0, 0.0, 1.0, 1.0, "removed") };
    }

    /** Two runs inside the first clip (three pieces remain) and every note of the second. */
    void deleteNotes (Scene& scene)
    {
        const auto& source = scene.source (1);
        NoteIndexSet all;
        for (int32_t i = 0; i < static_cast<int32_t> (source.notes.size()); ++i)
            all.insert (i);

        // Notes 1 and 3 are not neighbours: note 2 stays between them, so the first clip falls
        // into the part before note 1, note 2 itself, and the part after note 3. The two entries
        // expected in newInts are one fewer than these pieces.
        scene.model.deleteNotes ({ { scene.extraClips[0], { 1, 3 } }, { scene.extraClips[1], all } });

        const auto& records = scene.model.getHistory().back().records;
        // A failed ASSERT leaves only this helper, not the test that called it, yet it keeps the
        // lines below from reading a record that is not there.
        ASSERT_EQ (records.size(), 2u);
        EXPECT_EQ (records[0].newInts.size(), 2u) << "three pieces";
        EXPECT_EQ (records[1].oldInts, std::vector<int32_t> { 0 }) << "removed";
    }

    //==============================================================================
    /** A drawn curve near a boundary of the first source, the committed pitch plus a bump: across
        the boundary, or ending in the earlier note's release, or starting in the later note's attack. */
    void drawNearBoundary (Scene& scene, float offset, bool commit, bool narrower)
    {
        auto& source = scene.source (0);
        const auto boundary = source.notes[2].endFrame;
        const std::pair<int32_t, int32_t> spans[] { { -20, 25 }, { -30, -2 }, { 2, 30 } };
        const auto [from, to] = spans[scene.seed % 3];
        // The narrower curve loses 6 frames at both ends. With seed 13 and a boundary at frame
        // 100, frames 70 to 97 shrink to 76 to 91. The wider preview that follows covers all of
        // these.
        const int32_t inset = narrower ? 6 : 0;
        const int32_t first = boundary + from + inset;
        const int32_t end = boundary + to - inset;

        std::vector<float> values;
        for (auto j = first; j < end; ++j)
        {
            // Runs from 0 to just under 1, so the bump starts at 0 and peaks near the middle.
            // Adding it to the backup rather than the live pitch keeps a second preview from
            // stacking on the first.
            const float t = static_cast<float> (j - first) / static_cast<float> (end - first);
            values.push_back (source.pitchBackup[static_cast<size_t> (j)] + offset * std::sin (3.14159265f * t));
        }

        source.drawPitch (first, values, commit, scene.clips[0]);
    }

    std::vector<EditCase> editCases()
    {
        const auto random = [] (Scene& scene) { scene.selection = scene.randomSelection(); };
        const auto regular = [] (Scene& scene)
        {
            do scene.selection = scene.randomSelection();
            while (scene.usesTemporaryNote());
        };
        const auto none = [] (Scene&) {};
        // The set is fixed because the timing rows also pass 3 or 2 as an index, and both must be
        // in it. Leaving out 5 gives the selection a gap.
        const auto timingSelection = [] (Scene& scene) { scene.selection = { { scene.sources[1], { 1, 2, 3, 4, 6 } } }; };

        std::vector<EditCase> cases {
            { "Note Pitch", EditKind::notePitch, true, -3.0f, 3.0f, random,
              [] (Scene& s, float v, bool r, bool) { s.model.editSelectedNotesPitch (s.selection, v, r, s.clips[0]); } },
            { "Note Left Slope", EditKind::noteSlope, true, -3.0f, 3.0f, random,
              [] (Scene& s, float v, bool r, bool) { s.model.editSelectedNotesLeftSlope (s.selection, v, r, s.clips[0]); } },
            { "Note Right Slope", EditKind::noteSlope, true, -3.0f, 3.0f, random,
              [] (Scene& s, float v, bool r, bool) { s.model.editSelectedNotesRightSlope (s.selection, v, r, s.clips[0]); } },
            { "Note Vibrato", EditKind::noteVibrato, true, 0.0f, 2.0f, random,
              [] (Scene& s, float v, bool r, bool) { s.model.editSelectedNotesVibrato (s.selection, v, r, s.clips[0]); } },
            { "Pitch Drawing", EditKind::pitchDrawing, true, -2.0f, 2.0f, none,
              [] (Scene& s, float v, bool r, bool narrower) { drawNearBoundary (s, v, r, narrower); } },
            { "Auto Pitch Correct", EditKind::autoPitchCorrect, true, 0.2f, 1.0f, regular,
              [] (Scene& s, float v, bool r, bool)
              {
                  const auto scale = s.seed % 2 == 0 ? scaleNotesBetween (2, 0, 30, 100) : std::vector<int32_t> {};
                  s.model.autoPitchCorrectSelection (s.selection, 0.1f, 0.05f, v, scale, false, s.clips[0], r);
              } },
            { "Note Formants", EditKind::noteFormants, true, -3.0f, 3.0f, random,
              [] (Scene& s, float v, bool r, bool) { s.model.editSelectedNotesFormants (s.selection, v, r, s.clips[0]); } },
            { "Note Amplitude", EditKind::noteAmplitude, true, -30.0f, 6.0f, random,
              [] (Scene& s, float v, bool r, bool) { s.model.editSelectedNotesAmplitude (s.selection, v, r, s.clips[0]); } },
            { "Note Sibilant Amplitude", EditKind::noteSibilantAmplitude, true, -30.0f, 6.0f,
              [] (Scene& s) { s.selection = s.sibilantSelection(); },
              [] (Scene& s, float v, bool r, bool) { ASSERT_TRUE (s.model.editSelectedNotesSibilants (s.selection, v, r, s.clips[0])); } },
            { "Note Mute", EditKind::noteMute, false, 0.0f, 0.0f, random,
              [] (Scene& s, float, bool, bool) { s.model.muteSelectedNotes (s.selection, s.clips[0]); } },
            { "Timing Move", EditKind::timingChange, true, -0.02f, 0.02f, timingSelection,
              [] (Scene& s, float v, bool r, bool) { s.source (1).moveTiming (s.selection[s.sources[1]], 3, false, 0, v, r, s.clips[1]); } },
            { "Timing Move Clip Start", EditKind::timingChange, true, -0.02f, 0.02f, timingSelection,
              [] (Scene& s, float v, bool r, bool) { s.source (1).moveTiming (s.selection[s.sources[1]], 2, true, 0, v, r, s.clips[1]); } },
            { "Timing Stretch", EditKind::timingChange, true, -0.02f, 0.02f, timingSelection,
              [] (Scene& s, float v, bool r, bool) { s.source (1).stretchTiming (s.selection[s.sources[1]], 3, false, 0, v, r, s.clips[1]); } },
            { "Timing Stretch Clip Start", EditKind::timingChange, true, 0.0f, 0.05f, timingSelection,
              [] (Scene& s, float v, bool r, bool) { s.source (1).stretchTiming (s.selection[s.sources[1]], 2, true, 0, v, r, s.clips[1]); } },
            { "Note Split", EditKind::noteSplit, false, 0.0f, 1.0f, none,
              [] (Scene& s, float v, bool, bool)
              {
                  auto& source = s.source (1);
                  // Truncation makes the draw a whole index. The split frame starts one past the
                  // note's first: a note of 40 frames with v at 0.5 splits 20 frames in, so both
                  // halves keep some frames.
                  const auto index = static_cast<int32_t> (s.random.uniform (0.0, (double) source.notes.size()));
                  const auto& note = source.notes[static_cast<size_t> (index)];
                  source.splitNote (index, note.firstFrame + 1 + static_cast<int32_t> (v * (float) (note.length() - 2)), s.clips[1]);
              } },
            { "Note Merge", EditKind::noteMerge, false, 0.0f, 1.0f, none,
              [] (Scene& s, float v, bool, bool)
              {
                  auto& source = s.source (0);
                  // With 8 notes the index runs from 0 to 6, so another note follows the one
                  // named.
                  source.mergeNotes (static_cast<int32_t> (v * (float) (source.notes.size() - 2)), s.clips[0]);
              } },
            { "Overtone Magnitude", EditKind::overtoneMagnitude, false, -0.2f, 0.2f, none,
              [] (Scene& s, float v, bool, bool) { changeOvertones (s, v); } },
            { "Harmony Timeline Cut", EditKind::harmonyTimeline, true, 0.2f, 1.0f, none,
              [] (Scene& s, float v, bool r, bool) { s.model.removeHarmonyRange (1, v, v + 0.5f, r); } },
            { "Harmony Timeline Add", EditKind::harmonyTimeline, true, 0.2f, 1.0f, none,
              [] (Scene& s, float v, bool r, bool) { s.model.addHarmonyRange (1, 2.0f + v, 2.5f + v, r); } },
            { "Harmony Timeline Clear", EditKind::harmonyTimeline, false, 0.0f, 0.0f, none,
              [] (Scene& s, float, bool, bool) { s.model.clearHarmonyTimeline (1); } },
            { "Audio Transfer", EditKind::audioTransfer, false, 0.0f, 0.0f, prepareTransfer,
              [] (Scene& s, float, bool, bool) { transferAudio (s); } },
            { "Delete Notes", EditKind::deleteNotes, false, 0.0f, 0.0f, prepareNoteDeletion,
              [] (Scene& s, float, bool, bool) { deleteNotes (s); } },
        };

        // These twelve kinds differ only in their record, so one lambda serves them all. With the
        // sixteen kinds of the table above they make the 28 that the test demands; a new kind
        // needs a row here or there, and a new count in the test.
        for (const auto number : { 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 27 })
        {
            const auto kind = static_cast<EditKind> (number);
            cases.push_back ({ "editor value", kind, false, 0.0f, 1.0f, none,
                               [kind] (Scene& s, float v, bool, bool) { recordEditorValue (s, kind, v); } });
        }

        return cases;
    }
}

TEST (EditRoundTrip, EveryKindPreviewsCommitsUndoesAndRedoesExactly)
{
    const auto cases = editCases();

    std::set<int32_t> kindsCovered;
    for (const auto& c : cases)
        kindsCovered.insert (toNumber (c.kind));
    ASSERT_EQ (kindsCovered.size(), 28u) << "every edit kind has a row";

    for (const auto seed : seeds)
    {
        for (const auto& editCase : cases)
        {
            const auto where = juce::String (editCase.name) + " (kind " + juce::String (toNumber (editCase.kind)) + "), seed " + juce::String (seed);
            // Attached to each failure until the end of this pass, also to those raised inside
            // helpers such as deleteNotes.
            SCOPED_TRACE (where.toStdString());

            Scene scene (seed), reference (seed);
            // Both scenes are prepared alike and before the snapshot, so the extra clips belong to
            // the state that undo must return to.
            editCase.prepare (scene);
            editCase.prepare (reference);

            const auto first = static_cast<float> (scene.random.uniform (editCase.lowValue, editCase.highValue));
            const auto last = static_cast<float> (scene.random.uniform (editCase.lowValue, editCase.highValue));
            // Two draws to match first and last, which came from the other scene's generator.
            reference.random.uniform();
            reference.random.uniform();

            const DocumentSnapshot before (scene.session);

            if (editCase.previews)
            {
                // The second preview must replace the first, not add to it: after 1 and then 2,
                // the result must be that of 2 alone. The twin sees just the 2.
                editCase.edit (scene, first, false, true);
                editCase.edit (scene, last, false, false);
                editCase.edit (reference, last, false, false);
                EXPECT_EQ (DocumentSnapshot (scene.session, true).differenceTo (DocumentSnapshot (reference.session, true)), juce::String())
                    << "two previews against one of the last value";
                EXPECT_TRUE (scene.model.getHistory().empty()) << "previews record nothing";
            }

            // Commits the value of the last preview, and is the sole edit for rows without
            // previews. The history must then hold one step at index 0, which also shows that
            // building and preparing the scene pushed nothing.
            editCase.edit (scene, last, true, false);
            ASSERT_EQ (scene.model.getHistory().size(), 1u) << "one step";
            ASSERT_EQ (scene.model.getHistoryIndex(), 0);
            EXPECT_EQ (scene.model.currentEditRecord().kind, editCase.kind);

            for (size_t k = 0; k < scene.sources.size(); ++k)
                EXPECT_EQ (describeLiveBackupDifference (scene.source (k)), juce::String()) << "live equals backup after the commit";

            const DocumentSnapshot after (scene.session);

            // The second round undoes a document that was itself redone, so errors that build up
            // over repeated steps show as well. The flag is true in the first round and false in
            // the second, to try both ways.
            for (int round = 0; round < 2; ++round)
            {
                scene.model.undoStep (round == 0);
                scene.refreshTemporaryNote();
                EXPECT_EQ (DocumentSnapshot (scene.session).differenceTo (before), juce::String()) << "undo, round " << round;

                scene.model.redoStep (round == 0);
                scene.refreshTemporaryNote();
                EXPECT_EQ (DocumentSnapshot (scene.session).differenceTo (after), juce::String()) << "redo, round " << round;
            }
        }
    }
}
