/*
 * Runs one thread that renders blocks while the test's own thread keeps editing the same session,
 * to show that the two can overlap. Two atomics link them: the block counter paces the edits and
 * the done flag ends them. The results are read only after the join, and the edits are checked at
 * the end by comparing the rows and job counts the renderers were left with.
 */
#include "analysis/GlobalThreadPool.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"

#include "support/SeededRandom.h"
#include "support/SceneVoices.h"
#include "support/SungVoice.h"
#include "support/TrackRenderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    /** Renders blocks the way the render-ahead does (renderLockA per block, a seek back to the
        start at the end of the track) until the given number of blocks is done. The seek is the
        rendering thread's own: it owns the positions. */
    struct RenderLoop
    {
        RenderLoop (TrackRenderFixture& fixtureToRender, int blocksToRender)
            : fixture (fixtureToRender), blocks (blocksToRender)
        {
        }

        void run()
        {
            for (int i = 0; i < blocks; ++i)
            {
                // Starting over at the end lets the number of blocks be chosen freely, whatever
                // the length of the voice.
                if (fixture.state().position >= fixture.state().endSample)
                    fixture.seek (0);

                const auto count = fixture.renderBlock();
                ++blocksRendered;
                // These flags are plain bools, written by this thread alone and read by the test
                // after the join; a failure sticks, since each is combined with its old value.
                countsInRange = countsInRange && count >= 1 && count <= fixture.blockBuffer.getNumSamples();

                for (int channel = 0; channel < 2; ++channel)
                    finite = finite && std::isfinite (fixture.blockBuffer.getMagnitude (channel, 0, count));
            }

            // Set last, so that the editing side stops only when the final block has been checked.
            done = true;
        }

        TrackRenderFixture& fixture;
        const int blocks;
        std::atomic<int> blocksRendered { 0 };
        std::atomic<bool> done { false };
        bool countsInRange = true;
        bool finite = true;
    };
}

namespace
{
    /** One user action on the harmony timelines through the model: a drag of previews that
        ends in a commit, Expand, Clear, a new row, or an undo or redo of such steps. */
    void editTimelines (DocumentModel& model, SeededRandom& random, int edit)
    {
        constexpr int dragPreviews = 4;
        // Of every eight edits, 0 and 2 add a range, 1 and 3 remove one, 4 expands, 5 clears or
        // adds a row, 6 undoes and 7 redoes.
        const auto action = edit % 8;

        if (action < 4)
        {
            const bool adding = action % 2 == 0;
            const auto start = static_cast<float> (random.uniform (0.0, 0.6));

            // The start stays put while the end grows: from 0.3 the ranges end at 0.4, 0.5, 0.6
            // and 0.7. Only the last call passes true and commits.
            for (int step = 1; step <= dragPreviews; ++step)
            {
                const auto end = start + 0.1f * static_cast<float> (step);

                if (adding)
                    model.addHarmonyRange (0, start, end, step == dragPreviews);
                else
                    model.removeHarmonyRange (0, start, end, step == dragPreviews);
            }
        }
        else if (action == 4)
        {
            model.expandHarmonyTimeline (0, true);
        }
        else if (action == 5)
        {
            // Edits 5, 45, 85 and so on may add a row, but only while there are fewer than three;
            // the others clear row 0.
            if (edit % 40 == 5 && model.getHarmonyTimelines().size() < 3)
                model.addHarmonyVoiceTimeline();
            else
                model.clearHarmonyTimeline (0);
        }
        else if (action == 6)
        {
            model.undoStep (false);
        }
        else
        {
            model.redoStep (false);
        }
    }
}

TEST (TrackRenderThreads, EditsWhileATrackRendersWithVoices)
{
    // The pool must exist before the fixture starts rendering and is deleted only after the
    // rendering thread has ended.
    GlobalThreadPool::createInstance (4);

    const auto voice = generateSungVoice (SceneVoices::twoNoteTake (0.25, 2));

    TrackRenderFixture fixture (voice, true);
    auto& session = fixture.session;
    auto& source = fixture.source();
    const auto frames = static_cast<size_t> (source.frameCount());
    std::vector<VoiceSettings> voices (2);
    voices[0].pitch = 4.0f;
    voices[1].pitch = -5.0f;
    fixture.setVoices (voices);
    fixture.setHarmonyRanges ({ { 0.0f, 10.0f } });

    RenderLoop loop (fixture, 40);
    std::thread renderer ([&loop] { loop.run(); });

    // The message thread's side: voice rows, timeline edits with undo and redo, sliders and note
    // edits, a few for every block rendered.
    SeededRandom random (7);
    // The fixed seed repeats the same sequence of edits, but how they fall between the blocks
    // differs from run to run.
    int edits = 0;
    constexpr int editsPerBlock = 10;

    while (! loop.done.load())
    {
        // Every tenth edit waits for the next finished block, so the edits cannot race far ahead.
        // The done test is needed because the counter no longer moves after the last block and the
        // wait would never end.
        if (++edits % editsPerBlock == 0)
            for (const auto seen = loop.blocksRendered.load(); loop.blocksRendered.load() == seen && ! loop.done.load();)
                std::this_thread::yield();

        auto changed = voices;
        for (auto& v : changed)
        {
            v.pitch = static_cast<float> (random.uniform (-12.0, 12.0));
            v.mute = random.uniform (0.0, 1.0) < 0.2;
            v.solo = random.uniform (0.0, 1.0) < 0.1;
            v.pan = static_cast<float> (random.uniform (-100.0, 100.0));
        }

        // Now and then a voice comes or goes: engines are built and swapped in meanwhile.
        if (edits % (5 * editsPerBlock) == 0)
            changed.resize (changed.size() == 3 ? 1 : changed.size() + 1);

        // Every fiftieth edit changes the number of voices, in the order 2, 3, 1, 2. Such a change
        // goes through the fixture, while new values for the same number are only published.
        if (changed.size() != voices.size())
            fixture.setVoices (changed);
        else
            session.renderParameters.publishVoiceSettings (changed);

        voices = changed;

        editTimelines (session.model, random, edits);

        // Every third edit sets the shift back to zero, so rendering switches between shifted and
        // unshifted frames.
        session.renderParameters.setMainPitchShift (edits % 3 == 0 ? 0.0 : random.uniform (-2.0, 2.0));
        session.renderParameters.setMainFormantShift (random.uniform (-1.0, 1.0));
        session.renderParameters.setMainVolume (random.uniform (50.0, 100.0));
        session.renderParameters.setMainPan (random.uniform (-100.0, 100.0));

        const auto frame = static_cast<size_t> (random.uniform (0.0, static_cast<double> (frames - 1)));
        // The offset starts from the original pitch each time, so repeated edits of a frame cannot
        // drift beyond 1 from it.
        source.pitch.set (frame, source.originalPitch[frame] + static_cast<float> (random.uniform (-1.0, 1.0)));
        source.frameEditCounts.set (frame, edits % 2);
        source.frameHops.set (frame, edits % 5 == 0 ? 300 : 256);
        // The changed frame and the four after it are marked, cut off at the last frame of the
        // source.
        source.dirtyFirstFrame = static_cast<int32_t> (frame);
        source.dirtyLastFrame = static_cast<int32_t> (std::min (frames - 1, frame + 4));

    }

    // The join comes first: it makes the loop's plain flags readable here and guarantees that no
    // block is still using the pool.
    renderer.join();
    GlobalThreadPool::deleteInstance();

    EXPECT_TRUE (loop.countsInRange);
    EXPECT_TRUE (loop.finite);
    EXPECT_GT (edits, 0);
    EXPECT_FALSE (session.model.getHistory().empty());
    // Both sides are compared by content, after the last edit.
    EXPECT_EQ (*session.model.harmonyTimelinesForRendering(), session.model.getWorkingHarmonyTimelines())
        << "the renderers were given the last working rows";
    EXPECT_EQ (session.renderResources->renderJobsDone.load(), session.renderResources->renderJobsExpected.load()) << "the last frame's jobs all finished";
}
