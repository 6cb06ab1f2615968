#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "support/SungVoice.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "ui/trackpanel/TrackPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    std::vector<double> fundamentalOf (const juce::AudioBuffer<float>& audio, double rate, PitchTrackResult& result)
    {
        MemoryAudioReader reader (audio, rate);
        EXPECT_TRUE (PlaybackRenderSession::analyse (reader, result));
        std::vector<double> hz (result.frameCount(), 0.0);
        for (size_t j = 0; j < hz.size(); ++j)
            if (result.voiced[j])
                hz[j] = result.pitchCurve[j] * result.sampleRate / result.blockSize;
        return hz;
    }

    double medianShift (const std::vector<double>& original, const std::vector<double>& edited, int first, int end)
    {
        std::vector<double> shifts;
        for (auto j = std::max (0, first); j < end && static_cast<size_t> (j) < std::min (original.size(), edited.size()); ++j)
            if (original[static_cast<size_t> (j)] > 0.0 && edited[static_cast<size_t> (j)] > 0.0)
                shifts.push_back (12.0 * std::log2 (edited[static_cast<size_t> (j)] / original[static_cast<size_t> (j)]));
        if (shifts.empty())
            return std::numeric_limits<double>::quiet_NaN();
        auto middle = shifts.begin() + std::ptrdiff_t (shifts.size() / 2);
        std::nth_element (shifts.begin(), middle, shifts.end());
        return *middle;
    }
}

TEST (TrackPanelRender, ABodyDragOfTwoSemitonesIsRenderedTwoSemitonesHigher)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto voice = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 61.0f, 59.0f }, 0.6, 0.1, 44100.0));
    PitchTrackResult analysis;
    const auto original = fundamentalOf (voice.audio, voice.sampleRate, analysis);

    MainComponent editor;
    editor.resized();
    const auto clipId = PlaybackRenderSession::addAnalysedClip (editor, analysis,
                                                                std::make_unique<MemoryAudioReader> (voice.audio, voice.sampleRate), "voice");
    auto& panel = *editor.trackPanel;
    panel.refreshAfterModelChange (false, false, false);

    // The note sung at 61.
    const auto* source = editor.model.findSource (editor.model.findClip (clipId)->sourceId);
    int item = -1;
    for (size_t i = 0; i < panel.itemRects.size(); ++i)
        if (std::abs (source->notes[static_cast<size_t> (panel.itemNoteIndices[i])].pitch - 61.0f) < 0.3f)
            item = static_cast<int> (i);
    ASSERT_GE (item, 0);
    const auto note = source->notes[static_cast<size_t> (panel.itemNoteIndices[static_cast<size_t> (item)])];

    // Hover the body, press, drag 1.6 rows up with snapping on, release.
    const auto press = panel.itemRects[static_cast<size_t> (item)].getCentre().toFloat();
    const auto t0 = juce::Time (1000000);
    const auto event = [&] (juce::Point<float> at, int ms)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel,
                                 t0 + juce::RelativeTime::milliseconds (ms), press, t0, 1, at != press);
    };
    panel.snapToSemitones = true;
    panel.mouseMove (event (press, 0));
    ASSERT_EQ (panel.hoveredHandle, TrackPanel::bodyHandle);
    const auto to = press.translated (0.0f, -1.6f * panel.pxPerSemitone);
    panel.mouseDown (event (press, 0));
    panel.mouseDrag (event (to, 100));
    panel.mouseUp (event (to, 150));
    ASSERT_EQ (editor.model.getHistoryIndex(), 0);

    const auto rendered = PlaybackRenderSession::renderClip (editor, clipId, voice.sampleRate);
    PitchTrackResult renderedAnalysis;
    const auto edited = fundamentalOf (rendered, voice.sampleRate, renderedAnalysis);

    // The middle of the edited note, away from its transitions, and of the notes around it.
    const auto shiftOver = [&] (const Note& n)
    {
        const auto quarter = (n.endFrame - n.firstFrame) / 4;
        return medianShift (original, edited, n.firstFrame + quarter, n.endFrame - quarter);
    };
    EXPECT_NEAR (shiftOver (note), 2.0, 0.1);

    int untouched = 0;
    for (const auto& other : source->notes)
        if (std::abs (other.pitch - 57.0f) < 0.3f || std::abs (other.pitch - 59.0f) < 0.3f)
        {
            EXPECT_NEAR (shiftOver (other), 0.0, 0.1) << other.pitch;
            ++untouched;
        }
    EXPECT_EQ (untouched, 2);
}
