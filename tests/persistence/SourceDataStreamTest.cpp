/*
 * Checks that a SourceData written to a stream comes back equal, that its byte layout stays fixed,
 * and that cut or oversized data yields an object that fails isConsistent. The round trip starts
 * from editedSource and compares members, then bytes. The stored table, matched against
 * smallSource, also catches a change made to writer and reader alike, which a round trip cannot
 * notice. One further test covers the vector encodings by themselves.
 */
#include "support/AnalysisResultFixtures.h"

#include "model/SourceData.h"
#include "persistence/StreamVectors.h"

#include <gtest/gtest.h>

namespace
{
    // Moves members away from the state of a newly made source, so that a field lost on the way
    // shows up in the comparison. 0.125 is exact in binary and can be compared without a
    // tolerance.
    SourceData editedSource()
    {
        SourceData source (nullptr, 7, makeRandomResult (11, 500), 440.0f);
        source.editNotePitch ({ 1, 2 }, 1.5f, true);
        source.timeShift.store (0.125f);
        // Kept equal to timeShift, because the round trip expects the same value in both after
        // reading.
        source.timeShiftBackup = 0.125f;
        source.frameEditCounts.set (3, 2);
        return source;
    }

    juce::MemoryBlock bytesOf (const SourceData& source)
    {
        juce::MemoryOutputStream out;
        source.write (out);
        return out.getMemoryBlock();
    }

    // Uses constant input because the bytes must match storedSmallSource; changing a number here
    // breaks that match.
    SourceData smallSource()
    {
        return SourceData (nullptr, 3, makeConstantResult (4, 44100.0, 220.0f, { 0, 3 }), 440.0f);
    }

    // smallSource() as SourceData::write wrote it once (key 3, four frames at 220 Hz, one note over
    // them, 44.1 kHz): a reader or writer that moves, drops or re-encodes a field no longer matches.
    const uint8_t storedSmallSource[] {
        0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x3f,
        0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x3f, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f,
        0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x3f, 0x04, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x80, 0x3f,
        0x04, 0x00, 0x00, 0x00, 0xee, 0x77, 0xa3, 0x41, 0xee, 0x77, 0xa3, 0x41, 0xee, 0x77, 0xa3, 0x41,
        0xee, 0x77, 0xa3, 0x41, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x42, 0x00, 0x00, 0x64, 0x42,
        0x00, 0x00, 0x64, 0x42, 0x00, 0x00, 0x64, 0x42, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x42,
        0x00, 0x00, 0x64, 0x42, 0x00, 0x00, 0x64, 0x42, 0x00, 0x00, 0x64, 0x42, 0x04, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc6, 0x37, 0xbe, 0x3b, 0xc6, 0x37, 0x3e, 0x3c,
        0xd5, 0xa9, 0x8e, 0x3c, 0x04, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x3f,
        0x04, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x42, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x42, 0x01, 0x01, 0x05, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x88,
        0xe5, 0x40, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
    };
}

TEST (SourceDataStream, RoundTripKeepsStoredAndRebuildsDerivedMembers)
{
    const auto source = editedSource();
    const auto bytes = bytesOf (source);
    juce::MemoryInputStream in (bytes, false);
    const auto read = SourceData::read (nullptr, in, 1);

    ASSERT_NE (read, nullptr);
    // Leftover bytes would mean that read skips something write puts out, and would shift whatever
    // follows the source in a longer stream.
    EXPECT_TRUE (in.isExhausted()) << "everything written is read";
    EXPECT_TRUE (read->isConsistent()) << read->describeInconsistency();
    EXPECT_EQ (read->id, 7);
    EXPECT_EQ (read->pitch.values(), source.pitch.values());
    // Compared with the current pitch, not with source.pitchBackup: after reading, the backup
    // equals the pitch that was written. segmentsBackup is held to the same rule.
    EXPECT_EQ (read->pitchBackup, source.pitch.values());
    EXPECT_EQ (read->originalPitch.values(), source.originalPitch.values());
    EXPECT_EQ (read->level.values(), source.level.values());
    EXPECT_EQ (read->loudness, source.loudness);
    EXPECT_EQ (read->frequency, source.frequency);
    EXPECT_EQ (read->frameTimes.values(), source.frameTimes.values());
    EXPECT_EQ (read->frameHops.values(), source.frameHops.values());
    EXPECT_EQ (read->voiced, source.voiced);
    EXPECT_EQ (read->notes, source.notes);
    EXPECT_EQ (read->originalNotes, source.originalNotes);
    EXPECT_EQ (read->segments, source.segments);
    EXPECT_EQ (read->segmentsBackup, source.segments);
    EXPECT_EQ (read->unvoicedSegments, source.unvoicedSegments);
    EXPECT_EQ (read->frameEditCounts.values(), source.frameEditCounts.values());
    // The curves are checked by number alone, one for each note.
    EXPECT_EQ (read->noteCurves.size(), source.notes.size());
    EXPECT_EQ (read->deviationWeights, source.deviationWeights);
    EXPECT_EQ (read->timeShift.load(), 0.125f);
    EXPECT_EQ (read->timeShiftBackup, 0.125f);
    EXPECT_EQ (read->sampleRate, source.sampleRate);
    EXPECT_EQ (read->hopSize, source.hopSize);
    EXPECT_EQ (read->analysisBlockSize, source.analysisBlockSize);
    EXPECT_EQ (read->highVoice, source.highVoice);
    EXPECT_EQ (read->hopSeconds, source.hopSeconds);
    // A freshly read source starts at -1, whatever was edited before it was written.
    EXPECT_EQ (read->dirtyFirstFrame.load(), -1);

    // Written again, the bytes are the same.
    EXPECT_EQ (bytesOf (*read), bytes);
}

TEST (SourceDataStream, DamagedStreamsEndQuietlyAndFailTheCheck)
{
    const auto bytes = bytesOf (editedSource());

    // The cuts leave nothing, the key alone, a point one byte past a four-byte boundary, a third
    // of the data, and all but the last nine bytes. read still returns an object each time, so a
    // caller has to ask isConsistent to learn of the damage.
    for (size_t cut : { size_t (0), size_t (4), size_t (37), bytes.getSize() / 3, bytes.getSize() - 9 })
    {
        juce::MemoryInputStream in (bytes.getData(), cut, false);
        const auto read = SourceData::read (nullptr, in, 1);
        ASSERT_NE (read, nullptr);
        EXPECT_FALSE (read->isConsistent()) << cut;
    }

    // A huge count is refused without reading or allocating for it.
    juce::MemoryOutputStream hostile;
    // 3 is the key and the next number is the count of originalLevel: 2147483647 floats would need
    // more than 8 GB, while four bytes follow.
    hostile.writeInt (3);
    hostile.writeInt (0x7fffffff);
    hostile.writeFloat (1.0f);
    juce::MemoryInputStream in (hostile.getData(), hostile.getDataSize(), false);
    const auto read = SourceData::read (nullptr, in, 1);
    // Even the one float that is present is not taken: a refused count gives an empty vector.
    EXPECT_TRUE (read->originalLevel.empty());
    EXPECT_FALSE (read->isConsistent());
}

TEST (StreamVectors, EncodingsAndAppending)
{
    juce::MemoryOutputStream out;
    writeFloatVector ({ 1.5f, -2.0f }, out);
    writeIntVector ({ 7 }, out);
    writeBoolVector ({ true, false, true }, out);
    writeNoteVector ({ Note { 2, 9, 60.5f, true, false } }, out);
    // Each vector starts with a 4-byte count. Floats and ints take 4 bytes and bools one each; a
    // note takes 14, made of two frame numbers and a pitch of 4 bytes each and two flags of one
    // byte.
    EXPECT_EQ (out.getDataSize(), size_t (4 + 8 + 4 + 4 + 4 + 3 + 4 + 14));

    const auto* bytes = static_cast<const uint8_t*> (out.getData());
    EXPECT_EQ (bytes[0], 2u) << "little-endian count";
    // The floats take 4 + 8 = 12 bytes and the int vector 4 + 4 = 8, so the next count begins at
    // byte 20.
    EXPECT_EQ (bytes[20], 3u) << "the bool count after the floats and the ints";

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    // Starts with a value to show that the reader keeps what is there; readInt64Vector, by
    // contrast, replaces it.
    std::vector<float> floats { 9.0f };
    std::vector<int32_t> ints;
    std::vector<bool> flags;
    std::vector<Note> notes;
    // The order must be that of the writes, since the stream holds counts and values but nothing
    // that names a vector.
    readFloatVector (floats, in);
    readIntVector (ints, in);
    readBoolVector (flags, in);
    readNoteVector (notes, in);
    EXPECT_EQ (floats, (std::vector<float> { 9.0f, 1.5f, -2.0f })) << "readers append";
    EXPECT_EQ (ints, (std::vector<int32_t> { 7 }));
    EXPECT_EQ (flags, (std::vector<bool> { true, false, true }));
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0], (Note { 2, 9, 60.5f, true, false }));
}

TEST (SourceDataStream, FixedReferenceBytesReadAndWriteBack)
{
    const juce::MemoryBlock reference (storedSmallSource, sizeof (storedSmallSource));
    // Tests the writer on its own; the last check of this test covers reader and writer together.
    EXPECT_EQ (bytesOf (smallSource()), reference) << "the layout written today";

    juce::MemoryInputStream in (reference, false);
    const auto read = SourceData::read (nullptr, in, 1);
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (in.isExhausted()) << "everything stored is read";
    EXPECT_TRUE (read->isConsistent()) << read->describeInconsistency();

    // Frequency in units of sample rate / 4096, the block size checked below: 220 * 4096 / 44100
    // is about 20.43. It is worked out in double and rounded once to float, so that it can equal
    // the stored float exactly.
    const auto raw = static_cast<float> (220.0 * 4096.0 / 44100.0);
    EXPECT_EQ (read->id, 3);
    EXPECT_EQ (read->level.values(), std::vector<float> (4, 0.5f));
    EXPECT_EQ (read->gain.values(), std::vector<float> (4, 1.0f));
    EXPECT_EQ (read->rawPitch, std::vector<float> (4, raw));
    // On the MIDI scale 440 Hz is 69, and 220 Hz lies an octave lower: 69 - 12 = 57.
    EXPECT_EQ (read->pitch.values(), std::vector<float> (4, 57.0f));
    EXPECT_EQ (read->frameHops.values(), std::vector<int32_t> (4, 256));
    // Frame 3 lies three hops of 256 samples in: 768 / 44100 is about 0.0174 seconds. The
    // comparison allows for rounding in the division.
    EXPECT_FLOAT_EQ (read->frameTimes[3], 3.0f * 256.0f / 44100.0f);
    EXPECT_EQ (read->voiced, std::vector<bool> (4, true));
    ASSERT_EQ (read->notes.size(), 1u);
    EXPECT_EQ (read->notes[0].firstFrame, 0);
    EXPECT_EQ (read->notes[0].endFrame, 3);
    EXPECT_EQ (read->notes[0].pitch, 57.0f);
    EXPECT_EQ (read->sampleRate, 44100.0);
    EXPECT_EQ (read->hopSize, 256);
    EXPECT_EQ (read->analysisBlockSize, 4096);
    EXPECT_FALSE (read->highVoice);
    EXPECT_EQ (read->timeShift.load(), 0.0f);

    EXPECT_EQ (bytesOf (*read), reference) << "written back unchanged";
}
