/*
 * Stores an analysis result as a plain sequence of fields and reads it back. The stream has no
 * tags, so writer and reader must name the same fields in the same order and types; a change to
 * one without the other shifts what follows. Unvoiced segments are packed in pairs into 64-bit
 * values on the way out and unpacked on the way in.
 */
#include "persistence/AnalysisResultBlock.h"

#include "persistence/StreamVectors.h"

namespace
{
    // The casts through uint32_t prevent sign extension, which for a negative first value would
    // set the upper half to ones. The pair (3, 5) becomes 5 x 2^32 + 3 = 21474836483.
    int64_t packSegment (const std::pair<int32_t, int32_t>& segment)
    {
        return static_cast<int64_t> (static_cast<uint64_t> (static_cast<uint32_t> (segment.first))
                                     | (static_cast<uint64_t> (static_cast<uint32_t> (segment.second)) << 32));
    }

    // Cuts the value at the same place as packSegment and restores the signs: a low half of
    // 0xffffffff reads as -1.
    std::pair<int32_t, int32_t> unpackSegment (int64_t packed)
    {
        const auto bits = static_cast<uint64_t> (packed);
        return { static_cast<int32_t> (static_cast<uint32_t> (bits & 0xffffffffu)),
                 static_cast<int32_t> (static_cast<uint32_t> (bits >> 32)) };
    }
}

void writeAnalysisResultBlock (const PitchTrackResult& result, juce::OutputStream& output)
{
    output.writeDouble (result.sampleRate);
    output.writeInt (result.blockSize);
    output.writeInt (result.hopSize);
    output.writeInt (result.endPadding);
    output.writeString (result.sourceId);
    writeFloatVector (result.pitchCurve, output);
    writeBoolVector (result.voiced, output);
    writeBoolVector (result.silent, output);

    std::vector<int64_t> segments;
    segments.reserve (result.unvoicedSegments.size());
    for (const auto& segment : result.unvoicedSegments)
        segments.push_back (packSegment (segment));
    writeInt64Vector (segments, output);

    writeFloatVector (result.zeroCrossingRate, output);
    writeFloatVector (result.framePeak, output);
    writeFloatVector (result.framePeakAbs, output);
    writeNoteVector (result.notes, output);
    writeFloatVector (result.onsetStrength, output);
    output.writeBool (result.channelsDiffer);
}

PitchTrackResult readAnalysisResultBlock (juce::InputStream& input)
{
    PitchTrackResult result;
    result.sampleRate = input.readDouble();
    result.blockSize = input.readInt();
    result.hopSize = input.readInt();
    result.endPadding = input.readInt();
    result.sourceId = input.readString();
    readFloatVector (result.pitchCurve, input);
    readBoolVector (result.voiced, input);
    readBoolVector (result.silent, input);

    // Read at the point where the writer put them, between the silent flags and the zero crossing
    // rate.
    std::vector<int64_t> segments;
    readInt64Vector (segments, input);
    for (const auto packed : segments)
        result.unvoicedSegments.push_back (unpackSegment (packed));

    readFloatVector (result.zeroCrossingRate, input);
    readFloatVector (result.framePeak, input);
    readFloatVector (result.framePeakAbs, input);
    readNoteVector (result.notes, input);
    readFloatVector (result.onsetStrength, input);
    result.channelsDiffer = input.readBool();
    return result;
}
