// Voicing error and gross error of the analysis by level, breath noise and voice range, under the
// network-only voicing decision and the periodicity-first one, and false voicing on noise alone.
//
//   pelinor-voicing-table [table | frames | dump | heldout] [--flattering | --less-flattering]
//
// "table" (the default) prints both decisions side by side; "frames" prints the per-frame shares
// that an earlier per-frame rule was chosen from; "dump" prints one CSV line per frame (features,
// truth, both decisions' flags and gross errors) for measuring where the errors sit; "heldout"
// scores the accuracy test's held-out voices. --flattering uses the generator without the realism
// (the corpus of earlier figures); the held-out voices use it unless --less-flattering is given.

#include "support/FrameAnalysisDriver.h"
#include "support/PitchEvaluation.h"
#include "support/SignalGenerators.h"
#include "support/SungVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace
{
    // Corpus voices and noise are generated and analysed at this rate. Held-out voices bring their
    // own, which printHeldOut passes to analyse in place of this default.
    constexpr double rate = 44100.0;
    // Levels are the fastest-moving index of a result list: cell = voice * 4 + level. Filling and
    // reading code both take the count from std::size, so a level can be added here alone.
    constexpr float levelsDb[] { 0.0f, -10.0f, -20.0f, -30.0f };
    // The order matters beyond the loops: printFrameShares has three fixed columns headed 40, 30
    // and 20 dB that use the indices 0, 1 and 2 of this list.
    constexpr float breathBelowPeakDb[] { 40.0f, 30.0f, 20.0f };
    // Seeds of neighbouring ranges lie 100 apart, so more than 100 voices per range would make
    // ranges share seeds.
    constexpr int voicesPerRange = 4;
    // Range r and voice k use seed 700000 + 100 r + k, for example 700203 for range 2 and voice 3.
    // The breath level is not part of it, so the breath rows of a range use the same seeds.
    constexpr uint32_t firstSeed = 700000;
    // The number of threads changes only the running time: results go into slots chosen by index,
    // and printing waits until the threads are done.
    constexpr int workers = 2;
    // Used as an upper limit, not as a gain: a frame with peak 0.3 is asked at 0.05, one with peak
    // 0.01 stays at 0.01.
    constexpr float ordinaryPeak = 0.05f;   // the peak an earlier reverse rule re-asked the network at

    float peakOf (const std::vector<float>& signal)
    {
        float peak = 0.0f;
        for (const auto v : signal)
            peak = std::max (peak, std::abs (v));
        return peak;
    }

    // One gain is applied to all channels, so their balance stays as generated. With a peak of 0.5
    // and a target of -20 dB the gain is 0.1 / 0.5 = 0.2. A silent buffer is left alone, since its
    // peak of 0 can't be divided by.
    void scaleToPeak (juce::AudioBuffer<float>& audio, float peakDb)
    {
        const float peak = audio.getMagnitude (0, audio.getNumSamples());
        if (peak > 0.0f)
            audio.applyGain (std::pow (10.0f, peakDb / 20.0f) / peak);
    }

    // One generated voice with the indices it was made from, so that tables can group by range and
    // breath without working them out from its position.
    struct CorpusVoice
    {
        // Index into voiceRanges.
        int range = 0;
        int breath = 0;   // index into breathBelowPeakDb
        GeneratedVoice voice;
    };

    /** The voice of a range and seed with its breath noise the given distance below its peak. */
    GeneratedVoice generateCorpusVoice (int range, int k, float belowPeakDb, bool flattering)
    {
        // Odd k gives two channels and even k one, which is the "every other one stereo" of the
        // table's heading.
        VoiceSetting setting { range, rate, k % 2 == 1 ? 2 : 1, std::numeric_limits<float>::infinity(),
                               firstSeed + uint32_t (range * 100 + k), true };
        // The voice is generated twice from these settings: once to measure its peak, then again
        // with the breath level that the measurement gives. Realism has to be chosen before the
        // first pass, or the peak would be measured on a different voice.
        auto settings = sungVoiceSettings (setting);
        if (! flattering)
            settings.realism = VoiceRealism::lessFlattering();

        // Breath follows each note's level; place it below the voice's peak at its loudest note.
        const auto clean = generateSungVoice (settings);
        // A starting value far below ordinary note levels, so that the first note replaces it.
        float loudest = -200.0f;
        for (const auto& note : settings.notes)
            loudest = std::max (loudest, note.levelDb);
        // How far the waveform's peak rises above the level of the loudest note. Example: a peak
        // of 0.5 is about -6 dB; with the loudest note at -12 dB the crest is 6 dB. Breath wanted
        // 30 dB below the peak then needs a ratio of 24 dB to the note, because -12 - 24 = -36 =
        // -6 - 30. Only the first channel is measured.
        const float crestDb = 20.0f * std::log10 (peakOf (clean.channel (0))) - loudest;
        settings.breathSnrDb = belowPeakDb - crestDb;
        return generateSungVoice (settings);
    }

    // What the tables need from one run, held by value so that it outlives the analysis object.
    // The vectors are indexed by frame, and readers use one index across them.
    struct Analysed
    {
        PitchTrackResult result;
        std::vector<VoicingFeatures> features;
        std::vector<float> probability;
        std::vector<int> deepestLag;   // lag of each frame's deepest minimum, 0 without one
    };

    /** The job's stages on the mean of the channels, with the given voicing decision. */
    Analysed analyse (const std::vector<float>& signal, VoicingDecision decision, double sampleRate = ::rate)
    {
        // The stages share this object and build on one another, so their order has to stay. The
        // analyser is assigned first because the later lines dereference it.
        PitchTrackAnalysis analysis;
        analysis.analyser = analyseSignal (signal, sampleRate);
        analyseSpectralFeatures (signal, sampleRate, analysis);
        // The decision enters here and nowhere else. Two runs on the same signal are therefore
        // given the same input up to this point, and a difference between their results comes from
        // the voicing decision and what follows from it.
        analysis.analyser->classifyFrames (analysis.boundaryFrames, {}, decision);
        markSignalPeriods (signal, sampleRate, *analysis.analyser);
        finishPitchTrack (sampleRate, analysis);

        Analysed analysed;
        const auto& sizes = analysis.analyser->getSizes();
        analysed.result.sampleRate = sampleRate;
        // The frame size is needed later to read the pitch curve: its values are in bins, and
        // hertz = value * sampleRate / blockSize.
        analysed.result.blockSize = sizes.frameSize;
        analysed.result.hopSize = sizes.hop;
        analysed.result.pitchCurve = analysis.track.pitchCurve;
        analysed.result.voiced = analysis.track.voiced;
        analysed.features = analysis.analyser->getVoicingFeatures();
        analysed.probability = analysis.analyser->getVoicingProbabilities();
        // Reduces the list of minima of each frame to one lag. A frame without minima still adds
        // an entry, which keeps this vector in step with the frame index.
        for (const auto& minima : analysis.analyser->getLagMinima())
        {
            // Deepest means the smallest value: minima of 0.30 at lag 100 and 0.12 at lag 200 give
            // 200. Of equal values the first in the list wins.
            const auto deepest = std::min_element (minima.begin(), minima.end(),
                                                   [] (const LagMinimum& a, const LagMinimum& b) { return a.value < b.value; });
            analysed.deepestLag.push_back (deepest == minima.end() ? 0 : int (deepest->lag));
        }
        return analysed;
    }

    //==============================================================================
    const char* const noiseNames[] { "white", "pink", "brown", "breath", "low-passed" };
    // Noise results are laid out by kind first and level second, five levels to a kind. The levels
    // become linear as 10^(dB / 20), so -40 dB is 0.01.
    constexpr float noiseLevelsDb[] { -40.0f, -30.0f, -20.0f, -10.0f, 0.0f };
    constexpr double noiseSeconds = 2.0;
    // Each colour adds its index, so colours have different seeds while the levels of one colour
    // share a seed.
    constexpr uint32_t noiseSeed = 4242;

    // The index is cast straight to NoiseColour and also picks the printed name, so noiseNames has
    // to follow the order of the enumerators.
    std::vector<float> makeNoise (int colour, float levelDb)
    {
        return makeColouredNoise (NoiseColour (colour), rate, noiseSeconds, std::pow (10.0f, levelDb / 20.0f),
                                  noiseSeed + uint32_t (colour));
    }

    //==============================================================================
    struct Cell
    {
        // Scores of one voice at one level under the two decisions. Table rows use the same type
        // as a running sum, which is why it starts out empty.
        PitchScore before, after;
        PitchScore beforeCommon, afterCommon;   // over the frames both decisions voice
        // Frames that are sung at their centre and voiced by the new decision. It is kept as a
        // count, not a share, so that voices can be summed before dividing.
        long truthVoicedVoicedAfter = 0;
    };

    /** The result with only the frames that the other result voices too still voiced. */
    PitchTrackResult voicedInBoth (PitchTrackResult result, const PitchTrackResult& other)
    {
        // The result is a copy, so the caller's flags stay intact. Only the flags change and the
        // pitch curve stays that of the first argument, so swapping the arguments gives the same
        // frames with the other run's pitches. Frames beyond the end of the other result become
        // unvoiced.
        for (size_t f = 0; f < result.voiced.size(); ++f)
            result.voiced[f] = result.voiced[f] && f < other.voiced.size() && other.voiced[f];
        return result;
    }

    // Frame f is judged at the single sample f * hop - hop / 2: with a hop of 256, frame 1 is
    // judged at 128 and frame 2 at 384. Frame 0 is left out because its centre would lie before
    // the signal.
    long voicedTruthFramesVoiced (const GeneratedVoice& voice, const PitchTrackResult& result)
    {
        long count = 0;
        for (size_t f = 1; f < result.voiced.size(); ++f)
            if (voice.isVoicedAt (int (f) * result.hopSize - result.hopSize / 2) && result.voiced[f])
                ++count;
        return count;
    }

    // Calls work once for each index below count, from several threads at the same time, and
    // returns when they are done. The work may read shared data but should write only to the slot
    // of its own index. The order of the calls is not fixed.
    template <typename Work>
    void runParallel (size_t count, Work work)
    {
        std::vector<std::future<void>> threads;
        // A shared counter instead of fixed halves: a thread that draws short items simply takes
        // more of them.
        std::atomic<size_t> next { 0 };
        for (int w = 0; w < workers; ++w)
            threads.push_back (std::async (std::launch::async, [&]
            {
                // The post-increment hands out the old value atomically, so no two threads get the
                // same index. Each thread stops at its first index past the end.
                for (size_t i = next++; i < count; i = next++)
                    work (i);
            }));
        // Waiting here is what allows the threads to hold references to work, count and next,
        // which are gone once this function returns.
        for (auto& t : threads)
            t.get();
    }

    // Builds the voices in the order range, breath, voice, with the voice moving fastest. Other
    // code finds a voice by its position, and its range and breath by the stored indices.
    std::vector<CorpusVoice> makeCorpus (bool flattering)
    {
        const size_t breaths = std::size (breathBelowPeakDb);
        // Sized in advance so that the threads assign to separate elements and the vector does not
        // reallocate under them.
        std::vector<CorpusVoice> corpus (std::size (voiceRanges) * breaths * voicesPerRange);

        runParallel (corpus.size(), [&] (size_t i)
        {
            // With 3 breath levels and 4 voices, i = 17 gives range 17 / 12 = 1, breath 17 / 4 % 3
            // = 1 (30 dB) and voice 17 % 4 = 1, a stereo one.
            const int range = int (i / (breaths * voicesPerRange));
            const int breath = int (i / voicesPerRange % breaths);
            corpus[i] = { range, breath, generateCorpusVoice (range, int (i % voicesPerRange), breathBelowPeakDb[breath], flattering) };
        });

        return corpus;
    }

    // Works on a copy, so the corpus voice can be reused at the next level and still serves as the
    // truth for scoring. The level is set on the peak over the channels before they are mixed, so
    // the mono signal of a stereo voice can peak lower.
    std::vector<float> atLevel (const GeneratedVoice& voice, float levelDb)
    {
        auto audio = voice.audio;
        scaleToPeak (audio, levelDb);
        // Only the audio and the rate are filled in, because this object exists just to be mixed
        // down. Truth has to be read from the original voice.
        GeneratedVoice scaled;
        scaled.audio = audio;
        scaled.sampleRate = voice.sampleRate;
        return monoSignal (scaled);
    }

    //==============================================================================
    int printTable (bool flattering)
    {
        const auto corpus = makeCorpus (flattering);
        const size_t levels = std::size (levelsDb);
        std::vector<Cell> cells (corpus.size() * levels);
        std::mutex lock;

        runParallel (cells.size(), [&] (size_t i)
        {
            // Index 22 is voice 22 / 4 = 5 at level 22 % 4 = 2, which is -20 dB. The summing loop
            // below uses the same layout.
            const auto& v = corpus[i / levels];
            const auto signal = atLevel (v.voice, levelsDb[i % levels]);
            // Both decisions get the very same signal, so the two columns can be compared frame by
            // frame.
            const auto before = analyse (signal, VoicingDecision::networkOnly);
            const auto after = analyse (signal, VoicingDecision::periodicityFirst);
            // The values follow the order of Cell's members. The two common scores cover the same
            // set of frames, each with its own run's pitches, which keeps frames gained by one
            // decision from hiding a change in pitch quality.
            Cell cell { scorePitchTrack (v.voice, before.result), scorePitchTrack (v.voice, after.result),
                        scorePitchTrack (v.voice, voicedInBoth (before.result, after.result)),
                        scorePitchTrack (v.voice, voicedInBoth (after.result, before.result)),
                        voicedTruthFramesVoiced (v.voice, after.result) };
            const std::lock_guard<std::mutex> guard (lock);
            cells[i] = std::move (cell);
        });

        std::printf ("Generated voices (%s generator), %d per range, 44.1 kHz, every other one stereo.\n",
                     flattering ? "flattering" : "less flattering", voicesPerRange);
        std::printf ("Gross error of the frames both decisions voice is given apart: the analysis is level-free, so\n"
                     "frames voiced at a lower level only by the new decision are the ones both voice at 0 dB.\n");
        std::printf ("%-7s %-6s %-7s | %9s %9s | %9s %9s | %8s | %9s %9s\n", "range", "level", "breath",
                     "voicing", "voicing", "gross", "gross", "voiced", "gross", "gross");
        std::printf ("%-7s %-6s %-7s | %9s %9s | %9s %9s | %8s | %9s %9s\n", "", "dB", "dB below", "before", "after",
                     "before", "after", "of sung", "both bef.", "both aft.");

        // Shares are fractions until they are scaled here. The lower limit of 1 keeps the "of
        // sung" column at 0 when a row has no sung frames.
        auto printRow = [] (const char* range, float level, float breath, const Cell& c)
        {
            std::printf ("%-7s %6.0f %7.0f | %8.2f%% %8.2f%% | %8.2f%% %8.2f%% | %7.1f%% | %8.2f%% %8.2f%%\n", range, level, breath,
                         100.0 * c.before.voicingWrongShare(), 100.0 * c.after.voicingWrongShare(), 100.0 * c.before.grossShare(),
                         100.0 * c.after.grossShare(),
                         100.0 * double (c.truthVoicedVoicedAfter) / double (std::max (1L, c.after.truthVoiced)),
                         100.0 * c.beforeCommon.grossShare(), 100.0 * c.afterCommon.grossShare());
        };

        // Runs one step past the last range on purpose: that extra pass takes every range and
        // prints the "all" rows.
        for (int r = 0; r <= int (std::size (voiceRanges)); ++r)
            for (size_t b = 0; b < std::size (breathBelowPeakDb); ++b)
                for (size_t l = 0; l < levels; ++l)
                {
                    // Scores are summed first and turned into shares when printed, so a row is not
                    // a mean of its voices' percentages.
                    Cell sum;
                    for (size_t v = 0; v < corpus.size(); ++v)
                        if ((corpus[v].range == r || r == int (std::size (voiceRanges))) && corpus[v].breath == int (b))
                        {
                            const auto& cell = cells[v * levels + l];
                            sum.before.add (cell.before);
                            sum.after.add (cell.after);
                            sum.beforeCommon.add (cell.beforeCommon);
                            sum.afterCommon.add (cell.afterCommon);
                            sum.truthVoicedVoicedAfter += cell.truthVoicedVoicedAfter;
                        }
                    printRow (r < int (std::size (voiceRanges)) ? voiceRanges[r].name : "all", levelsDb[l],
                              breathBelowPeakDb[b], sum);
                }

        std::printf ("\nNoise alone, %.0f s each, peak at the level: voiced frames before / after\n", noiseSeconds);
        std::printf ("%-11s", "noise");
        for (const auto level : noiseLevelsDb)
            std::printf (" | %6.0f dB      ", level);
        std::printf ("\n");

        // Nothing is sung in these signals, so every voiced frame is a false one and no truth is
        // needed.
        for (int kind = 0; kind < int (std::size (noiseNames)); ++kind)
        {
            std::printf ("%-11s", noiseNames[kind]);
            for (const auto level : noiseLevelsDb)
            {
                const auto signal = makeNoise (kind, level);
                const auto before = analyse (signal, VoicingDecision::networkOnly);
                const auto after = analyse (signal, VoicingDecision::periodicityFirst);
                const auto share = [] (const PitchTrackResult& r)
                {
                    // Counts over all frames, frame 0 included, unlike the per-frame facts below.
                    // An empty result gives 0 rather than a division by zero.
                    return 100.0 * double (std::count (r.voiced.begin(), r.voiced.end(), true)) / double (std::max<size_t> (1, r.voiced.size()));
                };
                std::printf (" | %5.1f%% / %5.1f%%", share (before.result), share (after.result));
            }
            std::printf ("\n");
        }

        return 0;
    }

    //==============================================================================
    /** Raw per-frame facts under the network-only decision. */
    struct FrameFact
    {
        // h is the minimum normalised difference; the last three are zero-crossing rate, band
        // energy ratio and spectral peak-to-mean. The order of the members matters, as factsOf
        // fills them by position.
        float h, peak, probability, zcr = 0, ber = 0, ptm = 0;
        int truth;   // 1 sung at the centre, 0 not sung anywhere in the block, -1 sung in part of the block
        // Index into breathBelowPeakDb, set by printFrameShares after the facts are made; it stays
        // -1 for noise.
        int breath = -1;
        // The network's answer for the same frame with its peak limited to ordinaryPeak.
        float atReference = 0;
    };

    // Turns a run into one fact per frame from frame 1 on, so fact n belongs to frame n + 1. A
    // null voice stands for noise alone and gives truth 0 throughout.
    std::vector<FrameFact> factsOf (const GeneratedVoice* voice, const Analysed& analysed)
    {
        std::vector<FrameFact> facts;
        const int hop = analysed.result.hopSize, half = analysed.result.blockSize / 2;

        for (size_t f = 1; f < analysed.features.size(); ++f)
        {
            const int centre = int (f) * hop - hop / 2;
            int truth = 0;
            if (voice != nullptr)
            {
                // The centre decides first. Only when it is not sung is the block searched in
                // steps of a quarter hop, and one sung position makes the frame -1. With a block
                // of 2048 and a hop of 512, frame 2 has its centre at 768 and is probed 16 times
                // from -256. The hop has to be at least 4, or the step would be 0.
                truth = voice->isVoicedAt (centre) ? 1 : 0;
                if (truth == 0)
                    for (int s = centre - half; s < centre + half; s += hop / 4)
                        if (voice->isVoicedAt (s))
                            truth = -1;
            }
            // The peak is limited only for asking the network. The features are read afresh
            // afterwards so that the fact records the frame's real peak, which the quiet limit is
            // compared with later.
            auto x = analysed.features[f];
            x.peak = std::min (x.peak, ordinaryPeak);
            const float atReference = evaluateVoicingNet (x);
            x = analysed.features[f];
            facts.push_back ({ x.minNormalisedDifference, x.peak, analysed.probability[f], x.zeroCrossingRate,
                               x.bandEnergyRatio, x.spectralPeakToMean, truth, -1, atReference });
        }

        return facts;
    }

    // Collects facts from network-only runs and then tries many thresholds on them by counting.
    // The analysis runs once per signal, however many thresholds are listed.
    int printFrameShares (bool flattering)
    {
        const auto corpus = makeCorpus (flattering);
        const size_t levels = std::size (levelsDb);
        std::vector<std::vector<FrameFact>> perCell (corpus.size() * levels);

        runParallel (perCell.size(), [&] (size_t i)
        {
            const auto& v = corpus[i / levels];
            // Each thread fills the list of its own cell. The lists are joined after the threads
            // are done, so the order of the frames does not depend on timing.
            perCell[i] = factsOf (&v.voice, analyse (atLevel (v.voice, levelsDb[i % levels]), VoicingDecision::networkOnly));
            for (auto& fact : perCell[i])
                fact.breath = v.breath;
        });

        std::vector<FrameFact> voices, noise;
        for (const auto& cell : perCell)
            voices.insert (voices.end(), cell.begin(), cell.end());

        for (int kind = 0; kind < int (std::size (noiseNames)); ++kind)
            for (const auto level : noiseLevelsDb)
            {
                const auto facts = factsOf (nullptr, analyse (makeNoise (kind, level), VoicingDecision::networkOnly));
                noise.insert (noise.end(), facts.begin(), facts.end());
            }

        // Returns a double so that the quotients below are not integer divisions.
        auto count = [] (const std::vector<FrameFact>& facts, auto predicate)
        {
            return double (std::count_if (facts.begin(), facts.end(), predicate));
        };
        // Partly sung frames form a class of their own, so a block at a note's edge counts neither
        // as a missed sung frame nor as a falsely voiced one.
        const double sung = count (voices, [] (const FrameFact& f) { return f.truth == 1; });
        const double unsung = count (voices, [] (const FrameFact& f) { return f.truth == 0; });
        const double edge = count (voices, [] (const FrameFact& f) { return f.truth == -1; });
        const double noiseFrames = double (noise.size());
        constexpr float quiet = FrameClassificationLimits::quietPeak;

        std::printf ("Frames: %.0f sung, %.0f unsung, %.0f partly sung (block edge), %.0f of noise alone\n",
                     sung, unsung, edge, noiseFrames);
        // A frame counts as voiced above 0.5, and exactly 0.5 is unvoiced. The rules below use the
        // same split, so the first adds only unvoiced frames and the second removes only voiced
        // ones.
        std::printf ("Network-only: sung frames unvoiced %.2f %%, unsung voiced %.2f %%, noise voiced %.2f %%\n\n",
                     100.0 * count (voices, [] (const FrameFact& f) { return f.truth == 1 && f.probability <= 0.5f; }) / sung,
                     100.0 * count (voices, [] (const FrameFact& f) { return f.truth == 0 && f.probability > 0.5f; }) / unsung,
                     100.0 * count (noise, [] (const FrameFact& f) { return f.probability > 0.5f; }) / noiseFrames);

        std::printf ("Voiced whatever the network says when min normalised difference < T and peak >= %.3f:\n", quiet);
        std::printf ("%6s | %14s | %14s | %14s | %14s\n", "T", "sung rescued", "unsung gained", "edge gained", "noise gained");
        for (const float t : { 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f })
        {
            // With T = 0.20 a frame of probability 0.3 and h 0.12 is gained if its peak reaches
            // the quiet limit; at h 0.20 it is not, as the comparison is strict. Each column
            // divides by the size of its own class.
            auto gained = [t] (const FrameFact& f) { return f.probability <= 0.5f && f.h < t && f.peak >= FrameClassificationLimits::quietPeak; };
            std::printf ("%6.2f | %13.2f%% | %13.2f%% | %13.2f%% | %13.3f%%\n", t,
                         100.0 * count (voices, [&] (const FrameFact& f) { return f.truth == 1 && gained (f); }) / sung,
                         100.0 * count (voices, [&] (const FrameFact& f) { return f.truth == 0 && gained (f); }) / unsung,
                         100.0 * count (voices, [&] (const FrameFact& f) { return f.truth == -1 && gained (f); }) / edge,
                         100.0 * count (noise, [&] (const FrameFact& f) { return gained (f); }) / noiseFrames);
        }

        std::printf ("\nUnvoiced although the network says voiced, when min normalised difference > U\n"
                     "(and, in the last three columns, the network at peak %.2f says unvoiced):\n", ordinaryPeak);
        std::printf ("%6s | %14s | %8s %8s %8s | %14s | %14s | %10s %10s %10s\n", "U", "sung lost", "40 dB", "30 dB", "20 dB",
                     "unsung cleared", "noise cleared", "sung lost", "unsung", "noise");
        for (const float u : { 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.65f, 0.7f, 0.8f })
        {
            // The reverse of the rule above: with U = 0.60 a frame of probability 0.7 and h 0.62
            // is cleared. No peak limit applies here.
            auto cleared = [u] (const FrameFact& f) { return f.probability > 0.5f && f.h > u; };
            // Divides by the sung frames of that breath level only, so the three columns show a
            // rate per breath level and do not add up to the overall one.
            auto lostAt = [&] (int b)
            {
                return 100.0 * count (voices, [&] (const FrameFact& f) { return f.truth == 1 && f.breath == b && cleared (f); })
                     / count (voices, [&] (const FrameFact& f) { return f.truth == 1 && f.breath == b; });
            };
            // A stricter form that also needs the network to say unvoiced at the limited peak. The
            // frame of probability 0.7 and h 0.62 is cleared if that second answer is 0.4 and kept
            // if it is 0.6.
            auto levelFree = [u] (const FrameFact& f) { return f.probability > 0.5f && f.h > u && f.atReference <= 0.5f; };
            std::printf ("%6.2f | %13.3f%% | %7.3f%% %7.3f%% %7.3f%% | %13.2f%% | %13.2f%% | %9.3f%% %9.2f%% %9.2f%%\n", u,
                         100.0 * count (voices, [&] (const FrameFact& f) { return f.truth == 1 && cleared (f); }) / sung,
                         lostAt (0), lostAt (1), lostAt (2),
                         100.0 * count (voices, [&] (const FrameFact& f) { return f.truth == 0 && cleared (f); }) / unsung,
                         100.0 * count (noise, [&] (const FrameFact& f) { return cleared (f); }) / noiseFrames,
                         100.0 * count (voices, [&] (const FrameFact& f) { return f.truth == 1 && levelFree (f); }) / sung,
                         100.0 * count (voices, [&] (const FrameFact& f) { return f.truth == 0 && levelFree (f); }) / unsung,
                         100.0 * count (noise, [&] (const FrameFact& f) { return levelFree (f); }) / noiseFrames);
        }

        std::printf ("\nMin normalised difference percentiles (peak >= %.3f):\n", quiet);
        // Prints the spread of h over frames that reach the quiet limit. With anyTruth set, the
        // truth argument is ignored.
        auto percentiles = [quiet] (const char* name, const std::vector<FrameFact>& facts, int truth, bool anyTruth)
        {
            std::vector<float> h;
            for (const auto& f : facts)
                if ((anyTruth || f.truth == truth) && f.peak >= quiet)
                    h.push_back (f.h);
            std::sort (h.begin(), h.end());
            // Takes a sorted element without interpolating: for 1000 values the 95 % point is 0.95
            // * 999 = 949.05, so index 949. An empty list prints 0, and the n column tells that
            // apart from a real 0.
            auto at = [&h] (double q) { return h.empty() ? 0.0f : h[size_t (q * double (h.size() - 1))]; };
            std::printf ("%-12s n %7zu | 1%% %.3f  5%% %.3f  50%% %.3f  95%% %.3f  99%% %.3f  99.9%% %.3f\n", name, h.size(),
                         at (0.01), at (0.05), at (0.5), at (0.95), at (0.99), at (0.999));
        };
        percentiles ("sung", voices, 1, false);
        percentiles ("unsung", voices, 0, false);
        percentiles ("noise", noise, 0, true);
        std::vector<FrameFact> noiseVoiced;
        std::copy_if (noise.begin(), noise.end(), std::back_inserter (noiseVoiced), [] (const FrameFact& f) { return f.probability > 0.5f; });
        percentiles ("noise voiced", noiseVoiced, 0, true);
        auto describe = [] (const char* name, std::vector<FrameFact> facts)
        {
            // Takes a pointer to a member, so one lambda serves all six columns. Each column is
            // sorted by itself, so the values printed side by side need not come from the same
            // frame.
            auto q = [&facts] (auto member, double at)
            {
                std::vector<float> v;
                for (const auto& f : facts) v.push_back (f.*member);
                std::sort (v.begin(), v.end());
                return v.empty() ? 0.0f : v[size_t (at * double (v.size() - 1))];
            };
            std::printf ("%-20s n %6zu", name, facts.size());
            // The order of this list has to match the heading printed before the first call.
            for (auto member : { &FrameFact::zcr, &FrameFact::ber, &FrameFact::ptm, &FrameFact::peak, &FrameFact::probability, &FrameFact::atReference })
                std::printf (" | %.4f %.4f %.4f", q (member, 0.05), q (member, 0.5), q (member, 0.95));
            std::printf ("\n");
        };
        // Sung frames that the network voices although h is above 0.55: the ones the clearing rule
        // would lose at U = 0.55. They are set beside the voiced noise to see which features tell
        // the two apart.
        std::vector<FrameFact> sungHigh;
        std::copy_if (voices.begin(), voices.end(), std::back_inserter (sungHigh), [] (const FrameFact& f) { return f.truth == 1 && f.probability > 0.5f && f.h > 0.55f; });
        std::printf ("5/50/95 %% of zcr | band ratio | peak-to-mean | peak | probability | probability at the ordinary peak\n");
        describe ("noise voiced", noiseVoiced);
        describe ("sung voiced, h>0.55", sungHigh);
        for (int b = 0; b < int (std::size (breathBelowPeakDb)); ++b)
        {
            std::vector<FrameFact> at;
            // Holds frames of every truth at this breath level; the call to percentiles then picks
            // the sung ones.
            std::copy_if (voices.begin(), voices.end(), std::back_inserter (at), [b] (const FrameFact& f) { return f.breath == b; });
            const auto name = "sung " + std::to_string (int (breathBelowPeakDb[b])) + " dB";
            percentiles (name.c_str(), at, 1, false);
        }
        return 0;
    }

    //==============================================================================
    /** The held-out voices of the accuracy test (the flattering generator unless asked otherwise),
        before and after. */
    int printHeldOut (bool flattering)
    {
        // These voices are analysed as generated, without the corpus's level scaling or its breath
        // placement.
        const auto settings = heldOutSettings();
        std::vector<std::string> lines (settings.size());

        // The threads store finished text by index and nothing is printed until they are done,
        // which keeps the lines whole and in the order of the settings.
        runParallel (settings.size(), [&] (size_t i)
        {
            auto voiceSettings = sungVoiceSettings (settings[i]);
            if (! flattering)
                voiceSettings.realism = VoiceRealism::lessFlattering();
            const auto voice = generateSungVoice (voiceSettings);
            const auto signal = monoSignal (voice);
            // The voice's own rate has to be passed on; the default argument would analyse it at
            // the corpus rate.
            const auto before = scorePitchTrack (voice, analyse (signal, VoicingDecision::networkOnly, settings[i].rate).result);
            const auto after = scorePitchTrack (voice, analyse (signal, VoicingDecision::periodicityFirst, settings[i].rate).result);
            char line[256];
            std::snprintf (line, sizeof (line), "%2zu %-7s %5.1f kHz %4.0f dB | %6.2f%% %6.2f%% | %6.2f%% %6.2f%% | %6.2f %6.2f\n", i,
                           voiceRanges[settings[i].range].name, settings[i].rate / 1000.0, double (settings[i].snrDb),
                           100.0 * before.voicingWrongShare(), 100.0 * after.voicingWrongShare(),
                           100.0 * before.grossShare(), 100.0 * after.grossShare(),
                           before.medianCorrectCents(), after.medianCorrectCents());
            lines[i] = line;
        });

        std::printf ("Held-out voices (%s generator): voicing wrong, gross, median cents; before / after\n",
                     flattering ? "flattering" : "less flattering");
        for (const auto& l : lines)
            std::fputs (l.c_str(), stdout);
        return 0;
    }

    //==============================================================================
    /** One line per frame of every corpus cell and noise, for measuring where errors sit. */
    int printFrameDump (bool flattering)
    {
        const auto corpus = makeCorpus (flattering);
        const size_t levels = std::size (levelsDb);
        // One string per signal, corpus cells first and then noise kinds by level. Each string
        // holds all the lines of its signal.
        std::vector<std::string> lines (corpus.size() * levels + std::size (noiseNames) * std::size (noiseLevelsDb));

        // Features and probabilities are taken from the network-only run; the other run adds only
        // its flags and gross errors. The prefix supplies the first four columns.
        auto describe = [] (const GeneratedVoice* voice, const Analysed& before, const Analysed& after, const std::string& prefix)
        {
            std::string text;
            const int hop = before.result.hopSize, half = before.result.blockSize / 2;
            char line[512];
            for (size_t f = 1; f < before.features.size(); ++f)
            {
                const int centre = int (f) * hop - hop / 2;
                int truth = 0, inWindow = 0, steps = 0;
                if (voice != nullptr)
                {
                    // Unlike in factsOf, truth is only 0 or 1 here. How much of the block is sung
                    // goes into the window column instead: 4 sung probes out of 16 print 0.250.
                    truth = voice->isVoicedAt (centre) ? 1 : 0;
                    for (int s = centre - half; s < centre + half; s += hop / 4, ++steps)
                        inWindow += voice->isVoicedAt (s) ? 1 : 0;
                }
                // A copy with the limited peak for the pref column, while y keeps the measured
                // values for the others.
                auto x = before.features[f];
                x.peak = std::min (x.peak, ordinaryPeak);
                const auto& y = before.features[f];
                // 1 more than 50 cents from the intended and the sung pitch, 0 within, -1 not compared
                auto gross = [voice, centre, hop] (const PitchTrackResult& r, size_t frame)
                {
                    // The order of the tests matters: the voice is checked before it is used and
                    // the frame before it is indexed. As the run's own flag counts too, one frame
                    // can be compared in one run and be -1 in the other.
                    if (voice == nullptr || ! voice->isVoicedAt (centre) || frame >= r.voiced.size() || ! r.voiced[frame])
                        return -1;
                    const double intended = voice->fundamental[size_t (centre)];
                    // From bins to hertz: bin 10 of a 2048-sample block at 44.1 kHz is 10 * 44100
                    // / 2048 = 215.3 Hz.
                    const double hz = r.pitchCurve[frame] * r.sampleRate / r.blockSize;
                    // The smaller of the two distances counts, so a frame is gross only when it is
                    // far from both pitches. An octave is 1200 cents; 453 Hz against 440 Hz is
                    // about 50.4 cents, just past the limit.
                    const double cents = std::min (std::abs (1200.0 * std::log2 (hz / intended)),
                                                   std::abs (1200.0 * std::log2 (hz / sungPitchAround (*voice, centre, hop))));
                    return cents > PitchScore::grossCents ? 1 : 0;
                };
                // Asks the network again with the peak limited to other values, which shows how
                // much its answer depends on level alone. Frames already quieter than the limit
                // are asked unchanged.
                auto atPeak = [&y] (float peak)
                {
                    auto z = y;
                    z.peak = std::min (z.peak, peak);
                    return double (evaluateVoicingNet (z));
                };
                // The order of the fields has to match the header line printed at the end. The
                // index checks write 0 where a flag or lag list is shorter than the feature list.
                std::snprintf (line, sizeof (line), "%s,%zu,%d,%.3f,%.5f,%.6f,%.5f,%.5f,%.5f,%.5f,%.5f,%d,%d,%d,%.5f,%.5f,%.5f,%d,%d\n", prefix.c_str(), f, truth,
                               steps > 0 ? double (inWindow) / steps : 0.0, y.minNormalisedDifference, y.peak, before.probability[f],
                               evaluateVoicingNet (x), y.zeroCrossingRate, y.bandEnergyRatio, y.spectralPeakToMean,
                               f < before.result.voiced.size() && before.result.voiced[f] ? 1 : 0,
                               f < after.result.voiced.size() && after.result.voiced[f] ? 1 : 0,
                               f < before.deepestLag.size() ? before.deepestLag[f] : 0,
                               atPeak (0.02f), atPeak (0.03f), atPeak (0.04f), gross (before.result, f), gross (after.result, f));
                text += line;
            }
            return text;
        };

        runParallel (lines.size(), [&] (size_t i)
        {
            if (i < corpus.size() * levels)
            {
                const auto& v = corpus[i / levels];
                const auto signal = atLevel (v.voice, levelsDb[i % levels]);
                const auto before = analyse (signal, VoicingDecision::networkOnly);
                const auto after = analyse (signal, VoicingDecision::periodicityFirst);
                // The voice column is the position in the corpus, so the rows of one voice at
                // different levels share a number. The same voice with other breath has another
                // number.
                lines[i] = describe (&v.voice, before, after, std::to_string (i / levels) + "," + std::to_string (v.range) + ","
                                     + std::to_string (int (breathBelowPeakDb[v.breath])) + "," + std::to_string (int (levelsDb[i % levels])));
                return;
            }
            // Counts on from the end of the corpus cells: n = 7 is kind 7 / 5 = 1 (pink) at level
            // 7 % 5 = 2, which is -20 dB.
            const size_t n = i - corpus.size() * levels;
            const int kind = int (n / std::size (noiseLevelsDb));
            const float level = noiseLevelsDb[n % std::size (noiseLevelsDb)];
            const auto signal = makeNoise (kind, level);
            const auto before = analyse (signal, VoicingDecision::networkOnly);
            const auto after = analyse (signal, VoicingDecision::periodicityFirst);
            // Noise gets negative voice numbers, -1 for white down to -5 for low-passed, so a
            // reader of the CSV can split it from the voices by sign.
            lines[i] = describe (nullptr, before, after, std::to_string (-1 - kind) + ",-1,-1," + std::to_string (int (level)));
        });

        std::printf ("voice,range,breath,level,frame,truth,window,h,peak,p,pref,zcr,ber,ptm,before,after,lag,p02,p03,p04,grossBefore,grossAfter\n");
        for (const auto& l : lines)
            std::fputs (l.c_str(), stdout);
        return 0;
    }
}

// Options and mode may come in any order, and the last mode word wins. An unknown option is taken
// as a mode too, so it ends at the usage text instead of being ignored.
int main (int argc, char** argv)
{
    std::string mode = "table";
    bool flattering = false;
    // Two flags rather than one because the default differs by mode: each mode looks only at the
    // flag that departs from its own default and ignores the other.
    bool lessFlattering = false;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--flattering") == 0)
            flattering = true;
        else if (std::strcmp (argv[i], "--less-flattering") == 0)
            lessFlattering = true;
        else
            mode = argv[i];
    }

    if (mode == "table")
        return printTable (flattering);

    if (mode == "frames")
        return printFrameShares (flattering);

    if (mode == "dump")
        return printFrameDump (flattering);

    // Negated because this mode is flattering unless told otherwise, while the parameter has the
    // same meaning as in the other modes.
    if (mode == "heldout")
        return printHeldOut (! lessFlattering);

    std::fprintf (stderr, "usage: %s [table | frames | dump | heldout] [--flattering | --less-flattering]\n", argv[0]);
    // Differs from the 0 of a finished run, so a script can notice a mistyped mode.
    return 2;
}
