#include "support/EditorServiceFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    /** The real panel with every layer replaced by a note of its name. */
    struct LayerRecorder : FakeTrackPanel
    {
        using FakeTrackPanel::FakeTrackPanel;

        std::vector<std::string> layers;

        void paintBackground (juce::Graphics&) override               { layers.push_back ("background"); }
        void paintClipAreas (juce::Graphics&) override                { layers.push_back ("clip areas"); }
        void paintAmplitudeEnvelope (juce::Graphics&) override        { layers.push_back ("envelope"); }
        void paintMidiReference (juce::Graphics&, bool front) override { layers.push_back (front ? "midi front" : "midi"); }
        void paintReferenceTracks (juce::Graphics&, bool front) override { layers.push_back (front ? "references front" : "references"); }
        void paintSelectionBackdrop (juce::Graphics&) override        { layers.push_back ("backdrop"); }
        void paintNoteImages (juce::Graphics&) override               { layers.push_back ("notes"); }
        void paintSelectionFrame (juce::Graphics&) override           { layers.push_back ("frame"); }
        void paintPitchCurves (juce::Graphics&) override              { layers.push_back ("curves"); }
        void paintFormants (juce::Graphics&) override                 { layers.push_back ("formants"); }
        void paintNoteHandles (juce::Graphics&, bool compact) override { layers.push_back (compact ? "compact handles" : "handles"); }
        void paintValueReadout (juce::Graphics&, int item, bool raised) override
        {
            layers.push_back ("readout " + std::to_string (item) + (raised ? " raised" : ""));
        }
        void paintPressedNote (juce::Graphics&) override              { layers.push_back ("pressed note"); }
        void paintHoverTime (juce::Graphics&) override                { layers.push_back ("hover time"); }
        void paintPreviewCursor (juce::Graphics&) override            { layers.push_back ("preview cursor"); }
        void paintTimingGrid (juce::Graphics&) override               { layers.push_back ("timing grid"); }
        void paintTimingMarkerHandle (juce::Graphics&) override       { layers.push_back ("marker handle"); }
        void paintDrawingPoints (juce::Graphics&) override            { layers.push_back ("drawing points"); }
        void paintNotesPlusMinus (juce::Graphics&) override           { layers.push_back ("plus minus"); }
        void paintTransferLevel (juce::Graphics&) override            { layers.push_back ("transfer level"); }
        void paintTrackName (juce::Graphics&) override                { layers.push_back ("track name"); }
        void paintQuickHelp (juce::Graphics&) override                { layers.push_back ("quick help"); }
    };

    using Layers = std::vector<std::string>;

    struct Case
    {
        const char* what;
        int mode = 0;
        int dragged = -1, hovered = -1, hoveredHandle = -1;
        bool referencesToFront = false, midiToFront = false, formants = false, standalone = false;
        Layers expected;
    };
}

TEST (TrackPanelPaintOrder, LayersPerModeAndFlag)
{
    const auto with = [&] (Layers body, bool trackName = true)
    {
        Layers all { "background", "clip areas" };
        all.insert (all.end(), body.begin(), body.end());
        all.push_back ("hover time");
        if (trackName)
            all.push_back ("track name");
        return all;
    };

    const Case cases[] = {
        { "note mode", 0, -1, -1, -1, false, false, false, false,
          with ({ "envelope", "midi", "references", "backdrop", "notes", "frame", "curves" }) },
        { "amplitude dragged", 0, 3, 0, -1, false, false, false, false,
          with ({ "midi", "references", "backdrop", "notes", "frame", "curves", "envelope", "readout 0" }) },
        { "R and M held", 0, -1, -1, -1, true, true, false, false,
          with ({ "envelope", "midi", "backdrop", "notes", "frame", "references front", "midi front", "curves" }) },
        { "hovered fine pitch with formants", 0, -1, 1, 0, false, false, true, false,
          with ({ "envelope", "midi", "references", "backdrop", "notes", "frame", "curves", "formants", "handles", "readout 1 raised" }) },
        { "formants dragged", 0, 5, 1, -1, false, false, false, false,
          with ({ "envelope", "midi", "references", "backdrop", "notes", "frame", "curves", "formants", "readout 0" }) },
        { "timing", 1, -1, 1, -1, false, false, false, false,
          with ({ "envelope", "midi", "references", "backdrop", "notes", "frame", "curves", "timing grid", "marker handle",
                  "compact handles" }) },
        { "pitch drawing", 2, -1, -1, -1, false, false, false, false,
          with ({ "envelope", "midi", "references", "notes", "curves", "drawing points" }) },
        { "temporary note", 3, -1, -1, -1, false, false, false, false,
          with ({ "envelope", "midi", "references", "notes", "pressed note", "curves", "readout -1 raised" }) },
        { "notes plus minus", 4, -1, 0, -1, false, false, false, false,
          with ({ "envelope", "midi", "references", "backdrop", "notes", "frame", "curves", "plus minus", "compact handles" }) },
        { "overtone mode", 5, -1, -1, -1, false, false, false, false, with ({}) },
        { "harmony", 6, -1, -1, -1, false, false, false, false,
          with ({ "envelope", "midi", "references", "notes", "curves" }) },
        { "standalone", 0, -1, -1, -1, false, false, false, true,
          with ({ "envelope", "midi", "references", "backdrop", "notes", "frame", "curves" }, false) },
    };

    const juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& c : cases)
    {
        MainComponent editor;
        editor.setRunMode (c.standalone ? RunMode::standalone : RunMode::plugin);
        auto& panel = FakeTrackPanel::installIn<LayerRecorder> (editor);
        panel.setEditMode (c.mode, false);
        panel.draggedHandle = c.dragged;
        panel.draggedItem = c.dragged >= 0 ? 0 : -1;
        panel.hoveredItem = c.hovered;
        // Mode 3 reads the hovered handle of its temporary note: Fine Pitch shows the raised read-out.
        panel.hoveredHandle = c.mode == 3 ? 0 : c.hoveredHandle;
        panel.referenceToFront = c.referencesToFront;
        panel.midiNotesToFront = c.midiToFront;
        panel.showFormants = c.formants;

        juce::Image image (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (image);
        panel.paint (g);
        EXPECT_EQ (panel.layers, c.expected) << c.what;
    }
}
