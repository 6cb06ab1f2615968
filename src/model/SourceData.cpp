/*
 * Keeps the frame curves, notes and note transitions of one analysed recording, and the values
 * derived from them. The constructor copies the analysis, turns cycles per block into note
 * numbers, finds the transitions between notes and then estimates the note pitches, which need
 * those transitions. rebuildDerived follows, because it copies the finished curves into the
 * backups and computes loudness, frequency and weights from them. Notes, segments, segment backups
 * and transition curves are parallel lists that must stay equal in number. The split and merge
 * queries work on copies and leave the stored notes alone, while describeInconsistency checks the
 * whole state and names the first mismatch.
 */
#include "SourceData.h"

#include "model/PitchTrackResult.h"
#include "model/Semitones.h"

#include "dsp/NotePitchEstimation.h"
#include "dsp/SignalProcessing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr float baseRate = 44100.0f;
    constexpr float highBaseRate = 88200.0f;
    constexpr float highVoiceMeanPitch = 25.0f;   // cycles per block at the base rate, about 269 Hz

    constexpr int32_t levelKernelTaps = 30;
    constexpr float levelKernelCutoff = 0.25f;
    constexpr float loudnessExponent = 0.75f;
    constexpr float deviationScale = 0.8f;
    constexpr int32_t temporaryTransitionFrames = 10;

    float noteNumberOf (float hz, float referenceFrequency)
    {
        // The reference frequency lands on note 69: with a reference of 440, 880 Hz gives 1 * 12 +
        // 69 = 81. A frequency of 0 gives minus infinity, which later code has to tolerate.
        return (std::log2 (hz) - std::log2 (referenceFrequency)) * semitonesPerOctave + 69.0f;
    }

    /** The level curve: peaks smoothed twice by a low-pass kernel, without the kernel's negative ringing. */
    std::vector<float> levelFromPeaks (const std::vector<float>& peaks)
    {
        const auto kernel = makeLowPassKernel (levelKernelTaps, levelKernelCutoff);
        auto level = convolveCurve (convolveCurve (peaks, kernel, true), kernel, true);

        // Clamped after both passes; describeInconsistency refuses a level curve with a negative
        // value.
        for (auto& value : level)
            value = std::max (value, 0.0f);

        return level;
    }

    // Equal neighbours are allowed, so a note without a transition passes with a zero-length
    // attack or release. Ends are exclusive and may equal the frame count. The pitch range is
    // checked for its own order and bounds, not against the attack or release.
    bool isOrderedInside (const NoteSegment& s, int32_t frames) noexcept
    {
        return 0 <= s.start && s.start <= s.attackEnd && s.attackEnd <= s.releaseStart && s.releaseStart <= s.end
            && s.end <= frames && 0 <= s.pitchRangeStart && s.pitchRangeStart <= s.pitchRangeEnd
            && s.pitchRangeEnd <= frames;
    }

    // Expects a segment that isOrderedInside has accepted; the checks in describeInconsistency
    // keep that order.
    bool curvesFit (const NoteCurves& curves, const NoteSegment& segment) noexcept
    {
        return curves.rise.size() == static_cast<size_t> (segment.attackLength())
            && curves.fall.size() == static_cast<size_t> (segment.releaseLength());
    }
}

SourceData::SourceData (DocumentModel* owningModel, int32_t sourceId, const PitchTrackResult& result, float referenceFrequency)
    : model (owningModel), id (sourceId)
{
    // A release build does not stop here, so the caller has to pass curves of matching length.
    jassert (result.hasConsistentLengths());

    analysisBlockSize = result.blockSize;
    hopSize = result.hopSize;
    channelsDiffer = result.channelsDiffer;
    sampleRate = result.sampleRate;
    rawPitch = result.pitchCurve;
    notes = result.notes;
    onsetStrength = result.onsetStrength;
    // Set before the voice decision below, because rateFactor reads both this flag and the sample
    // rate.
    highRate = sampleRate > EngineGeometry::highRateThreshold;

    const auto n = rawPitch.size();
    const auto frames = static_cast<int32_t> (n);

    if (n == 0)
    {
        // Without frames there is no mean to compare, and dividing by n would be 0 / 0.
        highVoice = true;
    }
    else
    {
        float sum = 0.0f;
        for (auto value : rawPitch)
            sum += value;

        // The mean is scaled to the base rate before the comparison. At 48000 Hz without highRate
        // the factor is about 1.088, so a mean of 23 cycles counts as 25.03 and passes the limit
        // of 25.
        highVoice = sum / static_cast<float> (n) * rateFactor() > highVoiceMeanPitch;
    }

    std::vector<float> pitches;
    pitches.reserve (n);

    for (auto cycles : rawPitch)
        pitches.push_back (noteNumberOf (frequencyOf (cycles), referenceFrequency));

    pitch.assign (pitches);
    // The move comes second because it gives up the vector that the line above still reads.
    originalPitch.assign (std::move (pitches));
    formantShift.assign (n, 0.0f);

    const auto smoothedLevel = levelFromPeaks (result.framePeakAbs);
    framePeak = result.framePeak;
    voiced = result.voiced;
    silent = result.silent;
    unvoicedSegments = result.unvoicedSegments;

    // Pitch estimation weighs frames by this unedited copy, so later changes to level do not shift
    // the note pitches.
    originalLevel = smoothedLevel;
    level.assign (smoothedLevel);
    gain.assign (smoothedLevel.size(), 1.0f);
    frameEditCounts.assign (n, 0);

    std::vector<float> times;
    times.reserve (n);
    // Each time is computed from the frame number instead of by adding hops, so rounding errors do
    // not build up. The product is 64-bit because 2^31 samples, about 13.5 hours at 44100 Hz,
    // would overflow an int32_t.
    for (int32_t j = 0; j < frames; ++j)
        times.push_back (static_cast<float> (static_cast<int64_t> (j) * hopSize) / static_cast<float> (sampleRate));

    frameTimes.assign (std::move (times));
    frameHops.assign (n, hopSize);

    // The order matters: this creates the segments that updateNotePitches indexes, and
    // originalNotes is copied once the pitches are in place.
    computeNoteValues();
    updateNotePitches (0, frames);
    originalNotes = notes;

    rebuildDerived();
}

// Takes the present curves and segments as the new backup state and recomputes what depends on
// them. Curves, notes and segments must be set beforehand; calling this after an edit makes the
// edited state the one that restoreBackup returns to.
void SourceData::rebuildDerived()
{
    baseBlockSize = EngineGeometry::blockSize;
    baseHopSize = EngineGeometry::hopSize;

    timeShiftBackup = timeShift.load();
    levelBackup = level.values();
    pitchBackup = pitch.values();
    formantShiftBackup = formantShift.values();
    frameTimesBackup = frameTimes.values();
    frameHopsBackup = frameHops.values();
    segmentsBackup = segments;

    overtoneMagnitudesBackup.clear();
    for (const auto& curve : overtoneMagnitudes)
        overtoneMagnitudesBackup.push_back (curve.values());

    updateLoudness (-1, 0);

    // Derived from the raw analysis curve, so pitch edits do not show in it.
    frequency.clear();
    frequency.reserve (rawPitch.size());
    for (auto cycles : rawPitch)
        frequency.push_back (frequencyOf (cycles));

    noteCurves.clear();
    // Sized and filled first, because updateDeviationWeights writes in place and visits just the
    // frames inside notes. Frames between notes keep the weight 1.
    deviationWeights.assign (pitch.size(), 1.0f);

    // Damaged segments would make curves of any length: such data is left for the caller's check.
    if (hasUsableSegments())
    {
        // If this block is skipped, noteCurves stays empty and describeInconsistency cannot pass
        // the source.
        for (const auto& segment : segments)
            noteCurves.push_back (makeNoteCurves (segment));

        updateDeviationWeights (-1, -1);
    }

    // A source without audio has no rate; its hop is then no time at all rather than 0 / 0.
    hopSeconds = sampleRate > 0.0 ? static_cast<float> (hopSize) / static_cast<float> (sampleRate) : 0.0f;
    // With -1 at both ends the range holds no valid frame, so frameNeedsRender sees nothing as
    // dirty.
    dirtyFirstFrame = -1;
    dirtyLastFrame = -1;
    drawnFirstFrame = -1;
    drawnEndFrame = -1;
}

float SourceData::frequencyOf (float cycles) const noexcept
{
    // Cycles per block become cycles per second: 10 cycles in a block of 2000 samples at 44100 Hz
    // are 220.5 Hz. A block size of 0 gives 0 Hz instead of a division by zero.
    return analysisBlockSize > 0 ? cycles / static_cast<float> (analysisBlockSize) * static_cast<float> (sampleRate) : 0.0f;
}

// A narrower test than describeInconsistency, covering what rebuildDerived needs: note frames that
// can index the curves, and transitions whose lengths are not negative. Note order and pitch
// ranges are not looked at.
bool SourceData::hasUsableSegments() const noexcept
{
    const auto frames = frameCount();

    if (segments.size() != notes.size())
        return false;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];
        const auto& s = segments[i];

        if (note.firstFrame < 0 || note.endFrame > frames || note.firstFrame > note.endFrame)
            return false;

        if (s.start < 0 || s.end > frames || s.start > s.attackEnd || s.attackEnd > s.releaseStart
            || s.releaseStart > s.end)
            return false;
    }

    return true;
}

SourceData::~SourceData() = default;

float SourceData::rateFactor() const noexcept
{
    // The two base rates differ by a factor of 2, so 48000 Hz without highRate and 96000 Hz with
    // it give the same factor.
    return static_cast<float> (sampleRate) / (highRate ? highBaseRate : baseRate);
}

void SourceData::updateLoudness (int32_t firstFrame, int32_t endFrame)
{
    const auto& levels = level.values();

    // A first frame of -1 rebuilds the whole curve, whatever its old size. Otherwise the end is
    // exclusive and loudness must already have one value per level.
    if (firstFrame == -1)
    {
        loudness.clear();
        loudness.reserve (levels.size());

        // The exponent 0.75 compresses the level: 0.0625 becomes 0.125, while 1 stays 1.
        for (auto value : levels)
            loudness.push_back (std::pow (std::abs (value), loudnessExponent));

        return;
    }

    for (int32_t i = firstFrame; i < endFrame; ++i)
        loudness[static_cast<size_t> (i)] = std::pow (std::abs (levels[static_cast<size_t> (i)]), loudnessExponent);
}

void SourceData::updateDeviationWeights (int32_t firstNote, int32_t lastNote)
{
    // A first note of -1 selects the whole list. Unlike the frame range of updateLoudness, the
    // note range includes its last index; without notes that becomes -1 and the loop does not run.
    if (firstNote == -1)
    {
        firstNote = 0;
        lastNote = static_cast<int32_t> (notes.size()) - 1;
    }

    const auto& pitches = pitch.values();

    for (int32_t k = firstNote; k <= lastNote; ++k)
    {
        const auto& note = notes[static_cast<size_t> (k)];

        for (int32_t f = note.firstFrame; f < note.endFrame; ++f)
        {
            const auto i = static_cast<size_t> (f);
            // The weight grows with the distance from the note's pitch: half a semitone gives 0.4,
            // and 1.25 semitones or more give 1. A frame at minus infinity also gives 1, even if
            // the note is there too, since std::min returns its first argument when the second is
            // NaN.
            deviationWeights[i] = std::min (1.0f, std::abs (note.pitch - pitches[i]) * deviationScale);
        }
    }
}

float SourceData::estimatePitchOf (const NoteSegment& segment, const Note& note) const
{
    return estimatePitchOf (segment, note, pitch.values());
}

// Taking the curve as an argument allows an estimate from pitches that are not stored in the
// source. Level and voicing still come from the source, so the curve must cover the same frames.
float SourceData::estimatePitchOf (const NoteSegment& segment, const Note& note, const std::vector<float>& curve) const
{
    const int32_t frames = frameCount();

    // Keeps the note's old pitch, as the clamp below would otherwise produce a last frame of -1.
    if (frames == 0)
        return note.pitch;

    // The search range is inclusive; a note that ends at the last frame must not look one past it.
    return estimateNotePitch (segment.pitchRangeStart, segment.pitchRangeEnd, note.firstFrame,
                              std::min (note.endFrame, frames - 1), curve, originalLevel, voiced);
}

void SourceData::updateNotePitches (int32_t firstFrame, int32_t lastFrame)
{
    for (size_t k = 0; k < notes.size(); ++k)
    {
        auto& note = notes[k];

        // Both ends are inclusive, so a note whose exclusive end equals firstFrame is estimated
        // again as well. The range 0 to frameCount() reaches every note that lies inside the
        // curves.
        if (note.firstFrame <= lastFrame && note.endFrame >= firstFrame)
            note.pitch = estimatePitchOf (segments[k], note);
    }
}

// Rebuilds segments, transition curves and the segment backup from the note bounds and the pitch
// curve. Note pitches are left as they were, so updateNotePitches has to follow.
void SourceData::computeNoteValues()
{
    const auto count = notes.size();
    std::vector<PitchSettlePoints> boundaries;   // boundaries[i] lies between notes i and i + 1

    // Starting at 1 pairs each note with the one before it; with no notes or one, there is no
    // boundary.
    for (size_t i = 1; i < count; ++i)
        boundaries.push_back (findPitchSettlePoints (pitch.values(), voiced, notes[i].firstFrame,
                                                     notes[i - 1].length(), notes[i].length()));

    segments.clear();
    noteCurves.clear();

    for (size_t k = 0; k < count; ++k)
    {
        const int32_t a = notes[k].firstFrame;
        const int32_t e = notes[k].endFrame;
        const bool first = k == 0;
        const bool last = k + 1 == count;

        NoteSegment segment;
        // Neighbours overlap in their shared transition. For a note from 100 to 200 with
        // transitions 95 to 108 and 190 to 210, the segment is 95, 108, 190, 210, and the note
        // before it releases over the same 95 to 108. The first and last notes have no transition
        // on their outer side.
        segment.start = first ? a : std::min (a, boundaries[k - 1].transitionStart);
        segment.attackEnd = first ? a : boundaries[k - 1].transitionEnd;
        segment.releaseStart = last ? e : boundaries[k].transitionStart;
        segment.end = last ? e : std::max (e, boundaries[k].transitionEnd);
        segment.pitchRangeStart = first ? a : boundaries[k - 1].nextRangeStart;
        segment.pitchRangeEnd = last ? e : boundaries[k].previousRangeEnd;
        // The two boundaries are found independently, so in a short note the attack may end after
        // the release starts. This comes before the segment is stored and its curves are made, so
        // both use the final values.
        separateCrossedTransitions (segment);

        segments.push_back (segment);
        noteCurves.push_back (makeNoteCurves (segment));
    }

    segmentsBackup = segments;
}

// Brings back pitch and segments, then the note pitches that depend on both, and last the weights
// that depend on the note pitches. Levels, formant shifts, frame times and hops keep their edits.
void SourceData::restoreBackup()
{
    pitch.setAll (pitchBackup);
    segments = segmentsBackup;
    updateNotePitches (0, frameCount());
    updateDeviationWeights (-1, -1);

    dirtyFirstFrame = -1;
    dirtyLastFrame = -1;
    drawnFirstFrame = -1;
    drawnEndFrame = -1;
}

bool SourceData::frameNeedsRender (int32_t frame) const noexcept
{
    const auto i = static_cast<size_t> (frame);

    // A changed hop alters the timing, so even a silent frame then needs rendering.
    if (frameHops[i] != hopSize)
        return true;

    const bool edited = frameEditCounts[i] != 0 || (dirtyFirstFrame.load() <= frame && frame <= dirtyLastFrame.load());
    // The dirty range includes its last frame. Edits to a silent frame need no render while its
    // hop is unchanged.
    return edited && ! silent[i];
}

// Returns the first mismatch as text, or an empty string when the checks pass. The order matters:
// list lengths are compared before the later checks index those lists.
juce::String SourceData::describeInconsistency() const
{
    if (std::find (std::begin (EngineGeometry::analysisRates), std::end (EngineGeometry::analysisRates), sampleRate) == std::end (EngineGeometry::analysisRates))
        return "unsupported sample rate " + juce::String (sampleRate);

    if (highRate != (sampleRate > EngineGeometry::highRateThreshold))
        return "the high-rate flag does not match the sample rate";

    if (analysisBlockSize != (highRate ? EngineGeometry::highRateBlockSize : EngineGeometry::blockSize)
        || hopSize != (highRate ? EngineGeometry::highRateHopSize : EngineGeometry::hopSize))
        return "block " + juce::String (analysisBlockSize) + " and hop " + juce::String (hopSize)
             + " do not belong to the sample rate";

    if (baseBlockSize != EngineGeometry::blockSize || baseHopSize != EngineGeometry::hopSize)
        return "unexpected base block or hop";

    // The pitch curve sets the frame count that the other curves are measured against.
    const auto n = pitch.size();
    const auto frames = static_cast<int32_t> (n);
    const std::pair<const char*, size_t> lengths[] {
        { "originalLevel", originalLevel.size() }, { "level", level.size() }, { "levelBackup", levelBackup.size() },
        { "loudness", loudness.size() }, { "gain", gain.size() }, { "rawPitch", rawPitch.size() },
        { "frequency", frequency.size() }, { "originalPitch", originalPitch.size() }, { "pitchBackup", pitchBackup.size() },
        { "formantShift", formantShift.size() }, { "formantShiftBackup", formantShiftBackup.size() },
        { "frameTimes", frameTimes.size() }, { "frameTimesBackup", frameTimesBackup.size() },
        { "framePeak", framePeak.size() }, { "deviationWeights", deviationWeights.size() },
        { "frameHops", frameHops.size() }, { "frameHopsBackup", frameHopsBackup.size() },
        { "voiced", voiced.size() }, { "silent", silent.size() }, { "frameEditCounts", frameEditCounts.size() },
    };

    for (const auto& [name, size] : lengths)
        if (size != n)
            return juce::String (name) + " has " + juce::String (size) + " values for " + juce::String (frames) + " frames";

    if (originalOvertoneMagnitudes.size() != overtoneMagnitudes.size()
        || overtoneMagnitudesBackup.size() != overtoneMagnitudes.size())
        return "the overtone lists differ in length";

    for (size_t k = 0; k < overtoneMagnitudes.size(); ++k)
        if (overtoneMagnitudes[k].size() != n || originalOvertoneMagnitudes[k].size() != n
            || overtoneMagnitudesBackup[k].size() != n)
            return "overtone " + juce::String (static_cast<int> (k)) + " does not cover every frame";

    // Hops outside what the timing edits make would multiply the frames of a render or its length.
    const auto& hops = frameHops.values();
    const auto largestHop = largestFrameHop();
    if (std::any_of (hops.begin(), hops.end(), [largestHop] (int32_t hop) { return hop < smallestFrameHop || hop > largestHop; }))
        return "a frame hop lies outside " + juce::String (smallestFrameHop) + " to " + juce::String (largestHop);

    // Curve values beyond what analysis and edits make would scale the sound without limit.
    const auto allFinite = [] (const std::vector<float>& values, float low, float high)
    {
        // Despite its name this is a range test; infinities fail because the widest bounds used
        // are the largest finite floats.
        return std::all_of (values.begin(), values.end(), [low, high] (float x) { return x >= low && x <= high; });   // false for NaN
    };
    constexpr float largest = std::numeric_limits<float>::max();

    if (! allFinite (level.values(), 0.0f, largest) || ! allFinite (originalLevel, 0.0f, largest))
        return "a level is negative or not finite";

    // Mutes write 0 to 1 and blends of it; a little headroom for their rounding.
    if (! allFinite (gain.values(), 0.0f, 2.0f))
        return "a gain lies outside 0 to 1";

    // Pitch may be minus infinity where nothing was found (the note number of 0 Hz).
    if (! allFinite (formantShift.values(), -largest, largest) || ! allFinite (frameTimes.values(), -largest, largest))
        return "a formant shift or frame time is not finite";

    if (! std::isfinite (timeShift.load()) || std::abs (timeShift.load()) > largestTimeShift)
        return "the time offset is not finite or beyond " + juce::String (largestTimeShift) + " s";

    const auto& times = frameTimes.values();
    // Equal times are accepted. The negated form also catches NaN, which a plain less-than test
    // would let through.
    for (size_t i = 1; i < n; ++i)
        if (! (times[i] >= times[i - 1]))
            return "frame times are not ascending at frame " + juce::String (static_cast<int> (i));

    // Must precede the loop below, which uses one index for all four lists.
    if (segments.size() != notes.size() || segmentsBackup.size() != notes.size() || noteCurves.size() != notes.size())
        return "notes, segments and transition curves differ in number";

    for (size_t k = 0; k < notes.size(); ++k)
    {
        const auto& note = notes[k];

        // Empty notes and overlapping notes pass; just the first frames have to be in ascending
        // order.
        if (note.firstFrame < 0 || note.firstFrame > note.endFrame || note.endFrame > frames
            || (k > 0 && note.firstFrame < notes[k - 1].firstFrame))
            return "note " + juce::String (static_cast<int> (k)) + " lies outside the curves or out of order";

        // The backup is checked too, since restoreBackup puts it into use without another check.
        if (! isOrderedInside (segments[k], frames) || ! isOrderedInside (segmentsBackup[k], frames)
            || ! curvesFit (noteCurves[k], segments[k]))
            return "the segment of note " + juce::String (static_cast<int> (k)) + " is inconsistent";
    }

    // Unlike a note's end, the last frame of an unvoiced range is inclusive, so it may not equal
    // the frame count.
    for (const auto& [first, last] : unvoicedSegments)
        if (first < 0 || first > last || last >= frames)
            return "an unvoiced range lies outside the curves";

    if (! isOrderedInside (temporarySegment, frames) || ! curvesFit (temporaryCurves, temporarySegment))
        return "the temporary note's segment is inconsistent";

    return {};
}

//==============================================================================
void SourceData::setNote (int32_t index, const NoteSegment& segment)
{
    // The backup gets the same segment, so restoreBackup does not undo a change of the note's
    // bounds. The entry in notes is not touched here; the caller keeps it in step, as with
    // insertNote and eraseNote.
    const auto i = static_cast<size_t> (index);
    segments[i] = segment;
    segmentsBackup[i] = segment;
    noteCurves[i] = makeNoteCurves (segment);
}

void SourceData::insertNote (int32_t index, const NoteSegment& segment)
{
    // An index equal to the list size appends. The three lists change together so that one index
    // keeps meaning the same note.
    segments.insert (segments.begin() + index, segment);
    segmentsBackup.insert (segmentsBackup.begin() + index, segment);
    noteCurves.insert (noteCurves.begin() + index, makeNoteCurves (segment));
}

void SourceData::eraseNote (int32_t index)
{
    segments.erase (segments.begin() + index);
    segmentsBackup.erase (segmentsBackup.begin() + index);
    noteCurves.erase (noteCurves.begin() + index);
}

// Splits at an exclusive end: 100 to 200 cut at 140 gives 100 to 140 and 140 to 200. The pitches
// are averages over each part; other fields are copied from the note.
std::pair<Note, Note> SourceData::noteSplitSegments (int32_t noteIndex, int32_t frame) const
{
    const auto& note = notes[static_cast<size_t> (noteIndex)];

    Note left = note;
    left.endFrame = frame;
    left.pitch = robustRangeAverage (note.firstFrame, frame, pitch.data(), voiced);

    Note right = note;
    right.firstFrame = frame;
    right.pitch = robustRangeAverage (frame, note.endFrame, pitch.data(), voiced);

    return { left, right };
}

// Refines the plain split by working out the segments the two parts would have and estimating
// their pitches from those, which replaces the averages.
std::pair<Note, Note> SourceData::noteDisplayInfo (int32_t noteIndex, int32_t frame) const
{
    auto [left, right] = noteSplitSegments (noteIndex, frame);
    const auto index = static_cast<size_t> (noteIndex);
    const auto& note = notes[index];
    const auto& g = segments[index];
    const auto& curve = pitch.values();

    const auto s = findPitchSettlePoints (curve, voiced, frame, frame - note.firstFrame, note.endFrame - frame);
    // The new inner transition serves as the left part's release and the right part's attack; the
    // outer edges start out as those of the undivided note.
    NoteSegment leftSegment { g.start, g.attackEnd, s.transitionStart, s.transitionEnd, g.pitchRangeStart, s.previousRangeEnd };
    NoteSegment rightSegment { s.transitionStart, s.transitionEnd, g.releaseStart, g.end, s.nextRangeStart, g.pitchRangeEnd };

    // The outer transitions are sought again because the search depends on note lengths: the left
    // part of a 100-frame note cut after 40 frames enters with 40.
    if (index > 0)
    {
        const auto& previous = notes[index - 1];
        const auto t = findPitchSettlePoints (curve, voiced, previous.endFrame, previous.length(), frame - note.firstFrame);
        leftSegment.start = t.transitionStart;
        leftSegment.attackEnd = t.transitionEnd;
        leftSegment.pitchRangeStart = t.nextRangeStart;
    }

    if (index + 1 < notes.size())
    {
        const auto& next = notes[index + 1];
        const auto u = findPitchSettlePoints (curve, voiced, note.endFrame, note.endFrame - frame, next.length());
        rightSegment.releaseStart = u.transitionStart;
        rightSegment.end = u.transitionEnd;
        rightSegment.pitchRangeEnd = u.previousRangeEnd;
    }

    // Done once the edges are final and before the estimates, which read the pitch ranges.
    normaliseNoteSegment (leftSegment);
    normaliseNoteSegment (rightSegment);
    left.pitch = estimatePitchOf (leftSegment, left);
    right.pitch = estimatePitchOf (rightSegment, right);
    return { left, right };
}

// Gives the note that would result from joining this one with the next, so noteIndex must not be
// the last note.
Note SourceData::noteTransitionInfo (int32_t noteIndex) const
{
    const auto index = static_cast<size_t> (noteIndex);
    const auto& next = notes[index + 1];
    const auto& curve = pitch.values();

    Note merged = notes[index];
    merged.endFrame = next.endFrame;

    // Takes the outer edges of the two segments and drops the transition between them.
    NoteSegment segment { segments[index].start, segments[index].attackEnd, segments[index + 1].releaseStart,
                          segments[index + 1].end, segments[index].pitchRangeStart, segments[index + 1].pitchRangeEnd };

    // The outer transitions are searched again with the merged length: parts of 40 and 60 touching
    // frames now enter as 100.
    if (index > 0)
    {
        const auto& previous = notes[index - 1];
        const auto t = findPitchSettlePoints (curve, voiced, merged.firstFrame, previous.length(), merged.length());
        segment.start = t.transitionStart;
        segment.attackEnd = t.transitionEnd;
        segment.pitchRangeStart = t.nextRangeStart;
    }

    if (index + 2 < notes.size())
    {
        const auto& after = notes[index + 2];
        const auto u = findPitchSettlePoints (curve, voiced, merged.endFrame, merged.length(), after.length());
        segment.releaseStart = u.transitionStart;
        segment.end = u.transitionEnd;
        segment.pitchRangeEnd = u.previousRangeEnd;
    }

    normaliseNoteSegment (segment);
    merged.pitch = estimatePitchOf (segment, merged);
    return merged;
}

std::pair<int32_t, int32_t> SourceData::framesOfNotes (const NoteIndexSet& noteSet) const
{
    if (noteSet.empty())
        return { 0, 0 };

    // The temporary note has no entry in segments, so it is handled before the loop can use its
    // index. If it is in the set, the other indices are ignored.
    if (noteSet.count (temporaryNoteIndex) != 0)
        return { temporarySegment.start, temporarySegment.end };

    // Starts reversed so that the first segment replaces both ends. Segments 95 to 210 and 300 to
    // 420 give 95 to 420, including the gap between them.
    std::pair<int32_t, int32_t> frames { frameCount(), 0 };

    for (auto index : noteSet)
    {
        const auto& segment = segments[static_cast<size_t> (index)];
        frames.first = std::min (frames.first, segment.start);
        frames.second = std::max (frames.second, segment.end);
    }

    return frames;
}

void SourceData::updateTemporaryNote()
{
    const int32_t a = temporaryNote.firstFrame;
    const int32_t e = temporaryNote.endFrame;

    // The transitions lie outside the note and are cut at the ends of the curves: a note from 4 to
    // 50 among 55 frames gives 0, 4, 50, 55. The note itself must lie inside the curves for the
    // result to stay ordered. The pitch estimate and the curves below both read this segment.
    temporarySegment = { std::max (a - temporaryTransitionFrames, 0), a, e,
                         std::min (e + temporaryTransitionFrames, frameCount()), a, e };
    temporaryNote.pitch = estimatePitchOf (temporarySegment, temporaryNote);
    temporaryCurves = makeNoteCurves (temporarySegment);
}
