#pragma once

#include "model/RunMode.h"

#include <cstdint>
#include <vector>

class AraTrackServices;
class DocumentModel;
class MidiReferenceServices;
class RenderLocks;

/** What a document and the process-wide registries below the editor ask of the editor that owns
    the document: its run mode and render locks, the render states of its clips, the host and menu
    notices, and the processing regions. EditingSession implements it. Message thread, except where
    said. */
class DocumentOwner
{
public:
    virtual ~DocumentOwner() = default;

    /** Source id that names every source, and the one that also re-announces removed content. */
    static constexpr int32_t allSources = -1;
    static constexpr int32_t removedSources = -2;

    /** Any thread. */
    virtual RunMode getRunMode() const noexcept = 0;

    /** The locks the renderers hold while they read the document. */
    virtual RenderLocks& getRenderLocks() noexcept = 0;

    /** The document itself. */
    virtual DocumentModel& getDocument() noexcept = 0;

    //==============================================================================
    // Render states of the clips.

    /** Deletes the clip with its render state under the render locks. */
    virtual void deleteClip (int32_t clipId) = 0;

    /** Parks the render states of parked clips and brings back those of restored clips; under the
        render locks. */
    virtual void syncTrackRenderers() = 0;

    /** Gives the second clip a render state over the first one's source; under the render locks. */
    virtual void cloneTrackRenderer (int32_t fromClipId, int32_t toClipId) = 0;

    /** Pushes the clip's current times into its render state. */
    virtual void updateRendererForClip (int32_t clipId) = 0;

    //==============================================================================
    // Host and menus.

    /** Marks the editor modified and tells the host that the content of the source changed. */
    virtual void notifyContentChanged (int32_t sourceId, bool sendNow) = 0;

    /** Asks for the refresh of the editor's commands and menu items. */
    virtual void commandStatusChanged() = 0;

    //==============================================================================
    // Processing regions, seconds, as flat (start, end) pairs.

    virtual std::vector<float> processingRegionValues() const = 0;

    /** Replaces the committed and the working regions. */
    virtual void setProcessingRegions (const std::vector<float>& flatRanges) = 0;

    /** Cuts [start, end] out of the regions; with record as an undoable step of its own. */
    virtual void removeProcessingRegion (float start, float end, bool record) = 0;

    /** Adds [start, end] to the regions, merged with those it overlaps or touches. */
    virtual void addProcessingRegion (float start, float end) = 0;

    //==============================================================================
    // Links the editor was given; null while it has none.

    virtual const MidiReferenceServices* getMidiReference() const noexcept = 0;
    virtual AraTrackServices* getAraTrack() const noexcept = 0;
};
