#pragma once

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

    // Note deletion and transfers.

    /** Repaints the track panel and the time ruler after the processing regions changed. */
    virtual void repaintTrackPanelAndTimeBar() {}
};
