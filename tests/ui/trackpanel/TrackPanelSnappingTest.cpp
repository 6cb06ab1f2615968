/*
 * Tests two calculations of the track panel: widening a time range to grid lines and building the
 * outline of a level band from recorded values. The range is snapped once against a bare list of
 * times, through a static function that needs no document, and once through the panel's beat grid
 * settings. The other tests set tempo, zoom and play position themselves, so the expected numbers
 * can be worked out by hand.
 */
#include "ui/support/TrackPanelDocument.h"

#include "ui/trackpanel/BeatGrid.h"

#include <gtest/gtest.h>

TEST (TrackPanelSnapping, RangesWidenOutwardsToTheGridAndNeverCollapse)
{
    const std::vector<float> grid { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f };

    struct Case { float start, end; TimeRange expected; const char* what; };
    const Case cases[] = {
        { 0.48f, 1.02f, { 0.5f, 1.0f }, "a start just before a line and an end just after one snap onto them" },
        { 0.45f, 1.05f, { 0.0f, 1.5f }, "further away they snap outwards" },
        { 0.60f, 0.70f, { 0.5f, 1.0f }, "a range between two lines becomes the interval that holds it" },
        { 0.90f, 0.95f, { 0.5f, 1.0f }, "also when both ends are nearer the later line" },
        { 0.995f, 1.01f, { 1.0f, 1.5f }, "a range around one line widens to the next" },
        { 0.0f, 0.01f, { 0.0f, 0.5f }, "at the first line it widens forwards" },
        { 1.60f, 2.0f, { 1.5f, 2.0f }, "the last line is kept as the end" },
        { 1.98f, 2.0f, { 1.5f, 2.0f }, "at the last line it widens backwards" },
        { 0.25f, 0.75f, { 0.0f, 1.0f }, "ties go to the later line, then outwards" },
        { -0.1f, 1.0f, { 0.0f, 0.0f }, "a start before the grid" },
        { 1.0f, 2.5f, { 0.0f, 0.0f }, "an end after the grid" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto r = TrackPanel::snapRangeToTimes (grid, c.start, c.end);
        EXPECT_FLOAT_EQ (r.start, c.expected.start);
        EXPECT_FLOAT_EQ (r.end, c.expected.end);
    }

    EXPECT_EQ (TrackPanel::snapRangeToTimes ({}, 0.2f, 0.4f), TimeRange {}) << "an empty grid";
    // There is no second line to widen to, so start and end may coincide here.
    EXPECT_EQ (TrackPanel::snapRangeToTimes ({ 1.0f }, 1.0f, 1.0f), (TimeRange { 1.0f, 1.0f })) << "a single line";
}

TEST (TrackPanelSnapping, TheBeatGridGivesBeatsOrBars)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    {
        auto grid = panel.getBeatGridSettings();
        grid.tempo = 120.0;
        grid.beatsPerBar = 4;
        grid.beatUnit = 4;
        grid.gridDivision = 1;
        // With the host tempo off the tempo above decides: 60 / 120 = 0.5 s a beat and 4 * 0.5 = 2
        // s a bar.
        grid.useHostTempo = false;
        panel.setBeatGridSettings (grid);
    }

    EXPECT_EQ (panel.snapRangeToGrid (0.7f, 1.2f, false), (TimeRange { 0.5f, 1.5f })) << "beats every 0.5 s";
    EXPECT_EQ (panel.snapRangeToGrid (0.7f, 1.2f, true), (TimeRange { 0.0f, 2.0f })) << "bars every 2 s";
    EXPECT_EQ (panel.snapRangeToGrid (2.01f, 3.9f, true), (TimeRange { 2.0f, 4.0f }));
}

TEST (TrackPanelTransferLevel, BandEndsAtThePlayPositionWhileRecording)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    panel.setExactZoom (100.0f, panel.getPxPerSemitone());

    std::vector<float> values (400, 0.1f);
    TrackPanel::TransferLevel level;
    // The level only points to the values, so the vector must outlive it and must not be resized.
    level.values = values.data();
    level.count = static_cast<int> (values.size());
    level.blockLength = 441;            // 100 values a second
    level.sampleRate = 44100.0;
    level.startSample = 44100;          // the recording starts at 1 s
    level.recording = true;
    panel.setPlayPosition (2.5f);

    // The path takes one value in every step, at least 1. At 100 pixels a second 172.26563 / 100
    // rounds down to 1, so each value gets its own pixel.
    const auto step = std::max (1, (int) std::floor (172.26563f / panel.getPxPerSecond()));
    auto band = panel.transferLevelPath (level, 0.0f, 1000.0f);
    auto bounds = band.getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), 100.0f);
    // The play position of 2.5 s lies at 2.5 * 100 = 250; the last point may miss it by up to one
    // step.
    EXPECT_NEAR (bounds.getRight(), 250.0f, 1.0f * step) << "up to the play position";
    EXPECT_NEAR (bounds.getHeight(), 2.0f * panel.getEnvelopeScale() * 1.12f * 0.1f, 0.01f);

    level.recording = false;
    bounds = panel.transferLevelPath (level, 0.0f, 1000.0f).getBounds();
    // The integer division finds the last index the step reaches: (399 / 1) * 1 = 399, which puts
    // the right edge at 499.
    EXPECT_NEAR (bounds.getRight(), 100.0f + (float) ((values.size() - 1) / (size_t) step * (size_t) step), 0.01f)
        << "after the recording every block";

    // Only the repaint area: a band from its left edge on.
    bounds = panel.transferLevelPath (level, 300.0f, 400.0f).getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), 100.0f) << "the path starts at the first value's x";
    EXPECT_GE (bounds.getRight(), 400.0f);

    struct Broken { int blockLength; double rate; int count; const char* what; };
    // Block length and rate together give the time of a value, so a zero in either must yield an
    // empty path rather than a division by zero.
    for (const auto& b : { Broken { 0, 44100.0, 400, "block length 0" }, Broken { 441, 0.0, 400, "rate 0" },
                           Broken { 441, 44100.0, 0, "no values" } })
    {
        auto broken = level;
        broken.blockLength = b.blockLength;
        broken.sampleRate = b.rate;
        broken.count = b.count;
        EXPECT_TRUE (panel.transferLevelPath (broken, 0.0f, 1000.0f).isEmpty()) << b.what;
    }

    // Painting with the editor's own (idle) recorder draws nothing and does not fail.
    panel.setRecordingDisplay (true);
    EXPECT_TRUE (document.paintVisiblePanel().isValid());
}
