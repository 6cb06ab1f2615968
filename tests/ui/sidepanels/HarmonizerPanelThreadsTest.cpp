/*
 * Edits the harmonizer's voice rows on the test's own thread while a second thread renders blocks
 * of the same session. The renderer counts finished blocks in one atomic and raises another when
 * it is through; the editing loop runs until it sees that flag and paces itself by the count. Once
 * the threads are joined, the test checks that the measured audio stayed finite and that the
 * panel, its published settings and the session agree on the number of voices.
 */
#include "analysis/GlobalThreadPool.h"
#include "model/DocumentModel.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/VoicePanel.h"

#include "support/SceneVoices.h"
#include "support/SeededRandom.h"
#include "support/SungVoice.h"
#include "support/TrackRenderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST (HarmonizerPanelThreads, VoiceRowsChangeWhileATrackRenders)
{
    GlobalThreadPool::createInstance (4);

    const auto voice = generateSungVoice (SceneVoices::twoNoteTake (0.25, 2));
    MainComponent editor;
    TrackRenderFixture fixture (editor.getSession(), voice, true);
    fixture.setHarmonyRanges ({ { 0.0f, 10.0f } });
    auto& panel = *editor.getHarmonizerPanel();
    panel.setSize (800, 300);
    panel.addVoice (true);

    constexpr int blocks = 40;
    std::atomic<int> blocksRendered { 0 };
    std::atomic<bool> done { false };
    // A plain bool is enough: the renderer writes it, and this thread reads it after join(), which
    // orders the two.
    bool finite = true;

    // The render-ahead's side: one block at a time under renderLockA, back to the start at the end.
    std::thread renderer ([&] {
        for (int i = 0; i < blocks; ++i)
        {
            // Rewinding before the render lets the forty blocks run even if the take is shorter
            // than that.
            if (fixture.state().position >= fixture.state().endSample)
                fixture.seek (0);

            const auto count = fixture.renderBlock();
            for (int channel = 0; channel < 2; ++channel)
                finite = finite && std::isfinite (fixture.blockBuffer.getMagnitude (channel, 0, count));
            ++blocksRendered;
        }
        done = true;
    });

    // The message thread's side: rows added, deleted, undone and redone, values set, solo and mute.
    SeededRandom random (23);
    int edits = 0;

    while (! done.load())
    {
        // Edits 8, 16, 24 and so on wait for another finished block, which spreads the edits over
        // the rendering. The done check ends the wait when no further block will come.
        if (++edits % 8 == 0)
            for (const auto seen = blocksRendered.load(); blocksRendered.load() == seen && ! done.load();)
                std::this_thread::yield();

        const auto rows = panel.getNumVoices();
        // Truncation gives 0 to 5. An add at four rows or a delete at one row falls through to
        // setting values, as 4 and 5 do.
        const auto action = static_cast<int> (random.uniform (0.0, 6.0));

        if (action == 0 && rows < 4)
            panel.addVoice (true);
        else if (action == 1 && rows > 1)
            panel.buttonClicked (panel.getMinusButton (static_cast<int> (random.uniform (0.0, rows - 0.01))));
        else if (action == 2)
            editor.undo (1);
        else if (action == 3)
            editor.redo (1);
        else if (rows > 0)
        {
            // The 0.01 keeps the truncated index below rows: with 3 rows the draw ends at 2.99, so
            // the highest index is 2.
            auto* row = panel.getVoicePanel (static_cast<int> (random.uniform (0.0, rows - 0.01)));
            row->setValues ({ static_cast<float> (random.uniform (0.0, 100.0)), static_cast<float> (random.uniform (-100.0, 100.0)),
                              static_cast<float> (random.uniform (-12.0, 12.0)), static_cast<float> (random.uniform (-3.0, 3.0)),
                              static_cast<float> (random.uniform (0.0, 3.0)), random.uniform (0.0, 1.0) < 0.1,
                              random.uniform (0.0, 1.0) < 0.2 });
        }
    }

    renderer.join();

    EXPECT_TRUE (finite);
    EXPECT_GT (edits, 0);
    EXPECT_EQ (static_cast<int> (panel.voiceSettings()->size()), panel.getNumVoices()) << "the last rows were published";
    EXPECT_EQ (editor.getSession().harmonyVoiceCount.load(), panel.getNumVoices());
    EXPECT_EQ (editor.getSession().renderResources->renderJobsDone.load(), editor.getSession().renderResources->renderJobsExpected.load());

    GlobalThreadPool::deleteInstance();
}
