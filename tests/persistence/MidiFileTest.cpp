/*
 * Checks MIDI export at three levels: the exact bytes of the file, the events JUCE reads back from
 * it, and the notes that an outside Python reader or the program's own import finds. Most tests
 * describe a document with exportInfo, which makes a single unnamed track, and pass it to
 * buildMidiFile or writeMidiFile. Times are given in seconds and become ticks at 960 per quarter
 * note, so expected ticks depend on the tempo. Velocities are relative to the loudest note of the
 * document.
 */
#include "persistence/MidiFileImport.h"
#include "persistence/MidiFileWriting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
    std::vector<uint8_t> bytesOf (const juce::MidiFile& file)
    {
        juce::MemoryOutputStream out;
        // The 1 selects format 1, which the header test expects in the file.
        EXPECT_TRUE (file.writeTo (out, 1));
        const auto* data = static_cast<const uint8_t*> (out.getData());
        return { data, data + out.getDataSize() };
    }

    /** The track chunk's events, after "MTrk" and its length. */
    std::vector<uint8_t> trackEvents (const std::vector<uint8_t>& bytes)
    {
        // The file header takes 4 + 4 + 6 = 14 bytes, the track's name and length another 8. This
        // holds for a file with one track; the chunk prefix of a second would end up among the
        // events.
        constexpr size_t headerAndTrackPrefix = 14 + 8;
        return { bytes.begin() + headerAndTrackPrefix, bytes.end() };
    }

    MidiImportInfo exportInfo (double tempo, std::vector<MidiNote> notes, int numerator = 4, int denominator = 4)
    {
        MidiImportInfo info;
        info.tempo = tempo;
        info.numerator = numerator;
        info.denominator = denominator;
        info.tracks.push_back ({ {}, std::move (notes) });
        return info;
    }

    struct WrittenEvent
    {
        int tick;
        std::vector<uint8_t> bytes;
    };

    /** The events of the single written track, read back in ticks. */
    std::vector<WrittenEvent> eventsOf (const MidiImportInfo& info)
    {
        const auto bytes = bytesOf (buildMidiFile (info));
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        juce::MidiFile file;
        // With false JUCE adds no note-offs of its own, so the list holds what was written. Times
        // stay in ticks because they are not converted to seconds.
        EXPECT_TRUE (file.readFrom (stream, false));
        EXPECT_EQ (file.getNumTracks(), 1);

        std::vector<WrittenEvent> events;

        for (const auto* event : *file.getTrack (0))
        {
            const auto* raw = event->message.getRawData();
            events.push_back ({ juce::roundToInt (event->message.getTimeStamp()),
                                { raw, raw + event->message.getRawDataSize() } });
        }

        return events;
    }
}

TEST (MidiExport, HeaderTempoAndSignatureFollowTheDocument)
{
    struct Case { double tempo; int numerator, denominator; std::vector<uint8_t> tempoBytes; uint8_t exponent; };
    // The tempo is stored in three bytes as microseconds per quarter note, 60000000 / BPM. No
    // tempo gives the largest value, 16777215; 1.0e9 BPM would give 0.06 and is raised to 1. The
    // exponent is the denominator's power of two, so 8 gives 3, and a denominator of 3 is rounded
    // up to 4, which gives 2.
    const Case cases[] = {
        { 120.0, 4, 4, { 0x07, 0xA1, 0x20 }, 2 },   // 500000 us
        { 100.0, 6, 8, { 0x09, 0x27, 0xC0 }, 3 },   // 600000 us
        { 120.0, 3, 3, { 0x07, 0xA1, 0x20 }, 2 },   // not a power of two: the next one up
        { 0.0,   4, 4, { 0xFF, 0xFF, 0xFF }, 2 },   // no tempo: the slowest one that fits
        { 1.0e9, 4, 4, { 0x00, 0x00, 0x01 }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tempo);
        const auto bytes = bytesOf (buildMidiFile (exportInfo (c.tempo, {}, c.numerator, c.denominator)));

        // Chunk length 6, format 1, one track, and 0x03C0 = 960 ticks per quarter note.
        const std::vector<uint8_t> header { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x03, 0xC0 };
        ASSERT_GT (bytes.size(), header.size());
        EXPECT_EQ (std::vector<uint8_t> (bytes.begin(), bytes.begin() + 14), header);

        std::vector<uint8_t> expected { 0x00, 0xFF, 0x51, 0x03 };
        expected.insert (expected.end(), c.tempoBytes.begin(), c.tempoBytes.end());
        // The numerator is written unchanged even where the denominator was rounded. The last four
        // bytes are the end-of-track event.
        const std::vector<uint8_t> signature { 0x00, 0xFF, 0x58, 0x04, static_cast<uint8_t> (c.numerator), c.exponent, 0x01, 0x60,
                                               0x00, 0xFF, 0x2F, 0x00 };
        expected.insert (expected.end(), signature.begin(), signature.end());
        EXPECT_EQ (trackEvents (bytes), expected);   // an empty document: only these three events
    }
}

TEST (MidiExport, NotesGetTicksVelocitiesAndRunningStatus)
{
    // 1.5 s lasting 0.5 s at 120 BPM; a second, half as loud note overlapping it at another pitch.
    const auto bytes = bytesOf (buildMidiFile (exportInfo (120.0, { { 1.5f, 0.5f, 60, 0.8f }, { 1.75f, 1.0f, 62, 0.4f } })));
    const auto events = trackEvents (bytes);

    // At 120 BPM a second has 1920 ticks, so 1.5 s is tick 2880 = 22 * 128 + 64, written as 0x80 +
    // 22 = 0x96, then 0x40. The louder note gets 127, the other 0.4 / 0.8 * 127 = 63.5, cut to 63.
    // Note-offs repeat the velocity of their note.
    const std::vector<uint8_t> expectedNotes {
        0x96, 0x40, 0x90, 60, 127,   // tick 2880, the delta as a variable-length quantity
        0x83, 0x60, 62, 63,          // tick 3360, running status
        0x83, 0x60, 0x80, 60, 127,   // tick 3840
        0x8B, 0x20, 62, 63,          // tick 5280, running status
        0x00, 0xFF, 0x2F, 0x00 };
    ASSERT_GT (events.size(), expectedNotes.size());
    // Only the end of the track is compared, because tempo and signature come before the notes.
    EXPECT_EQ (std::vector<uint8_t> (events.end() - static_cast<long> (expectedNotes.size()), events.end()), expectedNotes);
}

TEST (MidiExport, UnsafeValuesAreWrittenAsValidEvents)
{
    // Silent notes keep velocity 1 (0 would be a note-off); note numbers wrap into 0..127.
    const auto events = eventsOf (exportInfo (120.0, { { 0.0f, 1.0f, -1, 0.0f }, { 2.0f, 1.0f, 130, 0.0f } }));
    std::vector<std::vector<uint8_t>> notes;

    for (const auto& event : events)
        if ((event.bytes[0] & 0xF0) == 0x90)
            notes.push_back (event.bytes);

    const std::vector<std::vector<uint8_t>> expected { { 0x90, 127, 1 }, { 0x90, 2, 1 } };
    EXPECT_EQ (notes, expected);
}

TEST (MidiExport, AnOverlappingSamePitchNoteClosesTheEarlierOne)
{
    // The first note runs from tick 0 to 3840, the second from 1920 to 2880 at the same pitch.
    const auto events = eventsOf (exportInfo (120.0, { { 0.0f, 2.0f, 64, 1.0f }, { 1.0f, 0.5f, 64, 1.0f } }));

    std::vector<std::pair<int, uint8_t>> noteEvents;

    for (const auto& event : events)
        if (event.bytes[0] != 0xFF)
            noteEvents.emplace_back (event.tick, event.bytes[0]);

    // The inserted note-off at the second note-on; the first note's own note-off is left behind at 3840.
    const std::vector<std::pair<int, uint8_t>> expected {
        { 0, 0x90 }, { 1920, 0x80 }, { 1920, 0x90 }, { 2880, 0x80 }, { 3840, 0x80 } };
    EXPECT_EQ (noteEvents, expected);
}

TEST (MidiExport, ReplacesTheTargetOnlyWhenTheWriteSucceeds)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto target = folder.getFile().getChildFile ("take.mid");
    ASSERT_TRUE (target.replaceWithText ("old"));

    EXPECT_TRUE (writeMidiFile (target, exportInfo (120.0, { { 0.0f, 1.0f, 60, 1.0f } })));
    EXPECT_EQ (target.loadFileAsString().substring (0, 4), "MThd");
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles), 1);

    // The parent folder does not exist, so the write has to fail, and it must say so by returning
    // false.
    const auto unwritable = folder.getFile().getChildFile ("missing").getChildFile ("take.mid");
    EXPECT_FALSE (writeMidiFile (unwritable, exportInfo (120.0, {})));
    EXPECT_FALSE (unwritable.exists());
}

TEST (MidiExport, AnOutsideReaderSeesTheSameNotes)
{
    // Debian's interpreter, where python3-mido lives, ahead of any other python3 on the path.
    const juce::String python = juce::File ("/usr/bin/python3").existsAsFile() ? "/usr/bin/python3" : "python3";

    // A non-zero exit status means that the interpreter or the package is missing; the test is
    // then skipped, not failed.
    if (std::system ((python + " -c 'import mido' >/dev/null 2>&1").toRawUTF8()) != 0)
        GTEST_SKIP() << "python3 with the mido package is needed (scripts/deps installs python3-mido)";

    juce::TemporaryFile midi (".mid"), listing (".txt");
    ASSERT_TRUE (writeMidiFile (midi.getFile(), exportInfo (100.0, { { 0.5f, 0.25f, 57, 1.0f }, { 1.0f, 0.5f, 69, 0.5f } }, 3, 4)));

    // The script adds up the time of every message, including those it does not list, since each
    // one holds only the distance from its predecessor. It writes to a file because std::system
    // returns a status and no output.
    const auto script = "import mido, sys\n"
                        "f = mido.MidiFile(sys.argv[1])\n"
                        "out = [str(f.type), str(f.ticks_per_beat), str(len(f.tracks))]\n"
                        "t = 0\n"
                        "for m in f.tracks[0]:\n"
                        "    t += m.time\n"
                        "    if m.type in ('note_on', 'note_off'): out.append('%s %d %d %d' % (m.type, t, m.note, m.velocity))\n"
                        "    elif m.type == 'set_tempo': out.append('tempo %d' % m.tempo)\n"
                        "    elif m.type == 'time_signature': out.append('signature %d/%d' % (m.numerator, m.denominator))\n"
                        "open(sys.argv[2], 'w').write('\\n'.join(out))\n";
    juce::TemporaryFile scriptFile (".py");
    ASSERT_TRUE (scriptFile.getFile().replaceWithText (script));

    const auto command = python + " " + scriptFile.getFile().getFullPathName().quoted() + " "
                       + midi.getFile().getFullPathName().quoted() + " " + listing.getFile().getFullPathName().quoted();
    ASSERT_EQ (std::system (command.toRawUTF8()), 0);

    juce::StringArray lines;
    lines.addLines (listing.getFile().loadFileAsString());
    // At 100 BPM a second is 1600 ticks.
    const juce::StringArray expected { "1", "960", "1", "tempo 600000", "signature 3/4",
                                       "note_on 800 57 127", "note_off 1200 57 127",
                                       "note_on 1600 69 63", "note_off 2400 69 63" };
    EXPECT_EQ (lines, expected);
}

TEST (MidiExport, ImportReadsBackWhatWasExported)
{
    juce::TemporaryFile midi (".mid");
    const std::vector<MidiNote> notes { { 0.5f, 0.25f, 57, 1.0f }, { 1.0f, 0.5f, 69, 0.5f }, { 3.0f, 1.0f, 40, 0.25f } };
    ASSERT_TRUE (writeMidiFile (midi.getFile(), exportInfo (90.0, notes, 6, 8)));

    MidiImportInfo read;
    ASSERT_TRUE (importMidiFile (midi.getFile().getFullPathName(), read));
    EXPECT_EQ (read.fileName, midi.getFile().getFileName());
    // 60000000 / 90 is not a whole number of microseconds, so the tempo read back differs slightly
    // from 90.
    EXPECT_NEAR (read.tempo, 90.0, 1.0e-4);
    EXPECT_EQ (read.numerator, 6);
    EXPECT_EQ (read.denominator, 8);
    ASSERT_EQ (read.tracks.size(), 1u);
    // The export leaves the track unnamed; this name is supplied by the import.
    EXPECT_EQ (read.tracks[0].name, "Track 1");
    ASSERT_EQ (read.tracks[0].notes.size(), notes.size());

    // Levels 1, 0.5 and 0.25 times 127, cut to whole numbers. The import divides by 127, so 0.5
    // comes back as 63 / 127, about 0.496.
    const float velocities[] = { 127.0f, 63.0f, 31.0f };

    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& note = read.tracks[0].notes[i];
        // At 90 BPM a tick lasts 1 / 1440 s, about 0.0007 s, so the tolerance covers rounding to a
        // whole tick.
        EXPECT_NEAR (note.start, notes[i].start, 1.0e-3);
        EXPECT_NEAR (note.length, notes[i].length, 1.0e-3);
        EXPECT_EQ (note.pitch, notes[i].pitch);
        EXPECT_NEAR (note.level, velocities[i] / 127.0f, 1.0e-6);
    }
}
