/*
 * Closes a session in the middle of its audio export at twelve different moments and checks what
 * is left in the target file. The sung voice and its analysis are computed once and reused in
 * every round. A round writes a marker text, starts the export, polls its progress for longer than
 * the round before, and then destroys the session by leaving its scope. Only after that is the
 * file read: it holds either the marker or a readable WAV of the usual length.
 */
#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "support/SungVoice.h"

#include "session/ExportTask.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    const GeneratedVoice& voice()
    {
        static const auto generated = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 60.0f, 62.0f }, 0.5, 0.0, 44100.0));
        return generated;
    }

    const PitchTrackResult& analysisOfVoice()
    {
        static const auto result = PlaybackRenderSession::analyseBuffer (voice().audio, voice().sampleRate);
        return result;
    }
}

// A session closed while it exports stops the export thread: the target is then either the old
// file or the complete export, never a part of it, whenever the stop comes.
TEST (AudioExportThreads, ASessionClosedDuringItsExportLeavesTheOldFileOrTheWholeOne)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto target = folder.getFile().getChildFile ("closing.wav");
    int64_t wholeLength = -1;
    int completed = 0, stopped = 0;

    for (int round = 0; round < 12; ++round)
    {
        // The marker is written again in every round; otherwise a finished export from an earlier
        // round would pass for the result of this one.
        ASSERT_TRUE (target.replaceWithText ("old"));
        {
            EditingSession session;
            PlaybackRenderSession::addAnalysedClip (session, analysisOfVoice(),
                                                    std::make_unique<MemoryAudioReader> (voice().audio, voice().sampleRate), "v");
            juce::String error;
            ASSERT_TRUE (session.exportAudioTo (target, "Wav", 48000.0, 16, 2, false, false, error)) << error;

            // Progress is read on this thread while the export thread writes it.
            double last = 0.0;
            // Round 0 closes the session at once, round 11 after 550 polls, so the stop meets the
            // export at different stages.
            for (int i = 0; i < round * 50; ++i)
            {
                const double now = session.exportTask->getProgress();
                EXPECT_GE (now, last);
                EXPECT_LE (now, 1.0);
                last = now;
                std::this_thread::yield();
            }
        }

        if (target.loadFileAsString() == "old")
        {
            ++stopped;
            continue;
        }

        ++completed;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        // The first finished export sets the length that the later ones must match.
        if (wholeLength < 0)
            wholeLength = reader->lengthInSamples;
        EXPECT_EQ (reader->lengthInSamples, wholeLength);
        EXPECT_GT (reader->lengthInSamples, 48000);
    }

    EXPECT_EQ (completed + stopped, 12);
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary file stays";
}
