/*
 * Checks how a track panel inside a complete editor turns slider values, keys, wheel events and
 * time ranges into zoom, scroll position and the layout of its controls. The tests work
 * headlessly: they build an editor, add clips of constant pitch to its model, refresh the panel,
 * drive it through sliders or direct calls and compare its getters with formulas written out here.
 * Timer ticks and queued messages are run by hand, so no result waits on real time. Apart from the
 * settings shared through the properties file, each test starts from its own editor, and loops
 * that reuse one editor reset the values they depend on.
 */
#include "PanelGesture.h"
#include "support/AnalysisResultFixtures.h"
#include "support/TemporaryHome.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "persistence/GlobalPropertiesFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    /** An editor without a document, laid out at its default size. */
    struct EmptyEditor
    {
        // The run mode is set before the layout, and the queued messages are delivered last, so
        // that a test sees the zoom that the sliders' first notification applies.
        explicit EmptyEditor (RunMode mode = RunMode::plugin)
        {
            editor.setRunMode (mode);
            editor.resized();
            TrackPanelDocument::dispatchPendingMessages();
        }

        TrackPanel& panel() { return *editor.getTrackPanel(); }

        /** A source of constant pitch with one clip over [start, end] seconds. */
        int32_t addClip (double start, double end, float hz = 220.0f)
        {
            // One frame covers 256 samples at 44.1 kHz, rounded up with two to spare, so the
            // source is never shorter than the clip. For 2 seconds, 88200 / 256 = 344.5 becomes
            // 345, and 347 frames are made.
            const auto frames = static_cast<int32_t> (std::ceil ((end - start) * 44100.0 / 256.0)) + 2;
            const auto source = editor.getSession().model.addSource (SourceData (nullptr, 0, makeConstantResult (frames, 44100.0, hz, { 0, frames - 1 }), 440.0f));
            return editor.getSession().model.addClip (source, start, end, 0.0, end - start, 1.0, {});
        }

        // Members are built in the order of declaration and destroyed in reverse, so JUCE is up
        // before the editor exists and shuts down after it is gone.
        juce::ScopedJuceInitialiser_GUI juce;
        MainComponent editor;
    };

    // Converts the bounds of a direct child of the panel to the coordinates of the visible area.
    // Scrolled by (700, 300) the panel sits at (-700, -300), so a control at x = 750 in the panel
    // is seen at x = 50.
    juce::Rectangle<int> inView (const TrackPanel& panel, const juce::Component& control)
    {
        return control.getBounds().translated (panel.getX(), panel.getY());
    }
}

TEST (TrackPanelViewModel, InitialZoomAndTrackSwitcherFollowTheRunMode)
{
    struct Case { RunMode mode; double horizontal, vertical; bool switcherChild; };
    const Case cases[] = { { RunMode::standalone, 450.0, 350.0, false },
                           { RunMode::plugin, 350.0, 250.0, true },
                           { RunMode::ara, 350.0, 250.0, true } };

    for (const auto& c : cases)
    {
        EmptyEditor e (c.mode);
        auto& panel = e.panel();
        EXPECT_EQ (panel.getHorizontalZoomSlider().getValue(), c.horizontal);
        EXPECT_EQ (panel.getVerticalZoomSlider().getValue(), c.vertical);
        EXPECT_EQ (panel.getAmplitudeZoomSlider().getValue(), 500.0);
        // The comparison works in both directions: the button must be a child of the panel in the
        // two plugin modes and must have another parent, or none, in standalone mode.
        EXPECT_EQ (panel.getTrackChooserButton().getParentComponent() == &panel, c.switcherChild);
        EXPECT_EQ (panel.getEditMode(), TrackPanel::pitchAmplitudeMode);
        EXPECT_EQ (panel.getDocumentLength(), 60.0f) << "an empty document is a minute long";

        // The sliders' first notification applied the zoom.
        const auto h = c.horizontal / 1000.0;
        // The horizontal slider acts quadratically: 350 of 1000 gives 0.1225 of the range between
        // the two limits and 450 gives 0.2025. This leaves finer control at the wide end of the
        // zoom.
        EXPECT_NEAR (panel.getPxPerSecond(), (panel.getMaxPxPerSecond() - panel.getMinPxPerSecond()) * h * h + panel.getMinPxPerSecond(), 1.0e-3);
        // The vertical slider is linear, so 350 of 1000 is 0.35 of the range.
        EXPECT_NEAR (panel.getPxPerSemitone(), (panel.getMaxPxPerSemitone() - panel.getMinPxPerSemitone()) * c.vertical / 1000.0 + panel.getMinPxPerSemitone(), 1.0e-3);
        // The amplitude scale is tied to the semitone height. The slider at 500 gives 0.5 * 2 +
        // 0.35 = 1.35 semitones.
        EXPECT_NEAR (panel.getAmplitudeScale(), (0.5 * 2.0 + 0.35) * panel.getPxPerSemitone(), 1.0e-3);
    }
}

TEST (TrackPanelViewModel, OverlayControlsStayInTheViewAcrossModesAndScrolling)
{
    EmptyEditor e;
    auto& panel = e.panel();
    auto& viewport = e.editor.getTrackViewport();
    // Expected positions are measured from the visible size without scroll bars, because the
    // controls are anchored to the right and bottom edges of what is seen.
    const auto right = viewport.getViewWidth();
    const auto bottom = viewport.getViewHeight();
    e.editor.getTrackPanel()->getCrossFaderSlider().setVisible (true);

    struct Case { int mode; juce::Rectangle<int> crossFader, trackChooser; bool correctionButton; };
    // In mode 0 the correction button takes the corner from right - 30, so the cross-fader ends at
    // right - 40. In the other two modes it moves 30 pixels right and ends at right - 10. Mode 6
    // puts the cross-fader and the track chooser 20 pixels lower.
    const Case cases[] = {
        { 0, { right - 190, 7, 150, 20 }, { 6, 6, 22, 22 }, true },
        { 1, { right - 160, 7, 150, 20 }, { 6, 6, 22, 22 }, false },
        { 6, { right - 160, 27, 150, 20 }, { 6, 26, 22, 22 }, false },
    };

    // Every mode is laid out at the origin and again while scrolled. The expected rectangles are
    // the same for both, which fails if a control scrolls away with the panel.
    for (const auto scroll : { juce::Point<int> (0, 0), juce::Point<int> (700, 300) })
        for (const auto& c : cases)
        {
            viewport.setViewPosition (scroll);
            panel.setEditMode (c.mode, false);
            SCOPED_TRACE (juce::String ("mode ") + juce::String (c.mode) + " scrolled " + scroll.toString());
            // inView relies on the panel's position being the negated view position, so a mismatch
            // ends the test before the rectangles are compared.
            ASSERT_EQ (-panel.getPosition(), viewport.getViewPosition());

            EXPECT_EQ (inView (panel, panel.getAutoPitchCorrectButton()), juce::Rectangle<int> (right - 30, 6, 22, 22));
            EXPECT_EQ (inView (panel, panel.getHorizontalZoomSlider()), juce::Rectangle<int> (right - 189, bottom - 28, 145, 20));
            EXPECT_EQ (inView (panel, panel.getVerticalZoomSlider()), juce::Rectangle<int> (right - 32, bottom - 170, 20, 100));
            EXPECT_EQ (inView (panel, panel.getAmplitudeZoomSlider()), juce::Rectangle<int> (right - 32, bottom - 250, 20, 70));
            EXPECT_EQ (inView (panel, panel.getOvertoneMagSlider()), juce::Rectangle<int> (50, 7, 120, 18));
            EXPECT_EQ (inView (panel, panel.getVerticalZoomButton()), juce::Rectangle<int> (right - 34, bottom - 61, 24, 22));
            EXPECT_EQ (inView (panel, panel.getViewOrderButton()), juce::Rectangle<int> (right / 2 - 50, bottom - 28, 100, 18));
            EXPECT_EQ (inView (panel, panel.getOverviewButton()), juce::Rectangle<int> (right - 34, bottom - 30, 24, 22));
            EXPECT_EQ (inView (panel, panel.getCrossFaderSlider()), c.crossFader);
            EXPECT_EQ (inView (panel, panel.getTrackChooserButton()), c.trackChooser);
            EXPECT_EQ (panel.getAutoPitchCorrectButton().isVisible(), c.correctionButton);
            EXPECT_EQ (panel.getOvertoneMagSlider().isVisible(), c.mode == TrackPanel::overtoneMode);
        }
}

TEST (TrackPanelViewModel, AShortViewHidesTheVerticalSlidersBelowTheCorrectionButton)
{
    EmptyEditor e;
    auto& panel = e.panel();

    // Heights of the editor: the view is 84 pixels shorter, less the scroll bar.
    struct Case { int editorHeight; int mode; bool verticalShown, amplitudeShown; };
    // At a height of 360 the view is at most 276 high, which puts the amplitude slider at y = 26
    // or less (bottom - 250). That is above the limit of 28 in mode 0 but within the limit of 0 in
    // mode 1. At 280 the vertical slider (bottom - 170) meets the same boundary, while the
    // amplitude slider would start above the view in both modes.
    const Case cases[] = { { 600, 0, true, true }, { 360, 0, true, false }, { 360, 1, true, true },
                           { 280, 0, false, false }, { 280, 1, true, false } };

    for (const auto& c : cases)
    {
        e.editor.setSize (1000, c.editorHeight);
        panel.setEditMode (c.mode, false);
        // The button is hidden outside mode 0, so there the sliders may reach up to the top of the
        // view. In mode 0 the limit is the button's lower edge, 6 + 22 = 28.
        const auto limit = c.mode == 0 ? inView (panel, panel.getAutoPitchCorrectButton()).getBottom() : 0;
        SCOPED_TRACE (juce::String (c.editorHeight) + " mode " + juce::String (c.mode) + " view height "
                      + juce::String (e.editor.getTrackViewport().getViewHeight()) + " limit " + juce::String (limit));
        // The position is checked as well as the visibility, so that the table and the real
        // geometry cannot drift apart unnoticed.
        EXPECT_EQ (inView (panel, panel.getVerticalZoomSlider()).getY() >= limit, c.verticalShown);
        EXPECT_EQ (panel.getVerticalZoomSlider().isVisible(), c.verticalShown);
        EXPECT_EQ (panel.getAmplitudeZoomSlider().isVisible(), c.amplitudeShown);
    }
}

TEST (TrackPanelViewModel, KeyZoomRampsTenSteps)
{
    EmptyEditor e;
    auto& panel = e.panel();

    struct Case { bool in, horizontal, vertical; double horizontalFactor, verticalFactor; };
    // Each step multiplies the slider value, so ten steps compound: 300 * 1.015^10 is about 348.2,
    // 200 * 1.04^10 about 296.0 and 200 * 0.96^10 about 133.0. With neither axis chosen the timer
    // still runs its ten steps but moves nothing.
    const Case cases[] = { { true, true, false, std::pow (1.015, 10), 1.0 },
                           { false, false, true, 1.0, std::pow (0.96, 10) },
                           { true, true, true, std::pow (1.015, 10), std::pow (1.04, 10) },
                           { true, false, false, 1.0, 1.0 } };

    for (const auto& c : cases)
    {
        // Each ramp multiplies the current value, so both sliders go back to known starting points
        // first. Doing so silently keeps the reset from applying a zoom of its own.
        panel.getHorizontalZoomSlider().setValue (300.0, juce::dontSendNotification);
        panel.getVerticalZoomSlider().setValue (200.0, juce::dontSendNotification);
        panel.startKeyZoom (c.in, c.horizontal, c.vertical);

        for (int step = 0; step < 10; ++step)
        {
            // The timer must still be running before each of the ten ticks and must have stopped
            // itself after the last, which pins the count exactly.
            EXPECT_TRUE (panel.isTimerRunning (TrackPanel::keyZoomTimer)) << "step " << step;
            panel.timerCallback (TrackPanel::keyZoomTimer);
        }

        EXPECT_FALSE (panel.isTimerRunning (TrackPanel::keyZoomTimer));
        EXPECT_NEAR (panel.getHorizontalZoomSlider().getValue(), 300.0 * c.horizontalFactor, 0.01);
        EXPECT_NEAR (panel.getVerticalZoomSlider().getValue(), 200.0 * c.verticalFactor, 0.02);
    }
}

TEST (TrackPanelViewModel, DocumentLengthAndTimeZoom)
{
    struct Case { double clipEnd; float length; };
    // A clip is followed by 0.3 seconds plus a tenth of its end time, at most 5 seconds: 20 + 0.3
    // + 2 = 22.3, but 100 + 0.3 + 5 = 105.3. Without clips the length is a fixed minute.
    const Case cases[] = { { 0.0, 60.0f }, { 20.0, 22.3f }, { 100.0, 105.3f } };

    for (const auto& c : cases)
    {
        // A new editor for each case, since clips of an earlier case would otherwise still set the
        // end time.
        EmptyEditor e;
        auto& panel = e.panel();
        if (c.clipEnd > 0.0)
            e.addClip (0.0, c.clipEnd);

        panel.updateDocumentLength();
        panel.updateSize();
        const auto last = e.editor.getSession().model.lastClipEndTime();   // the time of the clip's last frame
        EXPECT_NEAR (panel.getDocumentLength(), last == 0.0f ? 60.0f : last + 0.3f + std::min (5.0f, 0.1f * last), 1.0e-4);
        // The looser tolerance allows for the last frame not falling exactly on the requested clip
        // end.
        EXPECT_NEAR (panel.getDocumentLength(), c.length, 0.01) << c.clipEnd;

        const auto viewWidth = e.editor.getTrackViewport().getWidth() - e.editor.getTrackViewport().getScrollBarThickness();
        for (const auto h : { 0.0, 500.0, 1000.0 })
        {
            panel.getHorizontalZoomSlider().setValue (h, juce::sendNotificationSync);
            // At the lowest zoom the whole document just fills the view, so the floor depends on
            // the document's length.
            const auto least = static_cast<float> (viewWidth) / panel.getDocumentLength();
            // The quadratic slider gives a quarter of the range at its middle, 0.5 * 0.5, and the
            // ceiling of 1000 pixels per second at its end.
            const auto expected = h == 0.0 ? least : h == 500.0 ? least + (1000.0f - least) / 4.0f : 1000.0f;
            EXPECT_NEAR (panel.getMinPxPerSecond(), least, 1.0e-3);
            EXPECT_NEAR (panel.getPxPerSecond(), expected, 1.0e-3) << "h " << h;
            EXPECT_EQ (panel.getWidth(), juce::roundToInt (panel.getDocumentLength() * panel.getPxPerSecond()));
        }
    }
}

TEST (TrackPanelViewModel, SliderZoomKeepsTheViewCentre)
{
    EmptyEditor e;
    auto& panel = e.panel();
    e.addClip (0.0, 30.0);
    panel.refreshAfterModelChange (false, false, false);
    e.editor.getTrackViewport().setViewPosition (2000, 300);

    // The panel's x is negative once scrolled, so subtracting it adds the hidden part on the left
    // to half the view width. Dividing by the zoom gives the time at the centre.
    const auto centreTime = [&] { return (e.editor.getTrackViewport().getViewWidth() / 2.0 - panel.getX()) / panel.getPxPerSecond(); };
    const auto before = centreTime();
    panel.getHorizontalZoomSlider().setValue (700.0, juce::sendNotificationSync);
    // Scroll positions are whole pixels, so the centre may move by a little; two pixels' worth of
    // time is allowed.
    EXPECT_NEAR (centreTime(), before, 2.0 / panel.getPxPerSecond());

    const auto topLeft = panel.getPosition();
    // The slider is set silently so that its listener does not zoom around the centre first; the
    // explicit call then applies the new value with the position kept.
    panel.getHorizontalZoomSlider().setValue (600.0, juce::dontSendNotification);
    panel.applyZoomSliders (true);
    EXPECT_EQ (panel.getPosition(), topLeft) << "keepPosition keeps the top-left";
}

TEST (TrackPanelViewModel, ZoomToTimeRangeFillsTheViewWidth)
{
    EmptyEditor e;
    auto& panel = e.panel();
    e.addClip (0.0, 40.0);
    panel.refreshAfterModelChange (false, false, false);
    const auto length = panel.getDocumentLength();   // 40 + 0.3 + 4

    struct Case { float start, end; bool zooms; float expectedEnd; };
    // The document ends at 44.3 seconds. A range reaching past that is cut to the end, so 30 to
    // 100 shows 30 to 44.3, while 50 to 60 lies wholly outside and is refused. Empty ranges and
    // ranges with a NaN are refused too.
    const Case cases[] = { { 2.0f, 6.0f, true, 6.0f }, { 10.0f, 12.0f, true, 12.0f }, { 30.0f, 100.0f, true, length },
                           { 10.0f, 10.5f, false, 0.0f },   // would need more than 1000 px/s
                           { 50.0f, 60.0f, false, 0.0f }, { 5.0f, 5.0f, false, 0.0f },
                           { 5.0f, std::numeric_limits<float>::quiet_NaN(), false, 0.0f },
                           { 0.0f, 0.01f, false, 0.0f } };   // 1000 px/s cannot fill the view with 10 ms

    for (const auto& c : cases)
    {
        // Starting each case from the same wide zoom makes a refused range recognisable: the
        // slider must hold exactly the value it had before.
        panel.getHorizontalZoomSlider().setValue (100.0, juce::sendNotificationSync);
        const auto before = panel.getHorizontalZoomSlider().getValue();
        panel.zoomToTimeRange (c.start, c.end);
        SCOPED_TRACE (juce::String (c.start) + " .. " + juce::String (c.end));

        if (! c.zooms)
        {
            EXPECT_EQ (panel.getHorizontalZoomSlider().getValue(), before);
            continue;
        }

        const auto [vs, ve] = panel.visibleTimeRange();
        EXPECT_NEAR (vs, c.start, 2.0f / panel.getPxPerSecond());
        // The end is judged relative to the length of the range, because a small error in the zoom
        // grows with the time shown.
        EXPECT_NEAR (ve, c.expectedEnd, 0.01f * (c.expectedEnd - c.start));
    }
}

TEST (TrackPanelViewModel, VerticalAutoZoomFitsTheVisibleNotesWithMargins)
{
    EmptyEditor e;
    auto& panel = e.panel();
    e.addClip (0.0, 2.0, 261.6256f);   // C4
    e.addClip (0.0, 2.0, 391.9954f);   // G4
    panel.refreshAfterModelChange (false, false, false);
    e.editor.getTrackViewport().setViewPosition (0, 0);

    // The two frequencies are MIDI notes 60 and 67, so the range reported is that of the notes
    // themselves, without margins.
    const auto [lo, hi] = panel.getVisiblePitchRange();
    EXPECT_NEAR (lo, 60.0f, 0.01f);
    EXPECT_NEAR (hi, 67.0f, 0.01f);

    panel.verticalAutoZoom();
    const auto viewHeight = static_cast<float> (e.editor.getTrackViewport().getViewHeight());
    // The fitted range leaves 0.8 semitones below the lowest note and 1.6 above the highest: 60 -
    // 0.8 = 59.2 and 67 + 1.6 = 68.6, which is 9.4 semitones over the view height.
    EXPECT_NEAR (panel.getPxPerSemitone(), viewHeight / 9.4f, 0.01f) << "59.2 .. 68.6";
    // The distance from the panel's top to the middle of the view, in semitones, is taken from the
    // highest note. The result should be the middle of the fitted range, (59.2 + 68.6) / 2 = 63.9.
    const auto centrePitch = panel.getHighNote() - 0.5f - (viewHeight / 2.0f - panel.getY()) / panel.getPxPerSemitone() + 0.5f;
    EXPECT_NEAR (centrePitch, 63.9f, 0.05f);
}

TEST (TrackPanelViewModel, ZoomFloorsStayPositiveAndFinite)
{
    EmptyEditor e;
    auto& panel = e.panel();

    // A view with no width used to give a zoom floor of 0, and with it infinite times.
    e.editor.getTrackViewport().setBounds (0, 0, 0, 0);
    panel.updateSize();
    EXPECT_GT (panel.getMinPxPerSecond(), 0.0f);
    EXPECT_TRUE (std::isfinite (panel.getMinPxPerSecond()));
    EXPECT_GT (panel.getMinPxPerSemitone(), 0.0f);

    e.editor.setSize (0, 0);
    panel.updateSize();
    EXPECT_GT (panel.getMinPxPerSemitone(), 0.0f);
    // The pitch range must stay usable as numbers even when the editor has no area at all.
    EXPECT_TRUE (std::isfinite (panel.getVisiblePitchRange().first));
}

TEST (TrackPanelViewModel, AutoZoomSettingStringRoundTrips)
{
    EmptyEditor e;
    auto& panel = e.panel();

    struct Case { const char* stored; const char* read; };
    // Text is read leniently and written back sorted: an empty entry after a comma and a
    // non-numeric one both count as 0, so "7,x,2" becomes "0,2,7". A wholly empty string means no
    // options rather than option 0.
    const Case cases[] = { { "0,3,7", "0,3,7" }, { "", "" }, { "3,", "0,3" }, { "7,x,2", "0,2,7" }, { "5", "5" } };

    for (const auto& c : cases)
    {
        // Applying a string replaces the previous set instead of adding to it, which is why "5"
        // reads back alone after "7,x,2".
        panel.applyVerticalAutoZoomString (c.stored);
        EXPECT_EQ (panel.verticalAutoZoomSettingString(), juce::String (c.read)) << c.stored;
    }

    panel.applyVerticalAutoZoomString ("3");
    EXPECT_TRUE (panel.getAutoZoomOptionToggle (3).getToggleState());
    EXPECT_FALSE (panel.getAutoZoomOptionToggle (7).getToggleState());
}

TEST (TrackPanelViewModel, AutoZoomOptionsAreSharedByEveryEditorThroughTheSettings)
{
    // Declared first, so it is in place before the settings are touched and is destroyed after
    // everything else in the test.
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    getGlobalPropertiesFile();

    {
        // The inner scope destroys all three editors before the settings file is deleted below.
        MainComponent first, second;
        auto& a = *first.getTrackPanel();
        auto& b = *second.getTrackPanel();

        // Option 3 is switched on silently, so nothing is stored yet. The click on 7 must then
        // store the whole set, "3,7", and not just the option clicked.
        a.getAutoZoomOptionToggle (3).setToggleState (true, juce::dontSendNotification);
        a.getAutoZoomOptionToggle (7).triggerClick();
        // triggerClick only posts the click. The first dispatch carries it out, and the second
        // delivers messages posted while that happened.
        TrackPanelDocument::dispatchPendingMessages();
        TrackPanelDocument::dispatchPendingMessages();

        EXPECT_EQ (getGlobalPropertiesFile().getValue ("VerticalAutoZoom"), "3,7");
        EXPECT_EQ (b.verticalAutoZoomSettingString(), "3,7") << "the other editor adopted the stored set";

        MainComponent third;
        EXPECT_EQ (third.getTrackPanel()->verticalAutoZoomSettingString(), "3,7") << "a new editor starts from it";
    }

    GlobalPropertiesFile::saveAndDelete();
}

TEST (TrackPanelViewModel, WheelZoomsWithModifiersAndScrollsSidewaysWithShift)
{
    EmptyEditor e;
    auto& panel = e.panel();
    e.addClip (0.0, 60.0);
    panel.refreshAfterModelChange (false, false, false);
    e.editor.getTrackViewport().setViewPosition (1000, 200);

    struct Case { juce::ModifierKeys mods; double vertical, horizontal; int dx; };
    // With a wheel delta of 0.1, Alt adds 35 to the vertical slider and Ctrl adds 10 to the
    // horizontal one, and holding both does both. A negative dx marks the case that scrolls and
    // leaves the zoom alone.
    const Case cases[] = { { juce::ModifierKeys::altModifier, 0.1 * 350.0, 0.0, 0 },
                           { juce::ModifierKeys::ctrlModifier, 0.0, 0.1 * 100.0, 0 },
                           { juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier, 0.1 * 350.0, 0.1 * 100.0, 0 },
                           { juce::ModifierKeys::shiftModifier, 0.0, 0.0, -1 } };

    for (const auto& c : cases)
    {
        panel.getVerticalZoomSlider().setValue (300.0, juce::sendNotificationSync);
        panel.getHorizontalZoomSlider().setValue (300.0, juce::sendNotificationSync);
        // Taken after the sliders are reset, because those notifications apply a zoom and can move
        // the panel themselves.
        const auto before = panel.getPosition();

        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.1f;
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 100.0f }, c.mods,
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel,
                                      juce::Time::getCurrentTime(), { 100.0f, 100.0f }, juce::Time::getCurrentTime(), 0, false);
        panel.mouseWheelMove (event, wheel);
        TrackPanelDocument::dispatchPendingMessages();

        EXPECT_NEAR (panel.getVerticalZoomSlider().getValue(), 300.0 + c.vertical, 0.01);
        EXPECT_NEAR (panel.getHorizontalZoomSlider().getValue(), 300.0 + c.horizontal, 0.01);
        if (c.dx < 0)
        {
            EXPECT_GT (panel.getX(), before.x) << "a vertical wheel with Shift scrolls back in time";
            EXPECT_EQ (panel.getY(), before.y);
        }
    }
}

TEST (TrackPanelViewModel, ScrollingKeepsTheCyclePreviewOnlyUnderTheTwoButtons)
{
    EmptyEditor e (RunMode::standalone);   // where a note shows both buttons
    auto& panel = e.panel();
    e.addClip (0.0, 30.0);
    panel.refreshAfterModelChange (false, false, false);

    struct Case { int hoveredHandle; bool kept; };
    const Case cases[] = { { TrackPanel::previewSoundHandle, true }, { TrackPanel::autoCycleHandle, true },
                           { TrackPanel::bodyHandle, false }, { -1, false } };

    PanelGesture mouse (panel);
    const auto note = panel.getItemBounds (0);
    auto x = 0;
    for (const auto& c : cases)
    {
        // The mouse over the note (its body), then over the handle; -1 is empty space above it.
        mouse.move ({ 400.0f, static_cast<float> (note.getCentreY()) });
        // The handle rectangles are indexed by the handle's number plus one. The body needs no
        // second move, since the mouse already rests on it.
        if (c.hoveredHandle < 0)
            mouse.move ({ 400.0f, static_cast<float> (note.getY() - 150) });
        else if (c.hoveredHandle != TrackPanel::bodyHandle)
            mouse.move (panel.getHandleRects()[static_cast<size_t> (1 + c.hoveredHandle)].getCentre());
        // The hover must be established before scrolling; otherwise a cleared or kept preview
        // would say nothing about the handle.
        ASSERT_EQ (panel.getHoveredHandle(), c.hoveredHandle);
        panel.setCyclePreview (1.0f, 2.0f);
        // Each case scrolls to a new position, 100, 200, 300 and then 400, since setting an
        // unchanged position would not scroll.
        x += 100;
        e.editor.getTrackViewport().setViewPosition (x, 0);
        // A negative start stands for no preview, so the sign alone tells whether the range set
        // above survived the scroll.
        EXPECT_EQ (panel.getCyclePreview().first >= 0.0f, c.kept) << c.hoveredHandle;
    }
}
