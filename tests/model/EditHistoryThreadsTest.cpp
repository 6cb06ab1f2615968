#include "EditFixtures.h"
#include "ModelFixtures.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "ui/editor/MainComponent.h"

#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    constexpr int32_t frames = 360;

    /** What a render pass reads while edits run: under render lock A, every curve the renderer
        uses through relaxed loads, the counters and dirty range through frameNeedsRender, the clip
        times and the harmony timelines. Returns false when it saw a negative counter. */
    bool renderPass (MainComponent& editor, float& sink)
    {
        const juce::ScopedLock pass (editor.renderLockA);
        bool countersValid = true;

        for (const auto& entry : editor.model.getClips())
        {
            const auto& clip = *entry.second;
            const auto* source = clip.source();

            if (source == nullptr)
                continue;

            for (int32_t f = 0; f < source->frameCount(); ++f)
            {
                const auto i = static_cast<size_t> (f);
                countersValid = countersValid && source->frameEditCounts[i] >= 0;

                if (source->frameNeedsRender (f))
                    sink += source->pitch[i] - source->originalPitch[i] + source->level[i] * source->gain[i]
                          + source->formantShift[i] + source->frameTimes[i] + static_cast<float> (source->frameHops[i])
                          + source->overtoneMagnitudes[0][i];
            }

            sink += clip.timeAtFrame (10) + static_cast<float> (clip.end) + source->timeShift.load();
        }

        for (const auto& timeline : editor.model.getWorkingHarmonyTimelines())
            for (const auto& range : timeline)
                sink += range.end - range.start;

        return countersValid;
    }

    /** Stand-in for a timing producer: stretches frames 100 to 140 and shifts the source. */
    void commitTiming (MainComponent& editor, SourceData& source, int32_t clipId, float factor)
    {
        EditRecord record;
        record.kind = EditKind::timingChange;
        record.sourceId = source.id;
        record.firstFrame = 100;
        record.endFrame = 150;
        record.rangeStart = source.timeShift.load();
        record.rangeEnd = record.rangeStart + 0.005f;

        const float origin = source.frameTimesBackup[100];
        for (size_t i = 100; i < 140; ++i)
        {
            record.oldValues.push_back (source.frameTimesBackup[i]);
            record.oldInts.push_back (source.frameHopsBackup[i]);
            source.frameTimesBackup[i] = origin + (source.frameTimesBackup[i] - origin) * factor;
            source.frameHopsBackup[i] = source.hopSize - 1;
            source.frameTimes.set (i, source.frameTimesBackup[i]);
            source.frameHops.set (i, source.frameHopsBackup[i]);
            record.newValues.push_back (source.frameTimesBackup[i]);
            record.newInts.push_back (source.frameHopsBackup[i]);
        }

        source.timeShift = record.rangeEnd;
        source.timeShiftBackup = record.rangeEnd;
        {
            const MainComponent::ScopedRenderLocks locks (&editor);
            editor.model.findClip (clipId)->updateEnd();
        }
        editor.model.pushHistory ({ record }, clipId);
    }
}

TEST (EditHistoryThreads, EditsUndoAndRedoWhileARendererReads)
{
    MainComponent editor;
    auto& model = editor.model;
    const auto id = model.addSource (SourceData (&model, 0, makeRandomResult (17, frames), 440.0f));
    auto& source = *model.findSource (id);
    source.overtoneMagnitudes.emplace_back (std::vector<float> (frames, -0.2f));
    source.originalOvertoneMagnitudes.emplace_back (std::vector<float> (frames, -0.2f));
    source.overtoneMagnitudesBackup.emplace_back (frames, -0.2f);

    int32_t clipId = -1;
    {
        const MainComponent::ScopedRenderLocks locks (&editor);
        clipId = model.addClip (id, 0.0, 2.0, 0.0, 2.0, 1.0, "Clip 1");
    }

    const DocumentSnapshot original (editor);

    std::atomic<bool> stop { false };
    std::atomic<int> passes { 0 };
    std::atomic<bool> countersValid { true };
    std::atomic<float> sinkOut { 0.0f };

    std::thread renderer ([&]
    {
        float sink = 0.0f;
        while (! stop.load())
        {
            if (! renderPass (editor, sink))
                countersValid.store (false);
            passes.fetch_add (1);
        }
        sinkOut.store (sink);
    });

    while (passes.load() == 0)
        std::this_thread::yield();

    SeededRandom random (99);
    const auto notes = [&]
    {
        NoteIndexSet set;
        for (int32_t i = 0; i < static_cast<int32_t> (source.notes.size()); ++i)
            if (random.uniform() < 0.4)
                set.insert (i);
        return NoteSelection { { id, set } };
    };

    for (int round = 0; round < 12; ++round)
    {
        const auto value = static_cast<float> (random.uniform (-2.0, 2.0));
        const auto selection = notes();

        for (int step = 0; step <= 4; ++step)   // drag previews, each commit taking the last value
        {
            const auto dragged = value * static_cast<float> (step) / 4.0f;
            model.editSelectedNotesPitch (selection, dragged, step == 4, clipId);
            model.editSelectedNotesFormants (selection, dragged, step == 4, clipId);
            model.editSelectedNotesAmplitude (selection, 3.0f * dragged, step == 4, clipId);
        }

        model.editSelectedNotesVibrato (notes(), 1.0f + 0.3f * value, true, clipId);
        model.editSelectedNotesRightSlope (notes(), value, true, clipId);
        model.editSelectedNotesSibilants (notes(), 3.0f * value, true, clipId);
        model.muteSelectedNotes (notes(), clipId);

        std::vector<float> drawn;
        for (size_t j = 120; j < 180; ++j)
            drawn.push_back (source.pitchBackup[j] + value);
        source.drawPitch (110, drawn, false, clipId);
        source.drawPitch (120, drawn, true, clipId);
        source.restoreBackup();

        source.splitNote (1, source.notes[1].firstFrame + source.notes[1].length() / 2, clipId);
        source.mergeNotes (2, clipId);
        commitTiming (editor, source, clipId, 0.9f);

        // Undo some of the round's steps and redo part of them, from the processing side's view
        // a stream of in-place changes.
        for (int k = 0; k < 6; ++k)
            model.undoStep (k == 5);
        for (int k = 0; k < 3; ++k)
            model.redoStep (k == 2);
    }

    while (model.getHistoryIndex() >= 0)
        model.undoStep (false);

    stop.store (true);
    renderer.join();

    EXPECT_GT (passes.load(), 1);
    EXPECT_TRUE (countersValid.load()) << "no counter went below 0";
    EXPECT_EQ (DocumentSnapshot (editor).differenceTo (original), juce::String()) << "everything undone";
    EXPECT_EQ (source.frameEditCounts.values(), std::vector<int32_t> (frames, 0));
}
