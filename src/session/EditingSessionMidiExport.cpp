// The session's MIDI export: the note list hosts read as well, and the file it writes.

#include "session/EditingSession.h"

#include "model/Clip.h"
#include "model/Semitones.h"
#include "model/SourceData.h"
#include "persistence/MidiFileWriting.h"

#include <cmath>

namespace
{
    // Notes with fewer counted frames than this are left out of the list.
    constexpr int32_t leastCountedFrames = 8;

    /** Numerator and denominator of a "N/D" text, 4/4 for anything else. */
    std::pair<int32_t, int32_t> signatureOf (const juce::String& text)
    {
        const auto numerator = text.upToFirstOccurrenceOf ("/", false, false).getIntValue();
        const auto denominator = text.fromFirstOccurrenceOf ("/", false, false).getIntValue();

        if (! text.containsChar ('/') || numerator <= 0 || denominator <= 0)
            return { MidiImportInfo::defaultNumerator, MidiImportInfo::defaultDenominator };

        return { numerator, denominator };
    }
}

// With a clip, times come from the clip's own frame mapping and notes outside it are dropped; with
// a null clip, the whole source is listed in the source's frame times.
std::vector<EditingSession::HostNote> EditingSession::buildHostNoteList (const SourceData& source, const Clip* clip) const
{
    std::vector<HostNote> list;
    // The shortest of the four arrays sets the limit, so a frame index below it is valid in each.
    // With no frames at all, every note is skipped.
    const auto frames = static_cast<int32_t> (std::min ({ source.voiced.size(), source.level.size(), source.gain.size(),
                                                          source.frameTimes.size() }));
    const int32_t first = clip != nullptr ? clip->firstFrame : 0;
    const int32_t last = clip != nullptr ? (isAraMode() ? clip->frameAtTime (static_cast<float> (clip->hostEnd)) : clip->lastFrame)
                                         : frames - 1;

    for (const auto& note : source.notes)
    {
        const int32_t end = std::min (note.endFrame, frames);

        if (note.firstFrame < 0 || note.firstFrame >= end)
            continue;

        // Every frame counts up to the first voiced one; from there on, up to the first unvoiced one.
        int32_t counted = 0, voicedFrame = -1, stop = end;
        double sum = 0.0;

        for (int32_t f = note.firstFrame; f < end; ++f)
        {
            // Example: a note over frames 10 to 30, voiced from 14 and unvoiced again at 25, gives
            // voicedFrame 14, stop 25 and counted 15, as the four unvoiced lead-in frames count
            // too.
            if (voicedFrame >= 0 && ! source.voiced[static_cast<size_t> (f)])
            {
                stop = f;
                break;
            }

            if (voicedFrame < 0 && source.voiced[static_cast<size_t> (f)])
                voicedFrame = f;

            sum += source.level[static_cast<size_t> (f)] * source.gain[static_cast<size_t> (f)];
            ++counted;
        }

        // A note without a voiced frame has no start to report, however long it is.
        if (counted < leastCountedFrames || voicedFrame < 0 || stop <= 0)
            continue;

        HostNote host;
        // Pitch 69 gives exactly the reference frequency. The fractional pitch is kept here, while
        // host.pitch is rounded to a whole note.
        host.frequency = static_cast<float> (std::pow (2.0, (note.pitch - 69.0) / semitonesPerOctave) * model.getReferenceFrequency());
        host.pitch = static_cast<int32_t> (std::lround (note.pitch));
        host.level = static_cast<float> (sum / counted);
        // stop is exclusive and equals frames when a note runs to the very end, so it must be
        // clamped before it indexes frameTimes.
        const auto stopFrame = std::min (stop, frames - 1);

        if (clip == nullptr)
        {
            host.start = source.frameTimes[static_cast<size_t> (voicedFrame)];
            host.end = source.frameTimes[static_cast<size_t> (stopFrame)];
        }
        else
        {
            // Notes that only touch the clip's range stay: with first 100 and last 200, a note
            // from 90 to 100 passes. Its times are not trimmed to the range.
            if (std::min (last, stop) < std::max (voicedFrame, first))
                continue;

            host.start = clip->timeAtFrame (voicedFrame);
            host.end = clip->timeAtFrame (stop);
        }

        list.push_back (host);
    }

    return list;
}

// Gathers the notes of all clips into one track, clip by clip, and returns their number, or -1
// with error set if writing fails. Zero is therefore a success.
int EditingSession::exportMidiTo (const juce::File& target, const juce::String& timeSignature, juce::String& error)
{
    MidiImportInfo info;
    info.tempo = model.getTempo() > 0.0 ? model.getTempo() : MidiImportInfo::defaultTempo;
    std::tie (info.numerator, info.denominator) = signatureOf (timeSignature);

    auto& track = info.tracks.emplace_back();

    for (const auto& [clipId, clip] : model.getClips())
        if (const auto* source = model.findSource (clip->sourceId))
            for (const auto& note : buildHostNoteList (*source, clip.get()))
                track.notes.push_back ({ note.start, note.end - note.start, note.pitch, note.level });

    if (! writeMidiFile (target, info))
    {
        error = "Could not write " + target.getFullPathName();
        return -1;
    }

    // Reached only after a successful write, so a failed export keeps the previous folder.
    lastExportFolder = target.getParentDirectory().getFullPathName();
    return static_cast<int> (track.notes.size());
}
