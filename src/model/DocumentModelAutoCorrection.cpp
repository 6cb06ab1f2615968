#include "DocumentModel.h"

#include "model/DocumentOwner.h"
#include "model/MidiReferenceServices.h"
#include "model/SourceData.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Keeps an exact match from dividing by zero and lets a much longer overlap beat a closer note.
    constexpr float referenceDistanceOffset = 0.3f;

    // Tolerance and amount of the neutral preview: no note is ever a semitone off its nearest semitone.
    constexpr float neutralTolerance = 1.0f;
}

void DocumentModel::autoPitchCorrectSelection (NoteSelection selection, float tolerance, float minimumLength, float amount,
                                               const std::vector<int32_t>& scaleNotes, bool useMidiReference,
                                               int32_t focusClipId, bool commit)
{
    std::vector<EditRecord> records;

    for (const auto& [sourceId, noteSet] : selection)
        if (auto* source = findSource (sourceId))
            records.push_back (source->autoPitchCorrect (noteSet, tolerance, minimumLength, amount, scaleNotes,
                                                         useMidiReference, commit));

    if (commit && ! records.empty())
        pushHistory (std::move (records), focusClipId);
}

void DocumentModel::cancelAutoPitchCorrection (NoteSelection selection)
{
    autoPitchCorrectSelection (std::move (selection), neutralTolerance, 0.0f, 0.0f, {}, false, -1, false);

    // Both ends, so that no renderer goes on seeing half a range.
    for (const auto& entry : sources)
    {
        entry.second->dirtyFirstFrame = -1;
        entry.second->dirtyLastFrame = -1;
    }
}

float DocumentModel::referencePitchFor (float startTime, float endTime, float pitch) const
{
    const auto* reference = owner != nullptr ? owner->getMidiReference() : nullptr;

    if (reference == nullptr)
        return -1.0f;

    const auto& services = *reference;
    const auto transpose = static_cast<float> (services.midiReferenceTranspose());

    float best = -1.0f, result = -1.0f;

    for (const auto& note : services.selectedMidiReferenceTrack())
    {
        const float overlap = std::min (note.startTime + note.duration, endTime) - std::max (note.startTime, startTime);

        if (! (overlap > 0.0f))
            continue;

        const float number = static_cast<float> (note.noteNumber) + transpose;
        const float score = overlap / (std::abs (number - pitch) + referenceDistanceOffset);

        if (score > best)
        {
            best = score;
            result = number;
        }
    }

    return result;
}
