#include "EditorFixture.h"

#include "support/MemoryAudioReader.h"
#include "support/PassCounter.h"
#include "support/SignalGenerators.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
    constexpr int32_t frames = 240;

    PitchTrackResult voiceResult (float hz)
    {
        return makeConstantResult (frames, 44100.0, hz, { 0, 80, 160, frames - 1 });
    }

    juce::MemoryBlock storedSource (float hz)
    {
        SourceData source (nullptr, 0, voiceResult (hz), 440.0f);
        juce::MemoryOutputStream out;
        source.write (out);
        return out.getMemoryBlock();
    }

    juce::AudioFormatReader* voiceReader (uint32_t seed)
    {
        return new MemoryAudioReader (makeRandomAudio (1, frames * 256, seed), 44100.0);
    }

    class EditorOperationsThreads : public EditorFixture
    {
    protected:
        int objects[4] {};
        HostObject modification = &objects[0];
    };
}

// The message thread edits, undoes and takes in analyses while a processing thread renders every
// track ahead (under renderLockA) and an audio thread reads the rings and the processing regions
// (under renderLockB, each track's lock and regionLock), as playback does.
TEST_F (EditorOperationsThreads, EditsUndoAndIntakeWhileRendering)
{
    editor.getSession().outputSampleRate = 44100.0;
    editor.getSession().renderActive = true;
    editor.getSession().setProcessingRegions ({ 0.0f, 10.0f });

    const auto first = storedSource (220.0f), second = storedSource (330.0f);
    {
        juce::MemoryInputStream stream (first, false);
        editor.getSession().loadSourceData (modification, "voice", stream, 1);
    }
    const auto played = editor.getSession().modificationSourceIds.at (modification);
    editor.getSession().addPendingClip (nullptr, modification, 0.0, 1.2, 0.0, 1.2, 1.0, false, false, { voiceReader (1), true }, false,
                           "voice", -1, {});
    std::set<HostObject> applied;
    editor.getSession().applyPendingClips (applied, true);
    editor.getSession().seekTracks (nullptr, -1, 0, true, false, false);

    std::atomic<bool> done { false };
    PassCounter renderPasses;

    std::thread processing ([&]
    {
        while (! done.load())
        {
            editor.getSession().renderAhead();
            renderPasses.increment();
        }
    });

    // What playback relies on while the message thread edits: every ring holds at most its
    // capacity and never less than nothing, and the committed regions stay sorted, apart and
    // non-empty, as regionLock promises.
    PassCounter audioPasses;
    std::atomic<int64_t> badRings { 0 }, badRegions { 0 };

    std::thread audio ([&]
    {
        while (! done.load())
        {
            {
                const juce::ScopedLock lock (editor.getSession().renderLockB);

                for (auto& [clipId, state] : editor.getSession().trackRenderers)
                {
                    const juce::ScopedLock trackLock (state->lock);
                    const auto fill = state->ring.getFill();
                    if (fill < 0 || fill > PlaybackRingBuffer::capacity || state->endSample < 0)
                        badRings.fetch_add (1);
                }
            }
            {
                bool firstRegion = true;
                TimeRange previous {};
                editor.getSession().processingRegions.forEachCommitted ([&] (const TimeRange& region)
                {
                    if (! (region.start < region.end) || (! firstRegion && ! (previous.end < region.start)))
                        badRegions.fetch_add (1);

                    previous = region;
                    firstRegion = false;
                });
            }
            audioPasses.increment();
        }
    });

    for (int round = 0; round < 4; ++round)
    {
        // A transferred clip of a new source, undone and redone.
        const auto source = editor.getSession().addSourceFromResult (voiceResult (200.0f + 20.0f * float (round)), nullptr, {}, {}, false);
        editor.getSession().addPendingClip (nullptr, nullptr, 0.2 * round, 0.2 * round + 0.8, 0.0, 0.8, 1.0, true, true,
                               { voiceReader (uint32_t (10 + round)), true }, true, "take", source, {});
        editor.getSession().applyPendingClips (applied, true);
        const auto transferred = editor.getSession().model.getClips().rbegin()->first;
        EditRecord transfer;
        transfer.kind = EditKind::audioTransfer;
        transfer.newValues = transfer.oldValues = { 0.0f, 10.0f };
        editor.getSession().model.appendHistoryEntry ({ transferred, { transfer } });
        editor.getSession().seekTracks (nullptr, -1, 0, true, false, false);
        editor.undo (1);
        editor.redo (1);

        // A note edit and its undo, a region cut with its undo.
        editor.getSession().model.editSelectedNotesPitch ({ { played, { 1 } } }, 0.5f, true, -1);
        editor.getSession().removeProcessingRegion (1.0f, 2.0f, true);
        editor.undo (2);

        // Restored data replaces the source that the first clip plays.
        juce::MemoryInputStream stream (round % 2 == 0 ? second : first, false);
        editor.getSession().loadSourceData (modification, "voice", stream, 1);

        // An analysis finishing for a file.
        auto result = voiceResult (260.0f);
        result.sourceId = "/audio/round" + juce::String (round) + ".wav";
        (*task).addResult (result);
        editor.getSession().pendingAnalyses.push_back ({ nullptr, {}, result.sourceId });
        editor.getSession().refreshAfterPitchTracking();

        // A clip goes again.
        editor.getSession().deleteClip (transferred);
    }

    // The render-ahead goes on over the emptied document; a stuck one fails here instead of hanging.
    const auto passesBeforeReset = renderPasses.get();
    editor.getSession().resetDocument();
    if (! renderPasses.waitFor (passesBeforeReset + 3))
    {
        // Its thread cannot be joined; end the run with the failure instead of waiting for ever.
        ADD_FAILURE() << "the render-ahead is stuck after the reset";
        std::fflush (stdout);
        std::_Exit (EXIT_FAILURE);
    }

    const bool audioRead = audioPasses.waitFor (1);
    done = true;
    processing.join();
    audio.join();

    EXPECT_TRUE (audioRead) << "the audio side never read";
    EXPECT_EQ (badRings.load(), 0) << "a ring's fill outside 0 to its capacity";
    EXPECT_EQ (badRegions.load(), 0) << "committed regions unsorted, overlapping or empty";

    EXPECT_TRUE (editor.getSession().trackRenderers.empty());
    EXPECT_TRUE (editor.getSession().model.getSources().empty());
}
