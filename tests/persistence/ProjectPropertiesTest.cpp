/*
 * Exercises a global registry that maps a ProjectIdentifier pointer, null included, to a property
 * set and a count of attached editors. Attaching ties a listener to the set of its key; releasing
 * lowers the count, and the last release leaves an empty set under the key. The registry outlives
 * a single test, so the fixture empties it after each one.
 */
#include "model/ProjectIdentifier.h"
#include "persistence/ProjectProperties.h"

#include <gtest/gtest.h>

namespace
{
    struct CountingListener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    };

    class ProjectPropertiesRegistry : public ::testing::Test
    {
    protected:
        // Runs while the listeners still exist, so no set keeps a pointer to a destroyed one.
        // Tests that attach fewer than two rely on releasing an unattached listener having no
        // effect.
        void TearDown() override
        {
            for (auto* listener : { &first, &second })
                releaseProjectProperties (listener);

            clearProjectPropertiesRegistry();
        }

        // Declared first, so it is constructed before and destroyed after the members below;
        // change messages need the JUCE message manager it sets up.
        juce::ScopedJuceInitialiser_GUI juce;
        ProjectIdentifier document;
        CountingListener first, second;
    };
}

TEST_F (ProjectPropertiesRegistry, EditorsOfOneKeyShareOneSetAndTheNullKeyIsAKeyOfItsOwn)
{
    attachToProjectProperties (&document, &first);
    attachToProjectProperties (&document, &second);
    ASSERT_NE (getProjectProperties (&first), nullptr);
    EXPECT_EQ (getProjectProperties (&first), getProjectProperties (&second));
    // acquireProjectProperties does not count as an editor itself, so the 2 comes from the two
    // listeners.
    EXPECT_EQ (acquireProjectProperties (&document).editorCount, 2);

    getProjectProperties (&first)->setValue ("BPM", "97");
    EXPECT_EQ (getProjectProperties (&second)->getValue ("BPM"), "97");

    // Re-attaching to another key leaves the first one.
    attachToProjectProperties (nullptr, &second);
    EXPECT_NE (getProjectProperties (&second), getProjectProperties (&first));
    EXPECT_EQ (acquireProjectProperties (&document).editorCount, 1);
    EXPECT_EQ (projectPropertiesFor (nullptr), getProjectProperties (&second));
}

TEST_F (ProjectPropertiesRegistry, TheLastEditorToLeaveResetsTheKeyToAnEmptySet)
{
    attachToProjectProperties (&document, &first);
    getProjectProperties (&first)->setValue ("RefFreq", "442");

    releaseProjectProperties (&first);
    EXPECT_EQ (getProjectProperties (&first), nullptr);

    auto* fresh = projectPropertiesFor (&document);
    ASSERT_NE (fresh, nullptr);
    // Looks at the content and not the address, since a new set could reuse the address of the old
    // one.
    EXPECT_FALSE (fresh->containsKey ("RefFreq"));
    EXPECT_EQ (acquireProjectProperties (&document).editorCount, 0);

    releaseProjectProperties (&first);   // a second leave changes nothing
    EXPECT_EQ (projectPropertiesFor (&document), fresh);
}

TEST_F (ProjectPropertiesRegistry, AChangeReachesEveryListenerOfTheSetAsynchronously)
{
    attachToProjectProperties (&document, &first);
    attachToProjectProperties (&document, &second);

    getProjectProperties (&first)->setValue ("Scale", 3);
    EXPECT_EQ (first.calls + second.calls, 0) << "applied inside the setter";

    // No message loop runs here, so the pending change is delivered by hand.
    getProjectProperties (&first)->dispatchPendingMessages();
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
}

TEST_F (ProjectPropertiesRegistry, ClearingEmptiesTheRegistry)
{
    // Creates the entry without an editor. Clearing then makes the lookup give null, unlike a last
    // release, which leaves an empty set.
    acquireProjectProperties (&document);
    ASSERT_NE (projectPropertiesFor (&document), nullptr);

    clearProjectPropertiesRegistry();
    EXPECT_EQ (projectPropertiesFor (&document), nullptr);
}
