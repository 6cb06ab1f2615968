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
        if (count <= 0)
            return false;

        const auto total = input.getTotalLength();

        if (total < 0)
            return true;

        const auto remaining = static_cast<uint64_t> (std::max<int64_t> (0, total - input.getPosition()));
        return static_cast<uint64_t> (count) * static_cast<uint64_t> (itemBytes) <= remaining;
    }

    /** Reads up to count items of four bytes and appends each decoded one. */
    template <typename Value, typename Decode>
    void readFourByteItems (std::vector<Value>& values, int32_t count, juce::InputStream& input, Decode&& decode)
    {
        std::vector<char> piece;
        int64_t left = int64_t (count) * 4;

        while (left > 0)
        {
            const auto wanted = static_cast<int> (std::min (left, readPieceBytes));
            piece.resize (static_cast<size_t> (wanted));
            const auto got = input.read (piece.data(), wanted);

            for (int i = 0; i + 4 <= got; i += 4)
                values.push_back (decode (piece.data() + i));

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

void writeNoteVector (const std::vector<Note>& notes, juce::OutputStream& output)
{
    output.writeInt (static_cast<int> (notes.size()));

    for (const auto& note : notes)
    {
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
        readFourByteItems (values, count, input, [] (const char* bytes)
        {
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
        readFourByteItems (values, count, input, [] (const char* bytes)
        {
            return static_cast<int32_t> (juce::ByteOrder::littleEndianInt (bytes));
        });
}

void readBoolVector (std::vector<bool>& values, juce::InputStream& input)
{
    const auto count = input.readInt();

    if (! countFits (count, 1, input))
        return;

    for (int32_t i = 0; i < count && ! input.isExhausted(); ++i)
        values.push_back (input.readByte() != 0);
}

void readNoteVector (std::vector<Note>& notes, juce::InputStream& input)
{
    constexpr int64_t noteBytes = 14;
    const auto count = input.readInt();

    if (! countFits (count, noteBytes, input))
        return;

    for (int32_t i = 0; i < count && ! input.isExhausted(); ++i)
    {
        Note note;
        note.firstFrame = input.readInt();
        note.endFrame = input.readInt();
        note.pitch = input.readFloat();
        note.reservedFlagA = input.readBool();
        note.reservedFlagB = input.readBool();
        notes.push_back (note);
    }
}
