/*
 * Checks the order in which the track panel paints its layers in various edit modes and states.
 * Each table row describes a state and the layer names expected for it. For each row a new
 * document is opened, mouse gestures bring the panel into that state, and an observer is installed
 * that passes the layers to a recorder. The panel then paints once, and the recorded names are
 * compared with the row's list.
 */
#include "PanelGesture.h"
#include "ui/support/TrackPanelDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using Layer = TrackPanel::PaintLayer;

    /** Records the layers the editor's real panel paints, by name. */
    struct LayerRecorder
    {
        // In the order of painting, so a later entry lies on top of an earlier one.
        std::vector<std::string> layers;

        // The flag and the item matter to a few layers only; the others ignore them. A layer
        // without a case here would leave no entry, so a new layer needs a name in this list.
        void operator() (Layer layer, bool variant, int item)
        {
            switch (layer)
            {
                case Layer::background:          layers.push_back ("background"); break;
                case Layer::clipAreas:           layers.push_back ("clip areas"); break;
                case Layer::amplitudeEnvelope:   layers.push_back ("envelope"); break;
                case Layer::midiReference:       layers.push_back (variant ? "midi front" : "midi"); break;
                case Layer::referenceTracks:     layers.push_back (variant ? "references front" : "references"); break;
                case Layer::selectionBackdrop:   layers.push_back ("backdrop"); break;
                case Layer::noteImages:          layers.push_back ("notes"); break;
                case Layer::selectionFrame:      layers.push_back ("frame"); break;
                case Layer::pitchCurves:         layers.push_back ("curves"); break;
                case Layer::formants:            layers.push_back ("formants"); break;
                case Layer::noteHandles:         layers.push_back (variant ? "compact handles" : "handles"); break;
                // The item and the flag are both part of the name: item 1 with the flag set gives
                // "readout 1 raised", and no item gives "readout -1 raised".
                case Layer::valueReadout:        layers.push_back ("readout " + std::to_string (item) + (variant ? " raised" : "")); break;
                case Layer::pressedNote:         layers.push_back ("pressed note"); break;
                case Layer::hoverTime:           layers.push_back ("hover time"); break;
                case Layer::previewCursor:       layers.push_back ("preview cursor"); break;
                case Layer::timingGrid:          layers.push_back ("timing grid"); break;
                case Layer::timingMarkerHandle:  layers.push_back ("marker handle"); break;
                case Layer::drawingPoints:       layers.push_back ("drawing points"); break;
                case Layer::notesPlusMinus:      layers.push_back ("plus minus"); break;
                case Layer::transferLevel:       layers.push_back ("transfer level"); break;
                case Layer::trackName:           layers.push_back ("track name"); break;
                case Layer::quickHelp:           layers.push_back ("quick help"); break;
            }
        }
    };

    using Layers = std::vector<std::string>;

    // The table fills these fields by position, so a field added or moved here shifts the values
    // in every row.
    struct Case
    {
        // Printed when a check fails, to tell the rows apart.
        const char* what;
        int mode = 0;
        // The first and third are handle numbers, the second is an item index, and -1 means none.
        // A drag takes precedence: it is made on item 0, and the row's hover values are then not
        // used.
        int dragged = -1, hovered = -1, hoveredHandle = -1;
        bool referencesToFront = false, midiToFront = false, formants = false, standalone = false;
        Layers expected;
    };
}

TEST (TrackPanelPaintOrder, LayersPerModeAndFlag)
{
    // Wraps the layers that differ between rows in those they share. An empty body gives
    // background, clip areas, hover time and track name.
    const auto with = [&] (Layers body, bool trackName = true)
    {
        Layers all { "background", "clip areas" };
        all.insert (all.end(), body.begin(), body.end());
        all.push_back ("hover time");
        if (trackName)
            all.push_back ("track name");
        return all;
    };

    // The rows differ in where a layer sits as well as in whether it appears: dragging the
    // amplitude moves the envelope from behind the notes to above the curves, and holding R and M
    // moves the references and MIDI notes above the frame but below the curves.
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

    // Must exist before the first document and outlive the last one, since the documents build GUI
    // components.
    const juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& c : cases)
    {
        // A new document for each row keeps the hover, drag and edit state of one row out of the
        // next.
        TrackPanelDocument document (c.standalone ? RunMode::standalone : RunMode::plugin);
        auto& panel = document.panel();
        PanelGesture mouse (panel);
        LayerRecorder recorder;
        // The mode comes before the gestures because it decides what they do: the same drag over
        // empty space makes a temporary note in one mode and a lasso in another.
        panel.setEditMode (c.mode, false);
        // Reads the rectangles at the time of the call, so a note must be hovered, or a temporary
        // note exist, before a handle can be aimed at.
        const auto handleCentre = [&panel] (int handle) { return panel.getHandleRects()[static_cast<size_t> (1 + handle)].getCentre(); };

        if (c.mode == TrackPanel::temporaryNoteMode)
        {
            // Mode 3 reads the hovered handle of its temporary note: Fine Pitch shows the raised
            // read-out, still under the mouse once the pending note is cancelled (its handles go).
            const auto y = static_cast<float> (-panel.getY() + 30);
            // Draws a note from 1.0 to 1.6 seconds, 30 pixels below the visible top. At 100 pixels
            // per second that runs from x 100 to x 160.
            mouse.dragFromTo ({ 1.0f * panel.getPxPerSecond(), y }, { 1.6f * panel.getPxPerSecond(), y });
            ASSERT_TRUE (panel.hasTemporaryNote());
            mouse.move (handleCentre (TrackPanel::finePitchHandle));
            ASSERT_EQ (panel.getHoveredHandle(), TrackPanel::finePitchHandle);
            panel.cancelPendingEdit();
            ASSERT_FALSE (panel.hasTemporaryNote());
        }
        else if (c.dragged >= 0)
        {
            // A drag of the handle of the first note, held past the handles' delay.
            mouse.move (panel.getItemBounds (0).getCentre().toFloat());
            const auto from = handleCentre (c.dragged);
            // Hovering the handle first makes it the one the press will grab, which the next check
            // confirms.
            mouse.move (from);
            ASSERT_EQ (panel.getHoveredHandle(), c.dragged) << c.what;
            mouse.press (from);
            // One pixel is enough to begin the drag. The button is not released, so the panel is
            // painted in the middle of the drag.
            mouse.drag (from.translated (0.0f, 1.0f));
            ASSERT_EQ (panel.getDraggedHandle(), c.dragged) << c.what;
            ASSERT_EQ (panel.getDraggedItem(), 0) << c.what;
        }
        else if (c.hovered >= 0)
        {
            mouse.move (panel.getItemBounds (c.hovered).getCentre().toFloat());
            // Rows with a note but no handle stop at the note's centre, and the check below then
            // expects no handle to be hovered.
            if (c.hoveredHandle >= 0)
                mouse.move (handleCentre (c.hoveredHandle));
            ASSERT_EQ (panel.getHoveredItem(), c.hovered) << c.what;
            ASSERT_EQ (panel.getHoveredHandle(), c.hoveredHandle) << c.what;
        }

        // Installed after the gestures, so nothing painted during the setup can end up in the
        // list.
        panel.setPaintLayerObserver ([&recorder] (Layer layer, bool variant, int item) { recorder (layer, variant, item); });
        panel.setReferenceToFront (c.referencesToFront);
        panel.setMidiNotesToFront (c.midiToFront);
        panel.setShowFormants (c.formants);

        // A small image will do, as its pixels are not looked at; only the calls to the observer
        // count.
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (image);
        // Calls the panel's own paint directly, so the editor around it and its child components
        // are left out.
        panel.paint (g);
        // Compares the full lists, so a missing, extra or swapped layer fails the row.
        EXPECT_EQ (recorder.layers, c.expected) << c.what;
    }
}
