#pragma once

#include "model/Note.h"
#include "ui/trackpanel/TrackPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>

class DocumentModel;

/** What one note image is rendered from: the note of a clip over a frame range, its rectangle on
    the panel and how it is to look. The reference look, inFront, the document and the colour
    override serve the notes of other tracks. */
struct NoteImageRequest
{
    const TrackPanel* panel = nullptr;
    int clipId = 0;
    Note note;
    std::pair<int, int> frameRange { 0, 0 };
    juce::Rectangle<int> rect;
    bool pitchTrackView = false;
    bool inactive = false;
    bool referenceLook = false;
    bool inFront = false;
    TrackPanel::ClipFrameWindow window;
    const DocumentModel* document = nullptr;
    std::optional<juce::Colour> colourOverride;
    float pixelScale = 1.0f;

    /** The body and line colours, and the shading constant, of a normal or reference note. */
    struct Colours
    {
        juce::Colour body, line;
        float shading = 1.9f;
    };
    Colours colours (float deviation, float brightnessFactor) const;

    /** 2 x |pitch - nearest semitone|, or the scale factor while the panel shows scale colours. */
    float deviation() const;
};

/** Renders the note at the physical pixel scale into a transparent ARGB image of the rectangle's
    size times the scale; a transparent image when the source has no level or no sampled frame. */
juce::Image renderNoteImage (const NoteImageRequest& request);
