/*
 * Renders a steady sung note through the harmonizer and finds from the spectrum which semitone
 * offsets above it can be heard. The test adds two voices, deletes one and undoes the deletion,
 * rendering again from the start after each change. Each render is cut into analysis windows,
 * measured at offsets 0 to 8 and reduced to a string such as "0 4 7". The thread pool is created
 * before the test body and deleted after it, so it outlives the editor and the render fixture.
 */
#include "analysis/GlobalThreadPool.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/VoicePanel.h"

#include "resynthesis/SpectrumProbe.h"
#include "support/SungVoice.h"
#include "support/TrackRenderFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double rate = 44100.0;
    constexpr float mainNote = 57.0f;   // A3, 220 Hz
    constexpr int window = 16384;       // 2.7 Hz bins: neighbouring semitones near 220 Hz stay apart

    double hzOf (double semitonesAboveMain)
    {
        return 220.0 * std::pow (2.0, semitonesAboveMain / 12.0);
    }

    /** The levels (dB) of the fundamentals a semitone offset stands for, in each analysis window
        of the voiced part of the render. */
    std::vector<double> levelsOf (const std::vector<float>& output, double semitones)
    {
        // The first 0.3 s are skipped and only whole windows are used. A 1.1 s render of 48510
        // samples gives two, starting at 13230 and 29614. The output needs at least 29614 samples,
        // because soundingOffsets takes the minimum and maximum of this list.
        std::vector<double> levels;
        for (int start = static_cast<int> (0.3 * rate); start + window <= static_cast<int> (output.size()); start += window)
            levels.push_back (SpectrumProbe (output, start, window, rate).levelAt (hzOf (semitones)));
        return levels;
    }

    class HarmonyVoicesHeard : public ::testing::Test
    {
    protected:
        void SetUp() override    { GlobalThreadPool::createInstance (4); }
        void TearDown() override { GlobalThreadPool::deleteInstance(); }

        static const GeneratedVoice& steadyA3()
        {
            static const auto voice = generateSungVoice (SungVoiceSettings::melody ({ mainNote }, 1.3, 0.0, rate));
            return voice;
        }

        static std::vector<float> render (TrackRenderFixture& fixture)
        {
            // Starting from 0 each time makes successive renders cover the same stretch of the
            // voice.
            fixture.seek (0);
            const auto output = fixture.renderSamples (static_cast<int32_t> (1.1 * rate));
            return { output.getReadPointer (0), output.getReadPointer (0) + output.getNumSamples() };
        }

        /** Which of the semitone offsets 0 to 8 sound: each sounding one at least 20 dB above the
            loudest offset that does not, in every window. */
        static juce::String soundingOffsets (const std::vector<float>& output)
        {
            std::vector<std::vector<double>> levels;
            for (int k = 0; k <= 8; ++k)
                levels.push_back (levelsOf (output, k));

            // The reference is the main note's loudest window. An offset counts as sounding if
            // even its quietest window is less than 20 dB below that: with the main note at -12
            // dB, -25 dB counts and -40 dB does not.
            const auto loudest = *std::max_element (levels[0].begin(), levels[0].end());
            juce::String sounding;

            for (int k = 0; k <= 8; ++k)
            {
                const auto quietest = *std::min_element (levels[static_cast<size_t> (k)].begin(), levels[static_cast<size_t> (k)].end());
                if (quietest > loudest - 20.0)
                    sounding << (sounding.isEmpty() ? "" : " ") << k;
            }

            return sounding;
        }
    };
}

TEST_F (HarmonyVoicesHeard, TwoVoicesAddTheirPitchesAndDeletionUndoBringsItsRowBack)
{
    MainComponent editor;
    TrackRenderFixture fixture (editor.getSession(), steadyA3());
    fixture.setHarmonyRanges ({ { 0.0f, 10.0f } });
    auto& panel = *editor.getHarmonizerPanel();

    ASSERT_EQ (soundingOffsets (render (fixture)), "0") << "the main voice alone";

    panel.addVoice (true);
    panel.addVoice (true);
    // Menu ids are the interval plus 13, so +4 is id 17 and +7 is id 20.
    panel.getVoicePanel (0)->intervalMenuResult (4 + 13);
    panel.getVoicePanel (1)->intervalMenuResult (7 + 13);
    // Sets the volume to 100 and repeats each voice's pitch, because setValues replaces the whole
    // set.
    for (int i = 0; i < 2; ++i)
        panel.getVoicePanel (i)->setValues ({ 100.0f, 0.0f, i == 0 ? 4.0f : 7.0f, 0.0f, 0.0f, false, false });

    EXPECT_EQ (soundingOffsets (render (fixture)), "0 4 7") << "main, +4 and +7 semitones in the voiced frames";

    panel.buttonClicked (panel.getMinusButton (0));
    EXPECT_EQ (soundingOffsets (render (fixture)), "0 7") << "the +4 voice is gone";

    editor.undo (1);
    ASSERT_EQ (panel.getNumVoices(), 2);
    EXPECT_EQ (panel.voiceSettings()->at (0).pitch, 4.0f) << "back at its own row";
    EXPECT_EQ (soundingOffsets (render (fixture)), "0 4 7");
}
