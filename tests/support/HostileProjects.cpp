/*
 * Builds project files from a session holding one analysed voice, each spoiled in one chosen way
 * and paired with the outcome expected of loading it. A case acts at one of two points: on the
 * session before its state is written, or on the plain state bytes before they go into the
 * container. Byte changes find their place by walking the stream's layout, so the offsets here
 * must follow any change to the order or size of what the session writes. fillEditor has to run
 * before a case is applied, because the changes reach for the first source and clip.
 */
#include "HostileProjects.h"

#include "support/AudioFileChecks.h"
#include "support/PlaybackRenderSession.h"

#include "analysis/AudioFileOpener.h"
#include "model/Clip.h"
#include "model/SourceData.h"
#include "persistence/SerializationOutputStream.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    constexpr size_t identifierBytes = 33;        // 32 hexadecimal characters and the zero
    constexpr size_t recordRateOffset = 8;
    constexpr size_t recordSourceIdOffset = 16;
    constexpr size_t recordEndOffset = 24;
    constexpr size_t recordSourceEndOffset = 32;
    constexpr size_t tailBytes = 4 + 4 + 1;       // last analysis value, voice count, first clip applied

    // Returns the offset just past the zero that ends the string starting at from: for "ab" stored
    // at offset 3 the zero is at 5 and the result is 6. Without a zero the scan stops at the end
    // of the block.
    size_t stringEnd (const juce::MemoryBlock& block, size_t from)
    {
        const auto* bytes = static_cast<const char*> (block.getData());
        while (from < block.getSize() && bytes[from] != 0)
            ++from;
        return from + 1;
    }

    void putInt (juce::MemoryBlock& block, size_t at, int32_t value)
    {
        // The bytes are put in little-endian order, the order in which JUCE streams store
        // integers.
        const auto little = juce::ByteOrder::swapIfBigEndian (static_cast<uint32_t> (value));
        block.copyFrom (&little, static_cast<int> (at), 4);
    }

    void putDouble (juce::MemoryBlock& block, size_t at, double value)
    {
        block.copyFrom (&value, static_cast<int> (at), 8);
    }

    SourceData& sourceOf (EditingSession& session)
    {
        // Takes the first source without a check, so the session must already hold one; clipOf
        // asks the same of the clips.
        return *session.model.getSources().begin()->second;
    }

    Clip& clipOf (EditingSession& session)
    {
        return *session.model.getClips().begin()->second;
    }

    /** Sets every value of a curve from the given frame on. */
    template <typename Curve, typename Value>
    void fillFrom (Curve& curve, size_t first, Value value)
    {
        // A first frame at or past the end changes nothing, so a curve of 10 frames or fewer would
        // leave the cases that start at frame 10 without effect.
        for (size_t i = first; i < curve.size(); ++i)
            curve.set (i, value);
    }

    HostileProjects::Case recordRate (const char* name, double rate)
    {
        // The offset is worked out when the case runs, because it depends on the lengths of the
        // paths in that particular stream.
        return { name, {}, [rate] (juce::MemoryBlock& s) { putDouble (s, HostileProjects::firstRecordOffset (s) + recordRateOffset, rate); },
                 HostileProjects::Outcome::damaged };
    }

    HostileProjects::Case gain (const char* name, float value)
    {
        return { name, [value] (EditingSession& e) { fillFrom (sourceOf (e).gain, 10, value); }, {}, HostileProjects::Outcome::damaged };
    }

    HostileProjects::Case hop (const char* name, int32_t value)
    {
        return { name, [value] (EditingSession& e) { fillFrom (sourceOf (e).frameHops, 0, value); }, {}, HostileProjects::Outcome::damaged };
    }

    HostileProjects::Case stretch (const char* name, double value)
    {
        return { name, [value] (EditingSession& e) { clipOf (e).stretch = value; }, {}, HostileProjects::Outcome::damaged };
    }
}

std::vector<HostileProjects::Case> HostileProjects::cases()
{
    // These are constexpr so that the lambdas below can use them without a capture.
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto largestInt = std::numeric_limits<int32_t>::max();

    return {
        { "intact", {}, {}, Outcome::loads },
        recordRate ("renderer rate of 0.001 Hz", 0.001),
        recordRate ("renderer rate of 1e-300 Hz", 1.0e-300),
        recordRate ("renderer rate of 1e6 Hz", 1.0e6),
        { "renderer of another clip's source", {}, [] (juce::MemoryBlock& s) { putInt (s, firstRecordOffset (s) + recordSourceIdOffset, 999); },
          Outcome::damaged },
        { "renderer end of 2^31-1", {}, [] (juce::MemoryBlock& s)
          {
              // Both ends are raised together, so the record does not contradict itself and the
              // large value alone is what the loader meets.
              putInt (s, firstRecordOffset (s) + recordEndOffset, largestInt);
              putInt (s, firstRecordOffset (s) + recordSourceEndOffset, largestInt);
          }, Outcome::loads },
        gain ("gain of -1e30", -1.0e30f),
        gain ("gain of 1e30", 1.0e30f),
        gain ("gain of +inf", inf),
        gain ("gain of NaN", std::numeric_limits<float>::quiet_NaN()),
        { "level of -1e30", [] (EditingSession& e) { fillFrom (sourceOf (e).level, 10, -1.0e30f); }, {}, Outcome::damaged },
        { "level of +inf", [] (EditingSession& e) { fillFrom (sourceOf (e).level, 10, inf); }, {}, Outcome::damaged },
        // Large but finite: edits can raise a level a long way; the renderer bounds what comes out.
        { "level of 1e30", [] (EditingSession& e) { fillFrom (sourceOf (e).level, 10, 1.0e30f); }, {}, Outcome::loads },
        hop ("frame hops of 1", 1),
        hop ("frame hops of 2^31-1", largestInt),
        stretch ("clip stretch of 1e-7", 1.0e-7),
        stretch ("clip stretch of 1e7", 1.0e7),
        stretch ("clip stretch of 0", 0.0),
        { "source time offset of NaN", [] (EditingSession& e) { sourceOf (e).timeShift.store (std::numeric_limits<float>::quiet_NaN()); },
          {}, Outcome::damaged },
        { "64 harmony voices", {}, [] (juce::MemoryBlock& s) { storeVoices (s, 64); }, Outcome::damaged },
        { "500 harmony voices", {}, [] (juce::MemoryBlock& s) { storeVoices (s, 500); }, Outcome::damaged },
    };
}

const GeneratedVoice& HostileProjects::voice()
{
    // Generated on the first call and kept, so that all callers get the same samples and the
    // synthesis is paid for once.
    static const auto generated = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 60.0f, 62.0f }, 0.3, 0.0, 44100.0));
    return generated;
}

bool HostileProjects::writeVoice (const juce::File& file)
{
    // The temporary file replaces the target only after the WAV was written in full, so a failed
    // write leaves an existing file as it was.
    const juce::TemporaryFile beside (file);
    return AudioFileChecks::writeWav (beside.getFile(), voice().audio, 44100.0, 24) && beside.overwriteTargetFileWithTemporary();
}

juce::File HostileProjects::fuzzVoiceFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pelinor-fuzz-voice.wav");
}

int32_t HostileProjects::fillEditor (EditingSession& session, const juce::File& audio, const PitchTrackResult& analysis)
{
    auto opened = AudioFileOpener::open (audio);

    // Returns before the session is touched, so a failed opening leaves it unchanged.
    if (! opened)
        return -1;

    const auto clipId = PlaybackRenderSession::addAnalysedClip (session, analysis, std::move (opened.reader), "voice");
    session.stateValues.mainAudioPath = audio.getFullPathName();
    return clipId;
}

juce::MemoryBlock HostileProjects::projectBytes (EditingSession& session, const Case& hostile)
{
    juce::MemoryOutputStream plain;
    session.writeState (plain);
    auto stream = plain.getMemoryBlock();

    if (hostile.changeStream)
        hostile.changeStream (stream);

    // The container is destroyed at the end of the inner scope, before the project's bytes are
    // taken, so nothing it still holds back can be missed.
    juce::MemoryOutputStream project;
    {
        SerializationOutputStream container (&project);
        container.write (stream.getData(), stream.getSize());
    }
    return project.getMemoryBlock();
}

// The main path starts at 4 + 33 + 8 = 45. If it has 10 characters, its zero is at 55 and the scan
// gives 56; the count and clip id take 8 more bytes, and a clip path of 4 characters from 64 puts
// the record at 69.
size_t HostileProjects::firstRecordOffset (const juce::MemoryBlock& stream)
{
    // version, identifier, rate, main audio path, renderer count, first clip id and path
    const auto afterMainPath = stringEnd (stream, 4 + identifierBytes + 8);
    return stringEnd (stream, afterMainPath + 4 + 4);
}

void HostileProjects::storeVoices (juce::MemoryBlock& stream, int32_t count)
{
    const auto* bytes = static_cast<const char*> (stream.getData());
    // The stream ends with a voice count of 4 bytes, the last analysis value, a second count and a
    // flag. Cutting 9 + 4 = 13 bytes from the end drops the first count, which is then written
    // anew. This holds only while there are no voices between that count and the tail.
    const auto voicesAt = stream.getSize() - tailBytes - 4;

    juce::MemoryOutputStream changed;
    changed.write (bytes, voicesAt);
    changed.writeInt (count);

    // Each voice takes 5 floats and 2 bools, 22 bytes, so 64 voices lengthen the stream by 1408
    // bytes.
    for (int32_t i = 0; i < count; ++i)
    {
        for (float value : { 50.0f, 0.0f, 3.0f, 0.0f, 0.0f })
            changed.writeFloat (value);
        changed.writeBool (false);
        changed.writeBool (false);
    }

    changed.write (bytes + stream.getSize() - tailBytes, 4);   // the last analysis value
    changed.writeInt (count);                                   // the number of voices
    changed.write (bytes + stream.getSize() - 1, 1);            // first clip applied
    // Assigned last, because bytes points into the old stream up to the copy above.
    stream = changed.getMemoryBlock();
}

juce::MemoryBlock HostileProjects::inflatingProject (int32_t floats)
{
    juce::MemoryOutputStream project;
    {
        SerializationOutputStream container (&project);
        container.writeInt (1);
        container.writeString ("someone else");
        container.writeDouble (44100.0);
        container.writeString ({});

        for (int i = 0; i < 4; ++i)   // renderers, bindings, keys, region clips
            container.writeInt (0);

        container.writeInt (floats);
        const juce::HeapBlock<char> zeros (1 << 20, true);

        // The byte count is 64 bits wide, since four times a large float count would overflow 32.
        // A million floats make 4,000,000 bytes: three full blocks of 1,048,576 and a last one of
        // 854,272.
        for (int64_t left = int64_t (floats) * 4; left > 0; left -= 1 << 20)
            container.write (zeros, static_cast<size_t> (std::min<int64_t> (left, 1 << 20)));
    }
    return project.getMemoryBlock();
}
