/*
 * Keeps a document's sources and clips in maps by int id and answers questions about them, such as
 * where the last clip ends or which clip shows at a time. A clip names its source by id, so
 * adding, destroying or releasing a source changes the source map under the render locks, while
 * the clip methods here take no locks themselves. Removing a source runs in a fixed order: its
 * history, its live clips, then the source. A removed clip moves to a second map, from which it
 * can return under the same id, whereas a deleted one is destroyed. The largest source level is
 * cached and recomputed when sources are inserted or removed.
 */
#include "DocumentModel.h"

#include "model/Clip.h"
#include "model/DocumentOwner.h"
#include "model/NoteQueries.h"
#include "model/RenderLocks.h"
#include "model/Semitones.h"
#include "model/SourceData.h"

#include "dsp/SignalProcessing.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int32_t smoothingTaps = 30;
    constexpr float smoothingCutoff = 0.3f;
    constexpr int32_t shortSmoothingTaps = 10;
    constexpr float shortSmoothingCutoff = 0.4f;

    // A name's position is its kind's number, because initTables copies entry by entry. A new kind
    // needs its name at the matching place: too few names still compile and leave null pointers at
    // the end.
    constexpr const char* editKindDisplayNames[editKindCount] {
        "Note Pitch", "Note Slope", "Note Vibrato", "Pitch Drawing", "Auto Pitch Correct", "Note Formants",
        "Note Amplitude", "Note Sibilant Amplitude", "Note Mute", "Timing Change", "Note Split", "Note Merge",
        "Overtone Magnitude", "Harmony Timeline", "New Harmony Voice", "Delete Harmony Voice",
        "Harmony Voice Volume", "Harmony Voice Pan", "Harmony Voice Pitch", "Harmony Voice Formants",
        "Harmony Voice Phase", "Main Pitch Shift", "Main Formant Shift", "Main Volume", "Main Pan",
        "Audio Transfer", "Delete Notes", "Processing Region"
    };

    // Relies on an ordered map, where the last entry has the largest key.
    template <typename Map>
    int32_t lastKeyOr (const Map& map, int32_t fallback)
    {
        return map.empty() ? fallback : map.rbegin()->first;
    }
}

DocumentModel::DocumentModel (DocumentOwner* owningEditor)
    : owner (owningEditor)
{
    initTables();
    addHarmonyVoiceTimeline();
}

DocumentModel::~DocumentModel()
{
    // The clips are built with a pointer to this model and find their source through an id, so
    // they go while the sources still exist.
    deleteAllClips();

    // Releasing leaves null pointers in the map, so clearing it frees nothing that the ARA side
    // owns. The check asks the owner for its run mode, so the owner must still be alive here.
    if (isAraMode())
        for (auto& entry : sources)
            entry.second.release();

    // Must come before updateMaxLevel, which dereferences every entry and would hit the pointers
    // just released.
    sources.clear();
    updateMaxLevel();
}

void DocumentModel::initTables()
{
    tempo = DefaultTempo::bpm;
    smoothingKernel = makeLowPassKernel (smoothingTaps, smoothingCutoff);
    shortSmoothingKernel = makeLowPassKernel (shortSmoothingTaps, shortSmoothingCutoff);

    hannWindows.clear();
    // Both bounds are included: half-lengths 4 to 80 give windows of 8 to 160 points.
    for (int32_t h = minHannHalfLength; h <= maxHannHalfLength; ++h)
        hannWindows[h] = makeHannWindow (2 * h, false);

    editKindNames.clear();
    for (int32_t kind = 0; kind < editKindCount; ++kind)
        editKindNames[kind] = editKindDisplayNames[kind];
}

bool DocumentModel::isAraMode() const noexcept
{
    return owner != nullptr && owner->getRunMode() == RunMode::ara;
}

RenderLocks* DocumentModel::ownerLocks() const noexcept
{
    return owner != nullptr ? &owner->getRenderLocks() : nullptr;
}

//==============================================================================
int32_t DocumentModel::nextSourceId() const
{
    // Gaps are not refilled: with sources 0 and 2 the next id is 3. An empty map gives -1 + 1 = 0.
    return lastKeyOr (sources, -1) + 1;
}

int32_t DocumentModel::nextClipId() const
{
    // With live clips 0 and 1 and a parked clip 4 the result is 5, so restoreClip finds its id
    // unoccupied.
    return std::max (lastKeyOr (clips, -1), lastKeyOr (removedClips, -1)) + 1;
}

//==============================================================================
int32_t DocumentModel::addSource (const SourceData& source)
{
    // The id has to be set before the insertion, because insertSource takes the map key from the
    // source itself.
    auto copy = std::make_unique<SourceData> (source);
    copy->model = this;
    copy->id = nextSourceId();
    return insertSource (std::move (copy))->id;
}

SourceData* DocumentModel::insertSource (std::unique_ptr<SourceData> source)
{
    jassert (source != nullptr && sources.count (source->id) == 0);
    destroySource (source->id);

    // Taken before the move, which leaves the unique_ptr empty.
    auto* inserted = source.get();
    {
        // The inner scope gives the locks back before the level scan, which walks through every
        // source.
        const ScopedRenderLocks locks (ownerLocks());
        sources[inserted->id] = std::move (source);
    }

    updateMaxLevel();
    return inserted;
}

void DocumentModel::removeSource (int32_t sourceId)
{
    pruneHistoryOfSource (sourceId);

    // The ids are collected first, since deleting a clip erases it from the map and would
    // invalidate the iterator of this loop.
    std::vector<int32_t> clipIds;
    for (const auto& [clipId, clip] : clips)
        if (clip->sourceId == sourceId)
            clipIds.push_back (clipId);

    // The clips and their render states go first, so that no renderer reaches the source any more
    // when it is destroyed.
    for (auto clipId : clipIds)
    {
        if (owner != nullptr)
            owner->deleteClip (clipId);
        else
            deleteClip (clipId);
    }

    destroySource (sourceId);
    updateMaxLevel();
}

void DocumentModel::removeAllSources()
{
    // Collected up front for the same reason: removeSource erases from the map being walked.
    std::vector<int32_t> sourceIds;
    for (const auto& entry : sources)
        sourceIds.push_back (entry.first);

    for (auto sourceId : sourceIds)
        removeSource (sourceId);

    // Pruning keeps the steps that belong to no source (voices, main parameters, regions, clips).
    clearHistory();
}

// Does nothing for an unknown id, which insertSource relies on in the normal case. The maximum
// level is left to the callers.
void DocumentModel::destroySource (int32_t sourceId)
{
    const auto found = sources.find (sourceId);

    if (found == sources.end())
        return;

    const ScopedRenderLocks locks (ownerLocks());
    // Declared after the locks and therefore destroyed before them, so the source is freed while
    // the render locks are still held.
    auto source = std::move (found->second);
    sources.erase (found);

    if (isAraMode())
        source.release();   // the ARA side frees it
}

// Unlike destroySource, this passes ownership to the caller in ARA mode too. The maximum level
// stays as it was until a replacement comes in through insertSource. Until then, findSource
// returns null for this id.
std::unique_ptr<SourceData> DocumentModel::releaseSource (int32_t sourceId)
{
    const auto found = sources.find (sourceId);

    if (found == sources.end())
        return nullptr;

    const ScopedRenderLocks locks (ownerLocks());
    auto source = std::move (found->second);
    sources.erase (found);
    return source;
}

SourceData* DocumentModel::findSource (int32_t sourceId) const
{
    const auto found = sources.find (sourceId);
    return found != sources.end() ? found->second.get() : nullptr;
}

//==============================================================================
int32_t DocumentModel::addClip (int32_t sourceId, double start, double end, double sourceStart, double sourceEnd,
                                double stretch, const juce::String& name)
{
    const auto clipId = nextClipId();
    clips[clipId] = std::make_unique<Clip> (this, sourceId, start, end, sourceStart, sourceEnd, stretch, name);
    return clipId;
}

void DocumentModel::removeClip (int32_t clipId)
{
    if (auto found = clips.find (clipId); found != clips.end())
    {
        // The Clip object itself moves between the maps, so its address and edits survive parking.
        // Moving must precede the erase, which would otherwise destroy it.
        removedClips[clipId] = std::move (found->second);
        clips.erase (found);
    }
}

void DocumentModel::restoreClip (int32_t clipId)
{
    if (auto found = removedClips.find (clipId); found != removedClips.end())
    {
        clips[clipId] = std::move (found->second);
        removedClips.erase (found);
    }
}

void DocumentModel::deleteClip (int32_t clipId)
{
    const auto found = clips.find (clipId);

    if (found == clips.end())
        return;

    clips.erase (found);

    // The history steps themselves stay; just their focus on the destroyed clip is reset to -1.
    for (auto& entry : history)
        if (entry.focusClipId == clipId)
            entry.focusClipId = -1;

    // The overlaps come first, because the hidden ranges are worked out from the overlap
    // intervals.
    rebuildClipOverlaps();
    rebuildHiddenRanges (true);
}

void DocumentModel::deleteAllClips()
{
    clips.clear();
    removedClips.clear();
}

Clip* DocumentModel::findClip (int32_t clipId) const
{
    const auto found = clips.find (clipId);
    return found != clips.end() ? found->second.get() : nullptr;
}

Clip* DocumentModel::findRemovedClip (int32_t clipId) const
{
    const auto found = removedClips.find (clipId);
    return found != removedClips.end() ? found->second.get() : nullptr;
}

//==============================================================================
void DocumentModel::updateMaxLevel()
{
    // Starting from zero gives 0 for a model without sources and lets the maximum fall again after
    // a loud source is removed.
    maxLevel = 0.0f;

    for (const auto& entry : sources)
        for (auto value : entry.second->originalLevel)
            maxLevel = std::max (maxLevel, value);
}

float DocumentModel::lastClipEnd() const
{
    float last = 0.0f;

    for (const auto& entry : clips)
        last = std::max (last, entry.second->endTime());

    return last;
}

float DocumentModel::lastClipEndTime() const
{
    float last = 0.0f;

    // The cast gives std::max two arguments of the same type, which its template needs.
    for (const auto& entry : clips)
        last = std::max (last, static_cast<float> (entry.second->effectiveEnd()));

    return last;
}

float DocumentModel::averageVoicedPitch() const
{
    float sum = 0.0f;
    int32_t count = 0;

    for (const auto& entry : clips)
    {
        const auto& clip = *entry.second;
        const auto* source = clip.source();

        // A clip whose source is not in the map contributes nothing.
        if (source == nullptr)
            continue;

        const auto& pitches = source->pitch.values();
        // Clamps the clip to frames that exist: a clip from frame -3 to 120 on a source of 100
        // frames is read from 0 up to, but not including, 100. Frames played by two clips count
        // twice in the mean.
        const int32_t first = std::max (clip.firstFrame, 0);
        const int32_t end = std::min (clip.effectiveLastFrame(), source->frameCount());

        for (int32_t j = first; j < end; ++j)
        {
            if (source->voiced[static_cast<size_t> (j)])
            {
                sum += pitches[static_cast<size_t> (j)];
                ++count;
            }
        }
    }

    return count > 0 ? sum / static_cast<float> (count) : 0.0f;
}

int32_t DocumentModel::clipAtTime (float time) const
{
    for (const auto& [clipId, clip] : clips)
    {
        // The end is excluded, so at time 2 a clip from 0 to 2 gives way to one from 2 to 4.
        if (! (clip->start <= time && time < clip->effectiveEnd()))
            continue;

        // Stacking is respected through the hidden ranges, not the id order: a clip covered at
        // this frame is passed over and the search goes on.
        if (! clip->hidesFrame (clip->frameAtTime (time)))
            return clipId;
    }

    return -1;
}

std::vector<DocumentModel::FrameSpan> DocumentModel::noteFrameRanges (int32_t sourceId, int32_t firstFrame, int32_t endFrame,
                                                                      const NoteIndexSet& notes) const
{
    const auto* source = findSource (sourceId);

    if (source == nullptr)
        return {};

    std::vector<FrameSpan> ranges;

    // Notes 2, 3 and 5 form the runs 2 to 3 and 5 to 5, and a run's range includes any gap between
    // its notes. The indices must be valid for the source. A run outside the window is not
    // dropped: frames 50 to 80 against a window of 100 to 200 give (100, 80), so callers must
    // expect a start beyond the end.
    for (const auto& [firstIndex, lastIndex] : consecutiveNoteRuns (notes))
        ranges.push_back ({ std::max (source->notes[static_cast<size_t> (firstIndex)].firstFrame, firstFrame),
                            std::min (source->notes[static_cast<size_t> (lastIndex)].endFrame, endFrame) });

    return ranges;
}

std::vector<float> DocumentModel::voicedPitchValues() const
{
    std::vector<float> values;

    for (const auto& entry : sources)
    {
        const auto& source = *entry.second;
        const auto& pitches = source.pitch.values();

        // The voiced flags are indexed by pitch frame, so they must be at least as long as the
        // curve.
        for (size_t i = 0; i < pitches.size(); ++i)
            if (source.voiced[i])
                values.push_back (pitches[i]);
    }

    return values;
}

// Pitches are stored in semitones relative to the reference, so a higher reference needs lower
// values for the same sound. The condition is negated so that NaN, which fails every comparison,
// is rejected as well.
void DocumentModel::setReferenceFrequency (float frequency)
{
    // A reference of zero or less (an empty or garbled entry) would turn every curve into NaN for good.
    if (! (frequency > 0.0f && std::isfinite (frequency)))
        return;

    // From 440 to 880 Hz the log2 difference is 1, so the change is one octave and every stored
    // pitch drops by semitonesPerOctave.
    const float change = semitonesPerOctave * (std::log2 (frequency) - std::log2 (referenceFrequency));

    for (auto& entry : sources)
    {
        auto& source = *entry.second;
        // The shortest of the three curves sets the limit, so no index runs past the end of
        // another.
        const auto frames = std::min ({ source.pitch.size(), source.pitchBackup.size(), source.originalPitch.size() });

        for (size_t i = 0; i < frames; ++i)
        {
            source.pitch.add (i, -change);
            source.pitchBackup[i] -= change;
            source.originalPitch.add (i, -change);
        }

        // The notes carry a pitch of their own and must shift by the same amount to stay level
        // with the curves.
        for (auto& note : source.notes)
            note.pitch -= change;
    }

    // Stored last, since the change is measured from the old reference. Setting the same frequency
    // again then gives a change of 0.
    referenceFrequency = frequency;
}
