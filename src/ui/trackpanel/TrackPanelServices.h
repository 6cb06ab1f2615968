#pragma once

#include "model/HistoryEntry.h"

/** What the editor asks of its track panel after its document changed. The panel implements it;
    the editor calls its panel through it (MainComponent::getTrackPanelServices), so that a test
    can put a recording wrapper in between that forwards to the real panel. Message thread. */
class TrackPanelServices
{
public:
    virtual ~TrackPanelServices() = default;

    /** The "Change Clip Order" button is shown exactly while clips overlap. */
    virtual void setViewOrderButtonVisible (bool shown) = 0;

    /** Full refresh after loading, undo, analysis results, clip and host changes. */
    virtual void refreshAfterModelChange (bool keepZoom, bool autoAmplitudeZoom, bool keepSelection) = 0;

    /** Moves the focus to the smallest clip id when the current clip is gone. */
    virtual void validateCurrentClip() = 0;

    /** What one step of undo or redo did: whether the drawing's own history took it, else the
        range of the document's step (a negative start for none), which the caller may scroll to. */
    struct HistoryStep
    {
        bool drawingStep = false;
        UndoFocus focus;
    };

    /** One step of the document's history. In the drawing mode the drawing's own history takes
        the step first. */
    virtual HistoryStep undo (bool last) = 0;
    virtual HistoryStep redo (bool last) = 0;

    /** Brings the range into view; withPitch also scrolls to its pitch. */
    virtual void scrollToShow (const UndoFocus& focus, bool withPitch) = 0;

    /** Puts the time at the left edge, optionally centring the mean note pitch. */
    virtual void scrollToTime (double time, bool centrePitch) = 0;

    /** Drops an unconfirmed drawing or overtone edit and the temporary note. */
    virtual void cancelPendingEdit() = 0;

    /** Document length from the longest clip end of this and the linked editors. */
    virtual void updateDocumentLength() = 0;

    /** Zoom limits, envelope scale and panel size; keeps the panel's position. */
    virtual void updateSize() = 0;

    /** Rebuilds every display and timing-marker list from the model. */
    virtual void rebuildDisplayLists() = 0;

    virtual void clearNoteSelection() = 0;

    /** Repaints the panel; the second the time ruler above it. */
    virtual void repaintPanel() = 0;
    virtual void repaintTimeBar() = 0;
};
