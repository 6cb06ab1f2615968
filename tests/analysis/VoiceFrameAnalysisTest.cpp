/*
 * Checks the per-frame results of PitchFrameAnalyser against a generated voice whose notes,
 * sibilant and fundamental are known. Each test asks analysedVoice for the voice at its sample
 * rate; the first request in a process generates, analyses and classifies it, and later ones share
 * that const result. Helpers of AnalysedVoice convert between seconds, frames and samples, so that
 * flags, segments and lag candidates can be compared with what was sung. Frames close to an edge
 * are left out or given slack, because a block there mixes two kinds of sound.
 */
#include "analysis/ConstantWeightNetworks.h"
#include "analysis/PitchFrameAnalyser.h"

#include "support/FrameAnalysisDriver.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace
{
    constexpr int tolerance = 6;   // frames (35 ms at hop 256): a block spans 16 hops

    struct Run
    {
        int first, last;
    };

    // Collects the stretches of set flags as inclusive frame ranges: true, true, false, true gives
    // {0, 1} and {3, 3}. One unset frame is enough to split a run.
    std::vector<Run> runsOf (const std::vector<bool>& flags)
    {
        std::vector<Run> runs;
        for (int f = 0; f < int (flags.size()); ++f)
        {
            if (! flags[size_t (f)])
                continue;
            if (runs.empty() || runs.back().last != f - 1)
                runs.push_back ({ f, f });
            else
                runs.back().last = f;
        }
        return runs;
    }

    /** Three notes and a sibilant alone in the middle of a long gap, with breath, jitter and vibrato. */
    SungVoiceSettings sungVoiceSettings (double rate)
    {
        SungVoiceSettings settings;
        settings.sampleRate = rate;
        settings.seed = 5;
        settings.jitter = 0.003f;
        settings.shimmerDb = 0.3f;
        settings.breathSnrDb = 30.0f;

        const struct { double start; float note; Vowel vowel; } notes[] {
            { 0.15, 57.0f, Vowel::a }, { 0.95, 62.0f, Vowel::o }, { 2.05, 55.0f, Vowel::e } };

        for (const auto& n : notes)
        {
            VoiceNote note;
            note.start = n.start;
            note.duration = 0.5;
            note.midiNote = n.note;
            note.vowel = n.vowel;
            note.vibratoCents = 25.0f;
            settings.notes.push_back (note);
        }

        settings.sibilants.push_back ({ 1.7, 0.1, -24.0f });
        return settings;
    }

    /** A generated voice and its analysed, classified frames. */
    struct AnalysedVoice
    {
        explicit AnalysedVoice (double rate)
            : settings (sungVoiceSettings (rate)), voice (generateSungVoice (settings)), analyser (analyseSignal (voice.channel (0), rate))
        {
            std::set<int32_t> boundaryFrames;
            analyser->classifyFrames (boundaryFrames);
        }

        int hop() const { return analyser->getSizes().hop; }

        /** The frame whose raw block is centred on the time. */
        int frameAt (double seconds) const
        {
            // Solves frame * hop - hop / 2 = sample for the frame. With a hop of 256 at 44100 Hz,
            // 0.15 s is sample 6615, and 6743 / 256 = 26.3 gives frame 26.
            return int (std::lround ((seconds * settings.sampleRate + hop() / 2) / hop()));
        }

        bool voicedAt (int frame) const { return voice.isVoicedAt (frame * hop() - hop() / 2); }

        // The sung period in samples. The frame must be a sung one and at least 1: frame 0 is
        // centred before the first sample, and the fundamental is indexed without a check.
        double periodAt (int frame) const
        {
            return settings.sampleRate / voice.fundamental[size_t (frame * hop() - hop() / 2)];
        }

        // Members are initialised in this order and each is built from the one before, so the
        // order must stay.
        SungVoiceSettings settings;
        GeneratedVoice voice;
        std::unique_ptr<PitchFrameAnalyser> analyser;
    };

    const AnalysedVoice& analysedVoice (double rate)
    {
        static std::map<double, std::unique_ptr<AnalysedVoice>> cache;
        auto& entry = cache[rate];
        if (entry == nullptr)
            entry = std::make_unique<AnalysedVoice> (rate);
        return *entry;
    }

    class VoiceFrameAnalysis : public ::testing::TestWithParam<double> {};
}

TEST_P (VoiceFrameAnalysis, VoicedRunsFollowTheNotes)
{
    const auto& v = analysedVoice (GetParam());
    const auto& voiced = v.analyser->getVoicedFlags();
    const auto runs = runsOf (voiced);

    // Fatal, because the loop pairs run i with note i and would read past the notes if there were
    // more runs.
    ASSERT_EQ (runs.size(), v.settings.notes.size());

    for (size_t i = 0; i < runs.size(); ++i)
    {
        const auto& note = v.settings.notes[i];
        EXPECT_NEAR (runs[i].first, v.frameAt (note.start), tolerance) << "note " << i;
        EXPECT_NEAR (runs[i].last, v.frameAt (note.start + note.duration), tolerance) << "note " << i;
    }

    EXPECT_EQ (v.analyser->getVoicingProbabilities().size(), voiced.size());
}

TEST_P (VoiceFrameAnalysis, GapsAreSilentAndTheSibilantIsSoundingUnvoiced)
{
    const auto& v = analysedVoice (GetParam());
    const auto& silent = v.analyser->getSilentFlags();
    const int frames = v.analyser->getFrameCount();

    const auto nearAnEdge = [&] (int f)
    {
        std::vector<double> edges;
        for (const auto& n : v.settings.notes)
            edges.insert (edges.end(), { n.start, n.start + n.duration });
        for (const auto& s : v.settings.sibilants)
            edges.insert (edges.end(), { s.start, s.start + s.duration });

        return std::any_of (edges.begin(), edges.end(), [&] (double t) { return std::abs (f - v.frameAt (t)) <= tolerance; });
    };

    const auto& burst = v.settings.sibilants.front();
    // At 44100 Hz with a hop of 256 the burst covers frames 293 to 311. Leaving out six frames
    // either side of each edge still checks 300 to 304 as sounding.
    const int burstFirst = v.frameAt (burst.start), burstLast = v.frameAt (burst.start + burst.duration);
    const auto inBurst = [&] (int f) { return f >= burstFirst && f <= burstLast; };

    int checked = 0;
    for (int f = 0; f < frames; ++f)
    {
        if (nearAnEdge (f))
            continue;

        ++checked;
        EXPECT_EQ (silent[size_t (f)], ! v.voicedAt (f) && ! inBurst (f)) << "frame " << f;
    }
    // Keeps the test from passing on a handful of frames. The eight edges take out at most 13
    // frames each.
    EXPECT_GT (checked, frames / 2);

    // One segment covers the burst; any other is a short one at a note's edge.
    const auto& segments = v.analyser->getUnvoicedSegments();
    // The search accepts a segment reaching any distance beyond the burst; the two checks after it
    // bound its length.
    const auto burstSegment = std::find_if (segments.begin(), segments.end(), [&] (const UnvoicedSegment& s) {
        return s.first <= burstFirst + tolerance && s.last >= burstLast - tolerance; });
    ASSERT_NE (burstSegment, segments.end());
    EXPECT_NEAR (burstSegment->first, burstFirst, tolerance);
    EXPECT_NEAR (burstSegment->last, burstLast, tolerance);

    for (const auto& s : segments)
        for (int f = s.first; f <= s.last; ++f)
            EXPECT_TRUE (inBurst (f) || nearAnEdge (f)) << "frame " << f << " of segment " << s.first << "-" << s.last;
}

TEST_P (VoiceFrameAnalysis, TheCandidateNetworkPicksTheSungPeriod)
{
    const auto& v = analysedVoice (GetParam());
    const auto& minima = v.analyser->getLagMinima();
    const auto& features = v.analyser->getCandidateFeatures();
    int frames = 0, right = 0;

    for (int f = 0; f < v.analyser->getFrameCount(); ++f)
    {
        // Well inside a note, where the whole block is voiced.
        bool inside = true;
        // A block reaches eight hops to either side of its centre, so ten voiced centres each way
        // keep all of it inside the note.
        for (int d = -10; d <= 10 && inside; ++d)
            inside = v.voicedAt (f + d);
        if (! inside)
            continue;

        const auto& candidates = features[size_t (f)];
        ASSERT_FALSE (candidates.empty()) << "frame " << f;

        // Candidate c in the features belongs to lag minimum c of the same frame, so the winning
        // index also finds the lag. A tie keeps the earlier candidate.
        size_t best = 0;
        for (size_t c = 1; c < candidates.size(); ++c)
            if (evaluateCandidateNet (candidates[c]) > evaluateCandidateNet (candidates[best]))
                best = c;

        ++frames;
        EXPECT_GT (evaluateCandidateNet (candidates[best]), 0.0f);
        // Three percent is about 51 cents: at 44100 Hz a 220 Hz note has a period of 200.5
        // samples, so the lag may be off by 6. A lag of half or twice the period counts as wrong.
        if (std::abs (minima[size_t (f)][best].lag / v.periodAt (f) - 1.0) < 0.03)
            ++right;
    }

    EXPECT_GT (frames, 150);
    EXPECT_GE (right, frames * 97 / 100) << right << " of " << frames;
}

INSTANTIATE_TEST_SUITE_P (Rates, VoiceFrameAnalysis, ::testing::Values (44100.0, 48000.0, 96000.0));
