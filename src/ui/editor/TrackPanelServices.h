#pragma once

#include "model/HistoryEntry.h"

/** What the editor asks of its track panel when the document changed under it. The track panel
    implements it and registers with its editor (MainComponent::trackPanelServices). */
class TrackPanelServices
{
public:
    virtual ~TrackPanelServices() = default;

    /** The "Change Clip Order" button is shown exactly while clips overlap. */
    virtual void setViewOrderButtonVisible (bool shown) = 0;

    /** Refreshes tempo, document length, zoom limits and selection after a load, undo or analysis. */
    virtual void refreshAfterModelChange (bool keepZoom, bool autoAmplitudeZoom, bool keepSelection) = 0;

    /** Falls back to the first clip when the current clip is no longer live. */
    virtual void validateCurrentClip() = 0;

    //==============================================================================
    // Undo, redo and the refreshes after model changes.

    /** Cancels an open correction preview; in the drawing and overtone modes takes back a step of
        the panel's own drawing history when it has one and returns true without touching the model;
        otherwise runs DocumentModel::undoStep (last), scrolls to its focus when last is set and the
        focus starts at 0 or later, refreshes the temporary note, and returns false. */
    virtual bool undo (bool last) = 0;

    /** The same forwards: a model step when the model has one (false), else a step of the drawing
        history (true). */
    virtual bool redo (bool last) = 0;

    /** Centres a range that is not visible; withPitch scrolls vertically to its pitch as well. */
    virtual void scrollToShow (const UndoFocus& focus, bool withPitch) = 0;

    /** Puts the left edge at the time (seconds), optionally centring the mean note pitch. */
    virtual void scrollToTime (double time, bool centrePitch) = 0;

    /** Restores the backups of an uncommitted drawing or overtone edit and resets the temporary note. */
    virtual void cancelPendingEdit() = 0;

    /** Document length from the longest track end of every editor. */
    virtual void updateDocumentLength() = 0;

    /** Zoom limits and panel size from the viewport, the document length and the note range. */
    virtual void updateSize() = 0;

    /** Rebuilds the painted notes and timing markers from the model. */
    virtual void rebuildDisplayLists() = 0;

    virtual void clearNoteSelection() = 0;

    /** Repaints the panel, and the time ruler above it. */
    virtual void repaintPanel() = 0;
    virtual void repaintTimeBar() = 0;

    /** Forgets the hovered note, the hovered note boundary and the note previewed with the
        preview key, and repaints the panel (before a message box covers it). */
    virtual void clearHoverState()   { repaintPanel(); }

    /** Repaints the track panel and the time ruler after the processing regions changed. */
    virtual void repaintTrackPanelAndTimeBar()
    {
        repaintPanel();
        repaintTimeBar();
    }
};
