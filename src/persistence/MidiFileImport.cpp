/*
 * Turns a MIDI file into notes timed in seconds. importMidiFile opens the path and passes the
 * stream to importMidiStream, which converts the ticks and runs readTrack over the tracks in file
 * order. One FirstMetaEvents is shared by all those calls, so a tempo or signature found in one
 * track shuts out those of later tracks.
 */
#include "persistence/MidiFileImport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <utility>

namespace
{
    // Seconds given to a note-on that has no matching note-off.
    constexpr float missingNoteOffLength = 0.25f;
    constexpr float velocityScale = 0.007874016f;     // 1 / 127
    constexpr double fastestQuarterNote = 0.1;        // seconds; faster tempos (600 BPM and up) are ignored
    constexpr int largestSignatureExponent = 6;       // 64ths

    /** Only the first tempo and the first time signature of the whole file count. */
    struct FirstMetaEvents
    {
        bool tempoSeen = false;
        bool signatureSeen = false;
    };

    void readTempo (const juce::MidiMessage& message, FirstMetaEvents& seen, MidiImportInfo& info)
    {
        // The flag is set before the value is checked, so a first tempo that is too fast still
        // uses up the turn and the tempo in info stays.
        if (std::exchange (seen.tempoSeen, true))
            return;

        const auto quarterNote = message.getTempoSecondsPerQuarterNote();

        if (quarterNote > fastestQuarterNote)
            info.tempo = 60.0 / quarterNote;
    }

    /** A numerator of 0 or an exponent beyond 64ths is no signature: 4/4 stays. */
    void readTimeSignature (const juce::MidiMessage& message, FirstMetaEvents& seen, MidiImportInfo& info)
    {
        // The exchange stands first in the condition so that an event too short to read is marked
        // as seen too.
        if (std::exchange (seen.signatureSeen, true) || message.getMetaEventLength() < 2)
            return;

        const auto* data = message.getMetaEventData();
        const int numerator = data[0];
        // The second byte is a power of two: 6/8 arrives as 6 and 3, and 1 << 3 gives 8. The
        // remainder keeps the exponent within 0 to 31.
        const int exponent = data[1] % 32;

        if (numerator == 0 || exponent > largestSignatureExponent)
            return;

        info.numerator = numerator;
        info.denominator = 1 << exponent;
    }

    MidiNote noteOf (const juce::MidiMessageSequence::MidiEventHolder& event)
    {
        const auto& message = event.message;
        // Already seconds, because importMidiStream converts the whole file before any track is
        // read.
        const auto start = static_cast<float> (message.getTimeStamp());
        const auto length = event.noteOffObject != nullptr
                              ? static_cast<float> (event.noteOffObject->message.getTimeStamp()) - start
                              : missingNoteOffLength;

        return { start, length, message.getNoteNumber(), static_cast<float> (message.getVelocity()) * velocityScale };
    }

    MidiTrack readTrack (const juce::MidiMessageSequence& sequence, FirstMetaEvents& seen, MidiImportInfo& info)
    {
        MidiTrack track;

        for (const auto* event : sequence)
        {
            const auto& message = event->message;

            if (message.isTextMetaEvent())
            {
                // Any kind of text event counts, not just a track name; the first one that isn't
                // empty wins.
                if (track.name.isEmpty())
                    track.name = message.getTextFromTextMetaEvent();
            }
            else if (message.isTempoMetaEvent())
            {
                readTempo (message, seen, info);
            }
            else if (message.isTimeSignatureMetaEvent())
            {
                readTimeSignature (message, seen, info);
            }
            else if (message.isNoteOn (false))
            {
                // Frame-less SMPTE divisions give times no reference can use.
                const auto note = noteOf (*event);

                if (std::isfinite (note.start) && std::isfinite (note.length))
                    track.notes.push_back (note);
            }
        }

        return track;
    }
}

bool importMidiStream (juce::InputStream& stream, MidiImportInfo& info)
{
    juce::MidiFile file;
    const auto ok = file.readFrom (stream, true);
    // Follows every tempo change in the file, so note times stay right although info keeps only
    // the first tempo. It also runs after a failed read, whose tracks are still taken over.
    file.convertTimestampTicksToSeconds();

    FirstMetaEvents seen;

    for (int i = 0; i < file.getNumTracks(); ++i)
    {
        auto track = readTrack (*file.getTrack (i), seen, info);

        // Dropped only after reading, so a track holding just tempo and signature still supplies
        // them.
        if (track.notes.empty())
            continue;

        // Counts the tracks already kept: an unnamed track with notes after one without becomes
        // "Track 1", and after a kept, named one "Track 2".
        if (track.name.isEmpty())
            track.name = "Track " + juce::String (info.tracks.size() + 1);

        info.tracks.push_back (std::move (track));
    }

    return ok;
}

bool importMidiFile (const juce::String& path, MidiImportInfo& info)
{
    info.path = path;
    info.fileName = juce::File::createFileWithoutCheckingPath (path).getFileName();

    juce::FileInputStream stream { juce::File (path) };

    if (! stream.openedOk())
        return false;

    return importMidiStream (stream, info);
}
