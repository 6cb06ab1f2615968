/*
 * Scores the pitch tracker against generated voices whose true pitch is known at every sample. A
 * compact setting expands into a full voice description through a seeded generator, the job runs
 * on the voice it yields, and each result frame is compared with the truth at its centre. Scores
 * of many voices add up into one, from which shares and medians are read. Two further functions
 * judge the choice among lag candidates: one labels the right candidate per frame, the other
 * counts how often the scores pick it.
 */
#include "PitchEvaluation.h"

#include "analysis/AnalysisFrameSizes.h"
#include "analysis/PitchTrackThreadJob.h"
#include "support/MemoryAudioReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

// VoiceSetting::range is an index into this table, so reordering it changes what the settings
// stand for. The two notes are MIDI numbers.
const VoiceRange voiceRanges[5] {
    { "creak", 34.0f, 41.0f, 0.95f, true },
    { "low", 40.0f, 52.0f, 1.0f, false },
    { "middle", 52.0f, 66.0f, 1.05f, false },
    { "high", 64.0f, 77.0f, 1.15f, false },
    { "top", 76.0f, 81.0f, 1.25f, false },
};

SungVoiceSettings sungVoiceSettings (const VoiceSetting& s)
{
    // Range and rate are mixed into the seed, so voices that differ only in these draw different
    // values; the unsigned arithmetic may wrap. Every draw below comes from this one generator, so
    // adding, removing or moving one changes all later values of the voice.
    std::mt19937 random (s.seed * 7919u + uint32_t (s.range) * 104729u + uint32_t (s.rate));
    auto uniform = [&random] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (random); };
    const auto& range = voiceRanges[s.range];

    SungVoiceSettings settings;
    settings.sampleRate = s.rate;
    settings.numChannels = s.channels;
    settings.seed = s.seed;
    settings.breathSnrDb = s.snrDb;
    // Held-out voices draw from wider limits here and below, so they include values that no
    // training voice has. Creak has its own, larger jitter and shimmer for both kinds.
    settings.jitter = float (range.creak ? uniform (0.02, 0.04) : uniform (0.0, s.heldOut ? 0.008 : 0.006));
    settings.shimmerDb = float (range.creak ? uniform (1.0, 2.5) : uniform (0.0, 0.8));
    settings.formantScale = float (range.formantScale * uniform (s.heldOut ? 0.88 : 0.92, s.heldOut ? 1.12 : 1.08));

    double start = uniform (0.1, 0.2);
    float previous = 0.0f;

    for (int i = 0; i < 5; ++i)
    {
        VoiceNote note;
        note.start = start;
        note.duration = uniform (0.3, 0.55);
        // Drawn even when the leap below replaces it, so the later draws stay the same either way.
        // In the middle range, up to 66, a previous note of 58 leaps to min (70, 69) = 69, while
        // one of 61 does not leap, as 73 is above 72.
        note.midiNote = float (uniform (range.lowNote, range.highNote));

        // An octave leap up or down inside the range: the trap of choosing the double or half period.
        if (i == 3 && previous + 12.0f <= range.highNote + 6.0f)
            note.midiNote = std::min (previous + 12.0f, range.highNote + 3.0f);

        // The remainder keeps the index below 5 should the draw round up to 5.0.
        note.vowel = Vowel (int (uniform (0.0, 5.0)) % 5);
        note.vibratoCents = float (uniform (0.0, s.heldOut ? 70.0 : 60.0));
        note.vibratoRate = float (uniform (4.5, s.heldOut ? 7.0 : 6.5));
        note.levelDb = float (uniform (-24.0, -8.0));

        const bool legato = i > 0 && uniform (0.0, 1.0) < 0.4;
        note.glide = legato ? uniform (0.03, 0.12) : 0.0;
        // A legato note starts exactly where the last one ends, which discards the gap already
        // added to start: after a note at 0.15 s lasting 0.4 s it begins at 0.55 s.
        if (legato)
            note.start = start = settings.notes.back().start + settings.notes.back().duration;

        settings.notes.push_back (note);
        previous = note.midiNote;
        start = note.start + note.duration + uniform (0.05, 0.2);
    }

    return settings;
}

std::vector<float> monoSignal (const GeneratedVoice& voice)
{
    auto signal = voice.channel (0);

    if (voice.audio.getNumChannels() > 1)
    {
        const auto second = voice.channel (1);
        // The mean of the first two channels, which keeps the level of a signal that is the same
        // in both.
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = 0.5f * (signal[i] + second[i]);
    }

    return signal;
}

std::vector<VoiceSetting> trainingSettings (int voicesPerCell)
{
    std::vector<VoiceSetting> settings;
    const double rates[] { 44100.0, 48000.0, 96000.0 };
    const float snrs[] { std::numeric_limits<float>::infinity(), 30.0f, 20.0f, 15.0f };
    uint32_t seed = 1000;

    // Gives 5 x 3 x 4 = 60 settings per voice in a cell, each with its own seed from 1000 on. The
    // braces evaluate from left to right, so the channel count uses the seed before it is raised:
    // 1000 and 1001 are mono, 1002 is stereo.
    for (int r = 0; r < int (std::size (voiceRanges)); ++r)
        for (const double rate : rates)
            for (const float snr : snrs)
                for (int k = 0; k < voicesPerCell; ++k)
                    settings.push_back ({ r, rate, (seed % 3 == 0) ? 2 : 1, snr, seed++, false });

    return settings;
}

std::vector<VoiceSetting> heldOutSettings()
{
    std::vector<VoiceSetting> settings;
    const double rates[] { 44100.0, 48000.0, 96000.0 };
    const float snrs[] { 30.0f, 15.0f };
    uint32_t seed = 900000;

    // Gives 60 settings. The noise ratios become 32, 29, 17 and 14 dB, none of which occurs in
    // training, and the seeds start at 900000, far above the training ones for any moderate number
    // of voices.
    for (int r = 0; r < int (std::size (voiceRanges)); ++r)
        for (const double rate : rates)
            for (const float snr : snrs)
                for (int k = 0; k < 2; ++k)
                    settings.push_back ({ r, rate, (seed % 2 == 0) ? 2 : 1, snr + (k == 0 ? 2.0f : -1.0f), seed++, true });

    return settings;
}

PitchTrackResult runPitchTrackJob (const GeneratedVoice& voice)
{
    MemoryAudioReader reader (voice.audio, voice.sampleRate);
    PitchTrackResult request;
    request.reader = &reader;
    request.sourceId = "generated voice";

    PitchTrackThreadJob job (nullptr, request);
    // Called directly, so the job runs on this thread and is done when the call returns.
    job.runJob();

    auto result = job.getResult();
    // The reader is a local of this function, so its pointer must not leave with the result.
    result.reader = nullptr;
    return result;
}

//==============================================================================
void PitchScore::add (const PitchScore& o)
{
    frames += o.frames;
    voicingWrong += o.voicingWrong;
    truthVoiced += o.truthVoiced;
    compared += o.compared;
    gross += o.gross;
    strictGross += o.strictGross;
    outOfRange += o.outOfRange;
    // The errors themselves are pooled, not their medians, so the median of a sum covers every
    // frame of all the voices.
    correctCents.insert (correctCents.end(), o.correctCents.begin(), o.correctCents.end());
    strictCorrectCents.insert (strictCorrectCents.end(), o.strictCorrectCents.begin(), o.strictCorrectCents.end());
}

// The lower bound of 1 makes the share 0 when nothing was compared.
double PitchScore::grossShare() const         { return double (gross) / double (std::max (1L, compared)); }
double PitchScore::strictGrossShare() const   { return double (strictGross) / double (std::max (1L, compared)); }
double PitchScore::voicingWrongShare() const  { return double (voicingWrong) / double (std::max (1L, frames)); }

namespace
{
    // Takes a copy because the selection reorders the values. An empty list gives 0, the same as a
    // perfect score, so the compared count has to be read along with it.
    double medianOf (std::vector<double> values)
    {
        if (values.empty())
            return 0.0;

        const auto middle = values.begin() + std::ptrdiff_t (values.size() / 2);
        std::nth_element (values.begin(), middle, values.end());
        return *middle;
    }
}

double PitchScore::medianCorrectCents() const         { return medianOf (correctCents); }
double PitchScore::strictMedianCorrectCents() const   { return medianOf (strictCorrectCents); }

double sungPitchAround (const GeneratedVoice& voice, int centre, int hop)
{
    double sum = 0.0;
    int count = 0;

    // Averages over one hop around the centre and leaves out unvoiced samples; with no voiced
    // sample the intended pitch at the centre stands in.
    for (int s = centre - hop / 2; s < centre + hop / 2; ++s)
        if (voice.isVoicedAt (s))
        {
            sum += voice.sungFundamental[size_t (s)];
            ++count;
        }

    return count > 0 ? sum / count : double (voice.fundamental[size_t (centre)]);
}

PitchScore scorePitchTrack (const GeneratedVoice& voice, const PitchTrackResult& result)
{
    const auto sizes = AnalysisFrameSizes::forRate (result.sampleRate);
    const int hop = result.hopSize;
    PitchScore score;

    // Starts at 1 because the centre of frame 0 would lie before the signal: with a hop of 256 it
    // is at -128, and that of frame 1 at 128.
    for (size_t f = 1; f < result.pitchCurve.size(); ++f)
    {
        const int centre = int (f) * hop - hop / 2;
        const bool truth = voice.isVoicedAt (centre);
        ++score.frames;
        // Counts both kinds of error, a voiced frame missed and an unvoiced one taken as voiced.
        score.voicingWrong += truth != bool (result.voiced[f]) ? 1 : 0;

        if (! truth)
            continue;

        ++score.truthVoiced;

        if (! result.voiced[f])
            continue;

        const double intended = voice.fundamental[size_t (centre)];
        const double period = result.sampleRate / intended;

        // A period outside the lags the analysis can search, such as 100 samples for 441 Hz at
        // 44.1 kHz when minLag is larger, is set apart and not held against the tracker.
        if (period < sizes.minLag || period > sizes.maxLag)
        {
            ++score.outOfRange;
            continue;
        }

        ++score.compared;
        const double hz = result.pitchCurve[f] * result.sampleRate / result.blockSize;
        const double strict = std::abs (1200.0 * std::log2 (hz / intended));
        // The lenient error is the smaller of the distances to the intended pitch and to the pitch
        // as sung, so following the voice's own deviation is not punished. It never exceeds the
        // strict one, so gross cannot exceed strictGross. An octave error is 1200 cents.
        const double cents = std::min (strict, std::abs (1200.0 * std::log2 (hz / sungPitchAround (voice, centre, hop))));

        if (strict > PitchScore::grossCents)
            ++score.strictGross;
        else
            score.strictCorrectCents.push_back (strict);

        if (cents > PitchScore::grossCents)
            ++score.gross;
        else
            score.correctCents.push_back (cents);
    }

    return score;
}

//==============================================================================
std::vector<int> nearestCandidateLabels (const GeneratedVoice& voice, const std::vector<std::vector<LagMinimum>>& lagMinima,
                                         int hop)
{
    constexpr double nearEnough = 0.03;   // log ratio of a candidate's lag to the true period
    std::vector<int> labels;

    for (size_t f = 0; f < lagMinima.size(); ++f)
    {
        const int centre = int (f) * hop - hop / 2;
        int label = unvoicedInTruth;

        if (voice.isVoicedAt (centre))
        {
            label = noCandidateNear;
            const double period = voice.sampleRate / voice.fundamental[size_t (centre)];
            double best = nearEnough;

            for (size_t c = 0; c < lagMinima[f].size(); ++c)
            {
                const double off = std::abs (std::log (lagMinima[f][c].lag / period));
                // For a true period of 100 samples, lags from about 97.05 to 103.05 qualify. The
                // closest wins, and of two equally close ones the first.
                if (off < best)
                {
                    best = off;
                    label = int (c);
                }
            }
        }

        labels.push_back (label);
    }

    return labels;
}

double qualifiedChoiceShare (const std::vector<int>& labels, const std::vector<std::vector<float>>& scores)
{
    long labelled = 0, qualified = 0;

    for (size_t f = 0; f < labels.size() && f < scores.size(); ++f)
    {
        // Negative labels mark frames without a right candidate; they and frames without scores
        // stay out of the share.
        if (labels[f] < 0 || scores[f].empty())
            continue;

        ++labelled;
        const auto best = std::max_element (scores[f].begin(), scores[f].end());
        // The labelled candidate must have the highest score and that score must be positive: with
        // label 1, scores of 0.2 and 0.7 count, -0.3 and -0.1 do not.
        qualified += (best - scores[f].begin() == labels[f] && *best > 0.0f) ? 1 : 0;
    }

    return labelled > 0 ? double (qualified) / double (labelled) : 0.0;
}
