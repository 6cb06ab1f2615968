#pragma once

#include "model/MidiReferenceServices.h"
#include "persistence/MidiImportInfo.h"

#include <utility>
#include <vector>

/** The MIDI reference an editor holds: the imported file, the reference-track chooser's items and
    choice, the "Show Midi Reference" toggle and the transpose value. Automatic pitch correction
    reads it through MidiReferenceServices. Message thread. */
class MidiReference : public MidiReferenceServices
{
public:
    /** The chooser's items: the 1-based track number and the track's name. */
    using TrackItem = std::pair<int, juce::String>;

    static constexpr const char* readErrorTitle = "Error";
    static constexpr const char* readErrorText = "Could not read the midi file...";

    /** Reads the file and installs it; a file that cannot be read leaves the current reference as
        it is. Answers whether the file could be read. */
    bool importFile (const juce::String& path);

    /** Replaces the reference, rebuilds the chooser (the last track whose name contains "vocal",
        else the first) and switches the reference display on. */
    void install (MidiImportInfo newInfo);

    const MidiImportInfo& getInfo() const noexcept                { return info; }
    const std::vector<TrackItem>& getTrackItems() const noexcept  { return trackItems; }

    /** The chosen item id, 0 for none. */
    int getSelectedTrackId() const noexcept         { return selectedTrackId; }
    void setSelectedTrackId (int id) noexcept       { selectedTrackId = id; }

    bool isShown() const noexcept                   { return shown; }
    void setShown (bool shouldShow) noexcept        { shown = shouldShow; }

    void setTranspose (double semitones) noexcept   { transpose = semitones; }

    // MidiReferenceServices
    std::vector<MidiReferenceNote> selectedMidiReferenceTrack() const override;
    double midiReferenceTranspose() const override  { return transpose; }

private:
    void rebuildTrackItems();

    MidiImportInfo info;
    std::vector<TrackItem> trackItems;
    int selectedTrackId = 0;
    bool shown = false;
    double transpose = 0.0;
};
