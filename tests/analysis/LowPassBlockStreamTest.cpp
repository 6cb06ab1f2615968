#include "analysis/LowPassBlockStream.h"
#include "analysis/ParallelFrameAnalysis.h"

#include "support/FrameAnalysisDriver.h"
#include "support/SeededRandom.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

namespace
{
    constexpr float lowPassEdgeHz = 1200.0f;

    FftLowPassFilter filterFor (double rate, const AnalysisFrameSizes& sizes)
    {
        return FftLowPassFilter (lowPassEdgeHz / float (rate), sizes.frameSize, sizes.hop);
    }

    class SignalSource : public PitchTrackThreadJob::BlockSource
    {
    public:
        SignalSource (const std::vector<float>& signalToUse, const AnalysisFrameSizes& sizesToUse, bool exact = true,
                      std::vector<int64_t>* positionsToKeep = nullptr)
            : signal (signalToUse), sizes (sizesToUse), block ((size_t) sizes.frameSize), jumpsExactly (exact),
              positions (positionsToKeep) {}

        const float* readBlock (int64_t position) override
        {
            ++reads;
            if (positions != nullptr)
                positions->push_back (position);
            copyAnalysisBlock (signal, position, sizes.frameSize, sizes.hop, block.data());
            return block.data();
        }

        bool readsAnyPositionExactly() const override   { return jumpsExactly; }

        int reads = 0;

    private:
        const std::vector<float>& signal;
        const AnalysisFrameSizes sizes;
        std::vector<float> block;
        const bool jumpsExactly;
        std::vector<int64_t>* const positions;   // every position read, when given
    };

    std::vector<float> noise (uint32_t seed, size_t length)
    {
        return SeededRandom (seed).uniformFloats (length, -0.5, 0.5);
    }

    /** The filtered block of every frame, one push per frame. */
    std::vector<std::vector<float>> everyBlock (const std::vector<float>& signal, double rate, int64_t frames)
    {
        const auto sizes = AnalysisFrameSizes::forRate (rate);
        SignalSource input (signal, sizes);
        auto filter = filterFor (rate, sizes);
        LowPassBlockStream stream (filter, input);
        std::vector<std::vector<float>> blocks;

        for (int64_t k = 0; k < frames; ++k)
        {
            const float* b = stream.blockOf (k);
            blocks.emplace_back (b, b + sizes.frameSize);
        }

        return blocks;
    }

    GeneratedVoice voiceWithPauses (double rate, uint32_t seed)
    {
        // Pauses of 0.6 s (about 100 hops) between notes, and silence after the last.
        auto settings = SungVoiceSettings::melody ({ 57.0f, 62.0f, 60.0f }, 0.5, 0.6, rate);
        settings.seed = seed;
        settings.breathSnrDb = 30.0f;
        settings.jitter = 0.003f;
        settings.length = 3.4;
        return generateSungVoice (settings);
    }
}

// Jumps shorter, as long as and longer than the lead-in, from the start and from a first frame
// inside the signal: every block returned is bit for bit the block of the uninterrupted stream.
TEST (LowPassBlockStream, JumpsGiveTheBlocksOfTheUninterruptedStream)
{
    const double rate = 44100.0;
    const auto sizes = AnalysisFrameSizes::forRate (rate);
    const auto signal = noise (41, (size_t) (1.5 * rate));
    const int64_t frames = (int64_t (signal.size()) + sizes.hop - 1) / sizes.hop;
    const auto expected = everyBlock (signal, rate, frames);

    const std::vector<std::vector<int64_t>> orders { { 0, 1, 2, 5, 36, 37, 69, 101, 102, 200 },
                                                     { 3, 34, 66, 67, 98 },
                                                     { 14, 15, 47, 79, 110, 250, int64_t (frames - 1) },
                                                     { 40, 41, 200, 201 } };

    for (const auto& order : orders)
    {
        SignalSource input (signal, sizes);
        auto filter = filterFor (rate, sizes);
        LowPassBlockStream stream (filter, input);

        for (const auto frame : order)
        {
            ASSERT_LT (frame, frames);
            const float* block = stream.blockOf (frame);
            EXPECT_EQ (std::memcmp (block, expected[size_t (frame)].data(), size_t (sizes.frameSize) * sizeof (float)), 0)
                << "frame " << frame << " of an order starting at " << order.front();
        }
    }
}

// A long jump reads the lead-in's blocks only, not every block in between.
TEST (LowPassBlockStream, ALongJumpReadsOnlyTheLeadIn)
{
    const double rate = 44100.0;
    const auto sizes = AnalysisFrameSizes::forRate (rate);
    const auto signal = noise (7, (size_t) (2.0 * rate));
    SignalSource input (signal, sizes);
    auto filter = filterFor (rate, sizes);
    LowPassBlockStream stream (filter, input);
    const int perFrame = sizes.blocksPerFrame();

    stream.blockOf (0);
    EXPECT_EQ (input.reads, perFrame + 1);

    stream.blockOf (300);
    EXPECT_EQ (input.reads, perFrame + 1 + 2 * perFrame);

    stream.blockOf (301);
    EXPECT_EQ (input.reads, perFrame + 2 + 2 * perFrame);
}

// The third pass passes over the blocks inside unvoiced stretches; the periods it still measures
// are those of a pass over every block, and the pitch track is bit for bit the one built from
// every block's periods.
TEST (PeriodPassSkipping, ThePitchTrackIsThatOfEveryBlocksPeriods)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto signal = voiceWithPauses (rate, 3).channel (0);
        const auto sizes = AnalysisFrameSizes::forRate (rate);

        PitchTrackAnalysis analysis;
        analysis.analyser = analyseSignal (signal, rate);
        analyseSpectralFeatures (signal, rate, analysis);
        auto& analyser = *analysis.analyser;
        analyser.classifyFrames (analysis.boundaryFrames);
        markSignalPeriods (signal, rate, analyser);

        // Every block's periods: an analyser that knows no voicing skips nothing.
        PitchFrameAnalyser everyFrame (sizes);
        everyFrame.setLagCurve (analyser.getLagCurve());
        const auto blocks = everyBlock (signal, rate, analyser.getFrameCount());

        int64_t skipped = 0;

        for (int64_t k = 0; k < analyser.getFrameCount(); ++k)
        {
            everyFrame.markPeriods (int32_t (k * sizes.hop), blocks[size_t (k)].data());
            skipped += analyser.blockMeasuresPeriods (k) ? 0 : 1;
        }

        EXPECT_GT (skipped, analyser.getFrameCount() / 4);

        const auto& measured = analyser.getPeriodMarks();
        const auto& all = everyFrame.getPeriodMarks();
        ASSERT_EQ (measured.size(), all.size());

        for (size_t f = 0; f < all.size(); ++f)
        {
            if (! measured[f].empty())
            {
                EXPECT_EQ (measured[f], all[f]) << "frame " << f;
            }
        }

        auto voiced = analyser.getVoicedFlags();
        const auto reference = buildPitchTrackFromPeriods (sizes.frameSize, rate, analyser.getLagCurve(), all,
                                                           analyser.getVoicingProbabilities(), voiced);
        const auto track = analyser.buildPitchTrack (rate);

        ASSERT_EQ (track.pitchCurve.size(), reference.pitchCurve.size());
        EXPECT_EQ (std::memcmp (track.pitchCurve.data(), reference.pitchCurve.data(),
                                track.pitchCurve.size() * sizeof (float)), 0);
        EXPECT_EQ (track.voiced, reference.voiced);
    }
}

// The third pass of a source that cannot jump exactly (a resampled one) reads every block in
// order, as the pass did before it learnt to pass over unvoiced stretches; the same signal from a
// source that can jump is read with gaps, and both give the same result.
TEST (PeriodPassSkipping, ASourceThatCannotJumpIsReadInOrder)
{
    const double rate = 44100.0;
    const auto sizes = AnalysisFrameSizes::forRate (rate);
    const auto signal = voiceWithPauses (rate, 5).channel (0);

    std::vector<PitchTrackResult> results;

    for (const bool exact : { false, true })
    {
        // The positions each source read, kept beyond the source's life.
        std::deque<std::vector<int64_t>> reads;
        const ParallelFrameAnalysis::SourceFactory makeSource = [&]
        {
            reads.emplace_back();
            return std::make_unique<SignalSource> (signal, sizes, exact, &reads.back());
        };

        PitchTrackStages stages;
        ASSERT_TRUE (ParallelFrameAnalysis::analyseSource (makeSource, int64_t (signal.size()), rate, 1, {}, stages));
        results.emplace_back();
        PitchTrackThreadJob::storeStages (stages, rate, int64_t (signal.size()), results.back());

        // One thread: the first pass's two sources, the second pass's, then the third pass's.
        ASSERT_EQ (reads.size(), size_t (4));
        const auto& positions = reads.back();
        bool inOrder = true;

        for (size_t i = 1; i < positions.size(); ++i)
            inOrder = inOrder && positions[i] == positions[i - 1] + sizes.hop;

        EXPECT_EQ (inOrder, ! exact) << (exact ? "exact" : "in order") << ", " << positions.size() << " reads";
    }

    EXPECT_EQ (results[0].pitchCurve, results[1].pitchCurve);
    EXPECT_EQ (results[0].voiced, results[1].voiced);
    EXPECT_EQ (results[0].notes, results[1].notes);
}
