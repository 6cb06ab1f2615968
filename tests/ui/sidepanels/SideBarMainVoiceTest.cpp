/*
 * Renders a generated voice through an editor session and measures the pitch of the resulting
 * audio, so a slider move is judged by what comes out and not by stored values. One analysis of
 * the source serves both as the clip's data and as the reference. The clip is rendered once with
 * the slider at three semitones and again after an undo, and both renders are compared with that
 * reference.
 */
#include "SideBarFixture.h"
#include "support/ComponentLookup.h"

#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "support/SungVoice.h"

#include "analysis/PitchTrackTask.h"

#include <algorithm>
#include <cmath>

namespace
{
    const GeneratedVoice& voice()
    {
        // Generated on the first call and then kept, so repeated calls share one buffer.
        static const auto generated = generateSungVoice (
            SungVoiceSettings::melody ({ 57.0f, 60.0f, 62.0f, 59.0f, 64.0f }, 0.5, 0.0, 44100.0));
        return generated;
    }

    /** The median pitch difference in semitones between the voiced frames of two analyses. */
    double medianShift (const PitchTrackResult& original, const PitchTrackResult& rendered)
    {
        std::vector<double> shifts;
        // Frames are paired by index over the shorter analysis and count only where both are
        // voiced. A 220 Hz frame rendered at 261.63 Hz gives 12 * log2 (1.1892) = 3.0.
        for (size_t j = 0; j < std::min (original.frameCount(), rendered.frameCount()); ++j)
            if (original.voiced[j] && rendered.voiced[j])
                shifts.push_back (12.0 * std::log2 (rendered.pitchCurve[j] / original.pitchCurve[j]));

        // With too few shared voiced frames the result is NaN, which fails EXPECT_NEAR instead of
        // passing by luck.
        if (shifts.size() < 100)
            return std::nan ("");
        // Only the middle element has to be in its sorted place. With an even count this is the
        // upper of the two middle values.
        std::nth_element (shifts.begin(), shifts.begin() + std::ptrdiff_t (shifts.size() / 2), shifts.end());
        return shifts[shifts.size() / 2];
    }

    // Ties the task singleton to a scope. As a fixture member it exists before the test body
    // starts and outlives the editor made there.
    struct SharedTask
    {
        SharedTask()  { PitchTrackTask::createInstance(); }
        ~SharedTask() { PitchTrackTask::deleteInstance(); }
    };
}

class SideBarMainVoice : public SideBarFixture
{
protected:
    SharedTask task;
};

TEST_F (SideBarMainVoice, ThreeSemitonesOnThePitchSliderAreHeardAndUndoRestoresThem)
{
    const auto original = PlaybackRenderSession::analyseBuffer (voice().audio, voice().sampleRate);
    auto editor = makeEditor (RunMode::standalone);
    const auto clip = PlaybackRenderSession::addAnalysedClip (editor->getSession(), original,
                                                              std::make_unique<MemoryAudioReader> (voice().audio, voice().sampleRate),
                                                              "voice");
    editor->setSideBarShown (true);
    editor->resized();
    auto& slider = child<juce::Slider> (*editor->getSideBar(), "mainPitchSlider");
    clickSliderAt (slider, 3.0);
    ASSERT_EQ (slider.getValue(), 3.0);
    ASSERT_EQ (editor->getSession().model.getHistory().size(), 1u) << "the release records one step";

    const auto rendered = PlaybackRenderSession::renderClip (editor->getSession(), clip, 44100.0);
    ASSERT_GT (rendered.getNumSamples(), 0);
    ASSERT_GT (rendered.getMagnitude (0, 0, rendered.getNumSamples()), 0.01f);
    const auto raised = PlaybackRenderSession::analyseBuffer (rendered, 44100.0);
    ASSERT_GT (original.frameCount(), 100u);
    ASSERT_GT (raised.frameCount(), 100u);
    EXPECT_NEAR (medianShift (original, raised), 3.0, 0.1);

    editor->undo (1);
    EXPECT_EQ (slider.getValue(), 0.0);
    const auto restored = PlaybackRenderSession::analyseBuffer (PlaybackRenderSession::renderClip (editor->getSession(), clip, 44100.0), 44100.0);
    EXPECT_NEAR (medianShift (original, restored), 0.0, 0.1);
}
