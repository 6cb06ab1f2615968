/*
 * Checks the lists from which the track panel draws and hit-tests notes: one item per note shown
 * in a clip and one timing marker per clip start and shown note, each spread over parallel lists
 * that share an index. Most tests edit the model directly, through a source of four notes and
 * clips over parts of it, and then call rebuildDisplayLists, since the panel's lists do not follow
 * such edits by themselves. Others cover note rectangles from extreme values, edit modes, the
 * current clip, the amplitude fit and the scale. The last test uses the shared two-clip document
 * instead.
 */
#include "support/AnalysisResultFixtures.h"
#include "PanelGesture.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/SourceData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    /** A headless editor with one source of four notes (frames 0-100, 100-200, 200-300, 300-399)
        and clips over chosen frame windows of it. */
    struct FourNoteSource : ::testing::Test
    {
        // The editor is sized and its messages are dispatched before the source is added, so the
        // panel has its layout when lists are built. Five boundaries make the four notes.
        FourNoteSource()
        {
            editor.resized();
            TrackPanelDocument::dispatchPendingMessages();
            source = editor.getSession().model.addSource (SourceData (nullptr, 0, makeConstantResult (400, 44100.0, 220.0f, { 0, 100, 200, 300, 399 }), 440.0f));
        }

        // Each clip gets the same placement of two seconds, then its frame window is overwritten.
        // The panel's lists are not rebuilt here, so a test calls rebuildDisplayLists once its
        // clips are ready.
        int32_t addClip (int32_t first, int32_t last)
        {
            const auto id = editor.getSession().model.addClip (source, 0.0, 2.0, 0.0, 2.0, 1.0, {});
            auto* clip = editor.getSession().model.findClip (id);
            clip->firstFrame = first;
            clip->lastFrame = last;
            return id;
        }

        TrackPanel& panel() { return *editor.getTrackPanel(); }

        // Index i must mean the same item, or the same marker, in every list of its group. A list
        // of another length would shift or overrun the lookups.
        void expectParallelLists()
        {
            auto& p = panel();
            const auto items = p.getItemRects().size();
            EXPECT_EQ (p.getItemSourceIds().size(), items);
            EXPECT_EQ (p.getItemNoteIndices().size(), items);
            EXPECT_EQ (p.getItemClipIds().size(), items);
            EXPECT_EQ (p.getItemFrameRanges().size(), items);
            EXPECT_EQ (p.getItemInactive().size(), items);

            const auto markers = p.getTimingMarkerTimes().size();
            EXPECT_EQ (p.getTimingMarkerSourceIds().size(), markers);
            EXPECT_EQ (p.getTimingMarkerNoteIndices().size(), markers);
            EXPECT_EQ (p.getTimingMarkerClipIds().size(), markers);
            EXPECT_EQ (p.getTimingMarkerItems().size(), markers);
            EXPECT_EQ (p.getTimingMarkerInactive().size(), markers) << "one bit per marker";
        }

        // Declared before the editor so that JUCE is running when the components are built and is
        // shut down only after they are destroyed.
        juce::ScopedJuceInitialiser_GUI juce;
        MainComponent editor;
        int32_t source = -1;
    };
}

TEST_F (FourNoteSource, NotesInsidePartlyOutsideAndOutsideTheirClip)
{
    // The window cuts the source at 150 and 350: note 0 ends before it, notes 1 and 3 lose a part
    // and note 2 fits whole.
    const auto clip = addClip (150, 350);
    panel().rebuildDisplayLists();
    expectParallelLists();

    // An item of -1 stands for a note that the clip does not show.
    struct Case { int note, item; std::pair<int, int> frames; };
    const Case cases[] = { { 0, -1, {} }, { 1, 0, { 150, 200 } }, { 2, 1, { 200, 300 } }, { 3, 2, { 300, 350 } } };

    auto& p = panel();
    ASSERT_EQ (p.getItemRects().size(), 3u);
    const auto* theClip = editor.getSession().model.findClip (clip);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        EXPECT_EQ (p.getItemIndexByNote().at (clip)[static_cast<size_t> (c.note)], c.item);
        // Slot 0 of a clip's markers is its start, so note n sits in slot n + 1. With one clip,
        // marker 0 is that start and an item's marker is its index plus one: note 2 is item 1 and
        // marker 2, found in slot 3.
        EXPECT_EQ (p.getClipTimingMarkers().at (clip)[static_cast<size_t> (c.note) + 1], c.item < 0 ? -1 : c.item + 1);
        if (c.item < 0)
            continue;

        const auto i = static_cast<size_t> (c.item);
        EXPECT_EQ (p.getItemFrameRanges()[i], c.frames);
        EXPECT_EQ (p.getItemNoteIndices()[i], c.note);
        EXPECT_EQ (p.getItemClipIds()[i], clip);

        // Only the clipped frames make the rectangle.
        const auto& rect = p.getItemRects()[i];
        EXPECT_EQ (rect.getX(), juce::roundToInt (theClip->timeAtFrame (c.frames.first) * p.getPxPerSecond()));
        // The width is rounded from the time difference, not taken between two rounded edges,
        // which could differ by a pixel.
        EXPECT_EQ (rect.getWidth(), juce::roundToInt ((theClip->timeAtFrame (c.frames.second) - theClip->timeAtFrame (c.frames.first)) * p.getPxPerSecond()));
        EXPECT_NEAR (rect.getCentreY(), p.yOfPitch (editor.getSession().model.findSource (source)->notes[static_cast<size_t> (c.note)].pitch), 1.0f);
    }

    // The clip-start marker, then one per shown note at its end frame; past the clip's end, -1.
    ASSERT_EQ (p.getTimingMarkerTimes().size(), 4u);
    // The start marker belongs to no note, hence -1.
    EXPECT_EQ (p.getTimingMarkerNoteIndices()[0], -1);
    EXPECT_FLOAT_EQ (p.getTimingMarkerTimes()[0], static_cast<float> (theClip->contentStart()));
    EXPECT_FLOAT_EQ (p.getTimingMarkerTimes()[1], theClip->timeAtFrame (200));
    EXPECT_EQ (p.getTimingMarkerTimes()[3], -1.0f) << "note 3 ends after the clip's last frame";
}

TEST_F (FourNoteSource, TwoClipsOfOneSourceShowTheNoteTwice)
{
    // Items are listed clip by clip. Notes 0 and 3 only touch the window of the second clip, at
    // frames 100 and 300, and so span no frames in it, get no item and stay -1.
    const auto a = addClip (0, 399);
    const auto b = addClip (100, 300);
    panel().rebuildDisplayLists();
    expectParallelLists();

    auto& p = panel();
    ASSERT_EQ (p.getItemRects().size(), 6u);
    EXPECT_EQ (p.getItemClipIds(), (std::vector<int> { a, a, a, a, b, b }));
    EXPECT_EQ (p.getItemNoteIndices(), (std::vector<int> { 0, 1, 2, 3, 1, 2 }));
    EXPECT_EQ (p.getItemSourceIds(), std::vector<int> (6, source));
    EXPECT_EQ (p.getItemIndexByNote().at (b), (std::vector<int> { -1, 4, 5, -1 }));
}

TEST_F (FourNoteSource, NotesUnderAClipInFrontAreListedButInactive)
{
    const auto clip = addClip (0, 399);
    // The range lies inside note 2, and covering a part of a note is enough to make it inactive.
    // Among the markers the same note is at index 3, after the start marker.
    editor.getSession().model.findClip (clip)->hiddenRanges = { { 250, 260 } };
    panel().rebuildDisplayLists();

    auto& p = panel();
    EXPECT_EQ (p.getItemInactive(), (std::vector<bool> { false, false, true, false }));
    EXPECT_EQ (p.getTimingMarkerInactive(), (std::vector<bool> { false, false, false, true, false }));

    const auto hiddenX = p.getItemRects()[2].getCentreX();
    // The item keeps its rectangle, yet neither the lookup by x nor the lasso may return it, so a
    // covered note cannot be picked.
    EXPECT_EQ (p.displayItemAtX (hiddenX), -1);
    EXPECT_EQ (p.displayItemAtX (p.getItemRects()[1].getCentreX()), 1);

    juce::Array<int> lassoed;
    p.findLassoItemsInArea (lassoed, p.getLocalBounds());
    EXPECT_EQ (lassoed, juce::Array<int> ({ 0, 1, 3 }));

    // A hidden range that starts at the clip makes the start marker take the first note's bit.
    editor.getSession().model.findClip (clip)->hiddenRanges = { { 0, 0 } };
    p.rebuildDisplayLists();
    // Both bits come from note 0, which the single hidden frame 0 touches: the first is the start
    // marker's, the second the note's own.
    EXPECT_TRUE (p.getTimingMarkerInactive()[0]);
    EXPECT_TRUE (p.getTimingMarkerInactive()[1]);
}

TEST_F (FourNoteSource, AClipThatShowsNoNoteStillHasItsStartMarkerBit)
{
    const auto empty = addClip (390, 399);        // no note spans more than its last frame
    // A window of one frame, 390 to 390, has no length, so even note 3 around it gets no item. The
    // clip still takes marker 0, which moves the start marker of the next clip to index 1.
    editor.getSession().model.findClip (empty)->lastFrame = 390;
    const auto full = addClip (0, 399);
    panel().rebuildDisplayLists();
    expectParallelLists();

    auto& p = panel();
    // Slot 0 holds the start marker; the four notes have none.
    EXPECT_EQ (p.getClipTimingMarkers().at (empty), (std::vector<int> { 0, -1, -1, -1, -1 }));
    EXPECT_EQ (p.getClipTimingMarkers().at (full)[0], 1);
    EXPECT_EQ (p.getTimingMarkerItems()[1], 0) << "the full clip's start marker points at its first item";
    EXPECT_FALSE (p.getTimingMarkerInactive()[0]);
}

TEST_F (FourNoteSource, SilentNoteKeepsALeastHeight)
{
    const auto clip = addClip (0, 399);
    auto* data = editor.getSession().model.findSource (source);
    for (size_t f = 0; f < data->loudness.size(); ++f)
        data->loudness[f] = 0.0f;

    auto& p = panel();
    // The rectangle is asked for directly and reads the loudness changed just above, so no rebuild
    // is needed. The least height is 0.04 of the amplitude scale, rounded up, plus one: at a scale
    // of 60 that is 2.4, then 3, then 4 pixels.
    const auto rect = p.noteRect (clip, data->notes[1], nullptr);
    EXPECT_EQ (rect.getHeight(), static_cast<int> (std::ceil (0.04f * p.getAmplitudeScale())) + 1);
}

TEST_F (FourNoteSource, DamagedFiguresGiveBoundedRects)
{
    // A damaged project can hold any float in its levels, pitches and times.
    const auto clip = addClip (0, 399);
    auto* data = editor.getSession().model.findSource (source);
    // The first value is finite but far beyond the range of int, where a plain conversion is
    // undefined. NaN compares false with everything, so it can slip through a limit made of
    // comparisons.
    const auto huge = 5.79e22f, inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { const char* name; float loudness, pitch, time; };
    const Case cases[] = { { "huge", huge, huge, huge }, { "infinite", inf, -inf, inf }, { "not a number", nan, nan, nan },
                           { "negative huge", -huge, -huge, -huge } };

    auto& p = panel();
    const auto leastHeight = static_cast<int> (std::ceil (0.04f * p.getAmplitudeScale())) + 1;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (size_t f = 0; f < data->loudness.size(); ++f)
            data->loudness[f] = c.loudness;
        // A copy, so the damaged pitch reaches only the direct call below. Loudness and the end
        // frame's time are written into the source itself, and the rebuild at the end of the round
        // meets those too.
        auto note = data->notes[1];
        note.pitch = c.pitch;
        data->frameTimes.set (static_cast<size_t> (note.endFrame), c.time);

        const auto rect = p.noteRect (clip, note, nullptr);
        // Holds even when the damaged end time lies before the note's start, as with the negative
        // case.
        EXPECT_GE (rect.getWidth(), 1);
        EXPECT_GE (rect.getHeight(), leastHeight);
        // The cap follows the scale in the same way: at a scale of 5, 40.1 times it is 200.5, so
        // at most 202 pixels.
        EXPECT_LE (rect.getHeight(), static_cast<int> (std::ceil (40.1f * p.getAmplitudeScale())) + 1) << "drawn at most at the cap";

        p.rebuildDisplayLists();
        expectParallelLists();
    }
}

TEST_F (FourNoteSource, EnteringAModeKeepsOrClearsTheSelection)
{
    addClip (0, 399);
    auto& p = panel();
    p.rebuildDisplayLists();

    struct Case { int mode; bool keeps; };
    // Modes 0, 1 and 4 keep the selection and the others clear it.
    const Case cases[] = { { 0, true }, { 1, true }, { 4, true }, { 2, false }, { 3, false }, { 5, false }, { 6, false } };

    for (const auto& c : cases)
    {
        // Each round starts over from the same mode with item 1 selected and item 2 hovered, so
        // nothing carries over from the previous case. The hover must go in every case, including
        // those that keep the selection.
        p.setEditMode (TrackPanel::pitchAmplitudeMode, false);
        p.getLassoSelection().selectOnly (1);
        PanelGesture (p).move (p.getItemRects()[2].getCentre().toFloat());
        ASSERT_EQ (p.getHoveredItem(), 2);
        p.setEditMode (c.mode, false);
        EXPECT_EQ (p.getLassoSelection().getNumSelected(), c.keeps ? 1 : 0) << c.mode;
        EXPECT_EQ (p.getHoveredItem(), -1);
        EXPECT_EQ (p.getEditMode(), c.mode);
    }
}

TEST_F (FourNoteSource, FocusMovesToTheSmallestClipWhenItsClipGoes)
{
    const auto a = addClip (0, 399);
    const auto b = addClip (0, 399);
    auto& p = panel();
    // b in front hides all of a: a press of the temporary note tool takes the clip under it.
    editor.getSession().model.findClip (a)->hiddenRanges = { { 0, 399 } };
    p.rebuildDisplayLists();
    p.setEditMode (TrackPanel::temporaryNoteMode, false);
    PanelGesture mouse (p);
    // One second in, which is inside both clips. As b covers all of a, the press makes b the
    // current clip.
    const juce::Point<float> at { 1.0f * p.getPxPerSecond(), 5.0f };
    mouse.move (at);
    mouse.press (at);
    ASSERT_EQ (p.getCurrentClipId(), b);

    // Removing the clip from the model leaves the panel with the id of a clip that is gone. The
    // explicit validation moves it to a, the one clip left, while the button is still held; the
    // release then ends the gesture.
    editor.getSession().model.removeClip (b);
    p.validateCurrentClip();
    EXPECT_EQ (p.getCurrentClipId(), a);
    mouse.release (at);
}

TEST_F (FourNoteSource, AmplitudeFitRunsOncePerPanel)
{
    addClip (0, 399);
    auto& p = panel();

    // Divides by the number of items, so the lists must hold at least one.
    const auto meanHeight = [&]
    {
        double sum = 0.0;
        for (const auto& r : p.getItemRects())
            sum += r.getHeight();
        return sum / static_cast<double> (p.getItemRects().size());
    };

    // The second flag asks for the fit. Without it the first refresh just builds the lists, which
    // gives the height to fit from.
    p.refreshAfterModelChange (false, false, false);
    const auto unfitted = meanHeight();
    // The notes must start out taller than the target of three quarters of a row; otherwise the
    // comparison of distances below would not hold.
    ASSERT_GT (unfitted, 0.75 * p.getPxPerSemitone());

    p.refreshAfterModelChange (false, true, false);
    const auto fitted = p.getAmplitudeZoomSlider().getValue();
    // The zoom is scaled by target over mean: with rows of 20 pixels and a mean height of 30, the
    // target is 15 and the zoom becomes half its initial value.
    EXPECT_NEAR (fitted, TrackPanel::initialAmplitudeZoom * 0.75 * p.getPxPerSemitone() / unfitted, 0.1);
    EXPECT_TRUE (p.hasFittedAmplitudeZoom());
    // Heights are whole pixels, so the fitted mean need not hit the target exactly; it only has to
    // come nearer than before.
    EXPECT_LT (std::abs (meanHeight() - 0.75 * p.getPxPerSemitone()), unfitted - 0.75 * p.getPxPerSemitone());

    // Notifies synchronously, so the panel has taken the user's value before the next refresh asks
    // for a fit again.
    p.getAmplitudeZoomSlider().setValue (100.0, juce::sendNotificationSync);
    p.refreshAfterModelChange (false, true, false);
    EXPECT_EQ (p.getAmplitudeZoomSlider().getValue(), 100.0) << "no second fit";
}

TEST_F (FourNoteSource, ScaleNotesAndColourFactors)
{
    // Both ends of the range are included: 59 and 65 are in the scale and appear in the result.
    EXPECT_EQ (TrackPanel::scaleNotesInRange (0, 0, 59, 65), (std::set<int> { 59, 60, 62, 64, 65 })) << "C major";
    EXPECT_EQ (TrackPanel::scaleNotesInRange (9, 1, 57, 60), (std::set<int> { 57, 59, 60 })) << "A minor";

    auto& p = panel();
    p.setScale (0, 0);
    EXPECT_EQ (p.getScaleNotes().size(), TrackPanel::scaleNotesInRange (0, 0, p.getLowNote(), p.getHighNote()).size());
    // A pitch is judged by its nearest semitone: 60.3 counts as 60, which is in C major, and 61.2
    // as 61, which is not.
    EXPECT_FLOAT_EQ (p.scaleColourFactor (60.3f), 0.1f);
    EXPECT_FLOAT_EQ (p.scaleColourFactor (61.2f), 0.9f);

    // Painting this document as a reference track fills the cache.
    p.setReferenceTracksSource ([this] { return std::vector<TrackPanel::ReferenceTrack> { { &editor, &editor.getSession().model, {} } }; });
    {
        // The image itself is not examined. It only provides something to paint on, as painting is
        // what fills the cache.
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (image);
        p.paintReferenceTracks (g, false);
    }
    ASSERT_FALSE (p.getReferenceImageCache().empty());
    // A key of -1 means no scale. The cached images must go with it, as they were painted for the
    // old one.
    p.setScale (-1, 0);
    EXPECT_TRUE (p.getScaleNotes().empty());
    EXPECT_TRUE (p.getReferenceImageCache().empty()) << "the reference images follow the scale";
}

TEST (TrackPanelDisplayLists, SharedDocumentShowsEveryNoteOfBothClips)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    const auto& lead = *document.model().findSource (document.leadSource);
    const auto& second = *document.model().findSource (document.secondSource);

    EXPECT_EQ (lead.notes.size(), TrackPanelDocument::leadVoice().notes.size());
    EXPECT_EQ (second.notes.size(), TrackPanelDocument::secondVoice().notes.size());
    // Covered notes count too: they are listed and only marked inactive.
    EXPECT_EQ (panel.getItemRects().size(), lead.notes.size() + second.notes.size());

    // The sung pitches come back as the notes' pitches.
    for (size_t k = 0; k < lead.notes.size(); ++k)
        EXPECT_NEAR (lead.notes[k].pitch, TrackPanelDocument::leadVoice().notes[k].midiNote, 0.15f) << k;

    // The second clip lies in front of the end of the lead: those lead notes are inactive.
    EXPECT_TRUE (document.model().getOverlapClipSets().size() > 0);
    EXPECT_TRUE (panel.getViewOrderButton().isVisible());
    int inactive = 0;
    for (size_t i = 0; i < panel.getItemRects().size(); ++i)
        if (panel.getItemInactive()[i])
        {
            ++inactive;
            EXPECT_EQ (panel.getItemClipIds()[i], document.leadClip);
            // The note may begin before the second clip, but it has to reach its start to be
            // covered, so the right edge is compared and not the left.
            EXPECT_GE (panel.getItemRects()[i].getRight(), juce::roundToInt (TrackPanelDocument::secondClipStart * panel.getPxPerSecond()));
        }
    // Makes sure that the loop met at least one inactive item; with none, its checks would pass
    // unseen.
    EXPECT_GT (inactive, 0);
}
