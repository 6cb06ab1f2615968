#include "session/EditingSession.h"

#include "support/AnalysisResultFixtures.h"
#include "support/MemoryAudioReader.h"
#include "support/PassCounter.h"
#include "support/PlaybackRenderSession.h"
#include "support/SignalGenerators.h"

#include "model/Clip.h"
#include "resynthesis/TrackRenderState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    constexpr int32_t frames = 400;
    constexpr double rate = 44100.0;

    /** A reader over noise that counts its own deletions. */
    class CountedReader : public MemoryAudioReader
    {
    public:
        explicit CountedReader (std::atomic<int>& deletionsToCount)
            : MemoryAudioReader (makeRandomAudio (1, frames * 256, 7), rate), deletions (deletionsToCount) {}
        ~CountedReader() override { deletions.fetch_add (1); }

    private:
        std::atomic<int>& deletions;
    };

    /** A session with one analysed clip of four notes from time 0, its render state reading a
        counted reader. */
    struct SplitFixture
    {
        SplitFixture()
        {
            clipId = PlaybackRenderSession::addAnalysedClip (
                session, makeConstantResult (frames, rate, 220.0f, { 0, 100, 200, 300, frames - 1 }),
                std::make_unique<CountedReader> (readerDeletions), "lead");
            auto& original = *session.trackRenderers.at (clipId);
            original.fadeIn = true;
            original.fadeOut = true;
            original.isTransfer = true;
            session.outputSampleRate = rate;
        }

        /** Deletes the second note, which splits the clip in two; returns the new piece's id. */
        int32_t split()
        {
            session.model.deleteNotes ({ { clipId, { 1 } } });

            for (const auto& [id, clip] : session.model.getClips())
                if (id != clipId)
                    return id;

            return -1;
        }

        /** What the editor's undo of the deletion does below its view: the model's step and the
            render states under the render locks, then the engines for the tracks that play. */
        void undoSplit()
        {
            {
                const EditingSession::ScopedRenderLocks locks (&session);
                session.model.undoStep (true);
                session.syncTrackRenderers();
            }
            session.assignResynthesisEngines();
        }

        juce::ScopedJuceInitialiser_GUI juce;
        std::atomic<int> readerDeletions { 0 };
        EditingSession session;
        int32_t clipId = -1;
    };

    float peakOf (const juce::AudioBuffer<float>& audio)
    {
        return audio.getNumSamples() > 0 ? audio.getMagnitude (0, 0, audio.getNumSamples()) : 0.0f;
    }
}

TEST (ClonedRenderState, APieceOfASplitClipPlaysItsOwnSourceOverTheSharedReader)
{
    SplitFixture fixture;
    auto& session = fixture.session;
    const auto pieceId = fixture.split();
    ASSERT_GE (pieceId, 0) << "the deletion split the clip";
    ASSERT_EQ (session.trackRenderers.count (pieceId), 1u);

    const auto& original = *session.trackRenderers.at (fixture.clipId);
    const auto& piece = *session.trackRenderers.at (pieceId);
    const auto* pieceClip = session.model.findClip (pieceId);

    EXPECT_EQ (piece.sourceId, pieceClip->sourceId) << "the piece's edits go to its own copy of the source";
    EXPECT_NE (piece.sourceId, original.sourceId);
    EXPECT_EQ (piece.startSample, juce::roundToInt (pieceClip->start * piece.sampleRate));
    EXPECT_EQ (piece.endSample, juce::roundToInt (pieceClip->effectiveEnd() * piece.sampleRate));
    EXPECT_TRUE (piece.fadeIn && piece.fadeOut && piece.isTransfer);
    EXPECT_EQ (piece.name, original.name);
    EXPECT_EQ (piece.getSharedSource(), original.getSharedSource()) << "one counted reader, no second copy";
}

// Run under AddressSanitizer: the piece reads, after its original is gone, the reader that the
// original's state was given to own; the reader goes, once, with the last state that reads it.
TEST (ClonedRenderState, APieceOutlivesItsOriginalAndTheReaderGoesWithTheLastOfThem)
{
    SplitFixture fixture;
    auto& session = fixture.session;
    const auto pieceId = fixture.split();
    ASSERT_GE (pieceId, 0);

    session.deleteClip (fixture.clipId);
    ASSERT_EQ (session.trackRenderers.count (fixture.clipId), 0u);
    EXPECT_EQ (fixture.readerDeletions.load(), 0) << "the piece still reads it";

    const auto played = PlaybackRenderSession::renderClip (session, pieceId, rate);
    EXPECT_GT (played.getNumSamples(), 0);
    EXPECT_GT (peakOf (played), 0.01f) << "the piece sounds on its own";

    session.deleteClip (pieceId);
    EXPECT_TRUE (session.trackRenderers.empty());
    EXPECT_EQ (fixture.readerDeletions.load(), 1);
}

// Clips split and join again on the message thread while the render-ahead renders every track
// (under renderLockA) and an audio thread reads the rings (under renderLockB), as playback does.
TEST (ClonedRenderStateThreads, SplitsAndUndosWhileRenderingAndPlaying)
{
    SplitFixture fixture;
    auto& session = fixture.session;
    session.assignResynthesisEngines();
    session.seekTracks (nullptr, -1, 0, true, false, false);
    session.renderActive = true;

    std::atomic<bool> done { false };
    PassCounter renderPasses, audioPasses;
    std::atomic<int64_t> badRings { 0 };

    std::thread processing ([&]
    {
        while (! done.load())
        {
            session.renderAhead();
            renderPasses.increment();
        }
    });

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 512);

        while (! done.load())
        {
            {
                const juce::ScopedLock lock (session.renderLockB);

                for (auto& [id, state] : session.trackRenderers)
                {
                    const juce::ScopedLock trackLock (state->lock);
                    const auto fill = state->ring.getFill();
                    if (fill < 0 || fill > PlaybackRingBuffer::capacity)
                        badRings.fetch_add (1);
                    state->ring.read (block, 0, std::min (fill, block.getNumSamples()), true);
                }
            }
            audioPasses.increment();
        }
    });

    constexpr int rounds = 6;

    for (int round = 0; round < rounds; ++round)
    {
        const auto before = renderPasses.get();
        const auto pieceId = fixture.split();
        EXPECT_GE (pieceId, 0) << round;
        session.seekTracks (nullptr, -1, 0, true, false, false);
        EXPECT_TRUE (renderPasses.waitFor (before + 2)) << "the render-ahead went on over the piece";
        fixture.undoSplit();
    }

    const bool audioRead = audioPasses.waitFor (1);
    done = true;
    processing.join();
    audio.join();

    EXPECT_TRUE (audioRead);
    EXPECT_EQ (badRings.load(), 0);
    EXPECT_EQ (session.trackRenderers.size(), 1u) << "each undo took its piece away again";
}
