#include "persistence/MidiFileWriting.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int ticksPerQuarterNote = 960;
    constexpr int midiChannel = 1;
    constexpr int midiFileFormat = 1;
    constexpr int maxVelocity = 127;
    constexpr int64_t maxTempoMicroseconds = 0xFFFFFF;   // three data bytes

    /** Microseconds per quarter note; the event holds three bytes, so the value is clamped to them. */
    int tempoMicroseconds (double bpm)
    {
        const auto micros = std::isfinite (bpm) && bpm > 0.0 ? std::llround (60.0 / bpm * 1000000.0) : maxTempoMicroseconds;
        return static_cast<int> (std::clamp<int64_t> (micros, 1, maxTempoMicroseconds));
    }

    /** The tempo the ticks are counted in: the document's, or what the written event says when
        the document's cannot be written as it is. */
    double tickTempo (double bpm, int micros)
    {
        return std::isfinite (bpm) && bpm > 0.0 && micros > 1 && micros < maxTempoMicroseconds ? bpm : 60000000.0 / micros;
    }

    double loudestLevel (const MidiImportInfo& info)
    {
        auto loudest = 0.0f;

        for (const auto& track : info.tracks)
            for (const auto& note : track.notes)
                if (std::isfinite (note.level))
                    loudest = std::max (loudest, note.level);

        return loudest;
    }

    /** At least 1: a note-on of velocity 0 would be read as a note-off. */
    juce::uint8 velocityOf (float level, double loudest)
    {
        if (! (loudest > 0.0) || ! std::isfinite (level))
            return 1;

        const auto scaled = std::floor (level / loudest * maxVelocity);
        return static_cast<juce::uint8> (std::clamp (scaled, 1.0, static_cast<double> (maxVelocity)));
    }

    int noteNumberOf (int32_t pitch)
    {
        return ((pitch % 128) + 128) % 128;
    }

    double tickAt (double seconds, double bpm)
    {
        const auto ticks = seconds * bpm * ticksPerQuarterNote / 60.0;
        return std::isfinite (ticks) ? std::max (0.0, ticks) : 0.0;
    }
}

juce::MidiFile buildMidiFile (const MidiImportInfo& info)
{
    const auto micros = tempoMicroseconds (info.tempo);
    const auto bpm = tickTempo (info.tempo, micros);

    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent (micros), 0.0);
    sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (std::clamp (info.numerator, 1, 255),
                                                                  std::clamp (info.denominator, 1, 128)),
                       0.0);

    const auto loudest = loudestLevel (info);

    for (const auto& track : info.tracks)
    {
        for (const auto& note : track.notes)
        {
            const auto number = noteNumberOf (note.pitch);
            const auto velocity = velocityOf (note.level, loudest);
            sequence.addEvent (juce::MidiMessage::noteOn (midiChannel, number, velocity),
                               tickAt (note.start, bpm));
            sequence.addEvent (juce::MidiMessage::noteOff (midiChannel, number, velocity),
                               tickAt (static_cast<double> (note.start) + note.length, bpm));
        }
    }

    // Pairs each note-on with its note-off, closing an earlier same-pitch note where a new one starts.
    sequence.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (sequence);
    return file;
}

bool writeMidiFile (const juce::File& target, const MidiImportInfo& info)
{
    constexpr size_t streamBufferSize = 16384;

    const auto file = buildMidiFile (info);
    juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream stream (temporary.getFile(), streamBufferSize);

        if (! stream.openedOk() || ! file.writeTo (stream, midiFileFormat))
            return false;

        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
