/*
 * Exercises how editors with the same owner key and run mode affect one another through
 * MainComponentManager. The fixture sets up the manager, and a test makes editors, triggers one of
 * them and reads the effect from the others' panels, from the image cache or the refresh count.
 * Closing is covered as well: the last editor of a key takes the key's tempo points along, and a
 * blocking box ends when its editor goes. Work posted from a worker thread runs only once the test
 * drains the message loop, so its counts are read after that.
 */
#include "model/HostTempoMap.h"
#include "model/ProjectIdentifier.h"
#include "support/MessageLoopWaits.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/trackpanel/TrackPanel.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // The juce member is built before the constructor body runs and destroyed after the destructor
    // body, so the manager is created and destroyed while JUCE is up. Editors are locals of the
    // tests and are gone before the manager is.
    class EditorLinksBase : public ::testing::Test
    {
    protected:
        EditorLinksBase()  { MainComponentManager::create(); }
        ~EditorLinksBase() override { MainComponentManager::destroy(); }

        std::unique_ptr<MainComponent> make (RunMode mode, const ProjectIdentifier* key)
        {
            auto editor = std::make_unique<MainComponent>();
            editor->setRunMode (mode);
            editor->getSession().ownerKey = key;
            return editor;
        }

        /** Paints the tracks as the editor's reference tracks, which gives each its entry in the
            panel's reference image cache. */
        static void showAsReferences (MainComponent& editor, std::vector<const MainComponent*> tracks)
        {
            std::vector<TrackPanel::ReferenceTrack> references;
            for (const auto* track : tracks)
                references.push_back ({ track, &track->getSession().model, {} });

            auto& panel = *editor.getTrackPanel();
            // The lambda keeps its own copy of the list, because the panel holds the source after
            // this function has returned. The track pointers in it are not owned, so those editors
            // must outlive any later paint.
            panel.setReferenceTracksSource ([references] { return references; });
            juce::Image image (juce::Image::ARGB, 8, 8, true);
            juce::Graphics g (image);
            panel.paintReferenceTracks (g, false);
            // A failed ASSERT returns from this helper alone; the calling test carries on.
            ASSERT_EQ (panel.getReferenceImageCache().size(), tracks.size());
        }

        /** Runs the message loop until everything posted before this call has run. */
        static void drainMessages()
        {
            EXPECT_TRUE (MessageLoopWaits::runPostedMessages()) << "the posted messages did not run";
        }

        juce::ScopedJuceInitialiser_GUI juce;
        // The tests pass these by address, so two keys differ by being two objects, whatever they
        // contain.
        ProjectIdentifier documentA, documentB;
    };

    class EditorLinks : public EditorLinksBase {};
    class EditorLinksThreads : public EditorLinksBase {};
}

TEST_F (EditorLinks, OtherTracksAreTheSameKindWithTheSameKey)
{
    auto pluginA1 = make (RunMode::plugin, &documentA);
    auto araA = make (RunMode::ara, &documentA);
    auto pluginA2 = make (RunMode::plugin, &documentA);
    auto pluginB = make (RunMode::plugin, &documentB);
    auto nullKey1 = make (RunMode::plugin, nullptr);
    auto nullKey2 = make (RunMode::plugin, nullptr);
    auto araA2 = make (RunMode::ara, &documentA);
    auto standalone = make (RunMode::standalone, &documentA);

    using List = std::vector<MainComponent*>;
    EXPECT_EQ (pluginA1->otherTracks(), (List { pluginA2.get() })) << "an ARA track is never a sibling of a plug-in";
    EXPECT_EQ (pluginA2->otherTracks(), (List { pluginA1.get() }));
    EXPECT_EQ (araA->otherTracks(), (List { araA2.get() }));
    EXPECT_TRUE (pluginB->otherTracks().empty());
    EXPECT_EQ (nullKey1->otherTracks(), (List { nullKey2.get() })) << "null keys are one document";
    // This editor was given documentA, yet its owner id is null. It still does not join the two
    // editors with null keys, so the run mode counts as well as the key.
    EXPECT_TRUE (standalone->otherTracks().empty());
    EXPECT_EQ (standalone->ownerId(), nullptr);

    EXPECT_TRUE (MainComponentManager::containsOwner (&documentB));
    // pluginB is the sole editor with documentB, so its end must remove that owner from the
    // registry.
    pluginB.reset();
    EXPECT_FALSE (MainComponentManager::containsOwner (&documentB));
}

TEST_F (EditorLinks, NotifyingMakesTheOthersForgetTheCaller)
{
    struct Case { RunMode mode; bool forgetsOwnEntries; };
    // The run mode decides whether the caller's own panel drops the caller's entries too: a
    // plug-in does, an ARA editor keeps them.
    for (const auto c : { Case { RunMode::plugin, true }, Case { RunMode::ara, false } })
    {
        auto caller = make (c.mode, &documentA);
        auto sibling = make (c.mode, &documentA);
        auto stranger = make (c.mode, &documentB);

        // Each of the three panels starts with one entry for the caller and one for the sibling,
        // so a count of 0 below means that an entry was removed.
        for (auto* e : { caller.get(), sibling.get(), stranger.get() })
            showAsReferences (*e, { caller.get(), sibling.get() });

        // The counts are read with no message loop in between, so the removal has to happen within
        // this call.
        caller->notifyOtherInstances();

        SCOPED_TRACE (int (c.mode));
        EXPECT_EQ (caller->getTrackPanel()->getReferenceImageCache().count (caller.get()), c.forgetsOwnEntries ? 0u : 1u);
        EXPECT_EQ (sibling->getTrackPanel()->getReferenceImageCache().count (caller.get()), 0u);
        EXPECT_EQ (sibling->getTrackPanel()->getReferenceImageCache().count (sibling.get()), 1u) << "only the caller's entries go";
        EXPECT_EQ (stranger->getTrackPanel()->getReferenceImageCache().count (caller.get()), 1u) << "another document";
    }
}

TEST_F (EditorLinks, TempoMapOfADocumentIsResetWhenItsLastEditorLeaves)
{
    const auto pointsOf = [] (const ProjectIdentifier* key)
    {
        const juce::ScopedReadLock sl (hostTempoMapLock);
        const auto* map = HostTempoMap::find (key);
        // The points are counted while the read lock is held, since the pointer leads into shared
        // data. A missing map counts as 0, so the checks for 0 accept a removed map and an emptied
        // one alike.
        return map != nullptr ? map->points.size() : size_t { 0 };
    };
    const std::vector<TempoPoint> recorded { { 0.0, 0.0, 100.0, 4, 4, true }, { 2.0, 4.0, 90.0, 3, 4, false } };

    auto first = make (RunMode::plugin, &documentA);
    auto second = make (RunMode::plugin, &documentA);
    auto unkeyed = make (RunMode::plugin, nullptr);
    HostTempoMap::replaceRange (&documentA, recorded);
    HostTempoMap::replaceRange (nullptr, recorded);
    ASSERT_EQ (pointsOf (&documentA), 2u);

    first.reset();
    EXPECT_EQ (pointsOf (&documentA), 2u) << "the document still has an editor";
    second.reset();
    EXPECT_EQ (pointsOf (&documentA), 0u);
    EXPECT_EQ (pointsOf (nullptr), 2u) << "an editor of the null key remains";

    unkeyed.reset();
    EXPECT_EQ (pointsOf (nullptr), 0u);

    // The maps live outside the fixture, so what is left here would reach the next test.
    const juce::ScopedWriteLock sl (hostTempoMapLock);
    hostTempoMaps.clear();
}

TEST_F (EditorLinks, ClosingEditorEndsItsBlockingBoxFirst)
{
    // A box's modal loop runs a message that closes the editor; the loop must end, not wait on.
    auto editor = make (RunMode::plugin, &documentA);
    // The last argument makes this box non-blocking: the call returns and the box stays open, so
    // the editor has two boxes when it closes.
    editor->showInfoWindow (InfoWindow::okSmall, "Error", "open while the editor goes", false);
    ASSERT_EQ (editor->getOpenMessageBoxes().size(), 1u);

    // Posted before the blocking call, so it is the box's modal loop that runs it. The editor is
    // then deleted while its own showInfoWindow is still on the stack.
    juce::MessageManager::callAsync ([&] { editor.reset(); });
    const auto shown = editor->showInfoWindow (InfoWindow::cancelNoYes, "Closing...", "Do you want to save the changes?",
                                               true);

    EXPECT_EQ (shown.result, 0);
    EXPECT_EQ (editor, nullptr);
    // Zero covers both boxes, the earlier non-blocking one included.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (EditorLinks, RefreshingRepaintsThePlainPluginSiblings)
{
    auto caller = make (RunMode::plugin, &documentA);
    auto sibling = make (RunMode::plugin, &documentA);
    auto stranger = make (RunMode::plugin, &documentB);

    caller->refreshOtherInstances();
    EXPECT_EQ (sibling->getTrackPanel()->getTrackSwitcherRefreshCount(), 1);
    EXPECT_EQ (caller->getTrackPanel()->getTrackSwitcherRefreshCount(), 0);
    EXPECT_EQ (stranger->getTrackPanel()->getTrackSwitcherRefreshCount(), 0);
}

TEST_F (EditorLinksThreads, EditorsOfOneDocumentRefreshEachOtherFromAnotherThread)
{
    auto first = make (RunMode::plugin, &documentA);
    auto second = make (RunMode::plugin, &documentA);
    auto leaving = make (RunMode::plugin, &documentA);
    // Gives first an entry for second, so that the empty cache at the end proves that second's
    // notice arrived.
    showAsReferences (*first, { second.get() });
    constexpr int rounds = 200;

    // A worker (an analysis job, a host thread) asks while the message thread does not run the
    // loop; what it posts holds only safe pointers.
    std::thread worker ([&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            second->notifyAndRepaint();
            first->repaintTrackPanelAsync();
            leaving->repaintTrackPanelAsync();
        }
        MainComponentManager::refreshAllTrackPanels();
    });
    // After the join the worker no longer touches the editors, so one can be closed, and its posts
    // are all queued but not yet run.
    worker.join();

    // The editor closes before the posted work runs: its share is skipped, not run on freed memory.
    leaving.reset();
    drainMessages();

    // Expected for first: 200 refreshes from the rounds plus 2, which makes 202. Second gets just
    // those 2, as its own notifyAndRepaint does not count on its own panel.
    EXPECT_TRUE (first->getTrackPanel()->getReferenceImageCache().empty()) << "second's notice reached first";
    // Besides the worker's: the registry's posted refresh, and the one the leaving editor's
    // unregistering runs at once.
    EXPECT_EQ (first->getTrackPanel()->getTrackSwitcherRefreshCount(), rounds + 2);
    EXPECT_EQ (second->getTrackPanel()->getTrackSwitcherRefreshCount(), 2);
}
