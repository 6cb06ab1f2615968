/*
 * Checks where an editor finds the other tracks of its document. With a host track that is in a
 * document, the list and the refresh come from that track; otherwise the editor falls back on the
 * editors that share its owner key and on the content services. The fakes count refreshes, so each
 * test can tell which of the two routes was taken.
 */
#include "model/ProjectIdentifier.h"
#include "session/HostContentServices.h"
#include "session/HostTrackServices.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"

#include <gtest/gtest.h>

// The editor reaches its ARA document only through the host track's services: a stand-in track
// serves it without any plug-in object.
namespace
{
    struct FakeHostTrack : HostTrackServices
    {
        TrackIdentity trackIdentity() const override { return { "Lead", 0xff336699, 3 }; }
        bool isInHostDocument() const override { return inDocument; }
        std::vector<juce::Component*> otherTrackEditors() const override { return others; }
        void refreshOtherTracks() override { ++refreshes; }

        bool inDocument = true;
        std::vector<juce::Component*> others;
        int refreshes = 0;
    };

    struct FakeContent : HostContentServices
    {
        void queueModificationContentChanged (HostObject, int32_t) override {}
        void resyncHostTracks (bool, bool) override {}
        void refreshAllTracks() override { ++refreshes; }
        void announceStateChanged() override {}

        int refreshes = 0;
    };

    class HostTrackServicesTest : public ::testing::Test
    {
    protected:
        // JUCE is a member and so is running before the manager is created, and it is still
        // running when the manager is destroyed.
        HostTrackServicesTest()           { MainComponentManager::create(); }
        ~HostTrackServicesTest() override { MainComponentManager::destroy(); }

        std::unique_ptr<MainComponent> araEditor (HostTrackServices* track)
        {
            auto editor = std::make_unique<MainComponent>();
            editor->setAraTrack (track);
            editor->getSession().hostContentServices = &content;
            // The editors made here share this address as their key, which is what makes them
            // siblings when no document is available.
            editor->getSession().ownerKey = &document;
            editor->setRunMode (RunMode::ara);
            return editor;
        }

        juce::ScopedJuceInitialiser_GUI juce;
        ProjectIdentifier document;
        FakeContent content;
    };
}

TEST_F (HostTrackServicesTest, AnAraTrackInADocumentHasTheDocumentsOtherEditorsInTheHostsOrder)
{
    FakeHostTrack track, otherTrack;
    auto editor = araEditor (&track);
    // second is created before first, while the host lists first before second, so the expected
    // order can come only from the host track.
    auto second = araEditor (&otherTrack), first = araEditor (&otherTrack);
    track.others = { first.get(), second.get() };

    using List = std::vector<MainComponent*>;
    EXPECT_EQ (editor->documentTrack(), &track);
    EXPECT_EQ (editor->otherTracks(), (List { first.get(), second.get() }));

    editor->refreshOtherInstances();
    EXPECT_EQ (track.refreshes, 1) << "the host track refreshes the document's other tracks";
    EXPECT_EQ (content.refreshes, 0);

    track.others.clear();   // a document lists only the editors that still exist
}

TEST_F (HostTrackServicesTest, AnAraTrackOutsideADocumentFallsBackToTheEditorsOfItsKey)
{
    FakeHostTrack track;
    track.inDocument = false;
    auto editor = araEditor (&track);
    // No host track is needed to be found by key: this editor shares only the owner key.
    auto sibling = araEditor (nullptr);

    EXPECT_EQ (editor->documentTrack(), nullptr);
    EXPECT_EQ (editor->otherTracks(), (std::vector<MainComponent*> { sibling.get() }));

    editor->refreshOtherInstances();
    EXPECT_EQ (track.refreshes, 0);
    EXPECT_EQ (content.refreshes, 1) << "without a document the content services refresh every track";
}
