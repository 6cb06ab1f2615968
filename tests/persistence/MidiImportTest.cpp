/*
 * Writes small MIDI files to memory, reads them back through importMidiStream and compares tempo,
 * time signature, track names and notes with expected values. Tracks are put together with
 * trackOf, metaEvent and oneNote, turned into bytes by fileBytes and handed to importBytes, which
 * fills a MidiImportInfo. A damage test cuts and overwrites the bytes of a file built by
 * buildMidiFile. The last two tests skip the file stage: they fill a MidiImportInfo by hand and
 * install it in a MidiReference to see which track it selects and which notes it passes on.
 */
#include "persistence/MidiFileImport.h"
#include "persistence/MidiFileWriting.h"
#include "persistence/MidiReference.h"

#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Resolution of the files from fileBytes: at 60 BPM tick 480 is one second and tick 1920 is
    // four.
    constexpr int ticksPerQuarter = 480;

    juce::MidiMessage at (juce::MidiMessage message, double tick)
    {
        message.setTimeStamp (tick);
        return message;
    }

    juce::MidiMessageSequence trackOf (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiMessageSequence sequence;

        for (const auto& message : messages)
            sequence.addEvent (message);

        return sequence;
    }

    // Assembles the event byte by byte so that tests can use odd values, such as a numerator of 0
    // or a signature with one data byte: metaEvent (0x58, { 7 }, 0) gives FF 58 01 07. The length
    // goes into a single byte, which the MIDI format takes as a complete length up to 127, so data
    // must stay below 128 bytes.
    juce::MidiMessage metaEvent (int type, std::vector<uint8_t> data, double tick)
    {
        std::vector<uint8_t> raw { 0xFF, static_cast<uint8_t> (type), static_cast<uint8_t> (data.size()) };
        raw.insert (raw.end(), data.begin(), data.end());
        return juce::MidiMessage (raw.data(), static_cast<int> (raw.size()), tick);
    }

    juce::MemoryBlock fileBytes (std::initializer_list<juce::MidiMessageSequence> tracks)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarter);

        for (const auto& track : tracks)
            file.addTrack (track);

        juce::MemoryOutputStream out;
        // Type 1 is the MIDI format with several simultaneous tracks. This is an EXPECT because an
        // ASSERT returns without a value, which a function with a result cannot do.
        EXPECT_TRUE (file.writeTo (out, 1));
        return out.getMemoryBlock();
    }

    bool importBytes (const juce::MemoryBlock& bytes, MidiImportInfo& info)
    {
        // The stream refers to the block instead of copying it, so the block has to outlive the
        // stream.
        juce::MemoryInputStream stream (bytes, false);
        return importMidiStream (stream, info);
    }

    // One quarter long: oneNote (960) spans ticks 960 to 1440.
    juce::MidiMessageSequence oneNote (double startTick = 0.0)
    {
        return trackOf ({ at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), startTick),
                          at (juce::MidiMessage::noteOff (1, 60), startTick + ticksPerQuarter) });
    }
}

TEST (MidiImport, OnlyTheFirstTempoAndSignatureOfTheFileCount)
{
    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> firstTrack;
        double tempo;
        int numerator, denominator;
    };

    // Tempo events carry microseconds per quarter, so BPM is 60000000 divided by them: 500000
    // gives 120, 50000 gives 1200. The signature's second byte is a power of two: 3 stands for 8,
    // and 34 modulo 32 is 2, which stands for 4. Rows without a tempo in the first track expect
    // 60, taken from the later track. An unusable first event still uses up its turn: after 1200
    // BPM neither the 100 BPM at tick 10 nor the later 60 is taken, and after numerator 0 the 3/4
    // is not.
    const Case cases[] = {
        { "120 BPM", { at (juce::MidiMessage::tempoMetaEvent (500000), 0) }, 120.0, 4, 4 },
        { "1200 BPM ignored, and everything after it",
          { at (juce::MidiMessage::tempoMetaEvent (50000), 0), at (juce::MidiMessage::tempoMetaEvent (600000), 10) }, 120.0, 4, 4 },
        { "6/8 then 3/4", { metaEvent (0x58, { 6, 3, 24, 8 }, 0), metaEvent (0x58, { 3, 2, 24, 8 }, 10) }, 60.0, 6, 8 },
        { "numerator 0 keeps 4/4", { metaEvent (0x58, { 0, 3, 24, 8 }, 0), metaEvent (0x58, { 3, 2, 24, 8 }, 10) }, 60.0, 4, 4 },
        { "exponent 7 keeps 4/4", { metaEvent (0x58, { 3, 7, 24, 8 }, 0) }, 60.0, 4, 4 },
        { "exponent taken modulo 32", { metaEvent (0x58, { 5, 34, 24, 8 }, 0) }, 60.0, 5, 4 },
        { "a short signature event", { metaEvent (0x58, { 7 }, 0) }, 60.0, 4, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MidiMessageSequence meta;

        for (const auto& message : c.firstTrack)
            meta.addEvent (message);

        // A later track's tempo counts only when the first track had none.
        auto later = oneNote();
        later.addEvent (at (juce::MidiMessage::tempoMetaEvent (1000000), 0));

        MidiImportInfo info;
        // The argument order is the track order in the file, so meta is the first track.
        ASSERT_TRUE (importBytes (fileBytes ({ meta, later }), info));
        EXPECT_NEAR (info.tempo, c.tempo, 1.0e-9);
        EXPECT_EQ (info.numerator, c.numerator);
        EXPECT_EQ (info.denominator, c.denominator);
    }
}

TEST (MidiImport, TracksWithoutNotesAreDroppedAndUnnamedOnesNumbered)
{
    auto named = oneNote();
    named.addEvent (metaEvent (0x03, { 'L', 'e', 'a', 'd' }, 0));
    named.addEvent (metaEvent (0x01, { 'x' }, 0));   // a later text event does not rename
    // Has a name but no note, so it must be dropped despite the name.
    const auto metaOnly = trackOf ({ metaEvent (0x03, { 'D', 'r', 'u', 'm', 's' }, 0) });

    MidiImportInfo info;
    ASSERT_TRUE (importBytes (fileBytes ({ oneNote(), metaOnly, named, oneNote (960) }), info));

    // Four tracks went in and three are kept. The default number counts kept tracks, the named one
    // included: the last track is fourth in the file but third in the list, hence Track 3.
    ASSERT_EQ (info.tracks.size(), 3u);
    EXPECT_EQ (info.tracks[0].name, "Track 1");
    EXPECT_EQ (info.tracks[1].name, "Lead");
    EXPECT_EQ (info.tracks[2].name, "Track 3");
}

TEST (MidiImport, NotesTakeTheirTimesVelocityAndMissingNoteOffs)
{
    // At 60 BPM and 480 ticks the first note starts at 480 / 480 = 1 and lasts (1440 - 480) / 480
    // = 2. The events use channels 1 to 3 and still end up in one imported track. The note at 1920
    // has no note-off.
    const auto track = trackOf ({ at (juce::MidiMessage::tempoMetaEvent (1000000), 0),          // 60 BPM
                                  at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 480),
                                  at (juce::MidiMessage::noteOff (1, 60), 1440),
                                  at (juce::MidiMessage::noteOn (2, 62, (juce::uint8) 0), 1500),  // a note-off
                                  at (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 64), 1920) });
    MidiImportInfo info;
    ASSERT_TRUE (importBytes (fileBytes ({ track }), info));
    EXPECT_NEAR (info.tempo, 60.0, 1.0e-9);

    ASSERT_EQ (info.tracks.size(), 1u);
    const auto& notes = info.tracks[0].notes;
    // Two, not three: the event at tick 1500 starts no note.
    ASSERT_EQ (notes.size(), 2u);

    EXPECT_FLOAT_EQ (notes[0].start, 1.0f);
    EXPECT_FLOAT_EQ (notes[0].length, 2.0f);
    EXPECT_EQ (notes[0].pitch, 60);
    EXPECT_FLOAT_EQ (notes[0].level, 1.0f);

    EXPECT_FLOAT_EQ (notes[1].start, 4.0f);
    // The length the importer gives a note whose note-off is missing.
    EXPECT_FLOAT_EQ (notes[1].length, 0.25f);
    EXPECT_NEAR (notes[1].level, 64.0f / 127.0f, 1.0e-6);
}

TEST (MidiImport, DamagedFilesEndQuicklyAndKeepWhatWasRead)
{
    MidiImportInfo exported;
    exported.tracks.push_back ({ "Vocal", { { 0.0f, 1.0f, 60, 1.0f }, { 1.0f, 1.0f, 62, 0.5f } } });
    juce::MemoryOutputStream out;
    ASSERT_TRUE (buildMidiFile (exported).writeTo (out, 1));
    const auto whole = out.getMemoryBlock();

    // Tries each prefix, from zero bytes to one byte short of the whole. The return value is left
    // open because cuts may fall before or after the point where something can be read; the file
    // has one track, so no cut may yield more.
    for (size_t size = 0; size < whole.getSize(); ++size)
    {
        MidiImportInfo info;
        juce::MemoryInputStream stream (whole.getData(), size, false);
        importMidiStream (stream, info);
        EXPECT_LE (info.tracks.size(), 1u);
    }

    // A track chunk claiming 4 GB, and a header claiming 65535 tracks.
    auto hugeChunk = whole;
    // The header chunk takes bytes 0 to 13, with the track count in bytes 10 and 11. The first
    // track chunk starts at 14 with its four-letter tag, so its length lies in bytes 18 to 21.
    for (size_t i = 18; i < 22; ++i)
        static_cast<uint8_t*> (hugeChunk.getData())[i] = 0xFF;
    auto manyTracks = whole;
    static_cast<uint8_t*> (manyTracks.getData())[10] = 0xFF;
    static_cast<uint8_t*> (manyTracks.getData())[11] = 0xFF;

    for (const auto* damaged : { &hugeChunk, &manyTracks })
    {
        MidiImportInfo info;
        EXPECT_FALSE (importBytes (*damaged, info));
    }

    // Flipped bytes anywhere: whatever comes back, it is read without fault.
    SeededRandom random (24);

    for (int round = 0; round < 500; ++round)
    {
        // A fresh copy each round limits the damage to four bytes, or fewer when two flips hit the
        // same place.
        auto flipped = whole;
        auto* bytes = static_cast<uint8_t*> (flipped.getData());

        for (int flips = 0; flips < 4; ++flips)
            bytes[static_cast<size_t> (random.uniform (0.0, static_cast<double> (flipped.getSize())))] =
                static_cast<uint8_t> (random.uniform (0.0, 256.0));

        MidiImportInfo info;
        // The result is ignored because a changed byte, in a velocity for instance, can leave a
        // valid file.
        importBytes (flipped, info);

        for (const auto& track : info.tracks)
            for (const auto& note : track.notes)
                EXPECT_TRUE (std::isfinite (note.start) && std::isfinite (note.length));
    }
}

TEST (MidiReferenceImport, TheLastVocalTrackIsChosenElseTheFirst)
{
    const auto trackNamed = [] (std::string name) { return MidiTrack { juce::String (name), { { 0.0f, 1.0f, 60, 1.0f } } }; };

    struct Case { std::vector<std::string> names; int selected; };
    // Ids are list positions counted from 1, and an empty list gives 0. A name matches wherever it
    // contains the word, in upper or lower case: in the second row both the first and the third
    // name match, and the later one, id 3, wins.
    const Case cases[] = {
        { { "Piano", "Lead Vocals", "Bass" }, 2 },
        { { "VOCAL 1", "Strings", "backing vocals" }, 3 },
        { { "Piano", "Bass" }, 1 },
        { {}, 0 },
    };

    for (const auto& c : cases)
    {
        MidiImportInfo info;

        for (const auto& name : c.names)
            info.tracks.push_back (trackNamed (name));

        MidiReference reference;
        reference.install (info);
        EXPECT_EQ (reference.getSelectedTrackId(), c.selected);
        EXPECT_EQ (reference.getTrackItems().size(), c.names.size());
        // Holds for the row without tracks too: installing an empty import still shows the
        // reference.
        EXPECT_TRUE (reference.isShown());
    }
}

TEST (MidiReferenceImport, TheChosenTrackIsWhatCorrectionReads)
{
    MidiImportInfo info;
    info.tracks.push_back ({ "Piano", { { 0.0f, 1.0f, 48, 1.0f } } });
    info.tracks.push_back ({ "Vocal", { { 1.0f, 0.5f, 67, 0.5f }, { 2.0f, 0.5f, 69, 0.25f } } });

    MidiReference reference;
    reference.install (info);
    // The second track is picked for its name, so its two notes come out and the piano's 48 does
    // not.
    const auto chosen = reference.selectedMidiReferenceTrack();
    ASSERT_EQ (chosen.size(), 2u);
    EXPECT_EQ (chosen[0].noteNumber, 67);
    EXPECT_FLOAT_EQ (chosen[1].startTime, 2.0f);
    EXPECT_FLOAT_EQ (chosen[1].velocity, 0.25f);

    // With tracks present, id 0 merges them: one piano note and two vocal notes make three.
    reference.setSelectedTrackId (0);
    EXPECT_EQ (reference.selectedMidiReferenceTrack().size(), 3u);
}
