#pragma once

#include "support/SungVoice.h"

#include "analysis/PitchTrackTask.h"
#include "model/RunMode.h"
#include "ui/editor/MainComponent.h"
#include "ui/trackpanel/TrackPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

/** An editor with a document of two analysed sung voices on two overlapping clips, shared by the
    track panel and side panel tests.

    The lead voice has thirteen notes with pauses, one glide, one vibrato and one note a quarter
    tone off; the second voice has seven notes and starts before the lead ends, so the two clips
    overlap and the later clip (nearer the front) hides part of the lead. Both are built from the
    generator's own pitch curve, so every note's pitch is known. Message thread. */
class TrackPanelDocument
{
public:
    /** The editor at its default size in the run mode, with the first zoom applied. */
    explicit TrackPanelDocument (RunMode mode = RunMode::plugin);
    ~TrackPanelDocument();

    TrackPanel& panel() const { return *editor->getTrackPanel(); }
    DocumentModel& model() const { return editor->getSession().model; }

    /** The notes as sung, in order, for each voice. */
    static SungVoiceSettings leadVoice();
    static SungVoiceSettings secondVoice();

    /** Where the second clip starts on the timeline, seconds. */
    static constexpr double secondClipStart = 4.2;

    /** Runs what the panel posted (the zoom sliders notify asynchronously). */
    static void dispatchPendingMessages();

    /** The whole editor painted at the given scale. */
    juce::Image paintEditor (float scale = 1.0f) const;

    /** The track panel's visible window painted as the viewport shows it. */
    juce::Image paintVisiblePanel() const;

    /** Adds the analysed voice as a source, and a clip of a source at a timeline range. */
    int32_t addVoice (const SungVoiceSettings& settings);
    int32_t addClip (int32_t sourceId, double start, double end);

    int32_t leadSource = -1, secondSource = -1;
    int32_t leadClip = -1, secondClip = -1;

private:
    struct SharedTask
    {
        SharedTask()  { PitchTrackTask::createInstance(); }
        ~SharedTask() { PitchTrackTask::deleteInstance(); }
    };

    juce::ScopedJuceInitialiser_GUI juce;
    SharedTask task;

public:
    std::unique_ptr<MainComponent> editor;
};
