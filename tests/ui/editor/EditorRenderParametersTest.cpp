/*
 * Drives a real editor through its side bar, harmonizer panel and time bar, sets the main voice
 * values directly on the session, and reads everything back through one const reference to the
 * session's render parameters. A value that stopped at a widget would be missing there and fail
 * its comparison.
 */
#include "resynthesis/RenderParameters.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"

#include <gtest/gtest.h>

// The renderers read only the editor's render parameters: every widget value must land there.
TEST (RenderParameters, TheEditorsWidgetsWriteWhatTheRenderersRead)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    MainComponent editor;
    const auto& parameters = editor.getSession().renderParameters;

    editor.getSession().renderParameters.setMainPitchShift (3.0);
    editor.getSession().renderParameters.setMainFormantShift (-2.0);
    editor.getSession().renderParameters.setMainVolume (80.0);
    editor.getSession().renderParameters.setMainPan (-25.0);
    editor.getSideBar()->setCrossFader (40.0);
    editor.getSideBar()->setBackgroundPan (10.0);
    // The fields are filled by position: the third, 4.0, comes back below as the pitch, and the
    // sixth, true, as solo.
    editor.getHarmonizerPanel()->publishVoiceSettings ({ VoiceSettings { 50.0f, 20.0f, 4.0f, 1.0f, 0.5f, true, false } });
    editor.getTimeBar().setCycle (1.5f, 4.0f, true);

    const auto main = parameters.mainVoiceValues();
    EXPECT_EQ (main.pitchShift, 3.0);
    EXPECT_EQ (main.formantShift, -2.0);
    EXPECT_EQ (main.volume, 80.0);
    EXPECT_EQ (main.pan, -25.0);
    EXPECT_EQ (parameters.getCrossFader(), 40.0);
    EXPECT_EQ (parameters.getBackgroundPan(), 10.0);

    const auto voices = parameters.voiceSettings();
    ASSERT_EQ (voices->size(), 1u);
    EXPECT_EQ (voices->front().pitch, 4.0f);
    EXPECT_TRUE (voices->front().solo);

    EXPECT_EQ (parameters.getCycleStart(), 1.5f);
    EXPECT_EQ (parameters.getCycleEnd(), 4.0f);

    // Unloaded, a background source counts no channels; loaded, one or two.
    EXPECT_EQ (parameters.getBackgroundChannels(), 0);
    {
        const juce::ScopedLock lock (editor.getSession().renderLockA);
        juce::AudioBuffer<float> background (2, 64);
        background.clear();
        // The source takes its own copy of the samples (the true), because the local buffer dies
        // at the end of this block while the render parameters keep the source. The swap happens
        // under the session's render lock.
        editor.getSession().renderParameters.setBackgroundSource (std::make_unique<juce::MemoryAudioSource> (background, true), 6);
    }
    EXPECT_NE (parameters.getBackgroundSource(), nullptr);
    EXPECT_EQ (parameters.getBackgroundChannels(), 2);
}
