// Real hosts call the ARA model on their own main thread, which in a plug-in on Linux is not the
// framework's message thread: here a host thread drives a whole document (edits, a real analysis,
// content reading, archives, a track's undo and redo, teardown) while the message thread runs its
// loop with the editors' timers and asynchronous updates. Under ThreadSanitizer a hook that ran
// beside the message thread's work would be reported; everywhere the document must come out
// whole, with no call left waiting.

#include "plugin/ARADocumentController.h"
#include "plugin/ARAFactoryConfig.h"
#include "plugin/ARAModelCallLock.h"
#include "plugin/SharedObjects.h"
#include "support/SimulatedAraHost.h"
#include "support/SungVoice.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    constexpr int analysisDeadlineMs = 60000;
    constexpr int rounds = 3;

    /** What the host thread saw; read by the test once the thread has ended. */
    struct HostRun
    {
        bool analysed = false;
        size_t notesRead = 0;
        bool archiveStored = false, archiveRestored = false;
        bool trackBack = false;
        bool lockReleasedBetweenCalls = true;
        int64_t liveReadersAtEnd = -1;
    };

    GeneratedVoice shortMelody()
    {
        return generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 60.0f, 64.0f }, 0.6, 0.15));
    }

    bool waitForAnalysis (SimulatedAraHost& host, const ARA::PlugIn::AudioSource& source)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + analysisDeadlineMs;

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            host.notifyModelUpdates();

            if (! host.dispatch().isAudioSourceContentAnalysisIncomplete (SimulatedAraHost::ref (&source),
                                                                          ARA::kARAContentTypeNotes))
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return false;
    }

    void driveDocument (HostRun& run)
    {
        SimulatedAraHost host (ARAFactoryConfig::factory());
        host.createDocument();
        const auto voice = shortMelody();
        const ARA::PlugIn::RegionSequence* sequence = nullptr;
        const ARA::PlugIn::AudioSource* source = nullptr;
        const ARA::PlugIn::PlaybackRegion* region = nullptr;

        host.edit ([&]
        {
            sequence = host.addRegionSequence ("Lead", 0);
            source = host.addAudioSource ("voice", voice.audio, voice.sampleRate);
            region = host.addRegion (*host.addModification (*source, "voice-modification"), sequence, 1.0,
                                     voice.numSamples() / voice.sampleRate);
        });

        run.analysed = waitForAnalysis (host, *source);
        auto& controller = host.as<ARADocumentController>();

        for (int round = 0; round < rounds; ++round)
        {
            host.edit ([&]
            {
                auto* other = host.addRegionSequence ("Harmony " + juce::String (round), round + 1);
                host.addRegion (*host.addModification (*source, "copy-" + juce::String (round)), other, 0.5, 1.0);
                host.updateRegion (*region, [round] (SimulatedAraHost::HostRegion& r) { r.start = 1.0 + 0.1 * round; });
            });

            // Notes as the host reads them, from a hook that builds them from the editor's model.
            const auto notes = host.readNotes (host.dispatch().createPlaybackRegionContentReader (
                SimulatedAraHost::ref (region), ARA::kARAContentTypeNotes, nullptr));
            run.notesRead = std::max (run.notesRead, notes.size());
            run.lockReleasedBetweenCalls = run.lockReleasedBetweenCalls && ! ARAModelCallLock::isHeldByThisThread();
        }

        const auto archive = host.storeArchive();
        run.archiveStored = archive >= 0;
        run.archiveRestored = run.archiveStored && host.restoreArchive (archive);

        host.removeTrackForUndo (*sequence);
        const auto* back = host.restoreRemovedTrack();
        run.trackBack = back != nullptr && controller.trackForRegionSequence (back) != nullptr;

        host.destroyDocument();
        run.liveReadersAtEnd = host.liveAudioReaders();
    }
}

TEST (AraHostThreadThreads, HostThreadDrivesTheDocumentWhileTheMessageThreadRuns)
{
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    HostRun run;
    std::atomic<bool> finished { false };

    std::thread hostThread ([&]
    {
        driveDocument (run);
        finished = true;
    });

    // The message thread's own loop: timers, repaints and posted intake run here meanwhile.
    const auto deadline = juce::Time::getMillisecondCounter() + 4 * analysisDeadlineMs;

    while (! finished && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    if (! finished)
    {
        hostThread.detach();
        FAIL() << "a host call waited for ever";
    }

    hostThread.join();
    EXPECT_EQ (SharedObjects::referenceCount(), 0);

    EXPECT_TRUE (run.analysed) << "the analysis completes for a host on its own thread";
    EXPECT_EQ (run.notesRead, 3u) << "the region's notes are read through content reading";
    EXPECT_TRUE (run.lockReleasedBetweenCalls) << "the host thread holds no lock between its calls";
    EXPECT_TRUE (run.archiveStored);
    EXPECT_TRUE (run.archiveRestored);
    EXPECT_TRUE (run.trackBack) << "host redo of a track removal brings its track back";
    EXPECT_EQ (run.liveReadersAtEnd, 0) << "every host audio reader was given back";
}
