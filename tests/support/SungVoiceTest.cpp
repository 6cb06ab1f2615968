/*
 * Checks the sung-voice generator and the plain signal generators by measuring their output: level
 * by RMS, pitch by autocorrelation, brightness by a DFT. Most voice tests build settings, generate
 * a voice and inspect a stretch well inside the note, away from its onset and release ramps. The
 * realism tests start from one fixed note and seed and switch on single effects, so a difference
 * from the plain voice comes from that effect. Tests that subtract two voices depend on this: the
 * harmonics must match sample for sample for the remainder to be noise alone.
 */
#include "support/SignalGenerators.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{
    // Sums in double so that long slices of small floats keep their precision. An empty slice
    // counts as silence.
    double rms (const float* samples, int count)
    {
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += double (samples[i]) * samples[i];
        return count > 0 ? std::sqrt (sum / count) : 0.0;
    }

    // Takes an amplitude ratio, not a power ratio: 0.5 gives about -6.02 dB, and 0 gives minus
    // infinity.
    double toDb (double gain) { return 20.0 * std::log10 (gain); }

    /** Period in samples by the strongest normalised autocorrelation peak within [minLag, maxLag]. */
    double autocorrelationPeriod (const float* x, int count, int minLag, int maxLag)
    {
        double best = -1.0;
        int bestLag = minLag;
        // Indexed directly by lag, up to maxLag + 1, hence the two extra places.
        std::vector<double> score (size_t (maxLag + 2), 0.0);

        // Scores one lag beyond each end of the range, because the parabola needs both neighbours
        // even when the peak lies on a limit. minLag must therefore be at least 1.
        for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
        {
            double sum = 0.0, energyA = 0.0, energyB = 0.0;
            for (int i = 0; i + lag < count; ++i)
            {
                sum += double (x[i]) * x[i + lag];
                energyA += double (x[i]) * x[i];
                energyB += double (x[i + lag]) * x[i + lag];
            }
            // Each lag is divided by the energy of its own two overlapping stretches, so longer
            // lags are not marked down for having fewer products. The tiny constant makes silence
            // score 0 instead of dividing by zero.
            score[size_t (lag)] = sum / std::sqrt (energyA * energyB + 1e-30);
        }

        // The strict comparison keeps the shortest of equally strong lags.
        for (int lag = minLag; lag <= maxLag; ++lag)
            if (score[size_t (lag)] > best)
                best = score[size_t (bestLag = lag)];

        // Parabolic refinement of the peak.
        const double a = score[size_t (bestLag - 1)], b = score[size_t (bestLag)], c = score[size_t (bestLag + 1)];
        // Fits a parabola through the peak and its neighbours. Scores 0.8, 1.0 and 0.9 give a
        // denominator of -0.3 and an offset of 0.5 * -0.1 / -0.3, about +0.17 samples, towards the
        // higher neighbour. Three equal scores have no vertex, so the whole lag stands.
        const double denominator = a - 2.0 * b + c;
        return bestLag + (denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0);
    }

    /** Share of the power above the frequency, from a plain DFT of a slice. */
    double powerShareAbove (const float* x, int count, double sampleRate, double frequency)
    {
        double above = 0.0, total = 0.0;
        // Bin 0 is left out, so a constant offset does not count as power. The cost grows with the
        // square of count, which is why callers pass about a thousand samples.
        for (int k = 1; k < count / 2; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int t = 0; t < count; ++t)
            {
                const double angle = 2.0 * M_PI * double (k) * t / count;
                re += x[t] * std::cos (angle);
                im -= x[t] * std::sin (angle);
            }
            const double power = re * re + im * im;
            total += power;
            // Bin k lies at k * sampleRate / count. With 1024 samples at 44100 Hz the bins are
            // 43.07 Hz apart, so for a limit of 3000 Hz the first one counted is bin 70, at about
            // 3015 Hz.
            if (k * sampleRate / count > frequency)
                above += power;
        }
        return above / total;
    }
}

TEST (SungVoice, SameSeedSameSamplesAndTheSeedMatters)
{
    auto settings = SungVoiceSettings::melody ({ 57, 60, 64 }, 0.3, 0.05);
    // Jitter, breath and a burst are switched on so that the comparison covers the random parts of
    // the voice as well as its harmonics.
    settings.jitter = 0.01f;
    settings.breathSnrDb = 25.0f;
    settings.sibilants.push_back ({ 0.5, 0.08, -30.0f });

    const auto first = generateSungVoice (settings);
    const auto again = generateSungVoice (settings);
    EXPECT_EQ (first.channel (0), again.channel (0));

    settings.seed = 2;
    EXPECT_NE (generateSungVoice (settings).channel (0), first.channel (0));
}

TEST (SungVoice, PeriodAndLevelMatchTheNotesAcrossRatesAndRanges)
{
    struct Case { double rate; float midi; };

    for (const auto& [rate, midi] : { Case { 44100.0, 40.0f }, Case { 48000.0, 57.0f }, Case { 96000.0, 69.0f },
                                      Case { 44100.0, 81.0f }, Case { 96000.0, 36.0f } })
    {
        auto settings = SungVoiceSettings::melody ({ midi }, 0.6, 0.0, rate);
        settings.notes[0].levelDb = -18.0f;
        settings.notes[0].vowel = Vowel::o;
        const auto voice = generateSungVoice (settings);

        const double f0 = midiNoteToHz (midi);
        const int start = int (0.3 * rate);
        // 80 ms holds about five periods of the lowest note here, 65.4 Hz, which leaves the
        // autocorrelation enough overlap at a lag of one period.
        const int count = int (0.08 * rate);
        const auto* x = voice.audio.getReadPointer (0) + start;

        const double period = rate / f0;
        // Searching 20 per cent either side keeps half and double the period out of range, so an
        // octave error cannot win. The tolerance of 0.002 is about 3.5 cents.
        const double measured = autocorrelationPeriod (x, count, int (period * 0.8), int (period * 1.2));
        EXPECT_NEAR (measured / period, 1.0, 0.002) << "rate " << rate << ", note " << midi;
        EXPECT_NEAR (toDb (rms (x, count)), -18.0, 0.5) << "rate " << rate << ", note " << midi;
        EXPECT_NEAR (voice.fundamental[size_t (start)], f0, 1e-3 * f0);
    }
}

TEST (SungVoice, KnownPitchCurveFollowsGlidesAndVibrato)
{
    SungVoiceSettings settings;
    settings.notes.push_back ({ 0.1, 0.5, 60.0f, 0.0, 0.0f, 5.5f, Vowel::a, -12.0f });
    // Starts exactly where the first note ends, 0.1 + 0.5 s, which is the condition for its 0.12 s
    // glide to apply.
    settings.notes.push_back ({ 0.6, 0.8, 67.0f, 0.12, 50.0f, 5.0f, Vowel::e, -12.0f });
    const auto voice = generateSungVoice (settings);
    const auto hop = 256;
    const auto notes = voice.noteNumbersAtHops (hop, 0);
    // Rounds down to a hop: 0.66 s becomes frame 113, which is sample 28928 or about 0.656 s, near
    // the middle of the glide.
    const auto frameAt = [&] (double seconds) { return size_t (seconds * settings.sampleRate / hop); };

    EXPECT_EQ (notes[frameAt (0.05)], 0.0f) << "silence before the first note";
    EXPECT_NEAR (notes[frameAt (0.4)], 60.0f, 1e-3f);
    EXPECT_GT (notes[frameAt (0.66)], 60.5f) << "gliding";
    EXPECT_LT (notes[frameAt (0.66)], 66.5f) << "gliding";

    float low = 100.0f, high = 0.0f;
    // From 0.9 to 1.3 s the glide is over and the 5 Hz vibrato completes two cycles, so both
    // extremes of 67 plus and minus half a semitone are met.
    for (auto f = frameAt (0.9); f < frameAt (1.3); ++f)
    {
        low = std::min (low, notes[f]);
        high = std::max (high, notes[f]);
    }
    EXPECT_NEAR (low, 66.5f, 0.02f) << "vibrato of 50 cents";
    EXPECT_NEAR (high, 67.5f, 0.02f);

    // The last note ends at 1.4 s, and the default length adds 0.2 s, so this frame is still
    // inside the audio.
    EXPECT_EQ (notes[frameAt (1.45)], 0.0f) << "silence after the last note";
    EXPECT_EQ (voice.noteStarts, (std::vector<double> { 0.1, 0.6 }));

    // Exact digital silence where nothing sounds and no noise was asked for.
    const auto* x = voice.audio.getReadPointer (0);
    EXPECT_EQ (rms (x, int (0.09 * settings.sampleRate)), 0.0);
}

TEST (SungVoice, SungFundamentalCarriesEachPeriodsJitter)
{
    auto settings = SungVoiceSettings::melody ({ 45.0f }, 0.6, 0.0);
    const auto steady = generateSungVoice (settings);
    EXPECT_EQ (steady.sungFundamental, steady.fundamental) << "without jitter the voice sings what it intends";

    settings.jitter = 0.03f;
    const auto rough = generateSungVoice (settings);
    EXPECT_EQ (rough.fundamental, steady.fundamental) << "the intended pitch leaves jitter out";

    // Each period holds one factor for as many samples as a cycle at the sung frequency lasts.
    double sumSquares = 0.0;
    int periods = 0;
    size_t runStart = 0;

    for (size_t s = 1; s < rough.sungFundamental.size(); ++s)
    {
        // Dividing by the intended pitch leaves the jitter factor alone. Unvoiced samples get 0,
        // which also avoids dividing by zero.
        const float previous = rough.fundamental[s - 1] > 0.0f ? rough.sungFundamental[s - 1] / rough.fundamental[s - 1] : 0.0f;
        const float current = rough.fundamental[s] > 0.0f ? rough.sungFundamental[s] / rough.fundamental[s] : 0.0f;

        if (previous > 0.0f && std::abs (current - previous) > 1e-6f)
        {
            // Only whole periods count. The first change merely sets runStart, since the period
            // before it began with the note and was not seen to start; the last period is dropped
            // because the note's end cuts it off and current is 0.
            if (runStart > 0 && current > 0.0f)
            {
                // At 110 Hz a period lasts about 400.9 samples, and with a factor of 1.03 about
                // 389.2. Runs have whole lengths, hence the tolerance of one sample.
                EXPECT_NEAR (double (s - runStart), settings.sampleRate / rough.sungFundamental[s - 1], 1.0);
                sumSquares += (previous - 1.0) * (previous - 1.0);
                ++periods;
            }
            runStart = s;
        }
    }

    // 0.6 s at 110 Hz gives about 66 periods, enough for the spread measured below to settle near
    // the requested one.
    ASSERT_GT (periods, 40);
    EXPECT_NEAR (std::sqrt (sumSquares / periods), 0.03, 0.01);
}

TEST (SungVoice, SibilantsAreHighAndUnvoiced)
{
    SungVoiceSettings settings;
    settings.sibilants.push_back ({ 0.1, 0.2, -20.0f });
    const auto voice = generateSungVoice (settings);
    // The burst lasts from 0.1 to 0.3 s, so both slices, at most 46 ms long, stay inside it and
    // clear of its edges.
    const int start = int (0.15 * settings.sampleRate);
    const auto* x = voice.audio.getReadPointer (0) + start;

    EXPECT_FALSE (voice.isVoicedAt (start));
    EXPECT_NEAR (toDb (rms (x, 2048)), -20.0, 1.5);
    EXPECT_GT (powerShareAbove (x, 1024, settings.sampleRate, 3000.0), 0.9);
}

TEST (SungVoice, BreathNoiseAndStereo)
{
    auto settings = SungVoiceSettings::melody ({ 62 }, 0.5, 0.0, 48000.0);
    settings.numChannels = 2;
    settings.breathSnrDb = 15.0f;
    settings.noiseFloorDb = -70.0f;
    const auto voice = generateSungVoice (settings);
    ASSERT_EQ (voice.audio.getNumChannels(), 2);

    // Only the noise settings and the channel count change; notes and seed stay, so the
    // subtraction below cancels the harmonics and leaves the noise.
    settings.breathSnrDb = std::numeric_limits<float>::infinity();
    settings.noiseFloorDb = -std::numeric_limits<float>::infinity();
    settings.numChannels = 1;
    const auto clean = generateSungVoice (settings);

    const int start = int (0.3 * settings.sampleRate), count = 4800;
    std::vector<float> noise (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        noise[size_t (i)] = voice.audio.getSample (0, start + i) - clean.audio.getSample (0, start + i);

    const double snr = toDb (rms (clean.audio.getReadPointer (0) + start, count) / rms (noise.data(), count));
    EXPECT_NEAR (snr, 15.0, 0.7);

    // The second channel is the same voice, quieter, with noise of its own.
    const double ratio = rms (voice.audio.getReadPointer (1) + start, count) / rms (voice.audio.getReadPointer (0) + start, count);
    EXPECT_NEAR (ratio, settings.secondChannelGain, 0.03);
    EXPECT_NE (voice.audio.getSample (0, 10), 0.0f) << "noise floor in the lead-in";
    EXPECT_NE (voice.audio.getSample (0, 10) * settings.secondChannelGain, voice.audio.getSample (1, 10));
}

TEST (SignalGenerators, PlainSignals)
{
    const auto sine = makeSine (48000.0, 0.5, 1000.0, 0.5f);
    ASSERT_EQ (sine.size(), 24000u);
    // 24000 samples hold exactly 500 cycles, so the RMS is the amplitude over the square root of
    // two with no partial cycle to disturb it.
    EXPECT_NEAR (rms (sine.data(), int (sine.size())), 0.5 / std::sqrt (2.0), 1e-4);

    const auto tone = makeHarmonicTone (44100.0, 0.2, 200.0, 400, 0.8f);
    float peak = 0.0f;
    for (const auto v : tone)
        peak = std::max (peak, std::abs (v));
    EXPECT_NEAR (peak, 0.8f, 1e-5f);
    // The true period is 220.5 samples, halfway between two lags, so this passes only if the
    // parabolic refinement works.
    EXPECT_NEAR (autocorrelationPeriod (tone.data(), 4000, 180, 260), 44100.0 / 200.0, 0.05);

    EXPECT_EQ (makeWhiteNoise (44100.0, 0.1, 0.1f, 3), makeWhiteNoise (44100.0, 0.1, 0.1f, 3));
    const auto noise = makeWhiteNoise (44100.0, 1.0, 0.1f, 3);
    EXPECT_NEAR (rms (noise.data(), int (noise.size())), 0.1, 0.002);

    const auto silence = makeSilence (44100.0, 0.25);
    EXPECT_EQ (silence.size(), 11025u);
    EXPECT_EQ (rms (silence.data(), int (silence.size())), 0.0);
}

namespace
{
    // One 0.6 s note, 220 Hz by default. The fixed seed makes separate calls comparable sample by
    // sample, so a test can change one setting and attribute the difference to it.
    SungVoiceSettings plainNote (float midi = 57.0f, float levelDb = -12.0f)
    {
        auto settings = SungVoiceSettings::melody ({ midi }, 0.6, 0.0);
        settings.notes[0].levelDb = levelDb;
        settings.seed = 3;
        return settings;
    }

    double centsBetween (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }
}

TEST (SungVoiceRealism, EveryEffectChangesTheVoiceAndTheDefaultsNone)
{
    const auto plain = generateSungVoice (plainNote());
    struct Case { const char* name; void (*apply) (VoiceRealism&); };
    const Case cases[] {
        { "pulse", [] (VoiceRealism& r) { r.pulseAsymmetry = 1.0f; } },
        { "aspiration", [] (VoiceRealism& r) { r.aspirationDb = -20.0f; } },
        { "scoop", [] (VoiceRealism& r) { r.scoopCents = 100.0f; } },
        { "drift", [] (VoiceRealism& r) { r.driftCents = 20.0f; } },
        { "creak", [] (VoiceRealism& r) { r.creakChance = 1.0f; } },
    };

    for (const auto& c : cases)
    {
        // Fresh settings for each case keep the effects from adding up.
        auto settings = plainNote();
        c.apply (settings.realism);
        const auto changed = generateSungVoice (settings);
        SCOPED_TRACE (c.name);
        ASSERT_EQ (changed.numSamples(), plain.numSamples());
        double difference = 0.0;
        for (int i = 0; i < plain.numSamples(); ++i)
            difference = std::max (difference, double (std::abs (changed.audio.getSample (0, i) - plain.audio.getSample (0, i))));
        EXPECT_GT (difference, 0.01);
    }

    // Loudness tilt acts on notes below -12 dB only.
    auto tilted = plainNote();
    // The plain note lies exactly at -12 dB, so the extra tilt is 0.5 times 0 and the samples must
    // be identical.
    tilted.realism.tiltPerDb = 0.5f;
    EXPECT_EQ (generateSungVoice (tilted).channel (0), plain.channel (0));
}

TEST (SungVoiceRealism, PulsePhasesKeepThePeriodAndTheLevel)
{
    auto settings = plainNote();
    settings.realism.pulseAsymmetry = 1.0f;
    const auto shaped = generateSungVoice (settings);
    const auto plain = generateSungVoice (plainNote());
    const int start = int (0.3 * settings.sampleRate), count = 2048;

    // Changing phases moves energy within a period but leaves each harmonic's strength, so the RMS
    // over some ten periods should hardly move.
    EXPECT_NEAR (rms (shaped.audio.getReadPointer (0) + start, count) / rms (plain.audio.getReadPointer (0) + start, count), 1.0, 0.02);
    EXPECT_NEAR (autocorrelationPeriod (shaped.audio.getReadPointer (0) + start, count, 150, 300),
                 settings.sampleRate / midiNoteToHz (57.0f), 0.5);

    // Zero-phase sines make every period odd about its start; the pulse's sharp closure does not.
    const double period = settings.sampleRate / midiNoteToHz (57.0f);
    // Compares samples mirrored about t0. An odd signal has a = -b, so the sums cancel and the
    // result is 0; an even one has a = b, so 0.3 and 0.3 give 0.36 / 0.18 = 2.
    auto oddness = [&] (const GeneratedVoice& v)
    {
        const int t0 = int (std::round (std::ceil (start / period) * period));
        double odd = 0.0, total = 0.0;
        for (int tau = 1; tau < int (period / 2); ++tau)
        {
            const double a = v.audio.getSample (0, t0 + tau), b = v.audio.getSample (0, t0 - tau);
            odd += (a + b) * (a + b);
            total += a * a + b * b;
        }
        return odd / total;
    };
    EXPECT_LT (oddness (plain), 0.05);
    EXPECT_GT (oddness (shaped), 0.3);
}

TEST (SungVoiceRealism, ScoopDriftAndCreakShowInTheKnownPitch)
{
    auto settings = plainNote();
    settings.realism.scoopCents = 100.0f;
    const auto scooped = generateSungVoice (settings);
    // One sample past the truncated start time is surely inside the note, while the rise has
    // hardly begun.
    const auto first = size_t (settings.notes[0].start * settings.sampleRate) + 1;
    const auto settled = first + size_t (settings.realism.scoopSeconds * settings.sampleRate);
    EXPECT_NEAR (centsBetween (scooped.fundamental[first], midiNoteToHz (57.0f)), -100.0, 1.0);
    EXPECT_NEAR (centsBetween (scooped.fundamental[settled], midiNoteToHz (57.0f)), 0.0, 0.5);

    settings = plainNote();
    settings.realism.driftCents = 20.0f;
    const auto drifting = generateSungVoice (settings);
    double low = 1e9, high = -1e9;
    for (const auto hz : drifting.fundamental)
        if (hz > 0.0f)
        {
            low = std::min (low, centsBetween (hz, midiNoteToHz (57.0f)));
            high = std::max (high, centsBetween (hz, midiNoteToHz (57.0f)));
        }
    EXPECT_GE (low, -20.01);
    EXPECT_LE (high, 20.01);
    // The wander is slow and need not reach its peaks within 0.6 s, so only some movement is
    // required.
    EXPECT_GT (high - low, 1.0);

    // Creak: the periods sung in the note's last stretch scatter by several per cent.
    settings = plainNote();
    settings.realism.creakChance = 1.0f;
    const auto creaky = generateSungVoice (settings);
    const auto end = size_t ((settings.notes[0].start + settings.notes[0].duration) * settings.sampleRate) - 1;
    const auto creakStart = end - size_t (settings.realism.creakSeconds * settings.sampleRate);
    double steadiest = 0.0, roughest = 0.0;
    for (size_t s = first; s < end; ++s)
    {
        // Measures each sample's jitter relative to the intended pitch. Both variables below hold
        // the largest deviation, before and inside the creaky stretch; ordinary jitter is off, so
        // the first must be exactly 0.
        const double deviation = std::abs (creaky.sungFundamental[s] / creaky.fundamental[s] - 1.0);
        (s < creakStart ? steadiest : roughest) = std::max (s < creakStart ? steadiest : roughest, deviation);
    }
    EXPECT_EQ (steadiest, 0.0);
    EXPECT_GT (roughest, 0.05);
}

TEST (SungVoiceRealism, QuietNotesAreDarkerAndAspirationIsHigh)
{
    auto settings = plainNote (57.0f, -30.0f);
    const auto plain = generateSungVoice (settings);
    // The note lies 18 dB below -12 dB, which adds 9 dB per octave. From 220 to 1500 Hz is about
    // 2.8 octaves, so harmonics up there drop by roughly 25 dB.
    settings.realism.tiltPerDb = 0.5f;
    const auto dark = generateSungVoice (settings);
    const int start = int (0.3 * settings.sampleRate), count = 1024;
    auto highShare = [&] (const GeneratedVoice& v)
    {
        // Hann-windowed, so that the strong low harmonics do not leak over the high bins.
        std::vector<float> slice (static_cast<size_t> (count), 0.0f);
        for (int i = 0; i < count; ++i)
            slice[size_t (i)] = v.audio.getSample (0, start + i) * float (0.5 - 0.5 * std::cos (2.0 * M_PI * i / count));
        return powerShareAbove (slice.data(), count, settings.sampleRate, 1500.0);
    };
    EXPECT_LT (highShare (dark), 0.1 * highShare (plain)) << "about 9 dB per octave steeper at -30 dB";

    settings = plainNote();
    settings.realism.aspirationDb = -20.0f;
    const auto breathy = generateSungVoice (settings);
    const auto clean = generateSungVoice (plainNote());
    std::vector<float> aspiration (static_cast<size_t> (count), 0.0f);
    for (int i = 0; i < count; ++i)
        aspiration[size_t (i)] = breathy.audio.getSample (0, start + i) - clean.audio.getSample (0, start + i);
    EXPECT_NEAR (toDb (rms (aspiration.data(), count) / rms (clean.audio.getReadPointer (0) + start, count)), -20.0, 2.0);
    EXPECT_GT (powerShareAbove (aspiration.data(), count, settings.sampleRate, 1000.0), 0.9);
}

TEST (SungVoiceRealism, SecondMicrophoneIsLaterAndHearsTheRoom)
{
    auto settings = plainNote();
    settings.numChannels = 2;
    settings.realism.secondChannelDelay = 0.002;
    const auto delayed = generateSungVoice (settings);
    // 0.002 s is 88.2 samples, rounded to 88.
    const int delay = int (std::round (0.002 * settings.sampleRate));
    const int start = int (0.3 * settings.sampleRate);
    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ (delayed.audio.getSample (1, start + i), settings.secondChannelGain * delayed.audio.getSample (0, start + i - delay));

    settings.realism.roomLevelDb = -6.0f;
    const auto roomy = generateSungVoice (settings);
    // Begins 50 ms after the note ends, when the direct sound is gone but reverberation losing 60
    // dB in 0.3 s has faded by only about 10 dB.
    const int tail = int ((settings.notes[0].start + settings.notes[0].duration + 0.05) * settings.sampleRate);
    EXPECT_EQ (rms (roomy.audio.getReadPointer (0) + tail, 2000), 0.0) << "the first microphone is dry";
    EXPECT_GT (rms (roomy.audio.getReadPointer (1) + tail, 2000), 1e-3) << "the room rings on";
}
