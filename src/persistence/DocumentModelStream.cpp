// The stored form of a DocumentModel: its sources, clips, harmony timelines, tempo and reference.

#include "model/DocumentModel.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "persistence/CheckedInputStream.h"
#include "persistence/StreamVectors.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Holds the place of a field that read skips, so the values after it keep their position.
    constexpr int32_t unusedField = 0;
    // The smallest clip possible: two ids, six doubles, two frame numbers and the end byte of an
    // empty name, 65 bytes in total. Update it with writeClip, or valid counts may be refused.
    constexpr int64_t storedClipBytes = 4 + 4 + 6 * 8 + 4 + 4 + 1;
    constexpr int64_t storedSourceBytes = 4 + 4;
    constexpr int64_t storedRangeBytes = 8;

    // Times beyond this (seconds) or not finite only come from damaged data; they would not even
    // convert to the single-precision times the clips compute with.
    constexpr double largestStoredTime = 1.0e7;

    // Hosts stretch regions by a few times at most; far beyond, a render would run for hours or
    // write hours of audio for seconds on the timeline.
    constexpr double largestStretch = 16.0;

    bool isUsableTime (double value) noexcept
    {
        return std::isfinite (value) && std::abs (value) <= largestStoredTime;
    }

    bool isUsableStretch (double value) noexcept
    {
        return value >= 1.0 / largestStretch && value <= largestStretch;   // false for NaN
    }

    // Holds a clip's values until the whole stream has been checked; Clip objects are made from it
    // only then.
    struct StoredClip
    {
        int32_t id = 0;
        int32_t sourceId = 0;
        double start = 0.0, end = 0.0, hostEnd = 0.0, sourceStart = 0.0, sourceEnd = 0.0, stretch = 1.0;
        juce::String name;

        bool isUsable() const noexcept
        {
            return isUsableTime (start) && isUsableTime (end) && isUsableTime (hostEnd)
                && isUsableTime (sourceStart) && isUsableTime (sourceEnd) && isUsableStretch (stretch);
        }
    };

    // Must read in the order of writeClip.
    StoredClip readClip (juce::InputStream& input)
    {
        StoredClip clip;
        clip.id = input.readInt();
        clip.sourceId = input.readInt();
        clip.start = input.readDouble();
        clip.end = input.readDouble();
        clip.hostEnd = input.readDouble();
        clip.sourceStart = input.readDouble();
        clip.sourceEnd = input.readDouble();
        clip.stretch = input.readDouble();
        input.readInt();   // first and last frame: derived again from the times
        input.readInt();
        clip.name = input.readString();
        return clip;
    }

    // The two frame numbers are part of the format although readClip ignores them; without them
    // the name would be read from the wrong place.
    void writeClip (int32_t clipId, const Clip& clip, juce::OutputStream& output)
    {
        output.writeInt (clipId);
        output.writeInt (clip.sourceId);
        output.writeDouble (clip.start);
        output.writeDouble (clip.end);
        output.writeDouble (clip.hostEnd);
        output.writeDouble (clip.sourceStart);
        output.writeDouble (clip.sourceEnd);
        output.writeDouble (clip.stretch);
        output.writeInt (clip.firstFrame);
        output.writeInt (clip.lastFrame);
        output.writeString (clip.name);
    }
}

// Looks at the current clips only, so a source used just by removed clips counts as having none.
bool DocumentModel::sourceHasClip (int32_t sourceId) const
{
    return std::any_of (clips.begin(), clips.end(), [sourceId] (const auto& entry) { return entry.second->sourceId == sourceId; });
}

void DocumentModel::write (juce::OutputStream& output, bool boundToAraTrack) const
{
    // Two zero counts stand for no sources and no clips, so the reader's loops pass over them;
    // harmony rows, tempo and reference are still written below.
    if (boundToAraTrack)
    {
        output.writeInt (0);
        output.writeInt (0);
    }
    else
    {
        // Counted with the same test as the loop below. If the two differed, the reader would take
        // too many or too few sources and lose its place.
        const auto stored = std::count_if (sources.begin(), sources.end(),
                                           [this] (const auto& entry) { return sourceHasClip (entry.first); });
        output.writeInt (static_cast<int> (stored));

        for (const auto& [sourceId, source] : sources)
        {
            if (sourceHasClip (sourceId))
            {
                output.writeInt (sourceId);
                source->write (output);
            }
        }

        output.writeInt (static_cast<int> (clips.size()));

        for (const auto& [clipId, clip] : clips)
            writeClip (clipId, *clip, output);
    }

    output.writeInt (unusedField);

    output.writeInt (static_cast<int> (harmonyTimelines.size()));

    for (const auto& row : harmonyTimelines)
    {
        output.writeInt (static_cast<int> (row.size()));

        for (const auto& range : row)
        {
            output.writeFloat (range.start);
            output.writeFloat (range.end);
        }
    }

    output.writeDouble (tempo);
    output.writeFloat (referenceFrequency);
}

// Returns false for damaged data or an unusable tempo or reference. Ids in missingClipIds send
// their clips to the removed clips.
bool DocumentModel::read (juce::InputStream& stream, int32_t, const std::set<int32_t>& missingClipIds)
{
    // Everything is read and checked before the model changes: damaged data leaves it as it was.
    CheckedInputStream input (stream);

    // A count the stream cannot hold is damage, not a shorter list.
    const auto countOf = [&input] (int64_t minItemBytes)
    {
        bool refused = false;
        // The smallest item size lets the count be checked before a loop relies on it; a refused
        // count marks the stream, which ends the loops and fails the read.
        const auto count = readItemCount (input, minItemBytes, &refused);

        if (refused)
            input.markDamaged();

        return count;
    };

    std::map<int32_t, std::unique_ptr<SourceData>> readSources;

    for (int32_t i = 0, count = countOf (storedSourceBytes); i < count && ! input.isDamaged(); ++i)
    {
        const auto sourceId = input.readInt();
        auto source = SourceData::readChecked (this, input, 1);

        // The first source with an id wins. A repeated one has still been read in full, so the
        // stream stands at the next entry, and is then dropped.
        if (source == nullptr)
            input.markDamaged();
        else if (readSources.count (sourceId) == 0)
            readSources[sourceId] = std::move (source);
    }

    std::vector<StoredClip> readClips;

    for (int32_t i = 0, count = countOf (storedClipBytes); i < count && ! input.isDamaged(); ++i)
    {
        // Checked as soon as it is read, so one unusable time or stretch stops the loop and
        // refuses the whole state.
        readClips.push_back (readClip (input));

        if (! readClips.back().isUsable())
            input.markDamaged();
    }

    // Skips the unused field between clips and harmony rows.
    input.readInt();

    HarmonyRows rows;

    // A row takes at least the four bytes of its own range count, even when it is empty.
    for (int32_t i = 0, count = countOf (4); i < count && ! input.isDamaged(); ++i)
    {
        auto& row = rows.emplace_back();

        for (int32_t k = 0, ranges = countOf (storedRangeBytes); k < ranges && ! input.isDamaged(); ++k)
        {
            const auto start = input.readFloat();
            row.push_back ({ start, input.readFloat() });
        }
    }

    const auto storedTempo = input.readDouble();
    const auto storedReference = input.readFloat();

    // Both divide and take logarithms later: only positive, finite values are real ones.
    // Far beyond any music they would also draw millions of grid lines.
    const bool usableTempo = storedTempo >= 1.0 && storedTempo <= 10000.0;
    // A NaN fails these comparisons too and so counts as unusable.
    const bool usableReference = storedReference >= 1.0f && storedReference <= 20000.0f;

    // The last exit: from here on the model changes and the read succeeds.
    if (input.isDamaged() || ! usableTempo || ! usableReference)
        return false;

    initTables();

    for (auto& [sourceId, source] : readSources)
    {
        // Sources the model already holds are kept, and in ARA mode none of the stored ones are
        // taken over.
        if (sources.count (sourceId) != 0 || isAraMode())
            continue;

        // insertSource receives no separate id, so the source has to carry its own by then.
        source->id = sourceId;
        insertSource (std::move (source));
    }

    for (const auto& stored : readClips)
    {
        auto& target = missingClipIds.count (stored.id) != 0 ? removedClips : clips;

        // An id already present keeps its clip, so neither an existing clip nor the first of two
        // stored ones is replaced.
        if (target.count (stored.id) != 0)
            continue;

        auto clip = std::make_unique<Clip> (this, stored.sourceId, stored.start, stored.end, stored.sourceStart,
                                            stored.sourceEnd, stored.stretch, stored.name);
        // The constructor does not take the host end, so it is set here, ahead of the updates that
        // bring the clip's derived values in line.
        clip->hostEnd = stored.hostEnd;
        clip->updateStartFrame();
        clip->updateEnd();
        target[stored.id] = std::move (clip);
    }

    restoreHarmonyTimelines (std::move (rows));
    tempo = storedTempo;
    referenceFrequency = storedReference;

    restoredFromState = true;
    // Runs after sources, clips and harmony rows are in place, so the rebuilt data covers the
    // complete state.
    rebuildClipOverlaps();
    rebuildHiddenRanges (true);
    updateMaxLevel();
    return true;
}

// Looks up the source id for the modification, then the source. If either is missing it returns
// false and has written nothing. The id itself is not written, only the source's data.
bool DocumentModel::writeSourceReference (HostObject modification, const std::map<HostObject, int32_t>& sourceIds,
                                          juce::OutputStream& output) const
{
    const auto entry = sourceIds.find (modification);
    const auto* source = entry != sourceIds.end() ? findSource (entry->second) : nullptr;

    if (source == nullptr)
        return false;

    source->write (output);
    return true;
}
