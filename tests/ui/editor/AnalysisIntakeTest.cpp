/*
 * Tests how an editor session turns finished analyses and restored data into sources, clips and
 * render states. Results are stored in the shared task under a source key, and the session holds
 * pending entries with the same keys until an intake call matches the two. Plain files and
 * transfer recordings go through pending clips, while the ARA tests identify entries by host
 * modification and share sources through RestoredStateRegistry. Those tests create the registry
 * first and delete it before they leave ARA mode.
 */
#include "EditorFixture.h"

#include "model/RestoredStateRegistry.h"
#include "support/MemoryAudioReader.h"
#include "ui/editor/ProgressPanel.h"
#include "ui/editor/TrackChooserRegistry.h"

#include <cmath>

namespace
{
    class AnalysisIntake : public EditorFixture
    {
    protected:
        // The list of three frame positions stays ascending only while frames is above 101,
        // because its middle entry is fixed at 100.
        void storeResult (const juce::String& key, int32_t frames = 300, float hz = 220.0f)
        {
            auto result = makeConstantResult (frames, 44100.0, hz, { 0, 100, frames - 1 });
            result.sourceId = key;
            (*task).addResult (result);
        }

        // The session takes the entries out of the vectors it is given, so they are named locals
        // here and must come back empty.
        void addPending (HostObject modification, const juce::String& id, const juce::String& key)
        {
            std::vector<HostObject> modifications { modification };
            std::vector<juce::String> ids { id }, keys { key };
            editor.getSession().addPendingAnalyses (modifications, ids, keys);
            EXPECT_TRUE (modifications.empty() && ids.empty() && keys.empty());
        }

        /** A source as the archive stores it. */
        static juce::MemoryBlock storedSource (float hz)
        {
            // The note list ends at 239, the last of the 240 frames. Only hz varies, so two stored
            // blocks can be told apart by their pitch.
            SourceData source (nullptr, 0, makeConstantResult (240, 44100.0, hz, { 0, 120, 239 }), 440.0f);
            juce::MemoryOutputStream out;
            source.write (out);
            return out.getMemoryBlock();
        }

        void enterAraMode()
        {
            editor.setRunMode (RunMode::ara);
            // The session gets a plain pointer to a member of this fixture. Members of a derived
            // fixture are destroyed before those of EditorFixture, so each test that enters ARA
            // mode calls leaveAraMode at its end.
            editor.getSession().araTrackServices = &araTrack;
        }

        void leaveAraMode()
        {
            editor.setRunMode (RunMode::unattached);
            editor.getSession().araTrackServices = nullptr;
        }

        FakeAraTrack araTrack;
        // The addresses of these ints serve as distinct host handles; their values are not used.
        // host takes 0 to 7.
        int objects[8] {};
        HostObject host (int n) { return &objects[n]; }
    };
}

TEST_F (AnalysisIntake, TwoFilesInOneTickTakeConsecutiveIds)
{
    addPending (nullptr, {}, "/audio/a.wav");
    addPending (nullptr, {}, "/audio/b.wav");
    addPending (nullptr, {}, "/audio/still-analysing.wav");
    storeResult ("/audio/a.wav");
    storeResult ("/audio/b.wav", 500);
    // A source counts as open while its analysis is merely pending, before any result exists.
    EXPECT_TRUE (editor.getSession().isSourceOpen ("/audio/still-analysing.wav"));
    const auto menuRefreshes = editor.getCommandStatusChangeCount();

    editor.getSession().refreshAfterPitchTracking();

    // The list is taken last first.
    EXPECT_EQ (editor.getSession().sourceKeyIds.at ("/audio/b.wav"), 0);
    // The walk starts at still-analysing.wav, which has no result and takes no id. Then b.wav gets
    // 0 and a.wav gets 1.
    EXPECT_EQ (editor.getSession().sourceKeyIds.at ("/audio/a.wav"), 1);
    ASSERT_EQ (editor.getSession().pendingAnalyses.size(), 1u) << "without a result it waits";
    EXPECT_EQ (editor.getSession().pendingAnalyses[0].sourceKey, "/audio/still-analysing.wav");
    EXPECT_EQ (editor.getSession().model.getSources().size(), 2u);
    EXPECT_EQ (editor.getSession().trackRenderers.size(), 2u) << "both clips were applied in the same refresh";
    EXPECT_TRUE (editor.getSession().isSourceOpen ("/audio/a.wav"));
    EXPECT_FALSE (editor.getSession().isSourceOpen ("/audio/other.wav"));
    EXPECT_GT (editor.getCommandStatusChangeCount(), menuRefreshes);

    // A plain file's clip runs from 0 to its last frame time.
    for (const auto& [clipId, clip] : editor.getSession().model.getClips())
    {
        const auto& source = *editor.getSession().model.findSource (clip->sourceId);
        EXPECT_EQ (clip->start, 0.0);
        // The clip end is narrowed to float for the comparison with the stored frame time, since
        // EXPECT_FLOAT_EQ compares floats.
        EXPECT_FLOAT_EQ (float (clip->end), source.frameTimes[source.frameTimes.size() - 1]);
        EXPECT_FALSE (editor.getSession().trackRenderers.at (clipId)->isTransfer);
    }
}

TEST_F (AnalysisIntake, TransferRecordingLiesWhereItWasRecordedAndItsReaderHasOneOwner)
{
    const juce::String path ("/transfer/take 1.wav");
    // The plain pointer is kept only to compare identities later; ownership passes to the result
    // through the unique_ptr in addResult.
    auto* reader = new MemoryAudioReader (juce::AudioBuffer<float> (1, 88200), 44100.0);   // 2 s
    auto result = makeConstantResult (300, 44100.0, 220.0f, { 0, 299 });
    result.sourceId = path;
    result.isTransfer = true;
    result.transferPath = path;
    (*task).addResult (result, std::unique_ptr<juce::AudioFormatReader> (reader));

    // At 44100 Hz sample 441000 is 10 s, and the 88200 samples of the reader last 2 s, so the clip
    // must span 10 to 12.
    editor.getSession().transferStartSample = 441000;   // 10 s
    addPending (nullptr, {}, path);
    editor.getSession().addFinishedAnalyses();

    ASSERT_EQ (editor.getSession().pendingClips.size(), 1u);
    const auto& clip = editor.getSession().pendingClips[0];
    EXPECT_DOUBLE_EQ (clip.start, 10.0);
    EXPECT_DOUBLE_EQ (clip.end, 12.0);
    EXPECT_TRUE (clip.fadeIn && clip.fadeOut && clip.isTransfer);
    EXPECT_EQ (clip.trackName, path);
    EXPECT_EQ (clip.reader.get(), reader);
    // The pending clip now owns the reader, which is why the stored result must no longer hold it:
    // two owners would delete it twice.
    EXPECT_TRUE (clip.reader.willDeleteObject());
    EXPECT_EQ ((*task).getPitchTrackResult (path)->reader, nullptr) << "handed over once";

    // Another editor taking the same result opens its own reader (here there is no file).
    {
        // The result itself stays stored after the first editor has taken it, so a second editor
        // can still build a clip from the same key, only without the reader.
        MainComponent other;
        std::vector<HostObject> m { nullptr };
        std::vector<juce::String> ids { {} }, keys { path };
        other.getSession().addPendingAnalyses (m, ids, keys);
        other.getSession().addFinishedAnalyses();
        ASSERT_EQ (other.getSession().pendingClips.size(), 1u);
        EXPECT_EQ (other.getSession().pendingClips[0].reader.get(), nullptr);
    }

    std::set<HostObject> applied;
    editor.getSession().applyPendingClips (applied, true);
    ASSERT_EQ (editor.getSession().trackRenderers.size(), 1u);
    EXPECT_TRUE (editor.getSession().trackRenderers.begin()->second->isTransfer);
    // The render state deletes the reader; the sanitizer run sees a second deletion.
}

TEST_F (AnalysisIntake, AraEntriesTakeResultsOrRestoredDataOnce)
{
    RestoredStateRegistry::createInstance();
    enterAraMode();

    // m0 already has a source; m1 has no result yet; m2 has one; m3 has restored data.
    editor.getSession().modificationSourceIds[host (0)] = addSource();
    storeResult ("src0");
    storeResult ("src2");
    RestoredStateRegistry::getInstance()->restoredBlocks.push_back ({ host (3), 0, storedSource (330.0f) });

    addPending (host (0), "id0", "src0");
    addPending (host (1), "id1", "src1");
    addPending (host (2), "id2", "src2");
    addPending (host (3), "id3", "src3");

    editor.getSession().addFinishedAnalyses();

    // One source each for m0, m2 and m3; m1 stays pending.
    EXPECT_EQ (editor.getSession().model.getSources().size(), 3u) << "no second source for m0";
    ASSERT_EQ (editor.getSession().pendingAnalyses.size(), 1u);
    EXPECT_EQ (editor.getSession().pendingAnalyses[0].modification, host (1));
    EXPECT_TRUE (RestoredStateRegistry::getInstance()->restoredBlocks.empty());
    EXPECT_EQ (editor.getSession().modificationNames.at (host (2)), "id2");
    EXPECT_EQ (editor.getSession().sourceKeyIds.at ("src2"), editor.getSession().modificationSourceIds.at (host (2)));
    EXPECT_EQ (RestoredStateRegistry::findSource (host (3), false),
               editor.getSession().model.findSource (editor.getSession().modificationSourceIds.at (host (3))));

    std::vector<HostObject> cleared;
    for (const auto& entry : araTrack.cleared)
        cleared.push_back (entry.first);
    // The entries are cleared in the order they are taken, last first. host (1) is missing because
    // its analysis has not finished.
    EXPECT_EQ (cleared, (std::vector<HostObject> { host (3), host (2), host (0) }));

    // Sources registered for ARA belong to the registry; the editor lets go of them, with the
    // clips and render states that play them, before they are freed.
    const auto restoredId = editor.getSession().modificationSourceIds.at (host (3));
    const auto clip = addClip (restoredId, 0.0, 1.0);
    ASSERT_EQ (editor.getSession().trackRenderers.count (clip), 1u);
    // Deleted while the session is still in ARA mode, so that the checks below see the editor drop
    // the source, its clip and the render state together.
    RestoredStateRegistry::deleteInstance();
    EXPECT_EQ (editor.getSession().model.findSource (restoredId), nullptr);
    EXPECT_EQ (editor.getSession().model.findClip (clip), nullptr);
    EXPECT_EQ (editor.getSession().trackRenderers.count (clip), 0u);
    leaveAraMode();
}

// The three sources added first occupy ids 0 to 2, so the loaded one gets 3, and a reload that
// appended instead of replacing would show as a fifth source.
TEST_F (AnalysisIntake, RestoredDataReplacesTheModificationsSourceAndKeepsItsId)
{
    for (int i = 0; i < 3; ++i)
        addSource();

    const auto modification = host (5);
    const auto first = storedSource (220.0f), second = storedSource (440.0f);
    {
        // With false the stream reads straight from the block without copying it, so the block has
        // to outlive the stream.
        juce::MemoryInputStream stream (first, false);
        editor.getSession().loadSourceData (modification, "id", stream, 1);
    }
    ASSERT_EQ (editor.getSession().modificationSourceIds.at (modification), 3);
    const auto clip = addClip (3, 0.0, 1.0);
    // Kept to check that the reload leaves this very render state object in place rather than
    // building a new one for the clip.
    auto* state = editor.getSession().trackRenderers.at (clip).get();
    // Read before the reload replaces the pitch of source 3. Going from 220 to 440 Hz doubles the
    // frequency, which is 12 semitones.
    const auto oldPitch = editor.getSession().model.findSource (3)->pitch[10];

    {
        juce::MemoryInputStream stream (second, false);
        editor.getSession().loadSourceData (modification, "id", stream, 1);
    }

    EXPECT_EQ (editor.getSession().model.getSources().size(), 4u);
    EXPECT_EQ (editor.getSession().modificationSourceIds.at (modification), 3);
    EXPECT_NEAR (editor.getSession().model.findSource (3)->pitch[10] - oldPitch, 12.0f, 1e-3f) << "an octave up";
    EXPECT_EQ (editor.getSession().model.findSource (3)->id, 3);
    EXPECT_EQ (editor.getSession().trackRenderers.at (clip).get(), state) << "the clip keeps playing the id";

    // Damaged data leaves the source as it was.
    auto damaged = storedSource (110.0f);
    // Cutting the block in half makes the read run out of data. Had the 110 Hz source been taken,
    // the difference would be -12 instead of 12.
    damaged.setSize (damaged.getSize() / 2);
    juce::MemoryInputStream stream (damaged, false);
    editor.getSession().loadSourceData (modification, "id", stream, 1);
    EXPECT_NEAR (editor.getSession().model.findSource (3)->pitch[10] - oldPitch, 12.0f, 1e-3f);
}

TEST_F (AnalysisIntake, LinkedSourcesAreCopiesOfTheRegisteredOnes)
{
    RestoredStateRegistry::createInstance();
    enterAraMode();
    storeResult ("shared");
    addPending (host (0), "id0", "shared");
    editor.getSession().addFinishedAnalyses();
    // The registry returns the registered object itself, so comparing pointers tells a copy from a
    // shared source.
    const auto* original = RestoredStateRegistry::findSource (host (0), false);
    ASSERT_NE (original, nullptr);

    // A copy of modification 0 made by the host has nothing registered itself: the fallback finds it.
    const auto linked = editor.getSession().linkSourceData (host (1), host (0), host (1), "copy");
    ASSERT_GE (linked, 0);
    EXPECT_NE (editor.getSession().model.findSource (linked), original);
    // Different objects with equal pitch values: the link copies the data, and the copy is then
    // registered under host (1).
    EXPECT_EQ (editor.getSession().model.findSource (linked)->pitch.values(), original->pitch.values());
    EXPECT_EQ (RestoredStateRegistry::findSource (host (1), false), editor.getSession().model.findSource (linked));
    // With no original given and nothing registered for the fallback, there is nothing to copy and
    // the result is -1.
    EXPECT_EQ (editor.getSession().linkSourceData (host (7), nullptr, host (2), "none"), -1);

    RestoredStateRegistry::deleteInstance();
    leaveAraMode();
}

TEST_F (AnalysisIntake, TrackChooserNames)
{
    struct Chooser : TrackChooserModel
    {
        std::vector<MainComponent*> tracks;
        int row = 1;
        std::vector<MainComponent*> sortedTracks (bool) const override { return tracks; }
        std::vector<juce::String> rowNames() const override { return { "Lead", "Backing" }; }
        int currentRow() const override { return row; }
    } chooser;

    EXPECT_EQ (currentTrackName (&editor), juce::String());
    EXPECT_TRUE (trackChooserEntries (&editor).empty());

    MainComponent other;
    chooser.tracks = { &editor, &other };
    registerTrackChooser (&editor, &chooser);
    EXPECT_EQ (currentTrackName (&editor), "Backing");
    // The entries come back with the other editor first, although tracks lists this one first.
    EXPECT_EQ (trackChooserEntries (&editor), (std::vector<MainComponent*> { &other, &editor }));
    // Only rows 0 and 1 have names, so row 2 must give an empty name rather than read past the
    // list.
    chooser.row = 2;
    EXPECT_EQ (currentTrackName (&editor), juce::String());
    // The chooser is a local that was registered by address, so it is unregistered before it goes
    // out of scope.
    unregisterTrackChooser (&editor);
    EXPECT_EQ (currentTrackName (&editor), juce::String());
}

TEST_F (AnalysisIntake, AttachedModificationsLinkOrWait)
{
    RestoredStateRegistry::createInstance();
    enterAraMode();
    storeResult ("shared");
    addPending (host (0), "id0", "shared");
    editor.getSession().addFinishedAnalyses();

    // A copy of a registered modification links at once; a new one waits; one with restored data
    // for this track waits for it.
    araTrack.copies[host (1)] = host (0);
    araTrack.ids[host (1)] = "id1";
    editor.getSession().attachRegisteredSource (host (1));
    EXPECT_EQ (araTrack.linked, (std::set<HostObject> { host (1) }));
    EXPECT_EQ (araTrack.copies.count (host (1)), 0u) << "the copy link is used once";
    EXPECT_EQ (editor.getSession().modificationNames.at (host (1)), "id1");

    editor.getSession().attachRegisteredSource (host (2));
    // The block is empty: its presence for host (0) alone is enough to make the modification wait,
    // even though a source is already registered for it.
    RestoredStateRegistry::getInstance()->restoredBlocks.push_back ({ host (0), 0, {} });
    editor.getSession().attachRegisteredSource (host (0));
    EXPECT_EQ (araTrack.waiting, (std::set<HostObject> { host (0), host (2) }));

    RestoredStateRegistry::deleteInstance();
    leaveAraMode();
}

TEST_F (AnalysisIntake, EditorsJoinAndLeaveTheAnalysisQueue)
{
    // Declared outside the inner block so that its call list can still be read after the other
    // editor is gone.
    FakeSidePanels otherPanels;
    {
        MainComponent other;
        other.setSidePanelServices (&otherPanels);
        storeResult ("/audio/late.wav");
        other.getSession().pendingAnalyses.push_back ({ nullptr, {}, "/audio/late.wav" });

        // A timer step without running jobs hands every editor its finished results.
        (*task).updateProgress();
        EXPECT_EQ (otherPanels.calls.front(), "closeUndoHistory");
        EXPECT_TRUE (other.getSession().pendingAnalyses.empty());
        EXPECT_EQ (other.getSession().trackRenderers.size(), 1u);
        other.setSidePanelServices (nullptr);
    }

    // The editor that went is not asked again (the sanitizer run sees a use after free).
    const auto calls = otherPanels.calls.size();
    (*task).updateProgress();
    EXPECT_EQ (otherPanels.calls.size(), calls);

    editor.setSize (800, 600);
    // The baseline for the last check, which finds any overlay child left behind and any view
    // removed by mistake.
    const auto viewsOnly = editor.getNumChildComponents();
    editor.showAnalysisProgress ("Detecting Notes...", "Waiting...", -1.0, true);
    ASSERT_NE (editor.getAnalysisProgressPanel(), nullptr);
    EXPECT_EQ (editor.getAnalysisProgressPanel()->getTitle(), "Detecting Notes...");
    EXPECT_EQ (editor.getAnalysisProgressPanel()->getBounds().getCentre(), editor.getLocalBounds().getCentre());
    // The blocker covers the whole editor, not just the 400 pixel wide panel in its centre.
    EXPECT_EQ (editor.getAnalysisInputBlocker()->getBounds(), editor.getLocalBounds());
    EXPECT_EQ (editor.getAnalysisProgressPanel()->getWidth(), 400);
    EXPECT_FALSE (editor.isOnScreen()) << "not on the desktop";
    editor.hideAnalysisProgress();
    EXPECT_EQ (editor.getAnalysisProgressPanel(), nullptr);
    EXPECT_EQ (editor.getNumChildComponents(), viewsOnly) << "overlay and blocker removed, the editor's views kept";
}
