// The stored form of a SourceData, shared by the editor state and the ARA archive.

#include "model/SourceData.h"

#include "model/PitchTrackResult.h"
#include "persistence/CheckedInputStream.h"
#include "persistence/StreamVectors.h"

#include <type_traits>

namespace
{
    // An unvoiced range is stored as one int64: first frame in the low half, last in the high.
    std::vector<int64_t> packRanges (const std::vector<std::pair<int32_t, int32_t>>& ranges)
    {
        std::vector<int64_t> packed;
        packed.reserve (ranges.size());

        // Both halves pass through uint32_t because a negative first would otherwise sign-extend
        // and overwrite the high half. The range 2 to 5 becomes 5 * 4294967296 + 2 = 21474836482.
        for (const auto& [first, last] : ranges)
            packed.push_back (static_cast<int64_t> ((static_cast<uint64_t> (static_cast<uint32_t> (last)) << 32)
                                                    | static_cast<uint32_t> (first)));
        return packed;
    }

    std::vector<std::pair<int32_t, int32_t>> unpackRanges (const std::vector<int64_t>& packed)
    {
        std::vector<std::pair<int32_t, int32_t>> ranges;
        ranges.reserve (packed.size());

        for (auto value : packed)
        {
            // Reverses packRanges: narrowing to uint32_t keeps the low half and the shift brings
            // down the high one, so 21474836482 gives back 2 and 5. Working unsigned keeps the
            // shift free of sign bits.
            const auto bits = static_cast<uint64_t> (value);
            ranges.emplace_back (static_cast<int32_t> (static_cast<uint32_t> (bits)),
                                 static_cast<int32_t> (static_cast<uint32_t> (bits >> 32)));
        }
        return ranges;
    }

    template <typename Value>
    void writeCurve (const FrameCurve<Value>& curve, juce::OutputStream& output)
    {
        // The branch is chosen at compile time because each vector writer accepts just its own
        // element type. Either way the curve is stored as a count followed by 4 bytes per frame.
        if constexpr (std::is_same_v<Value, float>)
            writeFloatVector (curve.values(), output);
        else
            writeIntVector (curve.values(), output);
    }

    template <typename Value>
    void readCurve (FrameCurve<Value>& curve, juce::InputStream& input)
    {
        // The vector readers append, so they get a fresh vector and the curve is assigned from the
        // result. A refused count therefore assigns an empty vector instead of leaving the earlier
        // values in place.
        std::vector<Value> values;

        if constexpr (std::is_same_v<Value, float>)
            readFloatVector (values, input);
        else
            readIntVector (values, input);

        curve.assign (std::move (values));
    }

    void writeOvertones (const std::vector<FrameCurve<float>>& overtones, juce::OutputStream& output)
    {
        output.writeInt (static_cast<int> (overtones.size()));
        for (const auto& curve : overtones)
            writeCurve (curve, output);
    }

    void readOvertones (std::vector<FrameCurve<float>>& overtones, juce::InputStream& input)
    {
        // The smallest stored curve is its own int32 count with no values, hence 4 bytes. With 20
        // bytes left, a stream of known length allows at most 5 curves; with an unknown length the
        // exhaustion test ends the loop.
        const auto count = readItemCount (input, 4);

        for (int32_t i = 0; i < count && ! input.isExhausted(); ++i)
        {
            overtones.emplace_back();
            readCurve (overtones.back(), input);
        }
    }
}

void SourceData::write (juce::OutputStream& output) const
{
    // The fields carry no names or tags, so their order and widths are the format. A field added,
    // removed or moved here shifts everything behind it and needs the same change in read.
    output.writeInt (id);
    writeFloatVector (originalLevel, output);
    writeCurve (level, output);
    writeCurve (gain, output);
    writeFloatVector (rawPitch, output);
    writeCurve (originalPitch, output);
    writeCurve (pitch, output);
    writeCurve (formantShift, output);
    writeCurve (frameTimes, output);
    writeCurve (frameHops, output);
    writeFloatVector (reservedCurve, output);
    writeFloatVector (framePeak, output);
    writeBoolVector (voiced, output);
    writeBoolVector (silent, output);

    // Goes out as an int64 vector, so the stored count is twice the number of ranges.
    writeInt64Vector (packRanges (unvoicedSegments), output);

    writeCurve (frameEditCounts, output);
    writeNoteVector (notes, output);
    writeNoteVector (originalNotes, output);
    writeFloatVector (onsetStrength, output);

    // Each segment takes six int32 values, 24 bytes, the item size that read passes to
    // readItemCount.
    output.writeInt (static_cast<int> (segments.size()));
    for (const auto& s : segments)
        for (auto value : { s.start, s.attackEnd, s.releaseStart, s.end, s.pitchRangeStart, s.pitchRangeEnd })
            output.writeInt (value);

    writeOvertones (originalOvertoneMagnitudes, output);
    writeOvertones (overtoneMagnitudes, output);
    output.writeBool (channelsDiffer);
    output.writeBool (highVoice);
    output.writeDouble (sampleRate);
    output.writeBool (highRate);
    output.writeInt (hopSize);
    output.writeInt (analysisBlockSize);
    output.writeFloat (timeShift.load());
}

std::unique_ptr<SourceData> SourceData::read (DocumentModel* owningModel, juce::InputStream& input, int32_t)
{
    // The constructor arguments only provide an object to fill; the id 0, for one, is replaced by
    // the first value read. This function does not report short or damaged input but returns
    // whatever could be filled in, which is why readChecked adds its tests afterwards.
    auto source = std::make_unique<SourceData> (owningModel, 0, PitchTrackResult(), 440.0f);
    auto& s = *source;

    // The readers append: each vector starts empty.
    const auto replaceWith = [&input] (auto& values, auto reader)
    {
        values.clear();
        reader (values, input);
    };

    // From here the reads mirror write field by field. One read of the wrong width would make all
    // later fields start at the wrong byte.
    s.id = input.readInt();
    replaceWith (s.originalLevel, readFloatVector);
    readCurve (s.level, input);
    readCurve (s.gain, input);
    replaceWith (s.rawPitch, readFloatVector);
    readCurve (s.originalPitch, input);
    readCurve (s.pitch, input);
    readCurve (s.formantShift, input);
    readCurve (s.frameTimes, input);
    readCurve (s.frameHops, input);
    replaceWith (s.reservedCurve, readFloatVector);
    replaceWith (s.framePeak, readFloatVector);
    replaceWith (s.voiced, readBoolVector);
    replaceWith (s.silent, readBoolVector);

    // The pairs are packed in the stream, so they are read into a temporary vector and unpacked
    // from there.
    std::vector<int64_t> packedRanges;
    readInt64Vector (packedRanges, input);
    s.unvoicedSegments = unpackRanges (packedRanges);

    readCurve (s.frameEditCounts, input);
    replaceWith (s.notes, readNoteVector);
    replaceWith (s.originalNotes, readNoteVector);
    replaceWith (s.onsetStrength, readFloatVector);

    s.segments.clear();
    // A segment needs 24 bytes, so 60 remaining bytes allow at most 2 of them when the length is
    // known. The exhaustion test covers streams that cannot tell their length.
    for (int32_t i = 0, count = readItemCount (input, 24); i < count && ! input.isExhausted(); ++i)
    {
        NoteSegment segment;
        // The pointers must list the fields in the order in which write emits them, since nothing
        // in the stream tells the six integers apart.
        for (auto* field : { &segment.start, &segment.attackEnd, &segment.releaseStart, &segment.end,
                             &segment.pitchRangeStart, &segment.pitchRangeEnd })
            *field = input.readInt();
        s.segments.push_back (segment);
    }

    // readOvertones appends curves, so the list is emptied first, as is the second one below.
    s.originalOvertoneMagnitudes.clear();
    readOvertones (s.originalOvertoneMagnitudes, input);
    s.overtoneMagnitudes.clear();
    readOvertones (s.overtoneMagnitudes, input);
    s.channelsDiffer = input.readBool();
    s.highVoice = input.readBool();
    s.sampleRate = input.readDouble();
    s.highRate = input.readBool();
    s.hopSize = input.readInt();
    s.analysisBlockSize = input.readInt();
    s.timeShift.store (input.readFloat());

    // Called only after the last stored field is in place, so it works on the loaded values and
    // not on those from construction.
    s.rebuildDerived();
    return source;
}

std::unique_ptr<SourceData> SourceData::readChecked (DocumentModel* owningModel, juce::InputStream& input,
                                                     int32_t archiveVersion)
{
    // All reading goes through this wrapper, so its damage state covers the whole source and is
    // meaningful only once read has returned.
    CheckedInputStream checked (input);
    auto source = read (owningModel, checked, archiveVersion);

    // The null test must precede isConsistent, which is called through the pointer. On rejection
    // the partly filled source is destroyed here and the caller receives null, though the input
    // has already been advanced.
    if (checked.isDamaged() || source == nullptr || ! source->isConsistent())
        return nullptr;

    return source;
}
