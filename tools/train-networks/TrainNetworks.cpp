// Trains the candidate and continuity networks on generated voices and evaluates the pitch-track
// job on held-out voices.
//
//   pelinor-train-networks train <repository root> [epochs] [voices per cell]
//                                          collect, train, write the two tables
//   pelinor-train-networks check <repository root>
//                                          train as scripts/train-networks does (40 epochs, 6 voices per
//                                          cell) into a scratch folder and compare with the shipped tables
//   pelinor-train-networks evaluate        held-out table (by range, rate and noise) of the compiled tables
//   pelinor-train-networks diagnose        the same, with where the gross errors arise
//   pelinor-train-networks voices          the figures of every held-out voice
//   pelinor-train-networks dump <voice>    frame by frame detail of one held-out voice
//   pelinor-train-networks chains <voice> <first frame> <last frame>
//                                          continuity scores, links and chains over some frames
//
// The features come from the analysis itself (analyseSignal, classifyFrames, continuityInputs), the
// labels from the generator's known fundamental. Everything is seeded: the same build gives the
// same tables.

#include "analysis/ConstantWeightNetworks.h"
#include "analysis/LagTracking.h"
#include "analysis/NetworkTables.h"
#include "analysis/PitchTrackThreadJob.h"
#include "support/FrameAnalysisDriver.h"
#include "support/PitchEvaluation.h"
#include "support/SeededRandom.h"
#include "support/SungVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    constexpr uint32_t trainingSeed = 20261221;

    // What scripts/train-networks trains with unless told otherwise.
    constexpr int defaultEpochs = 40;
    constexpr int defaultVoicesPerCell = 6;

    //==============================================================================
    // Samples

    /** One frame's candidates, with the index of the one nearest the true period. */
    struct FrameSample
    {
        std::vector<std::vector<float>> inputs;
        int label = -1;
    };

    struct AnalysedTrainingVoice
    {
        std::vector<std::vector<LagMinimum>> lagMinima;
        std::vector<std::vector<CandidateFeatures>> features;
        std::vector<bool> voiced;
        std::vector<int> labels;   // nearestCandidateLabels
        int32_t maxLag = 0;
    };

    AnalysedTrainingVoice analyseTrainingVoice (const VoiceSetting& setting)
    {
        const auto settings = sungVoiceSettings (setting);
        const auto voice = generateSungVoice (settings);
        auto analyser = analyseSignal (monoSignal (voice), setting.rate);
        std::set<int32_t> boundaries;
        // The shipped tables were trained on the network's own voicing; keep them reproducible.
        analyser->classifyFrames (boundaries, {}, VoicingDecision::networkOnly);

        AnalysedTrainingVoice result;
        result.lagMinima = analyser->getLagMinima();
        result.features = analyser->getCandidateFeatures();
        result.voiced = analyser->getVoicedFlags();
        result.maxLag = analyser->getSizes().maxLag;

        result.labels = nearestCandidateLabels (voice, result.lagMinima, analyser->getSizes().hop);
        return result;
    }

    //==============================================================================
    // Network

    struct Network
    {
        int n = 0;
        std::vector<double> w;                     // w1, b1, w2, b2, w3, c in the tables' layout
        std::vector<bool> fixed;
        size_t w1() const { return 0; }
        size_t b1() const { return size_t (n * n); }
        size_t w2() const { return b1() + size_t (n); }
        size_t b2() const { return w2() + size_t (n * n); }
        size_t w3() const { return b2() + size_t (n); }
        size_t c() const { return w3() + size_t (n); }
        size_t size() const { return c() + 1; }

        template <size_t N>
        static Network from (const TwoHiddenLayerTables<N, N>& t)
        {
            Network net;
            net.n = int (N);
            for (const float v : t.w1) net.w.push_back (v);
            for (const float v : t.b1) net.w.push_back (v);
            for (const float v : t.w2) net.w.push_back (v);
            for (const float v : t.b2) net.w.push_back (v);
            for (const float v : t.w3) net.w.push_back (v);
            net.w.push_back (t.c);
            net.fixed.assign (net.w.size(), false);
            return net;
        }

        static double logistic (double z) { return 0.5 * (std::tanh (0.5 * z) + 1.0); }

        struct Activations { std::vector<double> h1, h2; double y = 0.0; };

        Activations forward (const std::vector<float>& x) const
        {
            Activations a;
            a.h1.resize (size_t (n));
            a.h2.resize (size_t (n));
            for (int u = 0; u < n; ++u)
            {
                double z = w[b1() + size_t (u)];
                for (int r = 0; r < n; ++r)
                    z += x[size_t (r)] * w[w1() + size_t (r * n + u)];
                a.h1[size_t (u)] = logistic (z);
            }
            for (int u = 0; u < n; ++u)
            {
                double z = w[b2() + size_t (u)];
                for (int r = 0; r < n; ++r)
                    z += a.h1[size_t (r)] * w[w2() + size_t (r * n + u)];
                a.h2[size_t (u)] = logistic (z);
            }
            a.y = w[c()];
            for (int u = 0; u < n; ++u)
                a.y += a.h2[size_t (u)] * w[w3() + size_t (u)];
            return a;
        }

        void backward (const std::vector<float>& x, const Activations& a, double dy, std::vector<double>& g) const
        {
            std::vector<double> dz2 (size_t (n), 0.0), dz1 (size_t (n), 0.0);
            g[c()] += dy;
            for (int u = 0; u < n; ++u)
            {
                g[w3() + size_t (u)] += dy * a.h2[size_t (u)];
                const double h = a.h2[size_t (u)];
                dz2[size_t (u)] = dy * w[w3() + size_t (u)] * h * (1.0 - h);
                g[b2() + size_t (u)] += dz2[size_t (u)];
            }
            for (int r = 0; r < n; ++r)
            {
                double d = 0.0;
                for (int u = 0; u < n; ++u)
                {
                    g[w2() + size_t (r * n + u)] += a.h1[size_t (r)] * dz2[size_t (u)];
                    d += w[w2() + size_t (r * n + u)] * dz2[size_t (u)];
                }
                const double h = a.h1[size_t (r)];
                dz1[size_t (r)] = d * h * (1.0 - h);
            }
            for (int u = 0; u < n; ++u)
                g[b1() + size_t (u)] += dz1[size_t (u)];
            for (int r = 0; r < n; ++r)
                for (int u = 0; u < n; ++u)
                    g[w1() + size_t (r * n + u)] += x[size_t (r)] * dz1[size_t (u)];
        }
    };

    /** Per frame: cross-entropy of the softmax over its candidates, plus half the mean logistic loss
        of every candidate against "is the true period", so that the right one also scores above 0. */
    double frameLoss (const Network& net, const FrameSample& frame, std::vector<double>* gradient)
    {
        const size_t count = frame.inputs.size();
        std::vector<Network::Activations> acts;
        double largest = -1e30;
        for (const auto& x : frame.inputs)
        {
            acts.push_back (net.forward (x));
            largest = std::max (largest, acts.back().y);
        }

        double sum = 0.0;
        for (const auto& a : acts)
            sum += std::exp (a.y - largest);

        if (frame.label < 0)
        {
            // Nothing here is the sung period: every candidate should score at most 0, so that the
            // frame is left to the interpolation between its neighbours.
            double loss = 0.0;
            for (size_t i = 0; i < count; ++i)
            {
                const double p = Network::logistic (acts[i].y);
                loss += -std::log (1.0 - p + 1e-12) / double (count);
                if (gradient != nullptr)
                    net.backward (frame.inputs[i], acts[i], p / double (count), *gradient);
            }
            return loss;
        }

        double loss = -(acts[size_t (frame.label)].y - largest - std::log (sum));

        for (size_t i = 0; i < count; ++i)
        {
            const double target = int (i) == frame.label ? 1.0 : 0.0;
            const double p = Network::logistic (acts[i].y);
            loss += 0.5 / double (count) * -(target * std::log (p + 1e-12) + (1.0 - target) * std::log (1.0 - p + 1e-12));

            if (gradient != nullptr)
            {
                const double dy = std::exp (acts[i].y - largest) / sum - target + 0.5 / double (count) * (p - target);
                net.backward (frame.inputs[i], acts[i], dy, *gradient);
            }
        }

        return loss;
    }

    double accuracy (const Network& net, const std::vector<FrameSample>& frames)
    {
        int right = 0;
        for (const auto& frame : frames)
        {
            int best = 0;
            double bestScore = -1e30;
            for (size_t i = 0; i < frame.inputs.size(); ++i)
            {
                const double y = net.forward (frame.inputs[i]).y;
                if (y > bestScore) { bestScore = y; best = int (i); }
            }
            right += (frame.label < 0 ? bestScore <= 0.0 : best == frame.label) ? 1 : 0;
        }
        return frames.empty() ? 0.0 : double (right) / double (frames.size());
    }

    /** Adam over shuffled mini-batches of frames; the fixed values never move. */
    void train (Network& net, const std::vector<FrameSample>& frames, const std::vector<FrameSample>& validation,
                int epochs, const char* name)
    {
        std::mt19937 random (trainingSeed);
        std::vector<double> m (net.size(), 0.0), v (net.size(), 0.0), g (net.size());
        std::vector<size_t> order (frames.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;

        const double rate = 0.002, beta1 = 0.9, beta2 = 0.999;
        const size_t batch = 64;
        long step = 0;
        auto best = net.w;
        double bestAccuracy = accuracy (net, validation);
        std::printf ("%s: %zu frames, validation accuracy before %.4f\n", name, frames.size(), bestAccuracy);

        for (int epoch = 0; epoch < epochs; ++epoch)
        {
            std::shuffle (order.begin(), order.end(), random);
            double total = 0.0;

            for (size_t start = 0; start < order.size(); start += batch)
            {
                std::fill (g.begin(), g.end(), 0.0);
                const size_t end = std::min (order.size(), start + batch);
                for (size_t i = start; i < end; ++i)
                    total += frameLoss (net, frames[order[i]], &g);

                ++step;
                const double correction1 = 1.0 - std::pow (beta1, double (step));
                const double correction2 = 1.0 - std::pow (beta2, double (step));
                for (size_t k = 0; k < net.size(); ++k)
                {
                    if (net.fixed[k])
                        continue;
                    const double gk = g[k] / double (end - start);
                    m[k] = beta1 * m[k] + (1.0 - beta1) * gk;
                    v[k] = beta2 * v[k] + (1.0 - beta2) * gk * gk;
                    net.w[k] -= rate * (m[k] / correction1) / (std::sqrt (v[k] / correction2) + 1e-8);
                }
            }

            const double acc = accuracy (net, validation);
            std::printf ("%s: epoch %d, loss %.4f, validation accuracy %.4f\n", name, epoch + 1,
                         total / double (std::max<size_t> (1, frames.size())), acc);
            std::fflush (stdout);
            if (acc >= bestAccuracy)
            {
                bestAccuracy = acc;
                best = net.w;
            }
        }

        net.w = best;
    }

    /** The free values start from seeded small random values, so that a run does not depend on the
        tables it replaces; the fixed values come from the compiled tables, which a test guards. */
    void randomiseFreeValues (Network& net, uint32_t seed)
    {
        std::mt19937 random (seed);
        std::normal_distribution<double> normal (0.0, 1.0 / std::sqrt (double (net.n)));
        for (size_t k = 0; k < net.size(); ++k)
            if (! net.fixed[k])
                net.w[k] = normal (random);
    }

    //==============================================================================
    // Table writer

    std::string number (double value)
    {
        char text[40];
        std::snprintf (text, sizeof (text), "%.9g", double (float (value)));
        std::string s (text);
        if (s.find_first_of (".eEn") == std::string::npos)
            s += ".0";
        return s + "f";
    }

    std::string row (const Network& net, size_t offset, int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += number (net.w[offset + size_t (i)]) + (i + 1 < count ? ", " : ",");
        return s;
    }

    const char* const candidateInputNames[] {
        "depth above the deepest minimum", "depth above the deepest shorter lag",
        "envelope at 0.25 x fundamental", "envelope at 0.5 x fundamental", "envelope at 1 x fundamental",
        "envelope at 1.5 x fundamental", "envelope at 2 x fundamental", "envelope at 2.5 x fundamental",
        "envelope at 3 x fundamental", "envelope at 4 x fundamental", "harmonic correlation", "candidate index",
    };

    std::string inputName (int r)
    {
        if (r < 12)
            return candidateInputNames[r];
        const int windows[] { 20, 40, 80, 150, 300 };
        const int k = r - 12;
        return std::string (k % 2 == 0 ? "backward" : "forward") + " deviation at " + std::to_string (windows[k / 2]) + " frames";
    }

    void writeTables (const Network& net, const std::string& path, const std::string& header,
                      const std::string& typeName, const std::string& variable)
    {
        std::ostringstream out;
        out << header << "\n#include \"NetworkTables.h\"\n\nconst " << typeName << " " << variable << " {\n";
        out << "    // w1: one row per input\n    {\n";
        for (int r = 0; r < net.n; ++r)
            out << "        " << row (net, net.w1() + size_t (r * net.n), net.n) << " // " << inputName (r) << "\n";
        out << "    },\n    // b1\n    {\n        " << row (net, net.b1(), net.n) << "\n    },\n";
        out << "    // w2: one row per first-layer unit\n    {\n";
        for (int r = 0; r < net.n; ++r)
            out << "        " << row (net, net.w2() + size_t (r * net.n), net.n) << "\n";
        out << "    },\n    // b2\n    {\n        " << row (net, net.b2(), net.n) << "\n    },\n";
        out << "    // w3 (output weights)\n    {\n        " << row (net, net.w3(), net.n) << "\n    },\n";
        out << "    // c (output bias)\n    " << number (net.w[net.c()]) << "\n};\n";

        std::ofstream file (path);
        file << out.str();
        std::printf ("wrote %s\n", path.c_str());
    }

    std::string headerComment (const char* title, const char* fixedValues, size_t voices, size_t frames, int epochs,
                               bool rejectsWhereNoneFits)
    {
        std::ostringstream s;
        s << "// " << title << "\n"
          << "// Generated file: written by tools/train-networks (scripts/train-networks); do not edit by hand.\n"
          << "//\n"
          << "// Fixed values, kept as given while training: " << fixedValues << "\n"
          << "//\n"
          << "// The other values start seeded at random and are trained on\n"
          << "// " << voices << " generated voices (" << frames << " voiced frames): five ranges from creak\n"
          << "// to 880 Hz, all vowels with scaled formants, vibrato, glides, octave leaps, jitter, shimmer,\n"
          << "// clean to 15 dB breath noise, at 44.1, 48 and 96 kHz, mono and stereo. Features from the\n"
          << "// analysis itself, the label the candidate nearest the true period. Loss: softmax cross-entropy\n"
          << "// over a frame's candidates plus a logistic term so the right candidate scores above 0;\n"
          << (rejectsWhereNoneFits ? "// voiced frames without a candidate within 3 % of the true period train every candidate below 0;\n"
                                   : "// only frames with a candidate within 3 % of the true period;\n")
          << "// Adam, mini-batches of 64 frames, " << epochs << " epochs, seed " << trainingSeed
          << ", the epoch with the best validation accuracy kept.\n";
        return s.str();
    }

    //==============================================================================
    // Held-out evaluation through the pitch-track job

    /** Where the gross errors of a voice arise, judged on the stages of the same analysis (run again
        over the channels' mean, which is what the job analyses): no candidate near the true period,
        the networks' first choice already wrong, a right first choice lost in chaining and claiming,
        or a right lag spoilt later (period marks, gap filling, smoothing). */
    struct Diagnosis
    {
        long noCandidate = 0, firstChoiceWrong = 0, lostInTracking = 0, afterTracking = 0;
        long octaveDown = 0, octaveUp = 0, otherLag = 0;   // wrongly tracked lags against the true period
        long edgeFrames = 0;                               // gross frames within 3 frames of a voicing edge in truth
        long changingFrames = 0;                           // gross frames whose block spans more than a semitone of true pitch
        long limitMarks = 0;                               // gross frames with a period mark at the widest shift
        long mismatches = 0;                               // frames where the job and the stages disagree

        void add (const Diagnosis& o)
        {
            noCandidate += o.noCandidate; firstChoiceWrong += o.firstChoiceWrong;
            lostInTracking += o.lostInTracking; afterTracking += o.afterTracking;
            octaveDown += o.octaveDown; octaveUp += o.octaveUp; otherLag += o.otherLag;
            edgeFrames += o.edgeFrames; mismatches += o.mismatches;
            changingFrames += o.changingFrames; limitMarks += o.limitMarks;
        }
    };

    bool near (double lag, double period)   { return std::abs (std::log (lag / period)) < 0.03; }

    Diagnosis diagnose (const VoiceSetting& setting, const GeneratedVoice& voice, const PitchTrackResult& result)
    {
        Diagnosis d;
        const auto stages = analysePitchTrack (monoSignal (voice), setting.rate);
        const auto* a = stages.analyser.get();
        const auto& sizes = a->getSizes();
        const auto firstChoice = chooseFirstLags (a->getLagMinima(), scoreCandidates (a->getCandidateFeatures()),
                                                  a->getFrameCount(), sizes.maxLag);
        const int hop = sizes.hop;
        const auto truthVoicedAt = [&voice, hop] (long f) { return f >= 1 && voice.isVoicedAt (int (f) * hop - hop / 2); };

        for (size_t f = 1; f < result.pitchCurve.size(); ++f)
        {
            if (f >= stages.track.pitchCurve.size() || stages.track.pitchCurve[f] != result.pitchCurve[f]
                || stages.track.voiced[f] != result.voiced[f])
                ++d.mismatches;

            const int centre = int (f) * hop - hop / 2;
            if (! voice.isVoicedAt (centre) || ! result.voiced[f] || f >= firstChoice.size())
                continue;

            const double period = setting.rate / voice.fundamental[size_t (centre)];
            const double hz = result.pitchCurve[f] * result.sampleRate / result.blockSize;
            const double cents = std::min (std::abs (1200.0 * std::log2 (hz * period / setting.rate)),
                                           std::abs (1200.0 * std::log2 (hz / sungPitchAround (voice, centre, hop))));
            if (period < sizes.minLag || period > sizes.maxLag || cents <= PitchScore::grossCents)
                continue;

            const double tracked = a->getLagCurve()[f];
            const auto& candidates = a->getLagMinima()[f];

            if (near (tracked, period))
                ++d.afterTracking;
            else if (std::none_of (candidates.begin(), candidates.end(), [period] (const LagMinimum& m) { return near (m.lag, period); }))
                ++d.noCandidate;
            else if (near (firstChoice[f], period))
                ++d.lostInTracking;
            else
                ++d.firstChoiceWrong;

            if (! near (tracked, period))
            {
                const double ratio = tracked / period;
                ++(ratio > 1.8 && ratio < 2.2 ? d.octaveDown : ratio > 0.45 && ratio < 0.55 ? d.octaveUp : d.otherLag);
            }

            bool edge = false;
            for (long k = long (f) - 3; k <= long (f) + 3; ++k)
                edge = edge || ! truthVoicedAt (k);
            d.edgeFrames += edge ? 1 : 0;

            float lowest = 1e9f, highest = 0.0f;
            for (int k = std::max (0, centre - sizes.frameSize / 2); k < std::min (voice.numSamples(), centre + sizes.frameSize / 2); ++k)
                if (voice.fundamental[size_t (k)] > 0.0f)
                {
                    lowest = std::min (lowest, voice.fundamental[size_t (k)]);
                    highest = std::max (highest, voice.fundamental[size_t (k)]);
                }
            d.changingFrames += highest > lowest * 1.0595f ? 1 : 0;

            const int widest = sizes.highRate ? 16 : 8;
            const auto& marks = a->getPeriodMarks()[f];
            const int lag = int (std::lround (tracked));
            d.limitMarks += std::any_of (marks.begin(), marks.end(), [lag, widest] (int m) { return std::abs (m - lag) == widest; }) ? 1 : 0;
        }

        return d;
    }

    /** Frame by frame detail of the gross errors of one held-out voice. */
    int dumpVoice (size_t which)
    {
        const auto s = heldOutSettings().at (which);
        const auto voice = generateSungVoice (sungVoiceSettings (s));
        const auto stages = analysePitchTrack (monoSignal (voice), s.rate);
        const auto* a = stages.analyser.get();
        const auto hop = a->getSizes().hop;
        const auto firstChoice = chooseFirstLags (a->getLagMinima(), scoreCandidates (a->getCandidateFeatures()),
                                                  a->getFrameCount(), a->getSizes().maxLag);
        std::printf ("%s %.1f kHz %.0f dB\n", voiceRanges[s.range].name, s.rate / 1000.0, s.snrDb);

        for (size_t f = 1; f < stages.track.pitchCurve.size(); ++f)
        {
            const int centre = int (f) * hop - hop / 2;
            if (! voice.isVoicedAt (centre) || ! stages.track.voiced[f])
                continue;

            const double period = s.rate / voice.fundamental[size_t (centre)];
            const double sung = s.rate / sungPitchAround (voice, centre, hop);
            const double got = a->getSizes().frameSize / stages.track.pitchCurve[f];
            const double cents = 1200.0 * std::log2 (period / got);
            std::printf ("%4zu %c true %7.2f sung %7.2f got %7.2f (%+6.0f c) first %6.1f lag %6.1f marks", f,
                         std::abs (cents) > PitchScore::grossCents ? '*' : ' ', period, sung, got, cents, firstChoice[f],
                         a->getLagCurve()[f]);
            for (const auto m : a->getPeriodMarks()[f])
                std::printf (" %d", m);
            std::printf ("  candidates");
            for (const auto& m : a->getLagMinima()[f])
                std::printf (" %d:%.2f", m.lag, m.value);
            std::printf ("\n");
        }

        return 0;
    }

    int evaluate (bool withDiagnosis)
    {
        struct Row { PitchScore score; Diagnosis diagnosis; };
        std::map<std::string, Row> rows;
        Row all, at30, at15;

        for (const auto& s : heldOutSettings())
        {
            const auto voice = generateSungVoice (sungVoiceSettings (s));
            const auto result = runPitchTrackJob (voice);
            const auto score = scorePitchTrack (voice, result);
            const auto diagnosis = withDiagnosis ? diagnose (s, voice, result) : Diagnosis {};

            char key[80];
            std::snprintf (key, sizeof (key), "%-7s %6.1f kHz %-6s", voiceRanges[s.range].name, s.rate / 1000.0,
                           s.snrDb > 22.0f ? "~30 dB" : "~15 dB");

            for (auto* row : { &rows[key], &all, s.snrDb > 22.0f ? &at30 : &at15 })
            {
                row->score.add (score);
                row->diagnosis.add (diagnosis);
            }
        }

        auto print = [withDiagnosis] (const std::string& name, const Row& row)
        {
            const auto& t = row.score;
            std::printf ("%-28s  voiced %5ld  gross %6.2f %% (strict %6.2f %%)  median %5.2f c (strict %5.2f c)  voicing wrong %5.2f %%  out of range %ld\n",
                         name.c_str(), t.truthVoiced, 100.0 * t.grossShare(), 100.0 * t.strictGrossShare(),
                         t.medianCorrectCents(), t.strictMedianCorrectCents(), 100.0 * t.voicingWrongShare(), t.outOfRange);

            if (withDiagnosis)
            {
                const auto& d = row.diagnosis;
                std::printf ("%-28s    gross frames: no candidate %ld, first choice wrong %ld, lost in tracking %ld, "
                             "after tracking %ld; wrong lags 2x %ld, 0.5x %ld, other %ld; near an edge %ld; in a glide or leap %ld; "
                             "a mark at the widest shift %ld; job/stages differ %ld\n",
                             "", d.noCandidate, d.firstChoiceWrong, d.lostInTracking, d.afterTracking, d.octaveDown,
                             d.octaveUp, d.otherLag, d.edgeFrames, d.changingFrames, d.limitMarks, d.mismatches);
            }
        };

        std::printf ("held-out evaluation through the pitch-track job (gross: frames voiced in truth and in the result "
                     "more than 50 cents from the intended and from the sung pitch; strict: from the intended pitch; "
                     "frames whose true period is outside the lag range are counted apart)\n");
        for (const auto& [name, row] : rows)
            print (name, row);
        print ("all at ~30 dB", at30);
        print ("all at ~15 dB", at15);
        print ("all", all);
        return 0;
    }

    //==============================================================================

    std::vector<FrameSample> candidateSamples (const AnalysedTrainingVoice& v)
    {
        std::vector<FrameSample> samples;
        for (size_t f = 0; f < v.features.size(); ++f)
        {
            // Only frames with a candidate to pick: teaching this network to reject every candidate
            // of a frame would put its first choice at maxLag, which the continuity inputs of the
            // frames 20 to 300 away read as a wild deviation.
            if (v.labels[f] < 0 || v.features[f].size() < 2)
                continue;
            FrameSample s;
            s.label = v.labels[f];
            for (const auto& c : v.features[f])
                s.inputs.emplace_back (c.begin(), c.end());
            samples.push_back (std::move (s));
        }
        return samples;
    }

    /** The continuity inputs as the tracking builds them, around first choices of the given candidate network. */
    std::vector<FrameSample> continuitySamples (const AnalysedTrainingVoice& v, const Network& candidateNet)
    {
        std::vector<std::vector<float>> scores (v.features.size());
        for (size_t f = 0; f < v.features.size(); ++f)
            for (const auto& c : v.features[f])
                scores[f].push_back (float (candidateNet.forward (std::vector<float> (c.begin(), c.end())).y));

        const auto firstChoice = chooseFirstLags (v.lagMinima, scores, int32_t (v.features.size()), v.maxLag);
        std::vector<FrameSample> samples;

        for (size_t f = 0; f < v.features.size(); ++f)
        {
            if (v.labels[f] == unvoicedInTruth || v.features[f].empty() || (v.labels[f] >= 0 && v.features[f].size() < 2))
                continue;
            FrameSample s;
            s.label = v.labels[f];
            for (size_t c = 0; c < v.features[f].size(); ++c)
            {
                const auto in = continuityInputs (v.features[f][c], float (v.lagMinima[f][c].lag), int32_t (f), firstChoice, v.voiced);
                s.inputs.emplace_back (in.begin(), in.end());
            }
            samples.push_back (std::move (s));
        }
        return samples;
    }

    int trainAndWrite (const std::string& root, int epochs, int voicesPerCell)
    {
        const auto settings = trainingSettings (voicesPerCell);
        std::vector<AnalysedTrainingVoice> voices;
        for (const auto& s : settings)
            voices.push_back (analyseTrainingVoice (s));
        std::printf ("analysed %zu training voices\n", voices.size());

        // Every fifth voice validates (chooses the epoch kept); the rest trains.
        auto split = [&voices] (auto makeSamples, std::vector<FrameSample>& training, std::vector<FrameSample>& validation)
        {
            for (size_t i = 0; i < voices.size(); ++i)
            {
                auto s = makeSamples (voices[i]);
                auto& target = i % 5 == 4 ? validation : training;
                target.insert (target.end(), std::make_move_iterator (s.begin()), std::make_move_iterator (s.end()));
            }
        };

        auto candidateNet = Network::from (candidateNetworkTables);
        for (int u = 0; u < candidateNet.n; ++u)
            candidateNet.fixed[candidateNet.w1() + size_t (u)] = candidateNet.fixed[candidateNet.w3() + size_t (u)] = true;
        candidateNet.fixed[candidateNet.c()] = true;
        randomiseFreeValues (candidateNet, trainingSeed);

        std::vector<FrameSample> training, validation;
        split (candidateSamples, training, validation);
        train (candidateNet, training, validation, epochs, "candidate network");
        const size_t candidateFrames = training.size() + validation.size();

        auto continuityNet = Network::from (continuityNetworkTables);
        for (int u = 0; u < continuityNet.n; ++u)
            continuityNet.fixed[continuityNet.w3() + size_t (u)] = true;
        for (size_t u = 0; u < 4; ++u)
            continuityNet.fixed[continuityNet.b1() + u] = true;
        continuityNet.fixed[continuityNet.c()] = true;
        randomiseFreeValues (continuityNet, trainingSeed + 1);

        training.clear();
        validation.clear();
        split ([&candidateNet] (const AnalysedTrainingVoice& v) { return continuitySamples (v, candidateNet); }, training, validation);
        train (continuityNet, training, validation, epochs, "continuity network");
        const size_t continuityFrames = training.size() + validation.size();

        writeTables (candidateNet, root + "/src/analysis/CandidateNetworkWeights.cpp",
                     headerComment ("Weights of the candidate network: 12 inputs, two hidden layers of 12 logistic units, linear output.",
                                    "the w1 row of input 0, w3 and c.", voices.size(), candidateFrames, epochs, false),
                     "CandidateNetworkTables", "candidateNetworkTables");
        writeTables (continuityNet, root + "/src/analysis/ContinuityNetworkWeights.cpp",
                     headerComment ("Weights of the continuity network: 22 inputs, two hidden layers of 22 logistic units, linear output.",
                                    "b1[0] to b1[3], w3 and c.", voices.size(), continuityFrames, epochs, true),
                     "ContinuityNetworkTables", "continuityNetworkTables");
        return 0;
    }
    /** Trains with the script's settings into a scratch folder; 0 when both tables come out as
        the repository ships them, byte for byte. */
    int checkShippedTables (const std::string& root)
    {
        namespace fs = std::filesystem;
        const auto scratch = fs::temp_directory_path() / ("pelinor-train-check-" + std::to_string (trainingSeed));
        fs::create_directories (scratch / "src" / "analysis");

        if (const int status = trainAndWrite (scratch.string(), defaultEpochs, defaultVoicesPerCell); status != 0)
            return status;

        auto contents = [] (const fs::path& path)
        {
            std::ifstream file (path, std::ios::binary);
            return std::string (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
        };

        int status = 0;
        for (const char* name : { "CandidateNetworkWeights.cpp", "ContinuityNetworkWeights.cpp" })
        {
            const auto relative = fs::path ("src") / "analysis" / name;
            const bool same = contents (scratch / relative) == contents (fs::path (root) / relative);
            std::printf ("%s %s\n", same ? "same     " : "DIFFERENT", relative.string().c_str());
            status = same ? status : 1;
        }

        fs::remove_all (scratch);
        return status;
    }
}

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";

    if (mode == "chains" && argc > 4)
    {
        const auto s = heldOutSettings().at (size_t (std::atoi (argv[2])));
        const int from = std::atoi (argv[3]), to = std::atoi (argv[4]);
        const auto voice = generateSungVoice (sungVoiceSettings (s));
        auto stages = analysePitchTrack (monoSignal (voice), s.rate);
        const auto* a = stages.analyser.get();
        const auto& lm = a->getLagMinima();
        const auto first = chooseFirstLags (lm, scoreCandidates (a->getCandidateFeatures()), a->getFrameCount(), a->getSizes().maxLag);
        const auto cont = scoreContinuity (lm, a->getCandidateFeatures(), first, a->getVoicedFlags());
        auto links = linkCandidates (lm, cont, a->getSizes().frameSize);
        std::set<int32_t> boundaries = stages.boundaryFrames;
        auto chains = buildCandidateChains (links, int32_t (lm.size()), boundaries);
        rankCandidateChains (chains);
        for (int f = from; f <= to; ++f)
        {
            std::printf ("%d%s:", f, boundaries.count (f) ? " [b]" : "");
            for (size_t c = 0; c < lm[size_t (f)].size(); ++c)
                std::printf (" %d(%.2f>%d)", lm[size_t (f)][c].lag, cont[size_t (f)][c], links[size_t (f)][c].nextCandidate);
            std::printf ("\n");
        }
        for (size_t r = 0; r < chains.size(); ++r)
        {
            const auto& ch = chains[r];
            const int end = ch.startFrame + int (ch.candidateIndices.size()) - 1;
            if (end < from || ch.startFrame > to)
                continue;
            std::printf ("rank %zu start %d end %d mean %.3f lags", r, ch.startFrame, end, ch.meanScore);
            for (size_t k = 0; k < ch.candidateIndices.size() && k < 40; ++k)
            {
                const auto c = ch.candidateIndices[k];
                std::printf (" %d", c >= 0 ? lm[size_t (ch.startFrame) + k][size_t (c)].lag : -1);
            }
            std::printf ("\n");
        }
        return 0;
    }

    if (mode == "voices")
    {
        const auto settings = heldOutSettings();
        for (size_t i = 0; i < settings.size(); ++i)
        {
            const auto& s = settings[i];
            const auto voice = generateSungVoice (sungVoiceSettings (s));
            const auto score = scorePitchTrack (voice, runPitchTrackJob (voice));
            std::printf ("%2zu %-7s %6.1f kHz %4.0f dB %d ch  %.2f s  gross %6.2f %%  median %5.2f c  voicing wrong %5.2f %%\n", i,
                         voiceRanges[s.range].name, s.rate / 1000.0, s.snrDb, s.channels, voice.numSamples() / s.rate,
                         100.0 * score.grossShare(), score.medianCorrectCents(), 100.0 * score.voicingWrongShare());
        }
        return 0;
    }

    if (mode == "dump" && argc > 2)
        return dumpVoice (size_t (std::atoi (argv[2])));

    if (mode == "evaluate" || mode == "diagnose")
        return evaluate (mode == "diagnose");

    if (mode == "check" && argc > 2)
        return checkShippedTables (argv[2]);

    if (mode == "train" && argc > 2)
        return trainAndWrite (argv[2], argc > 3 ? std::atoi (argv[3]) : defaultEpochs, argc > 4 ? std::atoi (argv[4]) : defaultVoicesPerCell);

    std::fprintf (stderr, "usage: %s train <repository root> [epochs] [voices per cell] | check <repository root> | evaluate | diagnose | voices"
                          " | dump <voice> | chains <voice> <first frame> <last frame>\n", argv[0]);
    return 2;
}
