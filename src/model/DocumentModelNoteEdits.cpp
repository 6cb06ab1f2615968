/*
 * Applies one kind of note edit to a selection that can span several sources and gathers the
 * results into one undo step. Each edit method hands editEachSource a lambda that calls the
 * matching SourceData edit, then passes the returned records to pushCommitted, which forwards them
 * to the history only for a committed edit. The record flag therefore acts twice: inside the
 * source's own edit and in the decision to push.
 */
#include "DocumentModel.h"

#include "model/SourceData.h"

#include <algorithm>

// Calls edit once per source that findSource resolves and collects one record from each, in the
// selection's iteration order. An id that does not resolve adds no record, so three selected
// sources with one missing give two records.
template <typename SourceEdit>
std::vector<EditRecord> DocumentModel::editEachSource (NoteSelection& selection, SourceEdit&& edit)
{
    std::vector<EditRecord> records;

    for (auto& [sourceId, noteSet] : selection)
        if (auto* source = findSource (sourceId))
            records.push_back (edit (*source, noteSet));

    // The selection comes in by reference, so the caller's object is empty from here on; read
    // whatever is needed from it before the call.
    selection.clear();
    return records;
}

namespace
{
    /** Pushes the records of a committed selection edit as one step; previews push nothing. */
    void pushCommitted (DocumentModel& model, std::vector<EditRecord> records, bool record, int32_t focusClipId)
    {
        // The vector is moved in whole, so one undo covers all the sources. An empty vector is
        // held back so that an edit that reached no source leaves no blank step.
        if (record && ! records.empty())
            model.pushHistory (std::move (records), focusClipId);
    }
}

// Arguments are evaluated before the call, so every source has been edited by the time
// pushCommitted decides. A preview thus still runs the edit and only drops the records.
void DocumentModel::editSelectedNotesPitch (NoteSelection selection, float semitones, bool record, int32_t focusClipId)
{
    pushCommitted (*this, editEachSource (selection, [=] (SourceData& s, const NoteIndexSet& n) { return s.editNotePitch (n, semitones, record); }),
                   record, focusClipId);
}

void DocumentModel::editSelectedNotesLeftSlope (NoteSelection selection, float semitones, bool record, int32_t focusClipId)
{
    pushCommitted (*this, editEachSource (selection, [=] (SourceData& s, const NoteIndexSet& n) { return s.editNoteLeftSlope (n, semitones, record); }),
                   record, focusClipId);
}

void DocumentModel::editSelectedNotesRightSlope (NoteSelection selection, float semitones, bool record, int32_t focusClipId)
{
    pushCommitted (*this, editEachSource (selection, [=] (SourceData& s, const NoteIndexSet& n) { return s.editNoteRightSlope (n, semitones, record); }),
                   record, focusClipId);
}

void DocumentModel::editSelectedNotesVibrato (NoteSelection selection, float factor, bool record, int32_t focusClipId)
{
    pushCommitted (*this, editEachSource (selection, [=] (SourceData& s, const NoteIndexSet& n) { return s.editNoteVibrato (n, factor, record); }),
                   record, focusClipId);
}

void DocumentModel::editSelectedNotesFormants (NoteSelection selection, float semitones, bool record, int32_t focusClipId)
{
    pushCommitted (*this, editEachSource (selection, [=] (SourceData& s, const NoteIndexSet& n) { return s.editNoteFormants (n, semitones, record); }),
                   record, focusClipId);
}

void DocumentModel::editSelectedNotesAmplitude (NoteSelection selection, float decibels, bool record, int32_t focusClipId)
{
    pushCommitted (*this, editEachSource (selection, [=] (SourceData& s, const NoteIndexSet& n) { return s.editNoteAmplitude (n, decibels, record); }),
                   record, focusClipId);
}

bool DocumentModel::editSelectedNotesSibilants (NoteSelection selection, float decibels, bool record, int32_t focusClipId)
{
    auto records = editEachSource (selection, [=] (SourceData& s, const NoteIndexSet& n) { return s.editNoteSibilantAmplitude (n, decibels, record); });

    // Sources without sibilants in the notes answer with the empty record.
    records.erase (std::remove_if (records.begin(), records.end(), [] (const EditRecord& r) { return r.kind == EditKind::none; }),
                   records.end());

    // Taken before the move below, after which the size of records can no longer be relied on. It
    // is worked out for previews too, so the caller learns of missing sibilants without
    // committing.
    const bool found = ! records.empty();
    pushCommitted (*this, std::move (records), record, focusClipId);
    return found;
}

// Has no preview form: the push is always requested, and only an empty result keeps it out of the
// history.
void DocumentModel::muteSelectedNotes (NoteSelection selection, int32_t focusClipId)
{
    pushCommitted (*this, editEachSource (selection, [] (SourceData& s, const NoteIndexSet& n) { return s.muteNotes (n); }),
                   true, focusClipId);
}
