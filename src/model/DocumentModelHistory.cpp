/*
 * Keeps the undo steps in one list, where historyIndex marks the last applied step and is -1 if
 * there is none. A new step drops the steps behind the index; undo applies the old values of the
 * step at the index and then lowers it, and redo applies the next step and then raises it.
 * Applying a step hands each record, by its kind, to the harmony timelines, the clip handling or
 * the source it belongs to. After a push, undo or redo the owner is told which content changed.
 */
#include "DocumentModel.h"

#include "model/Clip.h"
#include "model/DocumentOwner.h"
#include "model/RenderLocks.h"
#include "model/SourceData.h"

#include <algorithm>

namespace
{
    constexpr size_t clipValueCount = EditRecord::clipTimeCount;
    constexpr const char* temporaryPrefix = "Tmp ";

    /** Kinds whose application replaces clips that the renderers read under their locks. The
        harmony timelines need no lock: the renderers read a published copy of them. */
    bool changesRenderedContainers (EditKind kind) noexcept
    {
        return kind == EditKind::timingChange || kind == EditKind::audioTransfer || kind == EditKind::deleteNotes;
    }

    void applyRecordedClipTimes (Clip& clip, const std::vector<float>& values, size_t first)
    {
        // A list too short for the block leaves the clip as it is.
        if (values.size() < first + clipValueCount)
            return;

        // Same order as the deletion and transfer code records: start, source start, end, source
        // end.
        clip.start = values[first];
        clip.sourceStart = values[first + 1];
        clip.end = values[first + 2];
        clip.sourceEnd = values[first + 3];
        clip.updateStartFrame();
        clip.updateEndFrame();
    }
}

//==============================================================================
void DocumentModel::appendHistoryEntry (HistoryEntry entry)
{
    // Drops the steps that could have been redone: with five steps and index 2, three stay and the
    // new one becomes index 3. At index -1 the list is emptied.
    history.resize (static_cast<size_t> (historyIndex + 1));
    history.push_back (std::move (entry));
    historyIndex = static_cast<int32_t> (history.size()) - 1;
}

void DocumentModel::dropRedoSteps()
{
    // The index stays valid, as the step it marks is the last one kept.
    history.resize (static_cast<size_t> (historyIndex + 1));
}

void DocumentModel::clearHistory()
{
    history.clear();
    historyIndex = -1;
}

void DocumentModel::pruneHistoryOfSource (int32_t sourceId)
{
    // Only records that change a source's own curves and notes belong to it: the kinds without a
    // source and the clip-keyed Delete Notes records carry other numbers in that field.
    const auto ofThisSource = [sourceId] (const EditRecord& r) { return isSourceBound (r.kind) && r.sourceId == sourceId; };

    // Advances only past entries that stay, because erasing moves the next entry to the same
    // position.
    for (size_t i = 0; i < history.size();)
    {
        auto& records = history[i].records;
        records.erase (std::remove_if (records.begin(), records.end(), ofThisSource), records.end());

        // A step that also changed other sources survives with their records.
        if (! records.empty())
        {
            ++i;
            continue;
        }

        history.erase (history.begin() + static_cast<std::ptrdiff_t> (i));

        // Keeps the index on the same step: at index 2, erasing step 1 gives index 1. If the
        // marked step itself goes, the index falls to the one before it.
        if (historyIndex >= static_cast<int32_t> (i))
            --historyIndex;
    }
}

//==============================================================================
void DocumentModel::pushHistory (std::vector<EditRecord> records, int32_t focusClipId)
{
    appendHistoryEntry ({ focusClipId, std::move (records) });

    // The argument has been moved from, so the records are read from the history.
    const auto& pushed = history.back().records;
    raiseEditCounters (pushed);
    notifyRecordsChanged (pushed);

    if (owner != nullptr)
        owner->commandStatusChanged();
}

void DocumentModel::raiseEditCounters (const std::vector<EditRecord>& records)
{
    if (records.empty())
        return;

    // The first record's kind decides for the whole step.
    const auto kind = records.front().kind;

    if (kind == EditKind::autoPitchCorrect)
    {
        // Each source takes in the edit ranges of its own record, so the general counting below is
        // left out.
        for (const auto& record : records)
            if (auto* source = findSource (record.sourceId))
                source->applyEditRanges (record, true);

        return;
    }

    // Level, gain and timeline edits reach the renderer through the per-frame gain or the voice
    // timelines; splits and merges change no curve.
    const bool counted = classifyEditKind (kind) == EditClass::notesAndCurves && kind != EditKind::noteAmplitude
                      && kind != EditKind::noteSibilantAmplitude && kind != EditKind::noteMute
                      && kind != EditKind::harmonyTimeline;

    if (! counted)
        return;

    for (const auto& record : records)
    {
        // These can stand in a counted step next to records that do change curves.
        if (record.kind == EditKind::noteSplit || record.kind == EditKind::noteMerge)
            continue;

        auto* source = findSource (record.sourceId);

        if (source == nullptr)
            continue;

        const auto [spanStart, spanEnd] = editCounterSpan (record);
        // Together with the lower bound in the loop this clips the span to the counters: a span
        // from -2 to 6 on four counters raises 0 to 3.
        const auto end = std::min (spanEnd, static_cast<int32_t> (source->frameEditCounts.size()));

        for (auto j = std::max (spanStart, 0); j < end; ++j)
            source->frameEditCounts.add (static_cast<size_t> (j), 1);

        // Both ends go back to -1, the same reset that cancelling an auto pitch preview does.
        source->dirtyFirstFrame = -1;
        source->dirtyLastFrame = -1;
    }
}

UndoFocus DocumentModel::undoStep (bool withFocus)
{
    UndoFocus focus;

    // With nothing to undo the caller gets a default focus and the index stays put.
    if (history.empty() || historyIndex < 0)
        return focus;

    const auto& entry = history[static_cast<size_t> (historyIndex)];
    applyStep (entry, true, focus);
    notifyRecordsChanged (entry.records);

    if (withFocus)
        computeFocus (entry, focus);

    // Moves only after the notification, so during it currentEditRecord still answers with the
    // step being undone.
    --historyIndex;
    return focus;
}

UndoFocus DocumentModel::redoStep (bool withFocus)
{
    UndoFocus focus;

    // Also covers an empty history; at index -1 the first redo applies step 0.
    if (historyIndex + 1 >= static_cast<int32_t> (history.size()))
        return focus;

    const auto& entry = history[static_cast<size_t> (historyIndex + 1)];
    applyStep (entry, false, focus);
    notifyRecordsChanged (entry.records);

    if (withFocus)
        computeFocus (entry, focus);

    // Until here nextEditRecord still answers with the step being redone.
    ++historyIndex;
    return focus;
}

void DocumentModel::applyStep (const HistoryEntry& entry, bool undo, UndoFocus& focus)
{
    const auto& records = entry.records;
    // One such record is enough to lock for the whole step.
    const bool lockRenderers = std::any_of (records.begin(), records.end(),
                                            [] (const EditRecord& r) { return changesRenderedContainers (r.kind); });
    // The pointer makes the locks optional and still holds them until the function returns.
    const auto locks = lockRenderers ? std::make_unique<ScopedRenderLocks> (ownerLocks()) : nullptr;

    // Redo replays the records in the order they were made; undo takes them back last first, so
    // that a step whose records change the same values one after the other returns exactly to
    // where it started.
    for (size_t n = 0; n < records.size(); ++n)
    {
        // With three records, undo visits 2, 1, 0 and redo 0, 1, 2.
        const auto position = undo ? records.size() - 1 - n : n;
        const auto& record = records[position];

        if (record.kind == EditKind::harmonyTimeline)
        {
            applyHarmonyTimeline (record, undo);

            if (! undo)
                focus.withPitch = false;
        }
        else if (record.kind == EditKind::audioTransfer)
        {
            applyAudioTransfer (entry, record, undo);
        }
        else if (record.kind == EditKind::deleteNotes)
        {
            // A step of several clips returns to the regions before its first change, or after its last.
            applyDeleteNotes (record, undo, undo ? position == 0 : true);
        }
        else if (isSourceBound (record.kind))
        {
            if (auto* source = findSource (record.sourceId))
            {
                if (undo)
                    source->undoRecord (record);
                else
                    source->redoRecord (record);

                // A timing change affects the end of the clips that play the source, so these are
                // worked out again.
                if (record.kind == EditKind::timingChange)
                    refreshClipsOfSource (record.sourceId);
            }
        }
        // Harmony voice, main parameter and processing region steps are applied by the editor.
    }
}

void DocumentModel::applyHarmonyTimeline (const EditRecord& record, bool undo)
{
    const auto row = static_cast<size_t> (record.voiceRow());

    // The sign is tested on the original number, since a negative row turns into a huge index in
    // the cast.
    if (record.voiceRow() < 0 || row >= harmonyTimelines.size())
        return;

    harmonyTimelines[row] = toTimeRanges (undo ? record.oldValues : record.newValues);

    // The working row follows, or the publication below would send out the state before this step.
    if (row < workingHarmonyTimelines.size())
        workingHarmonyTimelines[row] = harmonyTimelines[row];

    publishHarmonyTimelines();
}

void DocumentModel::applyAudioTransfer (const HistoryEntry& entry, const EditRecord& record, bool undo)
{
    const auto& values = undo ? record.oldValues : record.newValues;

    // The transferred clip has no entry among the changed clips; the step's focus id names it.
    if (undo)
        removeClip (entry.focusClipId);
    else
        restoreClip (entry.focusClipId);

    using Action = EditRecord::TransferAction;

    // The position p ties together a clip's id, its action and its block of values.
    for (size_t p = 0; p < record.changedClipCount(); ++p)
    {
        const auto clipId = record.changedClipId (p);
        const auto action = record.transferAction (p);
        const auto other = record.transferOtherClip (p);
        auto* clip = findClip (clipId);

        if (action == Action::covered)
        {
            if (undo)
                restoreClip (clipId);
            else
                removeClip (clipId);
        }
        else if (action == Action::cut)
        {
            if (clip != nullptr && values.size() >= clipValueCount * (p + 1))
            {
                // Undo keeps end and source end after two values of its own; redo stores them first.
                const auto first = clipValueCount * p + (undo ? 2 : 0);
                // With blocks of four, the second clip of a transfer reads its end at index 6 on
                // undo and at 4 on redo.
                clip->end = values[first];
                clip->sourceEnd = values[first + 1];
                clip->updateEndFrame();
                updateRendererFor (clipId);
            }

            // The other clip is the piece behind the cut, which exists only while the transfer is
            // applied.
            if (undo)
                removeClip (other);
            else
                restoreClip (other);
        }
        else if (clip != nullptr)
        {
            // Trimmed clips store all their times in the same layout in both lists, so one call
            // serves both directions.
            applyRecordedClipTimes (*clip, values, clipValueCount * p);
            updateRendererFor (clipId);
        }
    }

    // The regions start behind the last clip's block.
    setEditorProcessingRegions (values, clipValueCount * record.changedClipCount());
}

void DocumentModel::applyDeleteNotes (const EditRecord& record, bool undo, bool restoresRegions)
{
    const auto clipId = record.deletedClipId();
    auto* clip = findClip (clipId);

    // A trimmed clip stayed in the document and gets its times back, while a removed one is parked
    // or restored as a whole.
    if (record.clipWasTrimmed() && clip != nullptr)
    {
        applyRecordedClipTimes (*clip, undo ? record.oldValues : record.newValues, 0);

        for (auto removed : record.piecesCutOff())
        {
            if (undo)
                removeClip (removed);
            else
                restoreClip (removed);
        }
    }
    else
    {
        if (undo)
            restoreClip (clipId);
        else
            removeClip (clipId);
    }

    updateRendererFor (clipId);

    // A deletion record holds a single clip block, so the regions start right after it.
    if (restoresRegions)
        setEditorProcessingRegions (undo ? record.oldValues : record.newValues, clipValueCount);
}

void DocumentModel::refreshClipsOfSource (int32_t sourceId)
{
    for (const auto& [clipId, clip] : clips)
    {
        // Several clips can play the same source, so the loop goes on after a match.
        if (clip->sourceId != sourceId)
            continue;

        clip->updateEnd();
        updateRendererFor (clipId);
    }
}

void DocumentModel::updateRendererFor (int32_t clipId)
{
    if (owner != nullptr)
        owner->updateRendererForClip (clipId);
}

void DocumentModel::setEditorProcessingRegions (const std::vector<float>& values, size_t firstIndex)
{
    if (owner == nullptr)
        return;

    // Clamping the index turns a list without region values into an empty set of regions instead
    // of an iterator past the end.
    const auto first = values.begin() + static_cast<std::ptrdiff_t> (std::min (firstIndex, values.size()));
    owner->setProcessingRegions ({ first, values.end() });
}

void DocumentModel::computeFocus (const HistoryEntry& entry, UndoFocus& focus)
{
    if (! entry.records.empty())
    {
        const auto& first = entry.records.front();

        if (hasTimeRange (first.kind))
        {
            focus.startTime = first.timeRange().start;
            focus.endTime = first.timeRange().end;
        }
    }

    // A start below zero counts as no time, and the focus then comes from the frames of the step's
    // focus clip.
    if (focus.startTime < 0.0f)
    {
        if (const auto* clip = findClip (entry.focusClipId))
        {
            for (const auto& record : entry.records)
            {
                // Frames can be turned into times only through a clip that plays the record's
                // source.
                if (record.sourceId != clip->sourceId)
                    continue;

                focus.startTime = clip->timeAtFrame (record.firstFrame);
                // The number of old values serves as the length in frames: first frame 100 with 50
                // values ends at frame 150.
                focus.endTime = clip->timeAtFrame (record.firstFrame + static_cast<int32_t> (record.oldValues.size()));
                focus.withPitch = record.kind != EditKind::timingChange;
                break;
            }
        }
    }

    // Done here because the step may have moved, removed or restored clips.
    rebuildClipOverlaps();
    rebuildHiddenRanges (true);
}

//==============================================================================
void DocumentModel::notifyRecordsChanged (const std::vector<EditRecord>& records)
{
    if (records.empty() || owner == nullptr)
        return;

    const auto kind = records.front().kind;

    // Such a step isn't tied to the curves of single sources, so one notice covers them all.
    if (classifyEditKind (kind) != EditClass::notesAndCurves || kind == EditKind::harmonyTimeline)
    {
        owner->notifyContentChanged (DocumentOwner::allSources, true);
        return;
    }

    // One notice for each record, so a source with several records in the step gets several.
    for (const auto& record : records)
        owner->notifyContentChanged (record.sourceId, true);
}

EditRecord DocumentModel::currentEditRecord() const
{
    // At index -1 no step is applied, and a default record stands for that.
    if (historyIndex < 0 || historyIndex >= static_cast<int32_t> (history.size()))
        return {};

    const auto& records = history[static_cast<size_t> (historyIndex)].records;
    return records.empty() ? EditRecord {} : records.front();
}

EditRecord DocumentModel::nextEditRecord() const
{
    const auto next = historyIndex + 1;

    if (next < 0 || next >= static_cast<int32_t> (history.size()))
        return {};

    const auto& records = history[static_cast<size_t> (next)].records;
    return records.empty() ? EditRecord {} : records.front();
}

juce::String DocumentModel::editKindName (EditKind kind, bool temporary) const
{
    const auto found = editKindNames.find (toNumber (kind));

    // A kind without a name gives an empty string, with no prefix even if it is temporary.
    if (found == editKindNames.end())
        return {};

    return temporary ? temporaryPrefix + found->second : found->second;
}

std::vector<std::pair<juce::String, float>> DocumentModel::historyList() const
{
    std::vector<std::pair<juce::String, float>> list;
    list.reserve (history.size());

    for (const auto& entry : history)
    {
        // An entry without records still gets a row, so that list positions match history indices.
        if (entry.records.empty())
            list.push_back ({ {}, -1.0f });
        else
            list.push_back ({ editKindName (entry.records.front().kind, entry.records.front().temporary), focusTimeOf (entry) });
    }

    return list;
}

float DocumentModel::focusTimeOf (const HistoryEntry& entry) const
{
    // The entry must have at least one record; historyList checks that before it calls.
    const auto& first = entry.records.front();

    // The middle of the range: 2 to 4 gives 3.
    if (hasTimeRange (first.kind))
        return (first.timeRange().start + first.timeRange().end) * 0.5f;

    if (const auto* clip = findClip (entry.focusClipId))
        for (const auto& record : entry.records)
            if (record.sourceId == clip->sourceId)
                return (clip->timeAtFrame (record.firstFrame)
                        + clip->timeAtFrame (record.firstFrame + static_cast<int32_t> (record.oldValues.size()))) * 0.5f;

    // No time could be found; entries without records carry the same value in the list.
    return -1.0f;
}
