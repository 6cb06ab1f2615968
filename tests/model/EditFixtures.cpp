/*
 * Copies a session's document into an ordered list of named byte blocks and finds the first block
 * where two such copies part. The constructor walks sources, live clips, harmony timelines and
 * processing regions in a fixed order and sends their values through one function that stores raw
 * bytes, so snapshots of like documents line up index by index. Next to this are a check of a
 * source's live curves against their backups, and a builder of edit records with known values.
 */
#include "EditFixtures.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "session/EditingSession.h"

#include <cmath>
#include <cstring>
#include <set>

namespace
{
    template <typename Value>
    std::vector<Value> plain (const FrameCurve<Value>& curve) { return curve.values(); }

    // Flattens the segments to integers, so the snapshot compares their values and not the raw
    // bytes of a struct, which may include padding.
    std::vector<int32_t> segmentInts (const std::vector<NoteSegment>& segments)
    {
        std::vector<int32_t> values;
        for (const auto& s : segments)
            SegmentValues::append (values, s);
        return values;
    }
}

// An empty block still gets its name and place in the list, so a curve that became empty shows up
// as a difference of that part. The pointer is advanced only when there are bytes, as an empty
// container may give null.
void DocumentSnapshot::add (const juce::String& name, const void* data, size_t bytes)
{
    const auto* first = static_cast<const uint8_t*> (data);
    parts.push_back ({ name, bytes > 0 ? std::vector<uint8_t> (first, first + bytes) : std::vector<uint8_t> {} });
}

template <typename Container>
void DocumentSnapshot::addValues (const juce::String& name, const Container& values)
{
    add (name, values.data(), values.size() * sizeof (values[0]));
}

void DocumentSnapshot::addSource (const SourceData& s, bool withDrawnSpan)
{
    const auto prefix = "source " + juce::String (s.id) + " ";
    const auto curve = [&] (const char* name, const auto& values) { addValues (prefix + name, values); };

    curve ("pitch", plain (s.pitch));
    curve ("pitchBackup", s.pitchBackup);
    curve ("originalPitch", plain (s.originalPitch));
    curve ("level", plain (s.level));
    curve ("levelBackup", s.levelBackup);
    curve ("loudness", s.loudness);
    curve ("gain", plain (s.gain));
    curve ("formantShift", plain (s.formantShift));
    curve ("formantShiftBackup", s.formantShiftBackup);
    curve ("frameTimes", plain (s.frameTimes));
    curve ("frameTimesBackup", s.frameTimesBackup);
    curve ("frameHops", plain (s.frameHops));
    curve ("frameHopsBackup", s.frameHopsBackup);
    curve ("frameEditCounts", plain (s.frameEditCounts));
    curve ("deviationWeights", s.deviationWeights);

    for (size_t k = 0; k < s.overtoneMagnitudes.size(); ++k)
    {
        // The raw text pointer belongs to a temporary string that lives until the end of this
        // statement; the call builds its own prefixed name before that. The backup below is read
        // at the same index, so it must have at least as many overtones as the live list.
        curve (("overtone " + juce::String ((int) k)).toRawUTF8(), plain (s.overtoneMagnitudes[k]));
        curve (("overtone backup " + juce::String ((int) k)).toRawUTF8(), s.overtoneMagnitudesBackup[k]);
    }

    std::vector<int32_t> noteFrames;
    std::vector<float> notePitches;
    for (const auto& note : s.notes)
    {
        noteFrames.insert (noteFrames.end(), { note.firstFrame, note.endFrame, note.reservedFlagA ? 1 : 0, note.reservedFlagB ? 1 : 0 });
        notePitches.push_back (note.pitch);
    }
    curve ("note frames", noteFrames);
    curve ("note pitches", notePitches);
    curve ("segments", segmentInts (s.segments));
    curve ("segmentsBackup", segmentInts (s.segmentsBackup));

    for (size_t k = 0; k < s.noteCurves.size(); ++k)
    {
        curve (("rise " + juce::String ((int) k)).toRawUTF8(), s.noteCurves[k].rise);
        curve (("fall " + juce::String ((int) k)).toRawUTF8(), s.noteCurves[k].fall);
    }

    const std::vector<float> temporaryPitch { s.temporaryNote.pitch };
    const std::vector<int32_t> temporaryFrames { s.temporaryNote.firstFrame, s.temporaryNote.endFrame };
    curve ("temporary note pitch", temporaryPitch);
    curve ("temporary note frames", temporaryFrames);
    curve ("temporary segment", segmentInts ({ s.temporarySegment }));
    curve ("temporary rise", s.temporaryCurves.rise);
    curve ("temporary fall", s.temporaryCurves.fall);

    const std::vector<float> shifts { s.timeShift.load(), s.timeShiftBackup };
    curve ("time shift", shifts);

    // With the drawn span this part has four values, without it two, so snapshots compare equal
    // only when both were taken with the same setting.
    std::vector<int32_t> ranges { s.dirtyFirstFrame.load(), s.dirtyLastFrame.load() };
    if (withDrawnSpan)
        ranges.insert (ranges.end(), { s.drawnFirstFrame, s.drawnEndFrame });
    curve ("edit ranges", ranges);
}

DocumentSnapshot::DocumentSnapshot (const EditingSession& session, bool withDrawnSpan)
{
    const auto& model = session.model;

    // Sources that only parked clips play are left out: the copies made for the pieces of a cut
    // stay in the model after its undo, waiting for redo, but play nowhere.
    std::set<int32_t> livePlayed, parkedPlayed;
    for (const auto& entry : model.getClips())
        livePlayed.insert (entry.second->sourceId);
    for (const auto& entry : model.getRemovedClips())
        parkedPlayed.insert (entry.second->sourceId);

    // A source stays in if a live clip plays it or if no clip does at all. With source 0 played
    // live, source 1 only by a parked clip and source 2 by none, 0 and 2 are added.
    for (const auto& entry : model.getSources())
        if (livePlayed.count (entry.first) != 0 || parkedPlayed.count (entry.first) == 0)
            addSource (*entry.second, withDrawnSpan);

    // Live clips only: the clips a step made wait parked after its undo, so that redo finds them.
    for (const auto& [clipId, clip] : model.getClips())
    {
        const std::vector<double> times { clip->start, clip->end, clip->hostEnd, clip->sourceStart, clip->sourceEnd, clip->stretch };
        const std::vector<int32_t> frames { clip->sourceId, clip->firstFrame, clip->lastFrame };
        addValues ("clip " + juce::String (clipId) + " times", times);
        addValues ("clip " + juce::String (clipId) + " frames", frames);
    }

    // Committed, working and what the renderers were last given.
    const auto published = model.harmonyTimelinesForRendering();

    // The table keeps a bare pointer to the published rows, so the local that holds them must stay
    // alive until the loop is done.
    const std::pair<const char*, const DocumentModel::HarmonyRows*> timelines[] {
        { "committed", &model.getHarmonyTimelines() }, { "working", &model.getWorkingHarmonyTimelines() }, { "published", published.get() }
    };

    for (const auto& [name, rows] : timelines)
        for (size_t row = 0; row < rows->size(); ++row)
            addValues (juce::String (name) + " harmony timeline " + juce::String ((int) row), toFlatValues ((*rows)[row]));

    addValues ("processing regions", session.processingRegionValues());
}

// Walks to the longer list's end and checks presence, then name, then bytes. An additional source
// in one document therefore usually shows as a name mismatch where it begins, and only a surplus
// at the end is reported as a differing number of parts.
juce::String DocumentSnapshot::differenceTo (const DocumentSnapshot& other) const
{
    for (size_t i = 0; i < std::max (parts.size(), other.parts.size()); ++i)
    {
        if (i >= parts.size() || i >= other.parts.size())
            return "the number of parts differs at " + (i < parts.size() ? parts[i].first : other.parts[i].first);

        if (parts[i].first != other.parts[i].first)
            return "part " + parts[i].first + " against " + other.parts[i].first;

        if (parts[i].second != other.parts[i].second)
            return parts[i].first + " differs";
    }

    return {};
}

// Compares element by element and stops at the first mismatch, so a NaN in a float curve counts as
// a difference even when both copies hold it. Curves outside this list, such as the gain, are not
// checked.
juce::String describeLiveBackupDifference (const SourceData& s)
{
    if (plain (s.pitch) != s.pitchBackup)                 return "pitch";
    if (plain (s.level) != s.levelBackup)                 return "level";
    if (plain (s.formantShift) != s.formantShiftBackup)   return "formantShift";
    if (plain (s.frameTimes) != s.frameTimesBackup)       return "frameTimes";
    if (plain (s.frameHops) != s.frameHopsBackup)         return "frameHops";
    if (s.segments != s.segmentsBackup)                   return "segments";
    if (s.timeShift.load() != s.timeShiftBackup)          return "timeShift";

    for (size_t k = 0; k < s.overtoneMagnitudes.size(); ++k)
        if (plain (s.overtoneMagnitudes[k]) != s.overtoneMagnitudesBackup[k])
            return "overtone " + juce::String ((int) k);

    return {};
}

// Old values are zeros and new values ones, so undo and redo write distinguishable data. A count
// of 10 from frame 100 stands for frames 100 to 109; a count of 0 leaves both lists empty. Fields
// not set here keep their defaults, and tests fill them in afterwards.
EditRecord makeRecord (EditKind kind, int32_t sourceId, int32_t firstFrame, size_t valueCount)
{
    EditRecord record;
    record.kind = kind;
    record.sourceId = sourceId;
    record.firstFrame = firstFrame;
    record.oldValues.assign (valueCount, 0.0f);
    record.newValues.assign (valueCount, 1.0f);
    return record;
}

