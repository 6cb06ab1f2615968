/*
 * Tests the registry that keeps sources and restored data blocks per modification until they are
 * needed. Its static functions work on a single instance and must also cope when none exists.
 * Sources come in two lists, registered and parked, where parked ones carry a track key and are
 * searched first. The registry owns the sources handed to it, so the tests create them with new
 * and never delete them themselves.
 */
#include "ModelFixtures.h"

#include "model/RestoredStateRegistry.h"
#include "model/SourceData.h"

#include <gtest/gtest.h>

namespace
{
    // Only the addresses matter, as four distinct identities; n must be 0 to 3.
    int objects[4];
    HostObject modification (int n) { return &objects[n]; }

    SourceData* newSource()
    {
        return new SourceData (nullptr, 0, makeConstantResult (20, 44100.0, 220.0f), 440.0f);
    }

    // Each test gets a fresh instance, and the destructor deletes it together with the sources
    // still held. Without that, entries would leak into the next test and the test that expects no
    // instance would fail.
    struct Registry : ::testing::Test
    {
        ~Registry() override { RestoredStateRegistry::deleteInstance(); }
        RestoredStateRegistry& registry = *RestoredStateRegistry::createInstance();
    };
}

TEST (RestoredStateRegistryAbsent, AnswersNothingAndRegistersNothing)
{
    ASSERT_EQ (RestoredStateRegistry::getInstance(), nullptr);
    EXPECT_EQ (RestoredStateRegistry::indexOfDataBlock (modification (0), 0), -1);
    EXPECT_EQ (RestoredStateRegistry::findSource (modification (0), true), nullptr);
    // Lives on the stack, which works because no registry exists that could take it over and
    // delete it.
    SourceData source (nullptr, 0, makeConstantResult (20, 44100.0, 220.0f), 440.0f);
    RestoredStateRegistry::registerSource (modification (0), nullptr, &source);   // nothing to own it
    EXPECT_FALSE (RestoredStateRegistry::destroyRegisteredSource (&source));
}

TEST_F (Registry, DataBlockOfTheModificationAndTrack)
{
    // A single block of a modification matches any key: 5 is stored, 0 is asked for, and index 0
    // is the answer. A different modification still gets -1.
    registry.restoredBlocks.push_back ({ modification (0), 5, {} });
    EXPECT_EQ (RestoredStateRegistry::indexOfDataBlock (modification (0), 0), 0) << "the only block, whatever its key";
    EXPECT_EQ (RestoredStateRegistry::indexOfDataBlock (modification (1), 5), -1);

    // Now modification 1 has two blocks, so the key decides and an unknown key gives -1. The
    // answer is the position in the whole list, counting the block of modification 0.
    registry.restoredBlocks.push_back ({ modification (1), 1, {} });
    registry.restoredBlocks.push_back ({ modification (1), 2, {} });
    EXPECT_EQ (RestoredStateRegistry::indexOfDataBlock (modification (1), 2), 2);
    EXPECT_EQ (RestoredStateRegistry::indexOfDataBlock (modification (1), 1), 1);
    EXPECT_EQ (RestoredStateRegistry::indexOfDataBlock (modification (1), 3), -1);
}

TEST_F (Registry, ParkedSourcesComeFirstAndGoWhenTheModificationRegistersAgain)
{
    auto* registered = newSource();
    auto* parkedHere = newSource();
    auto* parkedElsewhere = newSource();
    // Registering has to come before parking here, because registering a modification frees the
    // sources parked for it.
    RestoredStateRegistry::registerSource (modification (0), nullptr, registered);
    registry.parkedSources.push_back ({ modification (0), nullptr, parkedElsewhere, 7 });
    registry.parkedSources.push_back ({ modification (0), nullptr, parkedHere, 3 });

    // With key 3 the second parked entry matches. Passing true ignores the key and takes the first
    // in list order, the one with key 7.
    registry.currentTrackKey = 3;
    EXPECT_EQ (RestoredStateRegistry::findSource (modification (0), false), parkedHere);
    EXPECT_EQ (RestoredStateRegistry::findSource (modification (0), true), parkedElsewhere) << "any track: the first";
    // No parked source has key 4, so the search falls back to the registered one.
    registry.currentTrackKey = 4;
    EXPECT_EQ (RestoredStateRegistry::findSource (modification (0), false), registered);
    EXPECT_EQ (RestoredStateRegistry::findFallbackSource (modification (0)), registered);
    EXPECT_EQ (RestoredStateRegistry::findSource (modification (1), true), nullptr);

    // Registering the modification again frees both parked sources (the leak check sees it).
    RestoredStateRegistry::registerSource (modification (0), nullptr, newSource());
    EXPECT_TRUE (registry.parkedSources.empty());
    // The new registration is added beside the earlier one and does not replace it.
    EXPECT_EQ (registry.registeredSources.size(), 2u);

    // Destroys the source as well as its entry, so the pointer must not be used afterwards.
    EXPECT_TRUE (RestoredStateRegistry::destroyRegisteredSource (registered));
    EXPECT_EQ (registry.registeredSources.size(), 1u);
}

TEST_F (Registry, RemovingAModificationErasesItsEntriesInEveryListAndKeepsTheOthersInOrder)
{
    auto* other1 = newSource();
    auto* other2 = newSource();
    RestoredStateRegistry::registerSource (modification (0), nullptr, newSource());
    RestoredStateRegistry::registerSource (modification (1), nullptr, other1);
    // The entries to be removed stand on both sides of the one to keep, so the removal must go on
    // after its first hit and must not skip or disturb a neighbour.
    registry.parkedSources.push_back ({ modification (0), nullptr, newSource(), 2 });
    registry.parkedSources.push_back ({ modification (2), nullptr, other2, 2 });
    registry.parkedSources.push_back ({ modification (0), nullptr, newSource(), 5 });
    registry.restoredBlocks.push_back ({ modification (1), 1, {} });
    registry.restoredBlocks.push_back ({ modification (0), 1, {} });
    registry.restoredBlocks.push_back ({ modification (2), 3, {} });

    RestoredStateRegistry::removeFor (modification (0));   // frees its two parked and one registered source

    ASSERT_EQ (registry.registeredSources.size(), 1u);
    EXPECT_EQ (registry.registeredSources[0].source, other1);
    ASSERT_EQ (registry.parkedSources.size(), 1u);
    EXPECT_EQ (registry.parkedSources[0].source, other2);
    ASSERT_EQ (registry.restoredBlocks.size(), 2u);
    EXPECT_EQ (registry.restoredBlocks[0].modification, modification (1));
    EXPECT_EQ (registry.restoredBlocks[1].modification, modification (2));

    RestoredStateRegistry::removeFor (modification (3));   // nothing of it: nothing changes
    // One registered, one parked and two restored entries remain, 4 in total.
    EXPECT_EQ (registry.registeredSources.size() + registry.parkedSources.size() + registry.restoredBlocks.size(), 4u);
}
