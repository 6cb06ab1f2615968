/*
 * Follows a pitch edit from the panel to the audio: a synthetic three-note voice is analysed and
 * added to an editor as a clip, its middle note is raised in the panel, and the rendered clip is
 * compared with the original audio. The panel is refreshed after the clip is added, before its
 * items are looked up.
 */
#include "support/MemoryAudioReader.h"
#include "support/NoteShiftChecks.h"
#include "support/PlaybackRenderSession.h"
#include "ui/editor/MainComponent.h"
#include "support/SungVoice.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "ui/trackpanel/TrackPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    using Checks = NoteShiftChecks;
}

TEST (TrackPanelRender, ABodyDragOfTwoSemitonesIsRenderedTwoSemitonesHigher)
{
    // Declared first so that it is destroyed last, after the editor that needs JUCE's message
    // system.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto voice = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 61.0f, 59.0f }, 0.6, 0.1, 44100.0));
    PitchTrackResult analysis;
    Checks::fundamentalOf (voice.audio, voice.sampleRate, analysis);

    MainComponent editor;
    editor.resized();
    const auto clipId = PlaybackRenderSession::addAnalysedClip (editor.getSession(), analysis,
                                                                std::make_unique<MemoryAudioReader> (voice.audio, voice.sampleRate), "voice");
    auto& panel = *editor.getTrackPanel();
    panel.refreshAfterModelChange (false, false, false);

    // The note sung at 61.
    const auto* source = editor.getSession().model.findSource (editor.getSession().model.findClip (clipId)->sourceId);
    const int item = Checks::itemAtPitch (panel, *source, 61.0f);
    ASSERT_GE (item, 0);
    // Items and notes are numbered separately, so the item is mapped to its note index. The copy
    // keeps the note as it was before the drag.
    const auto note = source->notes[static_cast<size_t> (panel.getItemNoteIndices()[static_cast<size_t> (item)])];

    Checks::raiseBodyByTwoSemitones (panel, static_cast<size_t> (item));
    ASSERT_EQ (editor.getSession().model.getHistoryIndex(), 0);

    const auto rendered = PlaybackRenderSession::renderClip (editor.getSession(), clipId, voice.sampleRate);
    Checks::expectOnlyNoteRaised (voice.audio, rendered, voice.sampleRate, source->notes, note, { 57.0f, 59.0f });
}
