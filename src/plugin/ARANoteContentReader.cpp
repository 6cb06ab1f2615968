/*
 * Collects the notes an ARA host asks for and serves them by index. For an audio source they are
 * computed from the stored pitch track result; for a modification or a playback region the
 * constructor looks up the editor session's id for the host object and takes the session's own
 * note list. Both ways end in append, which applies the host's time range. Filling happens in the
 * constructors alone, so the pointers given to the host stay valid as long as the reader lives.
 */
#include "plugin/ARANoteContentReader.h"

#include "analysis/PitchTrackTask.h"
#include "dsp/NotePitchEstimation.h"
#include "model/Clip.h"
#include "model/PitchTrackResult.h"
#include "model/SaturatingInt.h"
#include "model/Semitones.h"
#include "model/SourceData.h"
#include "persistence/ProjectProperties.h"
#include "plugin/ARADocumentController.h"
#include "plugin/ARATrack.h"
#include "plugin/AraText.h"
#include "ui/editor/MainComponent.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float defaultReference = 440.0f;

    // Pitch 69 lies zero semitones from the reference. notesOfResult uses the same offset and the
    // same reference in the other direction, so the two must change together.
    float frequencyOf (float pitch, float reference)
    {
        return semitoneRatio (pitch - 69.0f) * reference;
    }

    // Fields not set here stay zero from the value initialisation. The note has no separate attack
    // or release: note and signal last equally long, from start to end.
    ARA::ARAContentNote makeNote (double start, double end, float frequency, int32_t pitchNumber, float level)
    {
        ARA::ARAContentNote n {};
        n.frequency = frequency;
        n.pitchNumber = pitchNumber;
        n.volume = level;
        n.startPosition = start;
        n.attackDuration = 0.0;
        n.noteDuration = end - start;
        n.signalDuration = end - start;
        return n;
    }

    // A missing, zero, negative, infinite or NaN value falls back to the default; NaN already
    // fails the comparison with 0. The result is therefore always positive and finite, as
    // notesOfResult needs.
    float referenceOf (const ARADocumentController& controller)
    {
        if (const auto* properties = projectPropertiesFor (&controller); properties != nullptr && properties->containsKey ("RefFreq"))
            if (const auto value = static_cast<float> (properties->getDoubleValue ("RefFreq")); value > 0.0f && std::isfinite (value))
                return value;

        return defaultReference;
    }
}

ARANoteContentReader::ARANoteContentReader (const ARADocumentController& controller, ARA::PlugIn::AudioSource& source,
                                            const ARA::ARAContentTimeRange* range)
{
    const auto sourceId = persistentIdOf (source);

    // Without a stored result the list stays empty and the host sees zero events.
    if (! hasPitchTrackResult (sourceId))
        return;

    const auto result = getPitchTrackResult (sourceId);

    for (const auto& note : notesOfResult (*result, referenceOf (controller)))
        append (range, note);
}

ARANoteContentReader::ARANoteContentReader (ARATrack& track, ARA::PlugIn::AudioModification& modification,
                                            const ARA::ARAContentTimeRange* range)
{
    const auto& editor = track.getEditor();
    // A modification the session does not know leaves the list empty. The -1 means no clip, so the
    // notes are those of the source as a whole.
    if (const auto entry = editor.getSession().modificationSourceIds.find (ARATrack::toHostObject (&modification));
        entry != editor.getSession().modificationSourceIds.end())
        appendEditorNotes (editor, entry->second, -1, range);
}

ARANoteContentReader::ARANoteContentReader (ARATrack& track, ARA::PlugIn::PlaybackRegion& region, const ARA::ARAContentTimeRange* range)
{
    const auto& editor = track.getEditor();
    // Both the region's entry and its clip must exist, otherwise the list stays empty. The clip
    // supplies the source id as well as its own.
    if (const auto entry = editor.getSession().regionToClipId.find (ARATrack::toHostObject (&region)); entry != editor.getSession().regionToClipId.end())
        if (const auto* clip = editor.getSession().model.findClip (entry->second))
            appendEditorNotes (editor, clip->sourceId, entry->second, range);
}

ARA::ARAInt32 ARANoteContentReader::getEventCount() noexcept
{
    return static_cast<ARA::ARAInt32> (std::min<size_t> (notes.size(), size_t (std::numeric_limits<ARA::ARAInt32>::max())));
}

const void* ARANoteContentReader::getDataForEvent (ARA::ARAInt32 eventIndex) noexcept
{
    // An index outside the range gives null. The pointer leads into the reader's own vector, so it
    // must not be used after the reader is destroyed.
    return eventIndex >= 0 && eventIndex < getEventCount() ? &notes[static_cast<size_t> (eventIndex)] : nullptr;
}

void ARANoteContentReader::append (const ARA::ARAContentTimeRange* range, const ARA::ARAContentNote& note)
{
    const auto start = note.startPosition;
    const auto end = note.startPosition + note.noteDuration;
    // Both ends are inclusive: for a range from 2 s to 4 s, a note from 1 to 2 s and one from 4 to
    // 5 s both pass. Without a range, a note from -1 to 0 s passes and one from -2 to -1 s does
    // not.
    const bool passes = range == nullptr ? end >= 0.0 : start <= range->start + range->duration && end >= range->start;

    if (passes)
        notes.push_back (note);
}

void ARANoteContentReader::appendEditorNotes (const MainComponent& editor, int32_t sourceId, int32_t clipId,
                                              const ARA::ARAContentTimeRange* range)
{
    const auto* source = editor.getSession().model.findSource (sourceId);
    if (source == nullptr)
        return;

    const auto* clip = clipId >= 0 ? editor.getSession().model.findClip (clipId) : nullptr;

    for (const auto& n : editor.getSession().buildHostNoteList (*source, clip))
        append (range, makeNote (n.start, n.end, n.frequency, n.pitch, n.level));
}

std::vector<ARA::ARAContentNote> ARANoteContentReader::notesOfResult (const PitchTrackResult& result, float reference)
{
    std::vector<ARA::ARAContentNote> out;
    // The shortest of the three curves sets the frame count, so one index is valid in all of them.
    const auto frames = static_cast<int32_t> (std::min ({ result.pitchCurve.size(), result.voiced.size(), result.framePeakAbs.size() }));

    // The negated comparison also turns away a NaN reference, which a plain test for <= 0 would
    // let through.
    if (frames == 0 || result.sampleRate <= 0.0 || result.blockSize <= 0 || ! (reference > 0.0f))
        return out;

    const auto secondsPerFrame = static_cast<double> (result.hopSize) / result.sampleRate;
    std::vector<float> pitch (static_cast<size_t> (frames));

    // The curve value times sample rate over block size is a frequency in Hz. With 48000 Hz, a
    // block of 2400 and a value of 44 that is 880 Hz, which is one octave above a reference of 440
    // and so pitch 81. A curve value of 0 becomes minus infinity here; a note whose estimate is
    // not finite is dropped further down.
    for (int32_t f = 0; f < frames; ++f)
        pitch[static_cast<size_t> (f)] = semitonesPerOctave * (std::log2 (result.pitchCurve[static_cast<size_t> (f)] * static_cast<float> (result.sampleRate)
                                                             / static_cast<float> (result.blockSize))
                                                  - std::log2 (reference)) + 69.0f;

    const std::vector<bool> voiced (result.voiced.begin(), result.voiced.begin() + frames);
    const std::vector<float> levels (result.framePeakAbs.begin(), result.framePeakAbs.begin() + frames);
    const auto& segments = result.notes;

    for (size_t k = 0; k < segments.size(); ++k)
    {
        // With 100 frames, a segment from 95 to 120 is cut to 95 to 100, and one from 120 to 130
        // becomes 100 to 100 and is skipped as empty.
        const auto first = std::clamp (segments[k].firstFrame, 0, frames);
        const auto end = std::clamp (segments[k].endFrame, first, frames);
        if (end <= first)
            continue;

        const auto length = end - first;
        // The neighbours' lengths come from the stored segments without clamping, and k counts
        // those segments, so a neighbour that was itself skipped still counts as one.
        const auto previousLength = k > 0 ? segments[k - 1].endFrame - segments[k - 1].firstFrame : 0;
        const auto nextLength = k + 1 < segments.size() ? segments[k + 1].endFrame - segments[k + 1].firstFrame : 0;

        // The pitch range between where the pitch settles after the previous note and before the
        // next; the first and last notes have no neighbour on that side (and a boundary at the
        // frame count would lie past the curves).
        const auto lastFrame = frames - 1;
        const auto rangeStart = k == 0 ? first
                                       : findPitchSettlePoints (pitch, voiced, std::min (first, lastFrame), previousLength, length).nextRangeStart;
        const auto rangeEnd = k + 1 == segments.size() ? end
                                                       : findPitchSettlePoints (pitch, voiced, std::min (end, lastFrame), length, nextLength).previousRangeEnd;
        const auto v = estimateNotePitch (rangeStart, rangeEnd, first, std::min (end, frames - 1), pitch, levels, voiced);

        // Every frame before the first voiced one counts; from there until the first unvoiced one.
        int32_t counted = 0, stop = end;
        float sum = 0.0f;
        bool foundVoiced = false;

        // Averages the level over the counted frames. For a note from 10 to 20 that is voiced from
        // frame 12 to 17, frames 10 to 17 count, which are 8 and just enough; with voicing ending
        // at 16 only 7 count and the note is dropped.
        for (int32_t f = first; f < end; ++f)
        {
            const bool isVoiced = voiced[static_cast<size_t> (f)];
            if (foundVoiced && ! isVoiced)
            {
                stop = f;
                break;
            }

            foundVoiced = foundVoiced || isVoiced;
            sum += levels[static_cast<size_t> (f)];
            ++counted;
        }

        if (counted < leastCountedFrames || ! foundVoiced || stop <= 0 || ! std::isfinite (v))
            continue;

        // The note keeps the whole segment's time even when counting stopped early. The frequency
        // keeps the fraction of the estimated pitch, while the pitch number is its rounded value.
        out.push_back (makeNote (first * secondsPerFrame, end * secondsPerFrame, frequencyOf (v, reference), saturatingRound (v),
                                 sum / static_cast<float> (counted)));
    }

    return out;
}
