/*
 * Encodes and decodes counted vectors with fixed-width elements. The readers share one path: take
 * the count, check it against the bytes the stream says remain, then fetch bounded pieces and
 * decode each whole element. Writers and readers agree on element sizes only by their code, so a
 * layout must change on both sides at once. List readers with items of varying size use
 * readItemCount instead and loop themselves.
 */
#include "StreamVectors.h"

#include <algorithm>
#include <cstring>

namespace
{
    // Reads of unknown-length streams go in pieces of this many bytes, so a hostile count never
    // allocates more than the stream really delivers.
    constexpr int64_t readPieceBytes = 1 << 16;

    /** Whether count items of itemBytes may be read: false when the stream knows it holds fewer. */
    bool countFits (int32_t count, int64_t itemBytes, juce::InputStream& input)
    {
        // A count of 0 also ends here: there is nothing to read and the vector stays as it was.
        if (count <= 0)
            return false;

        const auto total = input.getTotalLength();

        // A negative total means the length is unknown. The count passes, and readItems stops when
        // a read comes back short.
        if (total < 0)
            return true;

        const auto remaining = static_cast<uint64_t> (std::max<int64_t> (0, total - input.getPosition()));
        // Computed in 64 bits, as a large count times its item size would overflow 32. Three notes
        // of 14 bytes need 42, so with 40 bytes left the whole vector is refused, not shortened to
        // two.
        return static_cast<uint64_t> (count) * static_cast<uint64_t> (itemBytes) <= remaining;
    }

    /** Reads up to count items of itemBytes each and appends each decoded one. */
    template <typename Value, typename Decode>
    void readItems (std::vector<Value>& values, int32_t count, int itemBytes, juce::InputStream& input, Decode&& decode)
    {
        std::vector<char> piece;
        int64_t left = int64_t (count) * itemBytes;
        // Rounded down to whole items so that none straddles two pieces: for 14-byte notes 65536
        // becomes 65534, which is 4681 notes.
        const auto pieceBytes = readPieceBytes - readPieceBytes % itemBytes;

        while (left > 0)
        {
            const auto wanted = static_cast<int> (std::min (left, pieceBytes));
            piece.resize (static_cast<size_t> (wanted));
            const auto got = input.read (piece.data(), wanted);

            // Only complete items are decoded. If 30 bytes arrive for 14-byte items, two are
            // appended and the last 2 bytes are dropped.
            for (int i = 0; i + itemBytes <= got; i += itemBytes)
                values.push_back (decode (piece.data() + i));

            // A short read is taken as the end of the data, so items appended so far stay and no
            // further read is tried.
            if (got < wanted)
                return;

            left -= wanted;
        }
    }
}

//==============================================================================
void writeFloatVector (const std::vector<float>& values, juce::OutputStream& output)
{
    output.writeInt (static_cast<int> (values.size()));
    for (auto value : values)
        output.writeFloat (value);
}

void writeIntVector (const std::vector<int32_t>& values, juce::OutputStream& output)
{
    output.writeInt (static_cast<int> (values.size()));
    for (auto value : values)
        output.writeInt (value);
}

void writeBoolVector (const std::vector<bool>& values, juce::OutputStream& output)
{
    output.writeInt (static_cast<int> (values.size()));
    for (bool value : values)
        output.writeBool (value);
}

void writeInt64Vector (const std::vector<int64_t>& values, juce::OutputStream& output)
{
    // Counting halves instead of values gives the same layout as an int vector, which lets
    // readInt64Vector reuse readIntVector. Three values are stored with count 6, low half first.
    output.writeInt (static_cast<int> (values.size() * 2));

    for (auto value : values)
    {
        const auto bits = static_cast<uint64_t> (value);
        output.writeInt (static_cast<int> (static_cast<uint32_t> (bits)));
        output.writeInt (static_cast<int> (static_cast<uint32_t> (bits >> 32)));
    }
}

void writeNoteVector (const std::vector<Note>& notes, juce::OutputStream& output)
{
    output.writeInt (static_cast<int> (notes.size()));

    for (const auto& note : notes)
    {
        // Fields are written one at a time, so struct padding never reaches the stream. They take
        // 4 + 4 + 4 + 1 + 1 = 14 bytes, which must equal noteBytes in readNoteVector.
        output.writeInt (note.firstFrame);
        output.writeInt (note.endFrame);
        output.writeFloat (note.pitch);
        output.writeBool (note.reservedFlagA);
        output.writeBool (note.reservedFlagB);
    }
}

//==============================================================================
void readFloatVector (std::vector<float>& values, juce::InputStream& input)
{
    const auto count = input.readInt();

    if (countFits (count, 4, input))
        readItems (values, count, 4, input, [] (const char* bytes)
        {
            // The bits are assembled as a little-endian integer, independent of the host's byte
            // order, and then copied into the float; a numeric conversion would change the value.
            const auto bits = juce::ByteOrder::littleEndianInt (bytes);
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        });
}

void readIntVector (std::vector<int32_t>& values, juce::InputStream& input)
{
    const auto count = input.readInt();

    if (countFits (count, 4, input))
        readItems (values, count, 4, input, [] (const char* bytes)
        {
            return static_cast<int32_t> (juce::ByteOrder::littleEndianInt (bytes));
        });
}

void readBoolVector (std::vector<bool>& values, juce::InputStream& input)
{
    const auto count = input.readInt();

    if (countFits (count, 1, input))
        readItems (values, count, 1, input, [] (const char* byte) { return *byte != 0; });
}

void readInt64Vector (std::vector<int64_t>& values, juce::InputStream& input)
{
    std::vector<int32_t> halves;
    readIntVector (halves, input);
    // Cleared even when the count was refused, so the result is then empty and does not keep old
    // values.
    values.clear();
    values.reserve (halves.size() / 2);

    // An odd half left over only comes from damaged data: it is dropped.
    for (size_t i = 0; i + 1 < halves.size(); i += 2)
        values.push_back (static_cast<int64_t> ((static_cast<uint64_t> (static_cast<uint32_t> (halves[i + 1])) << 32)
                                                | static_cast<uint32_t> (halves[i])));
}

void readNoteVector (std::vector<Note>& notes, juce::InputStream& input)
{
    constexpr int noteBytes = 14;
    const auto count = input.readInt();

    if (countFits (count, noteBytes, input))
        readItems (notes, count, noteBytes, input, [] (const char* bytes)
        {
            Note note;
            // The offsets 0, 4, 8, 12 and 13 follow the order in writeNoteVector.
            note.firstFrame = static_cast<int32_t> (juce::ByteOrder::littleEndianInt (bytes));
            note.endFrame = static_cast<int32_t> (juce::ByteOrder::littleEndianInt (bytes + 4));
            const auto bits = juce::ByteOrder::littleEndianInt (bytes + 8);
            std::memcpy (&note.pitch, &bits, sizeof (note.pitch));
            note.reservedFlagA = bytes[12] != 0;
            note.reservedFlagB = bytes[13] != 0;
            return note;
        });
}

int32_t readItemCount (juce::InputStream& input, int64_t minItemBytes, bool* refused)
{
    const auto count = input.readInt();
    auto usable = std::max<int32_t> (0, count);
    const auto total = input.getTotalLength();

    if (total >= 0)
    {
        const auto remaining = std::max<int64_t> (0, total - input.getPosition());
        // Unlike countFits, this lowers the count instead of refusing it: 10 items of 24 bytes
        // with 100 bytes left become 4. The inner maximum avoids a division by zero for an item
        // size of 0.
        usable = static_cast<int32_t> (std::min<int64_t> (usable, remaining / std::max<int64_t> (1, minItemBytes)));
    }

    // Compared with the raw count, so a negative one raised to 0 is reported too, while a stored 0
    // is not. The flag is never reset, so one variable can collect the result of several calls.
    if (refused != nullptr && usable != count)
        *refused = true;

    return usable;
}
