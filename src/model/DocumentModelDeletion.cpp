/*
 * Cuts spans of time out of clips, where notes are deleted or where a transferred clip lands, and
 * stores for each changed clip what undo and redo need. Both paths move clip edges so that the
 * surviving frames keep their timeline times, and a remainder behind a cut becomes a new clip on
 * its own copy of the source. The changes to clips happen under the renderer locks, and overlaps
 * and hidden ranges are rebuilt once the clips are final. Region values are read before the first
 * cut and again after the last, because both states go into the record.
 */
#include "DocumentModel.h"

#include "model/Clip.h"
#include "model/DocumentOwner.h"
#include "model/RenderLocks.h"
#include "model/SourceData.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The size of one clip's block in a record's value lists. The processing region values follow
    // the blocks, so undo finds them by this count.
    constexpr size_t clipValueCount = EditRecord::clipTimeCount;

    juce::String generatedClipName (int32_t clipId)
    {
        // Ids count from 0 and names from 1: clip 0 is called "Clip 1".
        return "Clip " + juce::String (clipId + 1);
    }

    /** The source position, on the scale of the frame times without the time shift, that plays at
        the timeline time: where a piece on an unshifted copy of the source starts to play it there. */
    double sourcePositionAt (const Clip& clip, double time)
    {
        const auto stretch = clip.usableStretch();
        // With start 10, source start 2 and stretch 2, time 14 gives 2 + 4 / 2 = 4; a time offset
        // of 1 lowers that to 3.5.
        return clip.sourceStart + (time - clip.start) / stretch - static_cast<double> (clip.timeOffset()) / stretch;
    }

    /** Moves the clip's start without moving any of its frames on the timeline: the source start
        follows by the same span of source time. */
    void moveClipStart (Clip& clip, double newStart)
    {
        // Needs the old start, so it comes before the assignment below. At stretch 2, moving the
        // start from 10 to 14 advances the source start by 2.
        clip.sourceStart += (newStart - clip.start) / clip.usableStretch();
        clip.start = newStart;
        clip.updateStartFrame();
        clip.updateEndFrame();
    }

    void moveClipEnd (Clip& clip, double newEnd)
    {
        // Measured from the old end, so it has to run before the end is overwritten.
        clip.sourceEnd -= clip.end - newEnd;
        clip.end = newEnd;
        clip.updateEndFrame();
    }

    // The order is a contract with applyRecordedClipTimes, which reads the values by position.
    // They are floats, so undo restores the times in float precision.
    std::vector<float> recordedTimes (const Clip& clip)
    {
        return { static_cast<float> (clip.start), static_cast<float> (clip.sourceStart),
                 static_cast<float> (clip.end), static_cast<float> (clip.sourceEnd) };
    }

    void append (std::vector<float>& values, const std::vector<float>& more)
    {
        values.insert (values.end(), more.begin(), more.end());
    }

    /** The stretches of [first, last) that the deleted ranges (in order) leave. */
    std::vector<DocumentModel::FrameSpan> keptPieces (int32_t first, int32_t last, const std::vector<DocumentModel::FrameSpan>& deleted)
    {
        std::vector<DocumentModel::FrameSpan> pieces;
        auto current = first;

        for (const auto& [deletedFirst, deletedEnd] : deleted)
        {
            if (deletedFirst > current)
                pieces.push_back ({ current, deletedFirst });

            // A range inside an earlier one must not pull the position back: [0, 100) without [10,
            // 40) and [15, 20) leaves [0, 10) and [40, 100).
            current = std::max (current, deletedEnd);
        }

        if (current < last)
            pieces.push_back ({ current, last });

        return pieces;
    }

    // Adds two ints for each clip, with -1 where no other clip is involved, so that the pairs stay
    // in step with the clip ids in oldInts.
    void appendTransferAction (EditRecord& record, EditRecord::TransferAction action, int32_t otherClip)
    {
        record.newInts.insert (record.newInts.end(), { static_cast<int32_t> (action), otherClip });
    }

        std::vector<float> regionValuesOf (const DocumentOwner* editor)
    {
        return editor != nullptr ? editor->processingRegionValues() : std::vector<float> {};
    }

    void cutProcessingRegion (DocumentOwner* editor, double start, double end)
    {
        if (editor != nullptr)
            editor->removeProcessingRegion (static_cast<float> (start), static_cast<float> (end), false);
    }
}

/** A clip cut off by a transfer, waiting to enter the model with the transferred clip. */
struct DocumentModel::TransferPiece
{
    // The clip it was cut from, whose renderer is cloned once the piece is in the map.
    int32_t parentId = -1;
    // Fixed when the cut is made, because the record names the piece before it enters the map.
    int32_t pieceId = -1;
    std::unique_ptr<Clip> clip;
};

//==============================================================================
void DocumentModel::deleteNotes (std::map<int32_t, NoteIndexSet> notesByClip)
{
    std::vector<EditRecord> records;

    {
        // Clips and sources come and go here, and the renderers look both up.
        const ScopedRenderLocks locks (ownerLocks());

        for (const auto& [clipId, notes] : notesByClip)
        {
            auto* clip = findClip (clipId);

            if (clip == nullptr)
            {
                // A clip that is gone adds nothing to the step, but its renderer is still updated.
                updateRendererFor (clipId);
                continue;
            }

            EditRecord record;

            if (deleteNotesOfClip (*clip, clipId, notes, record))
                records.push_back (std::move (record));
        }

        // Nothing was cut, so no empty step reaches the history.
        if (records.empty())
            return;

        if (owner != nullptr)
            owner->syncTrackRenderers();

        rebuildClipOverlaps();
        rebuildHiddenRanges (true);
    }

    // The host hears of the step after the renderers are free again.
    pushHistory (std::move (records), -1);
}

bool DocumentModel::deleteNotesOfClip (Clip& clip, int32_t clipId, const NoteIndexSet& notes, EditRecord& record)
{
    // Everything measured on the clip's frames is taken before the helpers below move its edges.
    const auto deleted = deletedFrameRanges (clip, notes);

    if (deleted.empty())
        return false;

    const auto lastFrame = clip.effectiveLastFrame();
    const auto pieces = keptPieces (clip.firstFrame, lastFrame, deleted);

    record = EditRecord::deleteNotes (clipId);
    // Has to be read before the helpers cut the regions, or undo would return to the regions after
    // the deletion.
    const auto regionsBefore = regionValuesOf (owner);

    if (pieces.empty())
        removeClipOfDeletedNotes (clip, clipId, record);
    else
        trimClipToPieces (clip, clipId, pieces, lastFrame, record);

    // The helpers assign the clip's block to both lists, so the regions can only be appended after
    // them.
    append (record.oldValues, regionsBefore);
    append (record.newValues, regionValuesOf (owner));
    // The frame times still hold here: trimming moves no frame on the timeline, and a removed clip
    // is only parked.
    record.rangeStart = clip.timeAtFrame (deleted.front().first);
    record.rangeEnd = clip.timeAtFrame (deleted.back().second);

    updateRendererFor (clipId);
    return true;
}

std::vector<DocumentModel::FrameSpan> DocumentModel::deletedFrameRanges (const Clip& clip, const NoteIndexSet& notes) const
{
    const auto* source = findSource (clip.sourceId);

    // The empty result makes the caller leave the clip alone and write no record.
    if (source == nullptr)
        return {};

    // Only the source's own notes have frames to cut (not the temporary note, nor a stale index).
    NoteIndexSet sourceNotes;
    const auto noteCount = static_cast<int32_t> (source->notes.size());

    for (auto index : notes)
        if (index >= 0 && index < noteCount)
            sourceNotes.insert (index);

    auto deleted = noteFrameRanges (clip.sourceId, clip.firstFrame, clip.effectiveLastFrame(), sourceNotes);

    // Notes outside the clip clamp to empty ranges and cut nothing.
    deleted.erase (std::remove_if (deleted.begin(), deleted.end(), [] (const FrameSpan& r) { return r.first >= r.second; }),
                   deleted.end());
    return deleted;
}

void DocumentModel::removeClipOfDeletedNotes (Clip& clip, int32_t clipId, EditRecord& record)
{
    record.oldInts = { static_cast<int32_t> (EditRecord::DeletionResult::removed) };
    // A removed clip needs no times, but the zeros keep the region values at the index where
    // applyDeleteNotes looks for them.
    record.oldValues.assign (clipValueCount, 0.0f);
    record.newValues.assign (clipValueCount, 0.0f);

    const auto start = clip.start, end = clip.end;
    removeClip (clipId);   // the clip object lives on, parked
    cutProcessingRegion (owner, start, end);
}

void DocumentModel::trimClipToPieces (Clip& clip, int32_t clipId, const std::vector<FrameSpan>& pieces, int32_t lastFrame,
                                      EditRecord& record)
{
    record.oldInts = { static_cast<int32_t> (EditRecord::DeletionResult::trimmed) };
    record.oldValues = recordedTimes (clip);

    // The moves below overwrite these edges, while the region cuts still need them.
    const auto formerStart = clip.start, formerEnd = clip.end;
    const auto formerFirstFrame = clip.firstFrame;
    // The first piece stays in this clip under its old id; the later ones become clips of their
    // own.
    const auto [firstKept, firstEnd] = pieces.front();
    const auto keptStart = static_cast<double> (clip.timeAtFrame (firstKept));

    // The first kept frame stays where it plays; a source with a time shift keeps its lead-in
    // in front of it.
    moveClipStart (clip, keptStart - static_cast<double> (clip.timeOffset()));

    // If frames went at the front, the region is cut up to the first kept frame and not just to
    // the new start. With the clip at 10, a time offset of 0.5 and the first kept frame at 14, the
    // clip starts at 13.5 but the region loses 10 to 14.
    const auto deletedUpTo = firstKept > formerFirstFrame ? keptStart : clip.start;
    if (deletedUpTo > formerStart)
        cutProcessingRegion (owner, formerStart, deletedUpTo);

    moveClipEnd (clip, clip.timeAtFrame (firstEnd));
    record.newValues = recordedTimes (clip);

    auto previousEnd = clip.end;

    for (size_t k = 1; k < pieces.size(); ++k)
    {
        // The trimmed clip still gives the right answers for frames beyond its new end, because
        // its start and source start moved together.
        const auto [first, end] = pieces[k];
        const auto pieceStart = static_cast<double> (clip.timeAtFrame (first));
        const auto pieceEnd = static_cast<double> (clip.timeAtFrame (end));
        const auto pieceId = nextClipId();

        clips[pieceId] = makePieceOfClip (clip, pieceId, pieceStart, pieceEnd,
                                          sourcePositionAt (clip, pieceStart), sourcePositionAt (clip, pieceEnd));
        // Undo takes the pieces out again by these ids, and redo brings them back.
        record.newInts.push_back (pieceId);

        if (owner != nullptr)
            owner->cloneTrackRenderer (clipId, pieceId);

        // Removes the gap in front of this piece: if the last piece ended at 12 and this one
        // starts at 15, 12 to 15 goes.
        cutProcessingRegion (owner, previousEnd, pieceStart);
        previousEnd = pieceEnd;
    }

    // Runs only if the tail was deleted; otherwise the last piece already reaches the clip's last
    // frame.
    if (pieces.back().second < lastFrame)
        cutProcessingRegion (owner, previousEnd, formerEnd);
}

std::unique_ptr<Clip> DocumentModel::makePieceOfClip (const Clip& clip, int32_t pieceId, double start, double end,
                                                      double sourceStart, double sourceEnd)
{
    // The piece plays its own copy of the source, without the time shift: its frames start where
    // they played in the clip it came from.
    const auto copyId = addSource (*findSource (clip.sourceId));
    auto* copy = findSource (copyId);
    // The callers have already taken the offset out of the source positions, so a shift left on
    // the copy would count twice.
    copy->timeShift = 0.0f;
    copy->timeShiftBackup = 0.0f;

    return std::make_unique<Clip> (this, copyId, start, end, sourceStart, sourceEnd, clip.stretch, generatedClipName (pieceId));
}

//==============================================================================
int32_t DocumentModel::addTransferredClip (int32_t sourceId, double start, double end, double sourceStart, double sourceEnd,
                                           double stretch, juce::String& name, bool isTransfer)
{
    const ScopedRenderLocks locks (ownerLocks());

    const auto clipId = nextClipId();

    // The name is passed by reference, so the caller gets the generated one back.
    if (name.isEmpty())
        name = generatedClipName (clipId);

    // Stays out of the map until the loop below is done, or the transfer would find its own clip
    // and cover it.
    auto added = std::make_unique<Clip> (this, sourceId, start, end, sourceStart, sourceEnd, stretch, name);
    // Read before the new span is added, so that undo takes that span away again.
    const auto regionsBefore = regionValuesOf (owner);

    // A plain plug-in processes only inside its regions: a transferred clip adds its span.
    if (owner != nullptr && owner->getRunMode() != RunMode::standalone && owner->getRunMode() != RunMode::ara)
        owner->addProcessingRegion (static_cast<float> (start), static_cast<float> (end));

    // The loop walks the map of clips, so insertions and removals are collected here and carried
    // out after it.
    std::vector<TransferPiece> pieces;
    std::vector<int32_t> covered;

    if (isTransfer)
    {
        auto record = EditRecord::audioTransfer ({ static_cast<float> (start), static_cast<float> (end) });

        for (auto& [otherId, other] : clips)
            transferOverClip (*other, otherId, start, end, clipId, record, pieces, covered);

        // The regions go behind the blocks of all changed clips, where applyAudioTransfer expects
        // them.
        append (record.oldValues, regionsBefore);
        append (record.newValues, regionValuesOf (owner));
        // The focus id does more than set the focus: undo and redo remove and restore the
        // transferred clip by it.
        pushHistory ({ record }, clipId);
    }

    clips[clipId] = std::move (added);

    for (auto& piece : pieces)
    {
        clips[piece.pieceId] = std::move (piece.clip);

        if (owner != nullptr)
            owner->cloneTrackRenderer (piece.parentId, piece.pieceId);
    }

    for (auto coveredId : covered)
        removeClip (coveredId);

    if (owner != nullptr)
        owner->syncTrackRenderers();

    rebuildClipOverlaps();
    bringClipToFront (clipId, true);

    // The first clip of a document not restored from a state stretches harmony row 0 over the
    // arrangement, without an undo step.
    if (clips.size() == 1 && ! restoredFromState)
        expandHarmonyTimeline (0, false);

    return clipId;
}

void DocumentModel::transferOverClip (Clip& clip, int32_t clipId, double start, double end, int32_t newClipId,
                                      EditRecord& record, std::vector<TransferPiece>& pieces, std::vector<int32_t>& covered)
{
    // Touching counts as meeting: a clip from 0 to 10 and a transfer from 10 to 15 give a trimmed
    // entry whose end stays at 10.
    if (! (start <= clip.end && end >= clip.start))
        return;

    // From here on each path adds one id, one action pair and one block to both value lists. Undo
    // finds a clip's data by its position alone, so a path that skipped one would shift all that
    // follow.
    record.oldInts.push_back (clipId);

    if (start <= clip.start && end >= clip.end)
    {
        appendTransferAction (record, EditRecord::TransferAction::covered, -1);
        record.oldValues.insert (record.oldValues.end(), clipValueCount, 0.0f);
        record.newValues.insert (record.newValues.end(), clipValueCount, 0.0f);
        covered.push_back (clipId);
        return;
    }

    append (record.oldValues, recordedTimes (clip));

    // The transfer lies strictly inside: a clip from 0 to 10 under a transfer from 4 to 6 ends at
    // 4, and a piece takes 6 to 10.
    if (start > clip.start && end < clip.end)
    {
        const auto formerEnd = clip.end, formerSourceEnd = clip.sourceEnd;
        moveClipEnd (clip, start);
        updateRendererFor (clipId);

        // The transferred clip takes the next id; the pieces follow it.
        const auto pieceId = newClipId + static_cast<int32_t> (pieces.size()) + 1;
        auto piece = makePieceOfClip (clip, pieceId, end, formerEnd, sourcePositionAt (clip, end),
                                      formerSourceEnd - static_cast<double> (clip.timeOffset()));

        appendTransferAction (record, EditRecord::TransferAction::cut, pieceId);
        // The block of a cut has its own layout, the clip's end and source end and then the
        // piece's start and source start, so it can't be read with applyRecordedClipTimes.
        record.newValues.insert (record.newValues.end(), { static_cast<float> (clip.end), static_cast<float> (clip.sourceEnd),
                                                           static_cast<float> (piece->start), static_cast<float> (piece->sourceStart) });
        pieces.push_back ({ clipId, pieceId, std::move (piece) });
        return;
    }

    // Trimmed: the frames the transfer leaves keep their timeline times. A time-shifted source
    // keeps its lead-in in front of the first of them, unless the transfer ended inside the lead-in.
    if (clip.start >= start)
        moveClipStart (clip, std::max (clip.start, end - static_cast<double> (clip.timeOffset())));

    // Just one of the two moves applies, since a clip that met both conditions was handled as
    // covered above.
    if (end >= clip.end)
        moveClipEnd (clip, start);

    updateRendererFor (clipId);
    appendTransferAction (record, EditRecord::TransferAction::trimmed, -1);
    append (record.newValues, recordedTimes (clip));
}

//==============================================================================
void DocumentModel::setClipTimes (int32_t clipId, double start, double hostEnd, double sourceStart, double sourceEnd,
                                  double stretch, const juce::String& name)
{
    auto* clip = findClip (clipId);

    if (clip == nullptr)
        return;

    clip->start = start;
    clip->hostEnd = hostEnd;
    clip->sourceStart = sourceStart;
    clip->sourceEnd = sourceEnd;
    clip->stretch = stretch;
    // The derived frames and end are computed only after all the times and the stretch are in
    // place.
    clip->updateStartFrame();
    clip->updateEnd();
    clip->name = name;

    rebuildClipOverlaps();
    bringClipToFront (clipId, true);
}

void DocumentModel::bringClipToFront (int32_t clipId, bool publish)
{
    // Keeps ids without a clip out of the order.
    if (findClip (clipId) == nullptr)
        return;

    // Taken out first, so that the id stands in the order only once.
    if (const auto found = std::find (clipOrder.begin(), clipOrder.end(), clipId); found != clipOrder.end())
        clipOrder.erase (found);

    clipOrder.push_front (clipId);
    // Which parts are hidden depends on the order, so this follows the change.
    rebuildHiddenRanges (publish);
}
