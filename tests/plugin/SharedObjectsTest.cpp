/*
 * Checks the lifetime of objects that all plug-in instances share through one reference count. The
 * first reference creates the set, the last release deletes it, and an event log records both so
 * that the order can be compared. Further tests check that data hanging off the set, such as
 * project properties, restored blocks and track choosers, goes with the last release. Two plain
 * tests cover the use counters per editor and the owner keys made from host identifiers.
 */
#include "analysis/GlobalThreadPool.h"
#include "analysis/PitchTrackTask.h"
#include "model/ProjectIdentifier.h"
#include "model/RestoredStateRegistry.h"
#include "persistence/GlobalPropertiesFile.h"
#include "persistence/ProjectProperties.h"
#include "plugin/HostIdentifierMap.h"
#include "plugin/InstanceUseCounts.h"
#include "plugin/SharedObjects.h"
#include "support/SharedObjectsEvents.h"
#include "support/TemporaryHome.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/TrackChooserRegistry.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/sidepanels/TrackChooser.h"
#include "ui/sidepanels/TrackChoosersByOwner.h"

#include <gtest/gtest.h>

namespace
{
    // Whole sequences are compared with the log, so a swapped order fails just as a missing object
    // does.
    const auto creationOrder = sharedObjectsCreationEvents();
    const auto deletionOrder = sharedObjectsDeletionEvents();

    // The count and the log are static and outlive a single test, so each test starts with an
    // empty log and ends with no references. TearDown runs before the members are destroyed, so
    // leftover objects are deleted while JUCE and the temporary home still exist.
    class SharedObjectsLifetime : public ::testing::Test
    {
    protected:
        void SetUp() override    { SharedObjects::clearEventLog(); }
        void TearDown() override
        {
            // Tests that acquire without releasing, or that stop at a failed ASSERT, rely on this
            // loop to bring the count back to zero.
            while (SharedObjects::referenceCount() > 0)
                releaseSharedGlobals();
        }

        // Not the opposite of allObjectsExist: with a partly built set both differ from what the
        // tests want, since "none left" needs this to be false and "complete" needs the other to
        // be true.
        static bool anyObjectExists()
        {
            return GlobalPropertiesFile::getInstance() != nullptr || GlobalThreadPool::getInstance() != nullptr
                || PitchTrackTask::getInstance() != nullptr || MainComponentManager::getInstance() != nullptr
                || BrightnessManager::getInstance() != nullptr || RestoredStateRegistry::getInstance() != nullptr;
        }

        static bool allObjectsExist()
        {
            return GlobalPropertiesFile::getInstance() != nullptr && GlobalThreadPool::getInstance() != nullptr
                && PitchTrackTask::getInstance() != nullptr && MainComponentManager::getInstance() != nullptr
                && BrightnessManager::getInstance() != nullptr && RestoredStateRegistry::getInstance() != nullptr;
        }

        juce::ScopedJuceInitialiser_GUI juce;
        TemporaryHome home;
    };
}

// The count goes 1, 2, 1, 0 through the nested scopes, and only the steps from 0 to 1 and from 1
// to 0 may add to the log.
TEST_F (SharedObjectsLifetime, TheFirstReferenceCreatesInOrderAndTheLastDeletesInOrder)
{
    ASSERT_FALSE (anyObjectExists());

    {
        const SharedObjects::Holder first;
        EXPECT_EQ (SharedObjects::eventLog(), creationOrder);
        EXPECT_TRUE (allObjectsExist());

        {
            const SharedObjects::Holder second;
            EXPECT_EQ (SharedObjects::referenceCount(), 2);
        }

        EXPECT_EQ (SharedObjects::eventLog(), creationOrder) << "only the last release deletes";
        EXPECT_TRUE (allObjectsExist());
    }

    // The log was not cleared since the first holder, so it now holds the creation events followed
    // by the deletion events.
    auto expected = creationOrder;
    expected.addArray (deletionOrder);
    EXPECT_EQ (SharedObjects::eventLog(), expected);
    EXPECT_FALSE (anyObjectExists());

    // A later first reference builds a fresh set.
    SharedObjects::clearEventLog();
    const SharedObjects::Holder again;
    EXPECT_EQ (SharedObjects::eventLog(), creationOrder);
}

TEST_F (SharedObjectsLifetime, ObjectsThatExistAlreadyAreKept)
{
    // Made before any reference exists, with a value set by hand: if acquiring replaced the
    // object, 0.7 would be lost. The reference taken next is released in TearDown.
    BrightnessManager::createInstance()->setBrightness (0.7f);
    acquireSharedGlobals();

    EXPECT_FALSE (SharedObjects::eventLog().contains ("create BrightnessManager"));
    EXPECT_EQ (BrightnessManager::getInstance()->getBrightness(), 0.7f);
}

TEST_F (SharedObjectsLifetime, AnUnbalancedReleaseDeletesNothing)
{
    const SharedObjects::Holder holder;
    // Drops the creation events, so the log compared below holds deletions alone.
    SharedObjects::clearEventLog();

#if ! JUCE_DEBUG
    releaseSharedGlobals();   // the holder's own, early
    releaseSharedGlobals();   // one too many: ignored
    // The count goes from 1 to 0 and stays there. A count of -1 would make the next acquire miss
    // the step from 0 to 1 that creates the set.
    EXPECT_EQ (SharedObjects::referenceCount(), 0);
    EXPECT_EQ (SharedObjects::eventLog(), deletionOrder);
    // Brings the count back to 1, so that the holder's destructor has a reference to give up at
    // the end of the scope.
    acquireSharedGlobals();   // the holder releases it again
#endif
}

// The properties are acquired for the document but never released for it, so the last global
// release has to remove the entry by itself.
TEST_F (SharedObjectsLifetime, TheLastReleaseDeletesTheRegisteredProjectProperties)
{
    ProjectIdentifier document;
    acquireSharedGlobals();
    acquireProjectProperties (&document);
    ASSERT_NE (projectPropertiesFor (&document), nullptr);

    releaseSharedGlobals();
    EXPECT_EQ (projectPropertiesFor (&document), nullptr);
}

TEST_F (SharedObjectsLifetime, RestoredStateIsGoneAfterTheLastRelease)
{
    acquireSharedGlobals();
    RestoredStateRegistry::getInstance()->restoredBlocks.push_back ({ nullptr, 3, juce::MemoryBlock (16) });
    releaseSharedGlobals();

    EXPECT_EQ (RestoredStateRegistry::getInstance(), nullptr);
    // The lookup is static and must cope with the registry being gone: it answers -1, not found,
    // for the very key stored above.
    EXPECT_EQ (RestoredStateRegistry::indexOfDataBlock (nullptr, 3), -1);
}

//==============================================================================
TEST (InstanceUseCounts, EntriesLiveFromAddToEraseAndCountersChangeOnlyForListedEditors)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const MainComponent first, second;
    const auto* editor = &first;
    const auto* other = &second;
    // The table is shared by the whole process, so sizes are compared with this starting value and
    // not with zero.
    const auto before = InstanceUseCounts::size();

    EXPECT_FALSE (InstanceUseCounts::increment (editor)) << "the audio side must never create an entry";
    // -1 means not listed, which keeps it apart from 0, listed but unused.
    EXPECT_EQ (InstanceUseCounts::read (editor), -1);
    EXPECT_EQ (InstanceUseCounts::size(), before);

    InstanceUseCounts::add (editor);
    EXPECT_EQ (InstanceUseCounts::read (editor), 0);
    EXPECT_TRUE (InstanceUseCounts::increment (editor));
    EXPECT_TRUE (InstanceUseCounts::increment (editor));
    // The counter runs 0, 1, 2 up to here. Adding again must not reset it, so the decrement below
    // leaves 1.
    InstanceUseCounts::add (editor);   // present already: the counter stays
    EXPECT_EQ (InstanceUseCounts::read (editor), 2);
    EXPECT_TRUE (InstanceUseCounts::decrement (editor));
    EXPECT_EQ (InstanceUseCounts::read (editor), 1);
    EXPECT_EQ (InstanceUseCounts::read (other), -1);

    InstanceUseCounts::erase (editor);
    EXPECT_EQ (InstanceUseCounts::read (editor), -1);
    EXPECT_EQ (InstanceUseCounts::size(), before);
}

// Keys are compared as pointers, so the same text has to give the same address each time it is
// passed in.
TEST (HostIdentifierMap, OneTokenPerIdentifierForTheWholeRunAndNoneForAnEmptyOne)
{
    const auto* a = HostIdentifierMap::ownerKeyFor ("track-a");
    const auto* b = HostIdentifierMap::ownerKeyFor ("track-b");

    ASSERT_NE (a, nullptr);
    EXPECT_NE (a, b);
    EXPECT_EQ (HostIdentifierMap::ownerKeyFor ("track-a"), a);
    EXPECT_EQ (HostIdentifierMap::ownerKeyFor ({}), nullptr);
}

//==============================================================================
TEST_F (SharedObjectsLifetime, TrackChoosersGetOneRowPerEditorAndGoWithTheLastRelease)
{
    ProjectIdentifier document;
    acquireSharedGlobals();
    MainComponent lead, backing;
    lead.setName ("Lead");
    backing.setName ("Backing");

    // Queries before any registration must answer with defaults and must not create a chooser as a
    // side effect, which the null check below confirms.
    EXPECT_FALSE (trackChooserHasRows (&document));
    EXPECT_EQ (trackChooserValueFor (&document), 0);
    unregisterFromTrackChooser (&document, &lead);   // no chooser: nothing happens
    EXPECT_EQ (trackChooserFor (&document), nullptr);

    registerWithTrackChooser (&document, &lead);
    auto* chooser = trackChooserFor (&document);
    ASSERT_NE (chooser, nullptr) << "registering creates the owner's chooser";
    registerWithTrackChooser (&document, &lead);
    registerWithTrackChooser (&document, &backing);
    EXPECT_EQ (trackChooserFor (&document), chooser);
    EXPECT_EQ (chooser->getNumRows(), 2) << "a second registration adds no row";
    EXPECT_TRUE (trackChooserHasRows (&document));
    EXPECT_EQ (chooser->rowNames(), (std::vector<juce::String> { "Lead", "Backing" }));
    EXPECT_EQ (trackChooserFor (nullptr), nullptr) << "another key has a chooser of its own";

    chooser->refTrackColorType = 2;
    EXPECT_EQ (trackChooserValueFor (&document), 2);

    // The editors' side reaches the rows through the chooser registered for them.
    chooser->currentTrack = &backing;
    // The lookup starts from lead, finds the chooser that lists it and returns the name of that
    // chooser's current track, not lead's own name.
    EXPECT_EQ (currentTrackName (&lead), "Backing");

    unregisterFromTrackChooser (&document, &lead);
    EXPECT_EQ (chooser->getNumRows(), 1);
    // The chooser still exists and its current track is still backing, but lead is no longer
    // listed and so gets an empty name.
    EXPECT_EQ (currentTrackName (&lead), juce::String());

    // Backing is still registered here, so this release deletes a chooser that has a row, and the
    // lookup from backing must not reach it afterwards.
    releaseSharedGlobals();
    EXPECT_EQ (trackChooserFor (&document), nullptr);
    EXPECT_EQ (currentTrackName (&backing), juce::String()) << "a deleted chooser must not stay registered";
}
