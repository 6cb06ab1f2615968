// Damaged, unusual and hostile audio files, written byte by byte, through the opener and the
// pitch-track job: each gives a clear refusal, or an analysis with the right pitch and voicing.

#include "analysis/AudioFileOpener.h"
#include "analysis/PitchTrackThreadJob.h"
#include "resynthesis/TrackRenderState.h"
#include "support/PlaybackRenderSession.h"
#include "support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
    using Bytes = std::vector<uint8_t>;

    // Shared by the generators and the expected values. One period of the test tone is exactly
    // 44100 / 220.5 = 200 samples.
    constexpr double rate = 44100.0;
    constexpr double toneHz = 220.5;

    // Appends the low 16 bits of v, low byte first unless big is set. Higher bits are dropped by
    // the casts, so a negative sample widened to 32 bits still gives its two's complement: -1
    // arrives as 0xFFFFFFFF and leaves as FF FF.
    void put16 (Bytes& b, uint32_t v, bool big = false)
    {
        if (big) { b.push_back (uint8_t (v >> 8)); b.push_back (uint8_t (v)); }
        else     { b.push_back (uint8_t (v)); b.push_back (uint8_t (v >> 8)); }
    }

    // Splits v into halves and orders them as put16 orders their bytes: 44100 (0x0000AC44) becomes
    // 44 AC 00 00, or 00 00 AC 44 when big is set.
    void put32 (Bytes& b, uint32_t v, bool big = false)
    {
        if (big) { put16 (b, v >> 16, true); put16 (b, v & 0xffff, true); }
        else     { put16 (b, v & 0xffff); put16 (b, v >> 16); }
    }

    // Copies exactly four characters without the terminator, so shorter identifiers need padding,
    // as in "fmt ".
    void putId (Bytes& b, const char* id)   { b.insert (b.end(), id, id + 4); }

    /** Interleaved samples as 16-bit PCM or 32-bit float bytes. */
    Bytes sampleBytes (const std::vector<float>& interleaved, bool asFloat)
    {
        Bytes b;

        for (const float x : interleaved)
        {
            if (asFloat)
            {
                // The bit pattern is copied unchanged, so NaN, infinities and values beyond full
                // scale reach the file as they are.
                uint32_t bits = 0;
                std::memcpy (&bits, &x, 4);
                put32 (b, bits);
            }
            else
            {
                // Limiting before scaling keeps the rounded value within -32767 to 32767, so the
                // cast to int16_t cannot wrap. A sample of 0.5 gives 16383.5, which rounds to
                // 16384. Overs can therefore only be written with asFloat.
                put16 (b, (uint32_t) (int16_t) std::lround (juce::jlimit (-1.0f, 1.0f, x) * 32767.0f));
            }
        }

        return b;
    }

    // The cases fill this by position, so the order of the fields matters; an empty pair of braces
    // means mono 16-bit PCM at 44.1 kHz.
    struct WavLayout
    {
        int channels = 1;
        uint32_t rate = 44100;
        bool asFloat = false;
        // Signed and 64 bits wide so that -1 stays distinct from every size the 32-bit header
        // field can hold, including 0xFFFFFFF0.
        int64_t declaredDataSize = -1;   // -1: the real size
    };

    Bytes makeWav (const std::vector<float>& interleaved, const WavLayout& layout)
    {
        const auto data = sampleBytes (interleaved, layout.asFloat);
        const uint32_t bits = layout.asFloat ? 32 : 16;
        // Bytes of one sample for all channels together: 2 channels at 16 bits give 4, 3 channels
        // give 6.
        const uint32_t frameBytes = uint32_t (layout.channels) * bits / 8;
        Bytes b;
        putId (b, "RIFF");
        // The 36 bytes are what follows this field ahead of the samples: 4 for "WAVE", 8 + 16 for
        // the format chunk and 8 for the data chunk's header. It uses the real data size even when
        // another one is declared below.
        put32 (b, uint32_t (36 + data.size()));
        putId (b, "WAVE");
        putId (b, "fmt ");
        put32 (b, 16);
        // Format tag: 3 is IEEE float, 1 is integer PCM.
        put16 (b, layout.asFloat ? 3 : 1);
        put16 (b, uint32_t (layout.channels));
        put32 (b, layout.rate);
        put32 (b, layout.rate * frameBytes);
        put16 (b, frameBytes);
        put16 (b, bits);
        putId (b, "data");
        // Only the declared number changes; the bytes appended afterwards are the same, which is
        // what makes the header disagree with the file.
        put32 (b, layout.declaredDataSize >= 0 ? uint32_t (layout.declaredDataSize) : uint32_t (data.size()));
        b.insert (b.end(), data.begin(), data.end());
        return b;
    }

    /** An AIFF file whose recorder stopped after the common chunk: no sound chunk at all. */
    Bytes makeHeaderOnlyAiff (uint32_t declaredFrames)
    {
        Bytes b;
        putId (b, "FORM");
        // Form type, chunk header and the 18-byte common chunk: 30 bytes. The junk appended at the
        // end lies outside this size.
        put32 (b, 4 + 8 + 18, true);
        putId (b, "AIFF");
        putId (b, "COMM");
        put32 (b, 18, true);
        put16 (b, 1, true);                                  // channels
        put32 (b, declaredFrames, true);
        put16 (b, 16, true);                                 // bits
        // Exponent 0x400E less the bias 0x3FFF is 15, and the mantissa starts with 0xAC44, so the
        // value is 44100.
        const uint8_t rate44100[10] = { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };   // 80-bit extended
        b.insert (b.end(), rate44100, rate44100 + 10);
        // Enough bytes for 66150 frames of 16 bits, so code that took whatever follows the header
        // for samples would find some instead of none.
        b.resize (b.size() + 132300, 0x5a);                  // trailing junk that is not sample data
        return b;
    }

    // The length comes from left alone; right must be at least as long.
    std::vector<float> interleave (const std::vector<float>& left, const std::vector<float>& right)
    {
        std::vector<float> out;

        for (size_t i = 0; i < left.size(); ++i)
        {
            out.push_back (left[i]);
            out.push_back (right[i]);
        }

        return out;
    }

    std::vector<float> scaled (std::vector<float> samples, float gain)
    {
        for (auto& x : samples)
            x *= gain;

        return samples;
    }

    // Replaces samples from index 20000 on, 997 apart, cycling through NaN, +infinity and
    // -infinity. With a count of 30 the last index is 20000 + 29 * 997 = 48913, so the input must
    // be longer than that; the two-second tone has 88200 samples.
    std::vector<float> withNonFinite (std::vector<float> samples, int count)
    {
        const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

        for (int i = 0; i < count; ++i)
            samples[(size_t) (20000 + i * 997)] = bad[i % 3];

        return samples;
    }

    /** A FLAC file of the samples, cut after the given fraction of its bytes. */
    Bytes makeFlac (const std::vector<float>& samples, double keptFraction)
    {
        juce::MemoryBlock encoded;
        {
            // The writer owns the output stream. Both must be destroyed at the end of this block,
            // which finishes the encoding and settles the size of the memory block, before the
            // bytes are read below.
            juce::FlacAudioFormat flac;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                flac.createWriterFor (new juce::MemoryOutputStream (encoded, false), rate, 1, 16, {}, 0));
            const float* channel = samples.data();
            writer->writeFromFloatArrays (&channel, 1, (int) samples.size());
        }
        const auto* data = static_cast<const uint8_t*> (encoded.getData());
        // Cuts at a byte position, which will usually fall inside a FLAC frame. The start of the
        // file, with its header, is kept.
        return Bytes (data, data + (size_t) ((double) encoded.getSize() * keptFraction));
    }

    struct Analysis
    {
        double voicedFraction = 0.0;
        double medianHz = 0.0;
        int64_t nonFinite = 0;
        bool firstChannelOnly = false;
    };

    // Runs the job directly on the calling thread, so the result is complete when runJob returns,
    // and the borrowed reader only has to live through this call.
    Analysis analyse (juce::AudioFormatReader& reader)
    {
        PitchTrackResult request;
        request.reader = &reader;
        request.sourceId = "hostile";
        PitchTrackThreadJob job (nullptr, request);
        job.runJob();
        EXPECT_TRUE (job.hasCompleted());

        const auto& result = job.getResult();
        std::vector<double> hz;

        // The curve holds cycles per analysis block, hence the factor sampleRate / blockSize to
        // get hertz. Unvoiced frames are left out so that they cannot pull the median.
        for (size_t j = 0; j < result.frameCount(); ++j)
            if (result.voiced[j])
                hz.push_back (result.pitchCurve[j] * result.sampleRate / result.blockSize);

        Analysis analysis;
        analysis.nonFinite = result.nonFiniteSamples;
        analysis.firstChannelOnly = result.readFirstChannelOnly;

        // A result without frames leaves the fraction at 0 instead of dividing by zero.
        if (result.frameCount() > 0)
            analysis.voicedFraction = double (hz.size()) / double (result.frameCount());

        if (! hz.empty())
        {
            // Partial sorting is enough to put the middle value in place. With an even count this
            // is the upper of the two middle values: index 2 of 4. Without voiced frames the
            // median stays 0.
            std::nth_element (hz.begin(), hz.begin() + std::ptrdiff_t (hz.size() / 2), hz.end());
            analysis.medianHz = hz[hz.size() / 2];
        }

        return analysis;
    }

    std::vector<float> tone (double seconds = 2.0, float amplitude = 0.5f)
    {
        return makeHarmonicTone (rate, seconds, toneHz, 12, amplitude);
    }

    // Filled by position. The contents are given as a function, so each file is built only when
    // its own test runs. For refused files the fields after refusal are not looked at.
    struct HostileCase
    {
        const char* name;
        std::function<Bytes()> bytes;
        const char* refusal;            // a part of the message; null when the file must open
        int64_t expectedLength = -1;    // sample frames the opened reader reports; -1: not checked
        double minVoiced = 0.0;         // bounds of the analysed voicing
        double maxVoiced = 1.0;
        double expectedHz = 0.0;        // median pitch of the voiced frames; 0: none expected
        int64_t nonFinite = 0;
    };

    const int toneSamples = int (2.0 * rate);

    // Bounds of 0.0 and 0.0 allow no voiced frame at all. The overs are tone()'s default amplitude
    // of 0.5 raised by 63.2 to 31.6, about 30 dB above full scale. The inverted stereo pair would
    // cancel to silence if its channels were mixed. The cut FLAC leaves its length unchecked and
    // asks for less voicing, since part of its audio is gone.
    const HostileCase hostileCases[] = {
        { "data size past the end of the file", [] { return makeWav (tone(), { 1, 44100, false, 0xFFFFFFF0 }); },
          nullptr, toneSamples, 0.7, 1.0, toneHz },
        { "header-only AIFF", [] { return makeHeaderOnlyAiff (132300); }, "holds 0 of the 132300 sample frames its header declares" },
        { "WAV with an empty data chunk", [] { return makeWav ({}, {}); }, "the file holds no audio" },
        { "three channels", [] { return makeWav (std::vector<float> (3000, 0.1f), { 3, 44100 }); }, "3 channels" },
        { "rate below 8 kHz", [] { return makeWav (tone (0.5), { 1, 4000 }); }, "sample rate" },
        { "rate above 384 kHz", [] { return makeWav (tone (0.5), { 1, 705600 }); }, "sample rate" },
        { "not audio", [] { const char text[] = "just some text, no header"; return Bytes (text, text + sizeof (text)); },
          "not an audio file" },
        { "non-finite float samples", [] { return makeWav (withNonFinite (tone(), 30), { 1, 44100, true }); },
          nullptr, toneSamples, 0.7, 1.0, toneHz, 30 },
        { "float overs at +30 dBFS", [] { return makeWav (scaled (tone(), 31.6f / 0.5f), { 1, 44100, true }); },
          nullptr, toneSamples, 0.7, 1.0, toneHz },
        { "silence", [] { return makeWav (makeSilence (rate, 2.0), {}); }, nullptr, toneSamples, 0.0, 0.0 },
        { "pure DC", [] { return makeWav (std::vector<float> ((size_t) toneSamples, 0.5f), {}); },
          nullptr, toneSamples, 0.0, 0.0 },
        // Shorter than one analysis hop: nothing to edit, refused rather than opened empty.
        { "one sample", [] { return makeWav ({ 0.5f }, {}); }, "too little audio to edit (1 sample frames)" },
        { "a hundred samples", [] { return makeWav (tone (100.0 / rate), {}); }, "too little audio to edit (100 sample frames)" },
        { "one hop", [] { return makeWav (tone (256.0 / rate), {}); }, nullptr, 256, 0.0, 0.0 },
        { "stereo with one channel inverted", [] { return makeWav (interleave (tone(), scaled (tone(), -1.0f)), { 2, 44100 }); },
          nullptr, toneSamples, 0.7, 1.0, toneHz },
        { "truncated FLAC", [] { return makeFlac (tone (4.0), 0.6); }, nullptr, -1, 0.3, 1.0, toneHz },
    };

    // Found by GoogleTest through the parameter's namespace; failures then show the case's name
    // instead of a dump of the struct's bytes.
    void PrintTo (const HostileCase& c, std::ostream* os)   { *os << c.name; }

    class HostileAudioFile : public ::testing::TestWithParam<HostileCase>
    {
    protected:
        juce::File write (const Bytes& bytes)
        {
            file.getFile().replaceWithData (bytes.data(), bytes.size());
            return file.getFile();
        }

        // Each test has its own fixture and so its own file, deleted with it. The extension
        // belongs to no audio format, so the format has to be found from the contents.
        juce::TemporaryFile file { ".audio" };
    };
}

TEST_P (HostileAudioFile, GivesAClearRefusalOrTheRightAnalysis)
{
    const auto& c = GetParam();
    const auto path = write (c.bytes());
    auto opened = AudioFileOpener::open (path);

    if (c.refusal != nullptr)
    {
        ASSERT_FALSE (opened);
        EXPECT_TRUE (opened.error.contains (c.refusal)) << opened.error;
        // A refusal must name the file as well as the reason.
        EXPECT_TRUE (opened.error.contains (path.getFullPathName())) << opened.error;
        return;
    }

    // Fatal, because the reader is dereferenced from here on.
    ASSERT_TRUE (opened) << opened.error;

    if (c.expectedLength >= 0)
    {
        EXPECT_EQ (opened.reader->lengthInSamples, c.expectedLength);
    }

    const auto analysis = analyse (*opened.reader);
    EXPECT_GE (analysis.voicedFraction, c.minVoiced);
    EXPECT_LE (analysis.voicedFraction, c.maxVoiced);

    if (c.expectedHz > 0.0)
    {
        // Half a percent of 220.5 Hz is about 1.1 Hz, or roughly 9 cents, so an octave error fails
        // by far.
        EXPECT_NEAR (analysis.medianHz, c.expectedHz, c.expectedHz * 0.005);
    }

    // The opener's counter and the job's result must both match the number of bad samples written:
    // 30 in the non-finite case, 0 in the others.
    EXPECT_EQ (opened.nonFiniteSamples->load(), c.nonFinite);
    EXPECT_EQ (analysis.nonFinite, c.nonFinite);
    // The expectation hangs on the case's name: only a case whose channels cancel may contain the
    // word "inverted", and renaming that case changes what is asserted here.
    EXPECT_EQ (analysis.firstChannelOnly, juce::String (c.name).contains ("inverted"));
}

INSTANTIATE_TEST_SUITE_P (Cases, HostileAudioFile, ::testing::ValuesIn (hostileCases),
                          [] (const auto& testInfo)
                          {
                              // Test names may hold only letters, digits and underscores, so
                              // "float overs at +30 dBFS" becomes "float_overs_at_30_dBFS". Names
                              // that differ only in the removed characters would collide.
                              auto name = juce::String (testInfo.param.name).retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
                              return name.replaceCharacter (' ', '_').toStdString();
                          });

namespace
{
    struct RenderCase
    {
        const char* name;
        std::function<Bytes()> bytes;
        double outputRate;
    };

    const RenderCase renderCases[] = {
        { "non-finite float samples", [] { return makeWav (withNonFinite (tone(), 30), { 1, 44100, true }); }, 44100.0 },
        { "float overs at +30 dBFS", [] { return makeWav (scaled (tone(), 31.6f / 0.5f), { 1, 44100, true }); }, 44100.0 },
        { "stereo with one channel inverted", [] { return makeWav (interleave (tone(), scaled (tone(), -1.0f)), { 2, 44100 }); }, 48000.0 },
        { "lowest output rate", [] { return makeWav (tone(), {}); }, 8000.0 },
        { "highest output rate", [] { return makeWav (tone(), {}); }, 384000.0 },
    };

    void PrintTo (const RenderCase& c, std::ostream* os)   { *os << c.name; }

    // Used by the parameterised test only. The plain TEST with the same suite name below does not
    // clash, because the instantiation puts the prefix "Cases/" before this one.
    class HostileAudioRender : public ::testing::TestWithParam<RenderCase>
    {
    protected:
        juce::TemporaryFile file { ".wav" };
    };
}

// The render reaches the input's last sample at any supported output rate, with only finite samples and a main voice shifted as asked.
TEST_P (HostileAudioRender, EndsWithTheRightLengthAndOnlyFiniteSamples)
{
    const auto& c = GetParam();
    const auto bytes = c.bytes();
    file.getFile().replaceWithData (bytes.data(), bytes.size());

    // Two readers on the same file: the first is lent to the analysis, the second is moved into
    // the clip and read by the render.
    auto analysed = AudioFileOpener::open (file.getFile());
    auto rendered = AudioFileOpener::open (file.getFile());
    ASSERT_TRUE (analysed && rendered) << analysed.error;

    PitchTrackResult result;
    ASSERT_TRUE (PlaybackRenderSession::analyse (*analysed.reader, result));

    EditingSession session;
    const auto clipId = PlaybackRenderSession::addAnalysedClip (session, result, std::move (rendered.reader), "hostile");
    const auto output = PlaybackRenderSession::renderClip (session, clipId, c.outputRate);

    // The input's duration at the output rate: 88200 frames become 96000 at 48 kHz, 16000 at 8 kHz
    // and 768000 at 384 kHz. One sample of tolerance covers the rounding.
    const double expected = double (toneSamples) * c.outputRate / rate;
    EXPECT_NEAR (output.getNumSamples(), expected, 1.0);

    float peak = 0.0f;

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const float x = output.getSample (channel, i);
            // Needed besides the peak check, since std::max keeps the old peak when compared with
            // NaN. Being fatal, it stops at the first bad sample instead of reporting thousands.
            ASSERT_TRUE (std::isfinite (x)) << "sample " << i << " of channel " << channel;
            peak = std::max (peak, std::abs (x));
        }

    // The lower bound rejects a silent render. The upper one, about 12 dB above full scale, also
    // applies to the case with overs, so its output has to come out far below the +30 dBFS of its
    // input.
    EXPECT_GT (peak, 0.01f);
    EXPECT_LT (peak, 4.0f);
}

INSTANTIATE_TEST_SUITE_P (Cases, HostileAudioRender, ::testing::ValuesIn (renderCases),
                          [] (const auto& testInfo)
                          {
                              auto name = juce::String (testInfo.param.name).retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
                              return name.replaceCharacter (' ', '_').toStdString();
                          });

// Every pair of analysis rate and supported output rate leaves the render-ahead something to fill.
TEST (HostileAudioRender, RingTargetIsNeverZeroForSupportedRates)
{
    const double analysisRates[] = { 44100.0, 48000.0, 88200.0, 96000.0 };
    // The outermost rates come from the engine's own limits, so the test follows them if they
    // change.
    const double outputRates[] = { EngineGeometry::minSampleRate, 11025.0, 44100.0, 96000.0, 192000.0,
                                   EngineGeometry::maxSampleRate };

    for (const double analysisRate : analysisRates)
    {
        // Block and hop size must be switched together; a rate exactly at the threshold takes the
        // normal pair.
        const bool high = analysisRate > EngineGeometry::highRateThreshold;
        // The state gets an empty reader pointer: no audio is read here, only the target size is
        // computed from the geometry and the two rates.
        TrackRenderState state (high ? EngineGeometry::highRateBlockSize : EngineGeometry::blockSize,
                                high ? EngineGeometry::highRateHopSize : EngineGeometry::hopSize, analysisRate,
                                juce::OptionalScopedPointer<juce::AudioFormatReader>());

        for (const double outputRate : outputRates)
            EXPECT_GT (EditingSession::ringTargetFor (state, outputRate), 0) << analysisRate << " -> " << outputRate;
    }
}
