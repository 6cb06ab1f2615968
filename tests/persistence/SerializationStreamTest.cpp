/*
 * Checks how data is packed at three levels: the container written by SerializationOutputStream
 * and opened by SerializationInputStream, the count-prefixed vectors, and strings read through
 * CheckedInputStream. A container is a 4-byte tag, a 16-byte MD5 digest and a zlib body from byte
 * 20 on; the tag tells the reader how to treat what follows. payloadOf makes plain bytes,
 * containerOf wraps them and readAll gets them back. Several tests feed cut, altered or oversized
 * data and expect a flag or an empty result.
 */
#include "persistence/CheckedInputStream.h"
#include "persistence/SerializationInputStream.h"
#include "persistence/SerializationOutputStream.h"
#include "persistence/StreamVectors.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

namespace
{
    juce::MemoryBlock containerOf (const juce::MemoryBlock& payload)
    {
        juce::MemoryOutputStream target;
        {
            // The destructor completes the container, so this object must end before target is
            // read; otherwise the block could lack its digest and body.
            SerializationOutputStream out (&target);
            out.write (payload.getData(), payload.getSize());
        }
        return target.getMemoryBlock();
    }

    // Each value takes four bytes in little-endian order, so three values make a 12-byte payload.
    juce::MemoryBlock payloadOf (std::initializer_list<int> values)
    {
        juce::MemoryOutputStream out;
        for (auto value : values)
            out.writeInt (value);
        return out.getMemoryBlock();
    }

    // Reads until the data ends, because a decompressed stream cannot tell its length beforehand.
    juce::MemoryBlock readAll (juce::InputStream& in)
    {
        juce::MemoryBlock block;
        in.readIntoMemoryBlock (block);
        return block;
    }

    /** A target that refuses every write after its first limit bytes. */
    class FullTarget : public juce::OutputStream
    {
    public:
        explicit FullTarget (size_t capacity) : room (capacity) {}
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return static_cast<juce::int64> (used); }
        // Refuses a write that does not fit as a whole and leaves used alone. With room 10 and 4
        // bytes used, 16 more make 20 and fail, while a following 6 would still fit.
        bool write (const void*, size_t n) override
        {
            if (used + n > room)
                return false;
            used += n;
            return true;
        }

    private:
        size_t room, used = 0;
    };
}

TEST (SerializationContainer, LayoutTagDigestAndLevelOneZlib)
{
    const auto payload = payloadOf ({ 1, 2, 3, 4, 5, 6, 7, 8 });
    const auto bytes = containerOf (payload);
    const auto* raw = static_cast<const uint8_t*> (bytes.getData());

    // The checks below read up to byte 21, so a shorter block has to end the test here.
    ASSERT_GT (bytes.getSize(), size_t (22));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (raw), 4u);

    // The digest covers the compressed bytes, not the plain payload, so it can be compared before
    // anything is inflated.
    const juce::MD5 digest (raw + 20, bytes.getSize() - 20);
    EXPECT_EQ (std::memcmp (digest.getRawChecksumData().getData(), raw + 4, 16), 0) << "digest of the body";

    // RFC 1950: CMF 0x78 (deflate, 32 KiB window), FLG level bits 0 for the fastest level.
    EXPECT_EQ (raw[20], 0x78);
    EXPECT_EQ (raw[21] >> 6, 0) << "compression level 1";
    // zlib requires the two header bytes, taken as one big-endian number, to be a multiple of 31:
    // 0x7801 is 30721, or 31 * 991.
    EXPECT_EQ ((raw[20] * 256 + raw[21]) % 31, 0);

    juce::MemoryInputStream source (bytes, false);
    SerializationInputStream in (source);
    EXPECT_EQ (in.getTag(), 4);
    EXPECT_FALSE (in.isDamaged());
    // JUCE's value for an unknown length. Readers of a container therefore cannot compare a count
    // with the bytes that remain.
    EXPECT_EQ (in.getTotalLength(), -1);
    EXPECT_EQ (readAll (in), payload);
}

TEST (SerializationContainer, EmptyPayloadAndOneContainerPerStream)
{
    const auto empty = containerOf ({});
    EXPECT_GT (empty.getSize(), size_t (20)) << "tag, digest and a zlib stream of nothing";

    juce::MemoryInputStream source (empty, false);
    SerializationInputStream in (source);
    EXPECT_FALSE (in.isDamaged());
    // readInt gives 0 when no bytes are left, so this is no stored value; the next check confirms
    // the end.
    EXPECT_EQ (in.readInt(), 0);
    EXPECT_TRUE (in.isExhausted());

    // Flushing twice, then destroying, emits the container once.
    juce::MemoryOutputStream target;
    {
        SerializationOutputStream out (&target);
        out.writeInt (42);
        out.flush();
        // Size after the first flush, which already emits the complete container.
        const auto once = target.getDataSize();
        out.flush();
        EXPECT_EQ (target.getDataSize(), once);
        EXPECT_FALSE (out.write ("x", 1)) << "closed after the flush";
        EXPECT_FALSE (out.setPosition (0));
    }
    // Opened after the brace, so anything the destructor added would be part of what is read.
    juce::MemoryInputStream again (target.getData(), target.getDataSize(), false);
    SerializationInputStream reread (again);
    EXPECT_EQ (reread.readInt(), 42);
    EXPECT_TRUE (reread.isExhausted()) << "nothing after the single container";
}

TEST (SerializationContainer, TagTable)
{
    const auto payload = payloadOf ({ 11, 22 });

    // Tag 2: a body without digest.
    {
        juce::MemoryOutputStream body;
        {
            // Level 1 with 15 window bits yields the same zlib form as a container body. The scope
            // ends the compressor, which completes the body before it is copied.
            juce::GZIPCompressorOutputStream zip (body, 1, 15);
            zip.write (payload.getData(), payload.getSize());
        }
        juce::MemoryOutputStream stream;
        stream.writeInt (2);
        // The block goes in as bare bytes, without a size in front.
        stream << body.getMemoryBlock();
        juce::MemoryInputStream source (stream.getData(), stream.getDataSize(), false);
        SerializationInputStream in (source);
        EXPECT_FALSE (in.isDamaged());
        EXPECT_EQ (readAll (in), payload);
    }

    // Tag 1: no container; the payload starts at byte 0.
    {
        const auto plain = payloadOf ({ 1, 7, 9 });
        juce::MemoryInputStream source (plain, false);
        SerializationInputStream in (source);
        // The tag is the payload's own first value. It is read again as data, so the 1 shows up
        // both here and in the next check.
        EXPECT_EQ (in.getTag(), 1);
        EXPECT_EQ (in.readInt(), 1);
        EXPECT_EQ (in.readInt(), 7);
    }

    // Any other tag: the uncompressed payload follows the tag.
    for (int tag : { 0, 3, -5 })
    {
        juce::MemoryOutputStream stream;
        stream.writeInt (tag);
        stream << payload;
        juce::MemoryInputStream source (stream.getData(), stream.getDataSize(), false);
        SerializationInputStream in (source);
        EXPECT_FALSE (in.isDamaged()) << tag;
        // The position counts from the start of the source, so the four tag bytes are included.
        EXPECT_EQ (in.getPosition(), 4) << tag;
        EXPECT_EQ (readAll (in), payload) << tag;
    }
}

TEST (SerializationContainer, FlippedOrMissingBytesSetTheDamagedFlag)
{
    const auto bytes = containerOf (payloadOf ({ 5, 6, 7, 8, 9 }));

    // Starts behind the tag, because a changed tag selects another format instead of counting as
    // damage: 4 ^ 0x10 is 20, which means uncompressed data. Bytes 4 to 19 hit the digest, later
    // ones the body. The flag is asked for before any payload is read, so the check cannot wait
    // for that.
    for (size_t at = 4; at < bytes.getSize(); ++at)
    {
        auto flipped = bytes;
        static_cast<uint8_t*> (flipped.getData())[at] ^= 0x10;
        juce::MemoryInputStream source (flipped, false);
        SerializationInputStream in (source);
        EXPECT_TRUE (in.isDamaged()) << "byte " << at;
    }

    // In turn: the tag alone, half a digest, a digest without a body, and a body one byte short.
    for (size_t cut : { size_t (4), size_t (12), size_t (20), bytes.getSize() - 1 })
    {
        juce::MemoryInputStream source (bytes.getData(), cut, false);
        SerializationInputStream in (source);
        EXPECT_TRUE (in.isDamaged()) << "cut at " << cut;
    }
}

TEST (SerializationContainer, FailedTargetWriteIsReported)
{
    const auto payload = payloadOf ({ 1, 2, 3 });

    // None of these sizes holds a container: 20 bytes come before the body, so 21 leaves room for
    // one byte of it. The flush comes before the check because it is what completes the writing.
    for (size_t room : { size_t (0), size_t (3), size_t (10), size_t (21) })
    {
        FullTarget target (room);
        SerializationOutputStream out (&target);
        out.write (payload.getData(), payload.getSize());
        out.flush();
        EXPECT_FALSE (out.succeeded()) << room;
    }

    juce::MemoryOutputStream fine;
    SerializationOutputStream out (&fine);
    out.writeInt (3);
    out.flush();
    EXPECT_TRUE (out.succeeded());

    // A null target counts as failed from the start, before any write.
    SerializationOutputStream nowhere (nullptr);
    EXPECT_FALSE (nowhere.succeeded());
}

TEST (StreamVectors, Int64LayoutAndRoundTrip)
{
    juce::MemoryOutputStream out;
    // Each value is split into two 32-bit halves, low half first: -1 gives -1 and -1, while 1 <<
    // 40 gives 0 and 1 << 8 = 256.
    writeInt64Vector ({ -1, int64_t (1) << 40 }, out);

    juce::MemoryInputStream halvesIn (out.getData(), out.getDataSize(), false);
    EXPECT_EQ (halvesIn.readInt(), 4) << "twice the number of values";
    for (int expected : { -1, -1, 0, 256 })
        EXPECT_EQ (halvesIn.readInt(), expected);

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    std::vector<int64_t> values { 99 };
    readInt64Vector (values, in);
    EXPECT_EQ (values, (std::vector<int64_t> { -1, int64_t (1) << 40 })) << "replaces, does not append";

    // An odd number of halves (damaged data) keeps the whole pairs only.
    juce::MemoryOutputStream odd;
    // 7 and 0 pair up to the value 7; the 9 has no high half and is dropped.
    writeIntVector ({ 7, 0, 9 }, odd);
    juce::MemoryInputStream oddIn (odd.getData(), odd.getDataSize(), false);
    readInt64Vector (values, oddIn);
    EXPECT_EQ (values, std::vector<int64_t> { 7 });
}

TEST (StreamVectors, HostileCountsEndTheVectorWithinTheData)
{
    struct Case { int32_t count; int extraBytes; };

    // The counts are negative, far too large, or just too large: three floats need 12 bytes and 8
    // follow.
    for (const auto& c : { Case { -1, 8 }, Case { 0x7fffffff, 8 }, Case { 1000000000, 6 }, Case { 3, 8 } })
    {
        juce::MemoryOutputStream out;
        out.writeInt (c.count);
        for (int i = 0; i < c.extraBytes; ++i)
            out.writeByte (1);

        // A stream of known length refuses the count at once; the position moves past it only.
        {
            juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
            std::vector<float> floats;
            readFloatVector (floats, in);
            EXPECT_TRUE (floats.empty()) << c.count;
            EXPECT_EQ (in.getPosition(), 4) << c.count;
        }

        // Behind a compressed container the length is unknown: the readers stop where the data ends.
        const auto bytes = containerOf (out.getMemoryBlock());
        juce::MemoryInputStream source (bytes, false);
        SerializationInputStream in (source);
        std::vector<Note> notes;
        // A note takes 14 bytes, so neither 6 nor 8 bytes hold a whole one and the result is empty
        // for each count.
        readNoteVector (notes, in);
        EXPECT_TRUE (notes.empty()) << c.count;
    }
}

TEST (CheckedInputStream, StringsThatAreNoValidUtf8ReadEmptyAndMarkTheDataDamaged)
{
    struct Case { std::vector<uint8_t> bytes; juce::String expected; bool damaged; };
    // Invalid text is dropped as a whole, even a valid part before the fault, whereas valid text
    // without a terminator is kept and still flagged. An empty string alone therefore does not
    // tell damage from an empty text.
    const Case cases[] = {
        { { 'a', 0xC3, 0xA9, 0 }, juce::String::fromUTF8 ("a\xC3\xA9"), false },
        { { 0xC3, 0 }, {}, true },                       // a lead byte without its continuation
        { { 0xF0, 0x9F, 0x98, 0 }, {}, true },           // a four-byte sequence cut short
        { { 0x80, 'x', 0 }, {}, true },                  // a continuation byte alone
        { { 'a', 'b' }, "ab", true },                    // no terminator: the stream ends first
    };

    for (const auto& c : cases)
    {
        juce::MemoryInputStream source (c.bytes.data(), c.bytes.size(), false);
        CheckedInputStream input (source);
        // The string is read first, since the flag reports on what has been read so far.
        EXPECT_EQ (input.readString(), c.expected);
        EXPECT_EQ (input.isDamaged(), c.damaged);
    }
}
