/*
 * Turns the side bar's values into a flat binary block and back. write puts the fields out in a
 * fixed order without names or tags, and readBlock takes them in exactly that order, so a field
 * added, removed or moved on one side must change on the other too. Each list is preceded by its
 * count, and the count is held against the least size of an item. read fills a temporary object
 * first and replaces the current values only when the whole block passes.
 */
#include "session/VoiceStateValues.h"

#include "model/ScaleDefinition.h"
#include "persistence/CheckedInputStream.h"
#include "persistence/StreamVectors.h"

#include <cmath>

namespace
{
    // The least bytes one stored item takes, so that a count never promises more than is left.
    constexpr int64_t candidateBytes = 12;
    // An empty name still takes one byte, its terminating zero, and the note count takes four.
    // With 30 bytes left, at most 6 tracks can follow.
    constexpr int64_t trackBytes = 1 + 4;
    // Three floats and one int of four bytes each, the same fields the note loop in write puts
    // out.
    constexpr int64_t noteBytes = 16;

    // Upper ends of the fixed id ranges. The scale type has no constant here because its range
    // follows the size of the scale table.
    constexpr int lastGridId = 5, lastNoteId = 13, lastDoubleClickSnapId = 3;
    constexpr int lowestMidiNote = 0, highestMidiNote = 127;

    bool isFinite (double value) noexcept { return std::isfinite (value); }

    bool validCandidate (const ScaleCandidate& c)
    {
        return c.tonic >= 0 && c.tonic < 12 && isValidScaleIndex (c.scaleIndex) && std::isfinite (c.score);
    }

    // The three floats must be finite, but their size and sign are not limited; only the pitch has
    // a range.
    bool validNote (const MidiNote& note)
    {
        return std::isfinite (note.start) && std::isfinite (note.length) && std::isfinite (note.level)
               && note.pitch >= lowestMidiNote && note.pitch <= highestMidiNote;
    }

    /** Reads the block; false when it cannot be the block of a side bar. */
    bool readBlock (CheckedInputStream& in, VoiceStateValues& s)
    {
        // Collects refusals from the counts and the items. Reading goes on after one, and the
        // verdict falls in the return statement, so s may hold unusable values when the result is
        // false.
        bool refused = false;
        s.beats = in.readBool();
        s.followHostTempo = in.readBool();
        s.signatureText = in.readString();
        s.tempoText = in.readString();
        s.gridId = in.readInt();
        s.chromatic = in.readBool();
        s.referenceText = in.readString();
        s.scaleNoteId = in.readInt();
        s.scaleTypeId = in.readInt();
        s.detectedNote = in.readInt();
        s.detectedScale = in.readInt();

        // The count is read once, when the loop starts. The damage test ends the loop early when
        // the data runs out, instead of adding items made from failed reads.
        for (int32_t i = 0, n = readItemCount (in, candidateBytes, &refused); i < n && ! in.isDamaged(); ++i)
        {
            ScaleCandidate c;
            c.tonic = in.readInt();
            c.scaleIndex = in.readInt();
            c.score = in.readFloat();
            // One bad candidate refuses the whole block; it is still added below, but the caller
            // drops the list.
            refused = refused || ! validCandidate (c);
            s.detectedScales.push_back (c);
        }

        s.doubleClickSnapId = in.readInt();
        for (auto& value : s.mainVoice)
            value = in.readFloat();

        s.reference.fileName = in.readString();
        s.reference.tempo = in.readDouble();
        s.reference.numerator = in.readInt();
        s.reference.denominator = in.readInt();

        for (int32_t t = 0, tracks = readItemCount (in, trackBytes, &refused); t < tracks && ! in.isDamaged(); ++t)
        {
            // The reference stays valid through the note loop because no track is added until the
            // next round of the outer loop.
            auto& track = s.reference.tracks.emplace_back();
            track.name = in.readString();

            for (int32_t k = 0, notes = readItemCount (in, noteBytes, &refused); k < notes && ! in.isDamaged(); ++k)
            {
                MidiNote note;
                note.start = in.readFloat();
                note.length = in.readFloat();
                note.pitch = in.readInt();
                note.level = in.readFloat();
                refused = refused || ! validNote (note);
                track.notes.push_back (note);
            }
        }

        s.midiTrackId = in.readInt();
        s.showMidiReference = in.readBool();
        s.transpose = in.readDouble();

        const auto scaleCount = static_cast<int32_t> (scaleDefinitions().size());
        const auto trackCount = static_cast<int32_t> (s.reference.tracks.size());
        // Ids that start at 1 or allow -1 need their own bounds. With 10 scales, scaleTypeId may
        // be 1 to 11 and detectedScale -1 to 9. With 2 tracks, midiTrackId may be 0 to 2, so
        // without tracks only 0 passes. The track list must be complete before this test.
        const bool idsValid = s.gridId >= 0 && s.gridId <= lastGridId
                              && s.scaleNoteId >= 1 && s.scaleNoteId <= lastNoteId
                              && s.scaleTypeId >= 1 && s.scaleTypeId <= scaleCount + 1
                              && s.detectedNote >= -1 && s.detectedNote < 12
                              && s.detectedScale >= -1 && s.detectedScale < scaleCount
                              && s.doubleClickSnapId >= 0 && s.doubleClickSnapId <= lastDoubleClickSnapId
                              && s.midiTrackId >= 0 && s.midiTrackId <= trackCount;
        // A NaN or infinity in the stored bytes would otherwise reach the controls as an ordinary
        // number.
        const bool valuesValid = isFinite (s.mainVoice[0]) && isFinite (s.mainVoice[1]) && isFinite (s.mainVoice[2])
                                 && isFinite (s.mainVoice[3]) && isFinite (s.reference.tempo) && isFinite (s.transpose);

        return ! refused && ! in.isDamaged() && idsValid && valuesValid;
    }
}

void VoiceStateValues::write (juce::OutputStream& output) const
{
    output.writeBool (beats);
    output.writeBool (followHostTempo);
    output.writeString (signatureText);
    output.writeString (tempoText);
    output.writeInt (gridId);
    output.writeBool (chromatic);
    output.writeString (referenceText);
    output.writeInt (scaleNoteId);
    output.writeInt (scaleTypeId);
    output.writeInt (detectedNote);
    output.writeInt (detectedScale);

    // The count goes first, as a 32-bit int, because readBlock must know how many items follow.
    output.writeInt (static_cast<int> (detectedScales.size()));
    for (const auto& candidate : detectedScales)
    {
        output.writeInt (candidate.tonic);
        output.writeInt (candidate.scaleIndex);
        output.writeFloat (candidate.score);
    }

    output.writeInt (doubleClickSnapId);
    for (const auto value : mainVoice)
        output.writeFloat (value);

    output.writeString (reference.fileName);
    output.writeDouble (reference.tempo);
    output.writeInt (reference.numerator);
    output.writeInt (reference.denominator);

    output.writeInt (static_cast<int> (reference.tracks.size()));
    for (const auto& track : reference.tracks)
    {
        output.writeString (track.name);
        output.writeInt (static_cast<int> (track.notes.size()));

        for (const auto& note : track.notes)
        {
            output.writeFloat (note.start);
            output.writeFloat (note.length);
            output.writeInt (note.pitch);
            output.writeFloat (note.level);
        }
    }

    output.writeInt (midiTrackId);
    output.writeBool (showMidiReference);
    output.writeDouble (transpose);
}

// A refused block leaves this object as it was, but the input has already been advanced; a caller
// that wants to try again must reposition it.
bool VoiceStateValues::read (juce::InputStream& input)
{
    CheckedInputStream checked (input);
    VoiceStateValues read;

    if (! readBlock (checked, read))
        return false;

    *this = std::move (read);
    return true;
}
