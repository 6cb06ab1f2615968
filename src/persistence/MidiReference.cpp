/*
 * Holds one imported MIDI reference and answers which of its notes apply. Installing replaces the
 * file data first and then derives the chooser items and the preselected id from it, so ids refer
 * to the tracks now held. The note query later combines that id with the same track list.
 */
#include "persistence/MidiReference.h"

#include "persistence/MidiFileImport.h"

bool MidiReference::importFile (const juce::String& path)
{
    // A file that cannot be read leaves the reference the user had.
    MidiImportInfo read;

    if (! importMidiFile (path, read))
        return false;

    install (std::move (read));
    return true;
}

void MidiReference::install (MidiImportInfo newInfo)
{
    info = std::move (newInfo);
    rebuildTrackItems();
    shown = true;
}

void MidiReference::rebuildTrackItems()
{
    trackItems.clear();
    selectedTrackId = 0;

    for (size_t i = 0; i < info.tracks.size(); ++i)
    {
        const auto& name = info.tracks[i].name;

        if (name.isEmpty())
            continue;

        // Ids follow the file's track positions, not the list's: tracks named "", "Bass" give the
        // single item 2, and 0 stays free for no choice.
        const auto id = static_cast<int> (i) + 1;
        trackItems.emplace_back (id, name);

        if (name.toLowerCase().contains ("vocal"))
            selectedTrackId = id;
    }

    if (selectedTrackId == 0 && ! trackItems.empty())
        selectedTrackId = trackItems.front().first;
}

std::vector<MidiReferenceNote> MidiReference::selectedMidiReferenceTrack() const
{
    std::vector<MidiReferenceNote> notes;

    const auto append = [&notes] (const MidiTrack& track)
    {
        for (const auto& note : track.notes)
            notes.push_back ({ note.start, note.length, note.pitch, note.level });
    };

    // An id outside 1 to the track count, such as 0 when no track has a name, gives the notes of
    // all tracks, one track after another.
    if (selectedTrackId >= 1 && static_cast<size_t> (selectedTrackId) <= info.tracks.size())
        append (info.tracks[static_cast<size_t> (selectedTrackId) - 1]);
    else
        for (const auto& track : info.tracks)
            append (track);

    return notes;
}
