#include "PanelGesture.h"
#include "ui/support/TrackPanelDocument.h"

#include "support/AnalysisResultFixtures.h"
#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "support/TestPictures.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/PreviewRendering.h"
#include "ui/editor/ControlBar.h"
#include "ui/editor/MainComponentManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    constexpr int block = 512;

    /** The standalone editor of the fixture document with one more clip that has its audio (the
        fixture's own clips have none to resynthesise), 8 s in: four sung notes whose preview is
        heard through the editor's own output callback, as the audio device would call it. */
    struct PreviewSound : ::testing::Test
    {
        // The process-wide objects lend the shared engines; the preview gives them back first.
        PreviewSound()
        {
            MainComponentManager::create();
            const auto& voice = fourNotes();
            audioClip = PlaybackRenderSession::addAnalysedClip (editor.getSession(), makeResultFromVoice (voice),
                                                                std::make_unique<MemoryAudioReader> (voice.audio, voice.sampleRate),
                                                                "voice", clipStart);
            editor.getSession().assignResynthesisEngines();
            panel.refreshAfterModelChange (false, true, false);
        }

        ~PreviewSound() override
        {
            editor.resetTransientState();
            MainComponentManager::destroy();
        }

        static const GeneratedVoice& fourNotes()
        {
            static const auto voice = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 60.0f, 62.0f, 64.0f }, 0.3, 0.0));
            return voice;
        }

        static constexpr double clipStart = 8.0;

        int item (int note) const { return panel.getItemIndexByNote().at (audioClip)[static_cast<size_t> (note)]; }
        std::pair<int, int> frames (int i) const { return panel.getItemFrameRanges()[static_cast<size_t> (i)]; }
        const Clip& audio() const { return *document.model().findClip (audioClip); }
        juce::Point<float> centreOf (int i) const { return panel.getItemRects()[static_cast<size_t> (i)].getCentre().toFloat(); }

        /** S as the key state reports it: held or up. */
        void holdS (bool down)
        {
            editor.getKeyState().setTest ([down] (int key) { return down && key == 'S'; });
            panel.setPreviewKeyDown (down);
        }

        /** Waits, without sleeping, until the preview holds what the output reads first. */
        void waitUntilAhead() const
        {
            auto& preview = *editor.getSession().previewRendering;
            while (! preview.isIdle() && preview.isThreadRunning())
                std::this_thread::yield();
        }

        juce::AudioBuffer<float> playBlocks (int blocks)
        {
            juce::AudioBuffer<float> played (2, blocks * block);
            for (int b = 0; b < blocks; ++b)
            {
                // The device would come back later; the test waits for the block instead.
                while (editor.getSession().previewActive.load() && editor.getSession().previewRing->getFill() < block
                       && editor.getSession().previewRendering->isThreadRunning())
                    std::this_thread::yield();

                juce::AudioBuffer<float> out (2, block);
                out.clear();
                editor.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, block));
                for (int channel = 0; channel < 2; ++channel)
                    played.copyFrom (channel, b * block, out, channel, 0, block);
            }
            return played;
        }

        /** Holds S over a note, plays the first blocks of its preview and lets S go. */
        juce::AudioBuffer<float> keyPreviewOfNote2 (int blocks)
        {
            mouse.move (centreOf (item (2)));
            holdS (true);
            TrackPanelDocument::dispatchPendingMessages();
            EXPECT_TRUE (editor.getSession().previewActive.load());
            waitUntilAhead();
            auto played = playBlocks (blocks);
            holdS (false);
            return played;
        }

        TrackPanelDocument document { RunMode::standalone };
        MainComponent& editor = *document.editor;
        TrackPanel& panel = document.panel();
        PanelGesture mouse { panel };
        int32_t audioClip = -1;
    };
}

TEST_F (PreviewSound, TheHeldKeyPlaysTheHoveredNoteThroughTheOutputUntilItGoesUp)
{
    mouse.move (centreOf (item (2)));
    ASSERT_EQ (panel.getHoveredItem(), item (2));
    holdS (true);
    EXPECT_FALSE (editor.getSession().previewActive.load()) << "the start is posted, not run inside the key press";
    TrackPanelDocument::dispatchPendingMessages();
    ASSERT_TRUE (editor.getSession().previewActive.load());

    waitUntilAhead();
    const auto played = playBlocks (8);
    EXPECT_GT (played.getRMSLevel (0, 0, played.getNumSamples()), 0.001f) << "the voice, not silence";
    EXPECT_GT (editor.getSession().outputPeak.load(), 0.0f) << "the meter shows the preview";

    // The periodic update hands the play position to the panel: inside the note.
    editor.periodicUpdate();
    const auto [first, end] = frames (item (2));
    EXPECT_GE (panel.getPreviewPosition(), audio().timeAtFrame (first) - 0.01f);
    EXPECT_LE (panel.getPreviewPosition(), audio().timeAtFrame (end) + 0.05f);

    // A click while S is held leaves the key's preview playing.
    mouse.click ({ 700.0f, 5.0f });
    EXPECT_TRUE (editor.getSession().previewActive.load());

    holdS (false);
    EXPECT_FALSE (editor.getSession().previewActive.load());
    EXPECT_EQ (panel.getPreviewFirstItem(), -1);
    const auto after = playBlocks (2);
    EXPECT_EQ (after.getMagnitude (0, after.getNumSamples()), 0.0f);
}

TEST_F (PreviewSound, TheGainIsTheMainVolumeTimesTheBarVolumeAppliedOnce)
{
    const auto full = keyPreviewOfNote2 (8);
    ASSERT_GT (full.getMagnitude (0, full.getNumSamples()), 0.01f);

    editor.getSession().renderParameters.setMainVolume (50.0);
    editor.getControlBar()->volumeSlider.setValue (0.5, juce::sendNotificationSync);
    const auto quarter = keyPreviewOfNote2 (8);

    // Each preview starts from reset engines over the same frames: the same sound, a quarter as loud.
    int mismatches = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < full.getNumSamples(); ++i)
        {
            const auto expected = 0.25f * full.getSample (channel, i);
            if (std::abs (quarter.getSample (channel, i) - expected) > 1.0e-6f + 1.0e-4f * std::abs (expected))
                ++mismatches;
        }
    EXPECT_EQ (mismatches, 0);
}

TEST_F (PreviewSound, NothingStartsWhileTheTransportPlaysOrForAClipThatIsGone)
{
    const auto [first, end] = frames (item (2));

    editor.getSession().transportState = 1;
    editor.previewClipWithVoiceSettings (audioClip, first, end);
    EXPECT_FALSE (editor.getSession().previewActive.load());
    editor.getSession().transportState = 0;

    editor.previewClipWithVoiceSettings (12345, first, end);
    EXPECT_FALSE (editor.getSession().previewActive.load());

    // Frames from an older layout stay inside the clip.
    editor.previewClipWithVoiceSettings (audioClip, -50, 1 << 30);
    EXPECT_TRUE (editor.getSession().previewActive.load());
    editor.resetTransientState();
    EXPECT_FALSE (editor.getSession().previewActive.load());
    EXPECT_FLOAT_EQ (editor.getSession().previewPlayTime.load(), -1.0f);
}

// While the preview plays, its cursor stands on the previewed note where the output is.
struct PreviewSoundGui : PreviewSound {};

TEST_F (PreviewSoundGui, TheCursorStandsOnTheNoteWhereThePreviewPlays)
{
    panel.scrollToTime (clipStart, true);
    mouse.move (centreOf (item (1)));
    holdS (true);
    TrackPanelDocument::dispatchPendingMessages();
    ASSERT_TRUE (editor.getSession().previewActive.load());
    waitUntilAhead();
    playBlocks (6);
    editor.periodicUpdate();

    const auto note = panel.getItemRects()[static_cast<size_t> (item (1))];
    const auto x = juce::roundToInt (panel.getPreviewPosition() * panel.getPxPerSecond());
    ASSERT_GE (x, note.getX());
    ASSERT_LT (x, note.getRight());

    const auto picture = document.paintVisiblePanel();
    writeTestPicture (picture, "trackpanel-preview-cursor.png");

    // The opaque middle of the cursor, at the note's centre in the visible window.
    const auto view = editor.getTrackViewport().getViewArea();
    auto brightest = 0.0f;
    for (int dx = -1; dx <= 1; ++dx)
        brightest = std::max (brightest, picture.getPixelAt (x + dx - view.getX(), note.getCentreY() - view.getY()).getBrightness());
    EXPECT_GT (brightest, 0.7f);
    holdS (false);
}

//==============================================================================
namespace
{
    /** The press previews of every mode with the editing sound on; the posted starts are caught
        and run by the test, so the 300 ms delay is read, not waited for. */
    struct PressPreviews : ::testing::Test
    {
        PressPreviews()
        {
            panel.setPreviewEditingSound (true);
            panel.setPreviewStartPoster ([this] (int delayMs, std::function<void()> start) { posted.emplace_back (delayMs, std::move (start)); });
            panel.setStartPreviewSound ([this] (int clipId, int first, int end) { started.push_back ({ -1, -1, first, end, clipId }); });
        }

        int item (int note) const { return panel.getItemIndexByNote().at (document.leadClip)[static_cast<size_t> (note)]; }
        std::pair<int, int> frames (int i) const { return panel.getItemFrameRanges()[static_cast<size_t> (i)]; }
        const Clip& leadClip() const { return *document.model().findClip (document.leadClip); }
        float xAt (double time) const { return static_cast<float> (time) * panel.getPxPerSecond(); }

        /** What the posted start played: the frames of the notes first to last of the lead. */
        void expectPlayed (int firstNote, int lastNote)
        {
            ASSERT_EQ (posted.size(), size_t { 1 });
            EXPECT_EQ (posted[0].first, 300);
            posted[0].second();
            ASSERT_EQ (started.size(), size_t { 1 });
            EXPECT_EQ (started[0].clipId, document.leadClip);
            EXPECT_EQ (started[0].startFrame, frames (item (firstNote)).first);
            EXPECT_EQ (started[0].endFrame, frames (item (lastNote)).second);
        }

        TrackPanelDocument document;
        TrackPanel& panel = document.panel();
        PanelGesture mouse { panel };
        std::vector<std::pair<int, std::function<void()>>> posted;
        std::vector<PreviewRange> started;
    };
}

TEST_F (PressPreviews, AMarkerPressPlaysItsNoteAndWhenMovingTheNextOne)
{
    panel.setEditMode (TrackPanel::timingMode, false);
    const auto marker = panel.getClipTimingMarkers().at (document.leadClip)[4];   // the end of the fourth note (3)
    const auto x = panel.getTimingMarkerTimes()[static_cast<size_t> (marker)] * panel.getPxPerSecond();
    const auto upper = static_cast<float> (-panel.getY() + 40);
    const auto lower = static_cast<float> (-panel.getY() + document.editor->getTrackViewport().getViewHeight() - 40);

    struct Case { float y; int lastNote; };
    for (const auto& c : { Case { lower, 4 }, Case { upper, 3 } })   // move, stretch
    {
        SCOPED_TRACE (c.lastNote);
        posted.clear();
        started.clear();
        mouse.move ({ x, c.y });
        ASSERT_EQ (panel.getHoveredTimingMarker(), marker);
        mouse.press ({ x, c.y });
        expectPlayed (3, c.lastNote);
        mouse.release ({ x, c.y });
    }
}

TEST_F (PressPreviews, ADrawingPressPlaysTheNoteUnderThePenAndDragsMoveARunningPreview)
{
    panel.setEditMode (TrackPanel::pitchDrawingMode, false);
    std::vector<std::pair<int, int>> moved;
    panel.setMovePreviewRange ([&moved] (int first, int end) { moved.emplace_back (first, end); });

    const juce::Point<float> at (xAt (1.45), panel.yOfPitch (64.0f));   // inside the third note (2)
    mouse.move (at);
    mouse.press (at);
    expectPlayed (2, 2);

    // While the preview plays, a drag step only moves its range to the drawn curve's notes.
    document.editor->getSession().previewActive = true;
    mouse.drag (at.translated (xAt (0.4), 0.0f));
    ASSERT_FALSE (moved.empty());
    EXPECT_EQ (moved.back().first, frames (panel.drawingPreviewRange().firstItem).first);
    EXPECT_EQ (posted.size(), size_t { 1 }) << "no second start";
    mouse.release (at.translated (xAt (0.4), 0.0f));
    EXPECT_FALSE (document.editor->getSession().previewActive.load()) << "the release stops it";
}

TEST_F (PressPreviews, ATemporaryNoteHandlePlaysTheNotesAtItsEdges)
{
    panel.setEditMode (TrackPanel::temporaryNoteMode, false);
    const auto y = static_cast<float> (-panel.getY() + 30);
    mouse.dragFromTo ({ xAt (1.0), y }, { xAt (1.6), y });
    ASSERT_TRUE (panel.hasTemporaryNote());
    posted.clear();

    const auto fine = panel.getHandleRects()[1 + TrackPanel::finePitchHandle].getCentre();
    mouse.move (fine);
    ASSERT_EQ (panel.getHoveredHandle(), TrackPanel::finePitchHandle);
    mouse.press (fine);
    expectPlayed (1, 2);   // 1.0 s lies in the second note, 1.6 s in the third
}

TEST_F (PressPreviews, ANoteBodyPressWaitsAndAReleaseBeforeTheStartCancelsIt)
{
    const auto body = panel.getItemRects()[static_cast<size_t> (item (5))].getCentre().toFloat();
    mouse.move (body);
    mouse.press (body);
    ASSERT_EQ (posted.size(), size_t { 1 });
    EXPECT_EQ (posted[0].first, 300);
    mouse.release (body);
    posted[0].second();
    EXPECT_TRUE (started.empty());

    // Without the editing sound a press plays nothing.
    posted.clear();
    panel.setPreviewEditingSound (false);
    mouse.move (body);
    mouse.press (body);
    mouse.release (body);
    EXPECT_TRUE (posted.empty());
}
