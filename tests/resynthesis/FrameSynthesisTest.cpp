/*
 * These tests run whole signals through a ResynthesisEngine and judge the sound that comes out.
 * Most of them generate a sung vowel or a harmonic tone with a known fundamental, send it frame by
 * frame through EngineDriver, and compare spectrum levels or the estimated pitch with the input or
 * with a second rendering. An engine keeps state from frame to frame, so renderings that are
 * compared use separate engines. Measurements start well inside the signal, because the first
 * calls produce silence and slots are played five frames after they are written. Two tests drive
 * the engine by hand, call by call, to look at its slots and at how it treats unusable arguments.
 */
#include "EngineDriver.h"
#include "SpectrumProbe.h"

#include "resynthesis/FormantModel.h"
#include "support/SignalGenerators.h"
#include "support/SceneVoices.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr double rate = 44100.0;
    // With this block and rate one bin is 44100 / 4096, about 10.77 Hz, and a frame advances by
    // 256 samples.
    constexpr int32_t blockSize = 4096, hop = 256;
    constexpr float pi = 3.14159265f;

    // Converts a frequency to cycles per analysis block, the unit the engine expects for a
    // fundamental: 215 Hz becomes 215 x 4096 / 44100, about 19.97. The result is kept fractional.
    float binOf (double hz) { return static_cast<float> (hz * blockSize / rate); }

    /** A sung vowel and the fundamental bin of every frame's block (known from the generator). */
    struct Voice
    {
        explicit Voice (float midiNote, float vibratoCents = 0.0f, double seconds = 1.5, Vowel vowel = Vowel::a)
        {
            auto settings = SceneVoices::heldNote (midiNote, seconds, rate, vibratoCents);
            settings.notes[0].vowel = vowel;
            generated = generateSungVoice (settings);
            samples = generated.channel (0);
            // The pitch is sampled at the middle of each analysis block, half a block after its
            // start, so that entry n describes the samples frame n analyses. This matters as soon
            // as the voice has vibrato.
            pitch = generated.pitchAtHops (hop, blockSize / 2);
        }

        // Frames past the end of the curve use its last value. Where the generator reports no
        // pitch, a fixed bin for note 57 is returned, as a fundamental of 0 would be unusable for
        // the engine.
        float binAt (int frame) const
        {
            const float hz = pitch[static_cast<size_t> (std::min<int> (frame, static_cast<int> (pitch.size()) - 1))];
            return hz > 0.0f ? binOf (hz) : binOf (midiNoteToHz (57.0f));
        }

        GeneratedVoice generated;
        std::vector<float> samples;
        std::vector<float> pitch;
    };

    // Renders the voice with the same settings for every frame, except for the fundamental, which
    // follows the voice and overwrites what the caller passed. The engine is created here, so two
    // calls share no phases or slots and their outputs can be compared sample by sample. The
    // default range of 10 to 40 bins spans about 108 to 431 Hz.
    std::vector<float> render (const Voice& voice, EngineDriver::Frame settings, float minBin = 10.0f, float maxBin = 40.0f)
    {
        ResynthesisEngine engine (blockSize, hop, 200, minBin, maxBin);
        return EngineDriver (engine).run (voice.samples, [&] (int frame)
        {
            auto f = settings;
            f.fundamentalBin = voice.binAt (frame);
            return f;
        });
    }

    constexpr int analysisStart = 24000;   // well inside the note, past the attack and the silent first frames
    constexpr int analysisSize = 16384;
}

TEST (FrameSynthesis, FormantModelFigures)
{
    // Positions worked out by hand (in double precision) from the two curve sets, at a fundamental
    // of 0 (the constant parts), 20 units (about 215 Hz) and 55 units (about 590 Hz).
    struct Case { float fundamental; bool highVoice; float expected[5]; };
    // In both curve sets the first position stays at 0 and the fifth is constant, while the three
    // between them rise with the fundamental. The expected values are in bins.
    const Case cases[] {
        {  0.0f, true,  { 0.0f,  0.0f,      62.627735f, 210.74284f, 320.88446f } },
        { 20.0f, true,  { 0.0f, 18.97720f,  89.287095f, 220.67232f, 320.88446f } },
        { 55.0f, true,  { 0.0f, 53.040075f, 138.59748f, 239.55233f, 320.88446f } },
        {  0.0f, false, { 0.0f,  0.0f,      50.369762f, 182.94362f, 263.23663f } },
        { 20.0f, false, { 0.0f, 19.00054f,  77.530282f, 189.38662f, 263.23663f } },
        { 55.0f, false, { 0.0f, 52.251485f, 132.88054f, 213.46312f, 263.23663f } },
    };

    for (const auto& c : cases)
    {
        const auto positions = formantModel (c.fundamental, c.highVoice);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR (positions[i], c.expected[i], 1e-3f) << "f " << c.fundamental << (c.highVoice ? " high" : " low") << ", position " << i + 1;
    }

    // For f = 20 a high voice's positions are at about 0, 204, 961, 2376 and 3455 Hz.
    constexpr float hzPerUnit = 44100.0f / 4096.0f;
    // The same figures in Hz, as a check that the unit is right: the second position is 18.977 x
    // 10.77, about 204 Hz.
    const float expectedHz[] { 0.0f, 204.0f, 961.0f, 2376.0f, 3455.0f };
    const auto high = formantModel (20.0f, true);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (high[i] * hzPerUnit, expectedHz[i], 1.0f) << "position " << i + 1;
}

// Drives the engine directly to fix the timing that EngineDriver's latency depends on. The first
// two calls fill the analysis, the third writes slot 0, and the eighth plays it.
TEST (FrameSynthesis, FirstCallsAreSilentAndSlotsPlayFiveFramesLate)
{
    const auto tone = makeHarmonicTone (rate, 0.5, 215.0, 20, 0.5f);
    ResynthesisEngine engine (blockSize, hop, 200, 15.0f, 25.0f);
    // Filled with 1, so that silence has to be written. The peak is taken over the whole buffer,
    // which means the engine must also clear the part beyond the hop it was asked for.
    std::vector<float> output (4 * blockSize, 1.0f);

    for (int call = 1; call <= 10; ++call)
    {
        const float* block = tone.data() + call * hop;
        // The three engine calls have to follow this order within a frame, since the synthesis
        // uses the phase track and the bands the first two produce. The first-frame flag is set
        // for call 1 alone.
        const float* track = engine.phaseVocoderFrame (block, binOf (215.0), 1.0f, 1.0f, hop, call == 1, false);
        engine.multiResolutionFrame (block, binOf (215.0), false);
        engine.synthesiseFrame (output.data(), binOf (215.0), 1.0f, 1.0f, hop, 1.0f, false, true, 1.0f, hop, track, 0.0f);

        float peak = 0.0f;
        for (const float v : output)
            peak = std::max (peak, std::abs (v));

        SCOPED_TRACE (call);
        // The index stays at 0 for calls 1 to 3 minus the one that writes: calls 1 and 2 give 0,
        // call 3 gives 1, and call 10 gives 8, the last of the nine slots.
        EXPECT_EQ (engine.getSlotIndex(), std::max (0, call - 2) % 9);

        if (call < 8)
            EXPECT_EQ (peak, 0.0f);   // two filling calls, then five cleared slots
        else
            EXPECT_GT (peak, 0.05f);  // the eighth call plays slot 0

        if (call == 3)
        {
            // Slot 0 has just been written, with as many harmonics as fit below half the block:
            // 2048 / 19.97 = 102.6, so 102.
            EXPECT_EQ (engine.getSlotHarmonicCount (0), static_cast<int> (2048.0f / binOf (215.0)));
        }
    }
}

TEST (FrameSynthesis, UnchangedPitchAndFormantsKeepTheSpectrum)
{
    const Voice voice (57.0f, 30.0f);
    ResynthesisEngine engine (blockSize, hop, 200, 10.0f, 40.0f);
    EngineDriver driver (engine);
    const auto output = driver.run (voice.samples, [&] (int frame) { EngineDriver::Frame f; f.fundamentalBin = voice.binAt (frame); return f; });

    // The output at analysisStart belongs to a later input sample, and both spectra must cover the
    // same stretch of the vibrato. With nine slots the latency is 2048 - 6 x 256 - 128 = 384
    // samples.
    const SpectrumProbe in (voice.samples, analysisStart + driver.latency(), analysisSize, rate);
    const SpectrumProbe out (output, analysisStart, analysisSize, rate);

    // Every harmonic within 50 dB of the strongest keeps its level.
    const double f0 = midiNoteToHz (57.0f);
    double strongest = -1e9;
    for (int k = 1; k * f0 < 15000.0; ++k)
        strongest = std::max (strongest, in.levelAt (k * f0));

    int compared = 0;
    for (int k = 1; k * f0 < 15000.0; ++k)
    {
        // Harmonics this weak are left out, as their level in the probe is easily swamped by
        // leakage from stronger ones.
        if (in.levelAt (k * f0) < strongest - 50.0)
            continue;
        EXPECT_NEAR (out.levelAt (k * f0), in.levelAt (k * f0), 0.5) << "harmonic " << k;
        ++compared;
    }
    // Without this lower limit the test would also pass if the threshold had skipped nearly every
    // harmonic.
    EXPECT_GE (compared, 10);

    // And the whole spectrum up to 10 kHz stays within a small log-spectral distance.
    double distance = 0.0;
    int bins = 0;
    // Compares bin by bin, so that noise between the harmonics counts as well. The first five
    // bins, around 0 Hz, are left out, and the tiny constant keeps the logarithm finite for an
    // empty bin.
    for (size_t b = 5; static_cast<double> (b) * in.binWidth < 10000.0; ++b)
    {
        if (10.0 * std::log10 (in.power[b] + 1e-30) < strongest - 60.0)
            continue;
        const double d = 10.0 * std::log10 ((out.power[b] + 1e-30) / (in.power[b] + 1e-30));
        distance += d * d;
        ++bins;
    }
    // The limit applies to the root of the mean squared difference in dB, so a few larger
    // deviations weigh more than many small ones.
    EXPECT_LT (std::sqrt (distance / bins), 1.0);
}

TEST (FrameSynthesis, PitchFactorMovesTheFundamental)
{
    const Voice voice (55.0f);
    const double f0 = midiNoteToHz (55.0f);
    // The estimator is tried on the source first; if it failed there, the results below would say
    // nothing about the engine.
    EXPECT_NEAR (estimateFundamental (voice.samples, analysisStart, 4096, rate), f0, 0.01 * f0);

    // Up an octave, a fifth up, and down (with the formant model) by a fourth.
    for (const float factor : { 2.0f, 1.5f, 0.75f })
    {
        EngineDriver::Frame settings;
        settings.pitchFactor = factor;
        const auto output = render (voice, settings);
        // The tolerance of 1 % is far below a semitone, about 6 %, so an octave error or an
        // unshifted pitch can't pass.
        EXPECT_NEAR (estimateFundamental (output, analysisStart, 4096, rate), factor * f0, 0.01 * factor * f0) << factor;
    }
}

TEST (FrameSynthesis, FormantFactorMovesTheEnvelopeAndKeepsThePitch)
{
    const Voice voice (55.0f, 0.0f, 1.5, Vowel::a);
    const double f0 = midiNoteToHz (55.0f);
    const auto unchanged = render (voice, {});
    // The reference is the engine's own unchanged rendering and not the source, so whatever the
    // engine does to the spectrum by itself cancels out of the ratio.
    const double centroid = SpectrumProbe (unchanged, analysisStart, analysisSize, rate).centroid (100.0, 6000.0);

    // A factor below 1 reads every harmonic's level from lower in the source: the envelope, and
    // with it the centroid, moves up by about 1 / factor.
    for (const float semitones : { 4.0f, -4.0f })
    {
        EngineDriver::Frame settings;
        // The sign is inverted because the factor scales the position that is read. Four semitones
        // up give 2^(-4/12), about 0.794, and an expected centroid ratio of 1 / 0.794, about 1.26.
        settings.formantFactor = std::pow (2.0f, -semitones / 12.0f);
        const auto shifted = render (voice, settings);
        const double ratio = SpectrumProbe (shifted, analysisStart, analysisSize, rate).centroid (100.0, 6000.0) / centroid;
        const double expected = 1.0 / settings.formantFactor;
        // The margin is wide because the centroid is weighed from separate harmonics within a
        // fixed range, and so follows the envelope only roughly. It still excludes a ratio of 1,
        // since 1.26 less 12 % is about 1.11.
        EXPECT_NEAR (ratio, expected, 0.12 * expected) << semitones;
        EXPECT_NEAR (estimateFundamental (shifted, analysisStart, 4096, rate), f0, 0.01 * f0) << semitones;
    }
}

// Adding pi to a sinusoid's phase negates it, so if the offset reaches every harmonic unscaled the
// sum is the negated signal. An offset multiplied by the harmonic number would leave the even
// harmonics as they were.
TEST (FrameSynthesis, PhaseOffsetOfPiInvertsEveryHarmonic)
{
    const Voice voice (57.0f, 40.0f, 1.0);
    EngineDriver::Frame settings;
    settings.pitchFactor = 1.26f;
    const auto plain = render (voice, settings);
    settings.phaseOffset = pi;
    const auto inverted = render (voice, settings);

    float peak = 0.0f;
    for (const float v : plain)
        peak = std::max (peak, std::abs (v));
    // Two silent renderings would satisfy the comparison below, so the first one has to be
    // audible.
    ASSERT_GT (peak, 0.1f);

    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR (inverted[i], -plain[i], 2e-3f * peak) << i;
}

TEST (FrameSynthesis, OvertoneGainsScaleTheirHarmonics)
{
    // Overtone 0 is the fundamental: halve it, double overtone 2 (the third harmonic).
    const Voice voice (55.0f);
    const double f0 = midiNoteToHz (55.0f);
    // The list covers three overtones. Harmonics past its end must keep their level, which the
    // loop over harmonics 4 to 12 checks.
    const std::vector<float> gains { 0.5f, 1.0f, 2.0f };
    EngineDriver::Frame settings;
    const auto plain = render (voice, settings);
    // The settings hold a pointer to the gains, so the vector has to live until the rendering is
    // done.
    settings.overtoneGains = &gains;
    const auto edited = render (voice, settings);

    const SpectrumProbe before (plain, analysisStart, analysisSize, rate), after (edited, analysisStart, analysisSize, rate);
    const double gainDb = 20.0 * std::log10 (2.0);
    EXPECT_NEAR (after.levelAt (f0) - before.levelAt (f0), -gainDb, 0.2);
    EXPECT_NEAR (after.levelAt (2 * f0) - before.levelAt (2 * f0), 0.0, 0.2);
    EXPECT_NEAR (after.levelAt (3 * f0) - before.levelAt (3 * f0), gainDb, 0.2);
    for (int k = 4; k <= 12; ++k)
        EXPECT_NEAR (after.levelAt (k * f0) - before.levelAt (k * f0), 0.0, 0.2) << k;
}

TEST (FrameSynthesis, HarmonicWithoutASourceBandBelowTheLastFallsSilent)
{
    // A 40-bin fundamental lowered to a quarter: with formants moved far down (factor 28.5) the
    // formant model's fall between its fourth and fifth position maps harmonic 3 beyond the last
    // analysed band while harmonics 4 to 7 still find one. Before the change harmonic 3 sounds.
    const float fundamental = 40.0f, pitchFactor = 0.25f;
    // The output fundamental is a quarter of 40 bins, so harmonic 3 lies at 30 bins, about 323 Hz.
    const double harmonic3 = 3.0 * pitchFactor * fundamental * rate / blockSize;
    const auto tone = makeHarmonicTone (rate, 3.0, fundamental * rate / blockSize, 40, 0.5f);
    // Rounded down to a whole frame: 66150 / 256 gives frame 258. The formant factor jumps there
    // while the pitch stays, so the same harmonic can be measured before and after.
    const int change = static_cast<int> (1.5 * rate) / hop;   // the frame at 1.5 s

    ResynthesisEngine engine (blockSize, hop, 200, fundamental, fundamental);
    EngineDriver driver (engine);
    const auto output = driver.run (tone, [&] (int frame)
    {
        EngineDriver::Frame f;
        f.fundamentalBin = fundamental;
        f.pitchFactor = pitchFactor;
        f.formantFactor = frame < change ? 1.0f : 28.5f;
        return f;
    });

    for (const float v : output)
        ASSERT_TRUE (std::isfinite (v));

    const SpectrumProbe before (output, change * hop - 2 * analysisSize, analysisSize, rate);
    // The window starts 8192 samples, or 32 frames, after the change. That is well past the
    // five-frame delay and a full round of the nine slots, so everything heard was written with
    // the new factor.
    const SpectrumProbe after (output, change * hop + 8192, analysisSize, rate);
    // The harmonic must be clearly present beforehand, or its later absence would prove nothing.
    ASSERT_GT (before.levelAt (harmonic3), 30.0);

    // Silent, not the slot it wrote nine frames earlier played over and over (which keeps it within
    // a few dB of its old level): far below what it was and below everything else that sounds.
    EXPECT_LT (after.levelAt (harmonic3), before.levelAt (harmonic3) - 40.0);
    EXPECT_LT (after.levelAt (harmonic3), after.bandLevel (50.0, 2000.0) - 40.0);
}

// Feeds two engines the same signal, one with an unusable argument and the other with the value it
// should be replaced by, and requires identical output. This pins down the fallback values, not
// just the absence of a crash.
TEST (FrameSynthesis, UnusableArgumentsActAsTheirDefaults)
{
    const auto tone = makeHarmonicTone (rate, 0.5, 200.0, 30, 0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    struct Arguments
    {
        float target, pitch, formant, rateFactor;
        int32_t blockLength, outputLength;
    };

    struct Case
    {
        Arguments given, meant;
    };

    const float bin = binOf (200.0);
    // A target that is NaN or below 1 becomes 1. Pitch, formant and rate factors that are NaN
    // become 1, and so do a formant factor that is zero, negative or infinite and a rate factor of
    // 0. Lengths are limited to the range from one hop to a quarter block: 100000 becomes 1024,
    // and 0 or -5 becomes 256.
    const Case cases[] = {
        { { nan, 1.0f, 1.0f, 1.0f, hop, hop }, { 1.0f, 1.0f, 1.0f, 1.0f, hop, hop } },
        { { 0.25f, 1.0f, 1.0f, 1.0f, hop, hop }, { 1.0f, 1.0f, 1.0f, 1.0f, hop, hop } },
        { { bin, nan, 1.0f, 1.0f, hop, hop }, { bin, 1.0f, 1.0f, 1.0f, hop, hop } },
        { { bin, 0.8f, nan, 1.0f, hop, hop }, { bin, 0.8f, 1.0f, 1.0f, hop, hop } },
        { { bin, 0.8f, 0.0f, 1.0f, hop, hop }, { bin, 0.8f, 1.0f, 1.0f, hop, hop } },
        { { bin, 0.8f, -2.0f, 1.0f, hop, hop }, { bin, 0.8f, 1.0f, 1.0f, hop, hop } },
        { { bin, 0.8f, inf, 1.0f, hop, hop }, { bin, 0.8f, 1.0f, 1.0f, hop, hop } },
        { { bin, 0.8f, 1.0f, 0.0f, hop, hop }, { bin, 0.8f, 1.0f, 1.0f, hop, hop } },
        { { bin, 0.8f, 1.0f, nan, hop, hop }, { bin, 0.8f, 1.0f, 1.0f, hop, hop } },
        { { bin, 1.0f, 1.0f, 1.0f, 100000, 100000 }, { bin, 1.0f, 1.0f, 1.0f, blockSize / 4, blockSize / 4 } },
        { { bin, 1.0f, 1.0f, 1.0f, 0, -5 }, { bin, 1.0f, 1.0f, 1.0f, hop, hop } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.given.target << " " << c.given.pitch << " " << c.given.formant << " "
                                         << c.given.rateFactor << " " << c.given.blockLength);
        ResynthesisEngine given (blockSize, hop, 200, 10.0f, 30.0f), meant (blockSize, hop, 200, 10.0f, 30.0f);
        std::vector<float> givenOutput (4 * blockSize), meantOutput (4 * blockSize);

        // Sound starts with the eighth call, so fourteen frames leave seven in which a difference
        // could be heard.
        for (int frame = 0; frame < 14; ++frame)
        {
            const float* block = tone.data() + frame * hop;
            for (auto* e : { &given, &meant })
            {
                const auto& a = e == &given ? c.given : c.meant;
                // The phase vocoder gets a length that is already limited and cut to whole hops,
                // so both engines receive the same track. The raw value goes to synthesiseFrame,
                // whose handling is under test.
                const int32_t trackLength = std::clamp (a.blockLength, hop, blockSize / 4) / hop * hop;
                const float* track = e->phaseVocoderFrame (block, bin, 1.0f, 1.0f, trackLength, false, false);
                e->multiResolutionFrame (block, bin, false);
                e->synthesiseFrame (e == &given ? givenOutput.data() : meantOutput.data(), a.target, a.pitch, a.formant,
                                    a.blockLength, 1.0f, false, true, a.rateFactor, a.outputLength, track, 0.0f);
            }

            // Exact equality is possible because both engines should do the same arithmetic once
            // the argument has been replaced.
            for (size_t i = 0; i < givenOutput.size(); ++i)
                ASSERT_EQ (givenOutput[i], meantOutput[i]) << "frame " << frame << " sample " << i;
        }
    }

    // A formant factor so small that every source position collapses to 0 leaves the harmonics
    // above 0 without a band: the output stays finite.
    ResynthesisEngine engine (blockSize, hop, 200, 10.0f, 30.0f);
    std::vector<float> output (4 * blockSize);
    for (int frame = 0; frame < 14; ++frame)
    {
        const float* block = tone.data() + frame * hop;
        const float* track = engine.phaseVocoderFrame (block, bin, 0.5f, 1.0f, hop, false, false);
        engine.multiResolutionFrame (block, bin, false);
        // The literal is about the smallest positive float. It is neither zero nor negative, so it
        // isn't replaced by 1 and really reaches the mapping of the harmonics.
        engine.synthesiseFrame (output.data(), bin * 0.5f, 0.5f, 1.0e-45f, hop, 1.0f, false, true, 1.0f, hop, track, 0.0f);
        for (const float v : output)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (FrameSynthesis, StretchedFramesKeepThePitchAndTheSpectrum)
{
    // Every frame twice as long (a timing edit): twice the output, same fundamental, same levels.
    const Voice voice (57.0f);
    const double f0 = midiNoteToHz (57.0f);
    EngineDriver::Frame settings;
    settings.frameLength = 2 * hop;
    ResynthesisEngine engine (blockSize, hop, 200, 10.0f, 40.0f);
    const auto output = EngineDriver (engine).run (voice.samples, [&] (int frame)
    {
        auto f = settings;
        f.fundamentalBin = voice.binAt (frame);
        return f;
    });

    const auto frames = static_cast<int> ((voice.samples.size() - blockSize) / hop) + 1;
    // A frame's samples come out five frames later, so the first five outputs use the one-hop
    // lengths the queue starts with: 5 x 256 + (frames - 5) x 512, which is 512 x frames - 5 x
    // 256.
    EXPECT_EQ (static_cast<int> (output.size()), 2 * hop * frames - 5 * hop);
    EXPECT_NEAR (estimateFundamental (output, 2 * analysisStart, 4096, rate), f0, 0.01 * f0);

    const SpectrumProbe in (voice.samples, analysisStart, analysisSize, rate);
    // Time is doubled, so the sound at input sample 24000 is found near 48000. The latency is left
    // out, because the note is held without vibrato and a small shift doesn't change its levels.
    const SpectrumProbe out (output, 2 * analysisStart, analysisSize, rate);
    for (int k = 1; k <= 12; ++k)
        EXPECT_NEAR (out.levelAt (k * f0), in.levelAt (k * f0), 1.0) << k;
}

TEST (FrameSynthesis, DoubleBlocksServeAHighRateSource)
{
    // A 96 kHz source on the small engine: 8192-sample blocks, bands up to a quarter of the rate,
    // 512 output samples per frame at the source rate.
    constexpr double highRate = 96000.0;
    auto settings = SungVoiceSettings::melody ({ 60.0f }, 1.2, 0.0, highRate);
    const auto voice = generateSungVoice (settings).channel (0);
    const double f0 = midiNoteToHz (60.0f);
    // Counted in cycles per 8192-sample double block, not per engine block: about 261.6 x 8192 /
    // 96000 = 22.3. The engine's range of 10 to 40 bins applies to this figure.
    const auto fundamental = static_cast<float> (f0 * 2 * blockSize / highRate);

    ResynthesisEngine engine (blockSize, hop, 200, 10.0f, 40.0f);
    EngineDriver driver (engine);
    // The rate factor is 96000 / 88200, about 1.088, the source rate relative to twice 44.1 kHz.
    const auto output = driver.run (voice, [&] (int) { EngineDriver::Frame f; f.fundamentalBin = fundamental; return f; },
                                    true, static_cast<float> (highRate / 88200.0));

    const int start = 50000;
    // Latency is doubled along with the block and the hop, to 768 samples with nine slots. The
    // window is twice as long as at 44.1 kHz, which keeps the bins about as narrow.
    const SpectrumProbe in (voice, start + driver.latency (true), 32768, highRate);
    const SpectrumProbe out (output, start, 32768, highRate);
    EXPECT_NEAR (estimateFundamental (output, start, 8192, highRate), f0, 0.01 * f0);

    double strongest = -1e9;
    for (int k = 1; k * f0 < 20000.0; ++k)
        strongest = std::max (strongest, in.levelAt (k * f0));
    for (int k = 1; k * f0 < 20000.0; ++k)
    {
        if (in.levelAt (k * f0) > strongest - 50.0)
        {
            EXPECT_NEAR (out.levelAt (k * f0), in.levelAt (k * f0), 0.5) << k;
        }
    }

    // Nothing is made above a quarter of the rate: that band is the upper-band extractor's.
    EXPECT_LT (out.bandLevel (25000.0, 47000.0), strongest - 60.0);
}

TEST (FrameSynthesis, HighRateEngineKeepsTheSpectrumAndShiftsThePitch)
{
    // The (8192, 512, 400) engine on a 96 kHz voice, unchanged and an octave up.
    constexpr double highRate = 96000.0;
    auto settings = SungVoiceSettings::melody ({ 57.0f }, 1.0, 0.0, highRate);
    const auto voice = generateSungVoice (settings).channel (0);
    const double f0 = midiNoteToHz (57.0f);
    const auto fundamental = static_cast<float> (f0 * 8192 / highRate);
    const auto rateFactor = static_cast<float> (highRate / 88200.0);

    for (const float factor : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (factor);
        // A new engine per factor, so the octave-up run doesn't start with phases and slots of the
        // unchanged one.
        ResynthesisEngine engine (8192, 512, 400, 10.0f, 40.0f);
        EngineDriver driver (engine);
        // Double blocks are off, because this engine's own block already has 8192 samples. The
        // rate factor is the same as for the small engine with double blocks.
        const auto output = driver.run (voice, [&] (int)
        {
            EngineDriver::Frame f;
            f.fundamentalBin = fundamental;
            f.pitchFactor = factor;
            return f;
        }, false, rateFactor);

        const int start = 50000;
        EXPECT_NEAR (estimateFundamental (output, start, 8192, highRate), factor * f0, 0.01 * factor * f0);

        // Levels are compared for the unchanged pitch alone. An octave up, harmonic k lies where
        // harmonic 2k of the source was and takes its level from the envelope there, so a
        // comparison by number would not apply.
        if (factor == 1.0f)
        {
            const SpectrumProbe in (voice, start + driver.latency(), 32768, highRate);
            const SpectrumProbe out (output, start, 32768, highRate);
            for (int k = 1; k <= 20; ++k)
                EXPECT_NEAR (out.levelAt (k * f0), in.levelAt (k * f0), 0.5) << k;
        }
    }
}
