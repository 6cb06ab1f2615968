/*
 * Exercises the settings file through the shared objects that own it: the first acquire loads the
 * file, a change is saved after a delay, and the last release saves at once and destroys the
 * instance. Each test has a temporary home, so it starts without a settings file. Tests of damaged
 * input therefore write the file first and acquire afterwards. They expect default values, a copy
 * of the refused file, and a working file after the next save.
 */
#include "persistence/GlobalPropertiesFile.h"
#include "plugin/SharedObjects.h"
#include "support/TemporaryHome.h"
#include "ui/editor/UpdateChecker.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
    constexpr const char* key = "GuiBrightness";

    class SettingsFile : public ::testing::Test
    {
    protected:
        // The reference count is global to the process, so references left over by a test, or by
        // an ASSERT that ended it early, would reach the next one. TearDown runs before the
        // members are destroyed, so a save made by the last release still finds JUCE running and
        // the temporary home in place.
        void TearDown() override
        {
            while (SharedObjects::referenceCount() > 0)
                releaseSharedGlobals();
        }

        static juce::File settings() { return GlobalPropertiesFile::settingsFileLocation(); }

        // Runs the message loop until the settings file exists; the time it took, or -1.
        static double waitForSettingsFile()
        {
            // Five times the saving delay of three seconds, so a slow machine does not fail the
            // test.
            constexpr int giveUpAfterMs = 15000;
            constexpr int stepMs = 20;
            const auto start = juce::Time::getMillisecondCounterHiRes();

            while (! settings().existsAsFile())
            {
                if (juce::Time::getMillisecondCounterHiRes() - start > giveUpAfterMs)
                    return -1.0;

                // The saving timer is delivered by the message loop; just sleeping here would keep
                // the file from ever being written.
                juce::MessageManager::getInstance()->runDispatchLoopUntil (stepMs);
            }

            return juce::Time::getMillisecondCounterHiRes() - start;
        }

        juce::ScopedJuceInitialiser_GUI juce;
        TemporaryHome home;
    };
}

TEST_F (SettingsFile, LivesInTheApplicationDataFolderWithTheSharedOptions)
{
    // This is where JUCE puts it on Linux, below the temporary home; other platforms use other
    // folders.
    EXPECT_EQ (settings(), home.folder().getChildFile (".config/Pelinor/Pelinor.settings"));

    const auto options = makeSettingsFileOptions();
    EXPECT_EQ (options.applicationName, "Pelinor");
    EXPECT_EQ (options.filenameSuffix, "settings");
    EXPECT_EQ (options.folderName, "Pelinor");
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, nullptr);
}

TEST_F (SettingsFile, AChangeIsWrittenThreeSecondsLater)
{
    acquireSharedGlobals();
    getGlobalPropertiesFile().setValue (key, 20);
    EXPECT_FALSE (settings().existsAsFile()) << "written before the delay";

    const auto elapsed = waitForSettingsFile();
    ASSERT_GE (elapsed, 0.0) << "never written";
    // The delay is the lower bound the saving timer guarantees (a few ms of timer granularity aside).
    EXPECT_GE (elapsed, 3000.0 - 50.0);

    const auto xml = juce::parseXML (settings());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    const auto* value = xml->getChildByAttribute ("name", key);
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getStringAttribute ("val"), "20");
}

TEST_F (SettingsFile, TheLastReleaseSavesAtOnceAndTheNextFirstReferenceReadsItBack)
{
    // Two references, so that the first release below is not the last one and must not save.
    acquireSharedGlobals();
    acquireSharedGlobals();
    getGlobalPropertiesFile().setValue (key, -35);

    releaseSharedGlobals();
    EXPECT_FALSE (settings().existsAsFile()) << "saved by a release that was not the last";

    releaseSharedGlobals();
    EXPECT_TRUE (settings().existsAsFile()) << "the last release must save at once";
    EXPECT_EQ (GlobalPropertiesFile::getInstance(), nullptr);

    // The old instance is gone, so the value can only come from the file.
    acquireSharedGlobals();
    EXPECT_EQ (getGlobalPropertiesFile().getIntValue (key, 0), -35);
}

TEST_F (SettingsFile, ADamagedFileGivesDefaultsAndIsKeptAside)
{
    // The text breaks off inside the val attribute, so it names the key but is not valid XML.
    const juce::String damaged = "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"GuiBrightness\" val=";
    ASSERT_TRUE (settings().getParentDirectory().createDirectory());
    // The explicit line end keeps the line break as it is in the string, which the comparison with
    // the copy relies on.
    ASSERT_TRUE (settings().replaceWithText (damaged, false, false, "\n"));

    acquireSharedGlobals();
    auto& properties = getGlobalPropertiesFile();
    EXPECT_FALSE (properties.containsKey (key));
    EXPECT_EQ (properties.getIntValue (key, 7), 7);

    const auto copy = GlobalPropertiesFile::getInstance()->getDamagedFileCopy();
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_EQ (copy.loadFileAsString(), damaged);

    // Saving now writes a good file in place of the damaged one. The next load must read the 10
    // from it and report no damaged copy.
    properties.setValue (key, 10);
    releaseSharedGlobals();

    EXPECT_EQ (copy.loadFileAsString(), damaged) << "the damaged file must survive the next save";
    acquireSharedGlobals();
    EXPECT_EQ (getGlobalPropertiesFile().getIntValue (key, 0), 10);
    EXPECT_FALSE (GlobalPropertiesFile::getInstance()->getDamagedFileCopy().exists());
}

TEST_F (SettingsFile, ASecondDamagedFileDoesNotReplaceTheFirstCopy)
{
    ASSERT_TRUE (settings().getParentDirectory().createDirectory());
    juce::StringArray copies;

    // Both rounds go through the whole cycle of load and release, so the second copy is made while
    // the first still exists and needs a name of its own.
    for (const auto* text : { "not xml at all", "\x01\x02\x03" })
    {
        ASSERT_TRUE (settings().replaceWithText (text, false, false, "\n"));
        acquireSharedGlobals();
        copies.add (GlobalPropertiesFile::getInstance()->getDamagedFileCopy().getFullPathName());
        releaseSharedGlobals();
    }

    ASSERT_EQ (copies.size(), 2);
    EXPECT_NE (copies[0], copies[1]);
    EXPECT_EQ (juce::File (copies[0]).loadFileAsString(), "not xml at all");
    EXPECT_EQ (juce::File (copies[1]).loadFileAsString(), "\x01\x02\x03");
}

// Files the parser would choke on (stack, time, memory) are refused before it sees them: the
// program starts with defaults, the file is kept aside, and an automatic update check the user
// turned off stays off.
TEST_F (SettingsFile, HostileFilesStartWithDefaultsAndAreKeptAside)
{
    // The head holds two well-formed values with different fates: the brightness must be lost with
    // the rest of the file, while the -1, which turns the automatic check off, must be carried
    // over.
    const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"UpdateCheckInterval\" val=\"-1\"/>\n  <VALUE name=\"GuiBrightness\" val=\"20\"/>\n";
    const juce::String tail = "</PROPERTIES>\n";

    // The body is a function so that the large texts are built one at a time, when their case
    // runs, and not all together. The longest has 64 << 20 = 67108864 characters in a single
    // value.
    struct Case { const char* name; std::function<juce::String()> body; };
    const std::vector<Case> cases {
        { "30,000 levels of nesting", [] { return juce::String::repeatedString ("<a>", 30000) + juce::String::repeatedString ("</a>", 30000); } },
        { "a million values", []
          {
              juce::MemoryOutputStream text;
              for (int i = 0; i < 1000000; ++i)
                  text << "<VALUE name=\"k" << i << "\" val=\"1\"/>\n";
              return text.toString();
          } },
        { "a value of 64 MB", [] { return "<VALUE name=\"RecentFiles\" val=\"" + juce::String::repeatedString ("x", 64 << 20) + "\"/>\n"; } },
        { "100,000 entity references", [] { return "<VALUE name=\"RecentFiles\" val=\"" + juce::String::repeatedString ("&amp;", 100000) + "\"/>\n"; } },
        { "an entity declaration", [] { return juce::String ("<!DOCTYPE p [<!ENTITY a \"aaaaaaaa\">]>"); } },
    };

    ASSERT_TRUE (settings().getParentDirectory().createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = head + c.body() + tail;
        ASSERT_TRUE (settings().replaceWithText (text, false, false, "\n"));

        acquireSharedGlobals();
        auto& properties = getGlobalPropertiesFile();
        EXPECT_FALSE (properties.containsKey (key)) << "defaults did not take over";
        EXPECT_EQ (properties.getIntValue ("UpdateCheckInterval", 1), -1) << "the automatic check came back on";

        const auto copy = GlobalPropertiesFile::getInstance()->getDamagedFileCopy();
        ASSERT_TRUE (copy.existsAsFile());
        // The size stands in for the content, which would be costly to compare and unreadable in a
        // failure message.
        EXPECT_EQ (copy.getSize(), static_cast<juce::int64> (text.getNumBytesAsUTF8()));
        releaseSharedGlobals();
        // Removed after the release, so the next round has to produce a copy of its own.
        ASSERT_TRUE (copy.deleteFile());
    }
}

TEST_F (SettingsFile, AFarPastLastUpdateCheckLoadsAndMakesTheCheckDue)
{
    ASSERT_TRUE (settings().getParentDirectory().createDirectory());
    // The smallest int64 is a valid number, so the file must not count as damaged. Subtracting it
    // from the current time would overflow, so the check for being due cannot rest on a plain
    // difference.
    ASSERT_TRUE (settings().replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"LastUpdateCheck\" val=\""
                                             + juce::String (std::numeric_limits<juce::int64>::min()) + "\"/></PROPERTIES>\n",
                                             false, false, "\n"));
    acquireSharedGlobals();
    EXPECT_FALSE (GlobalPropertiesFile::getInstance()->getDamagedFileCopy().exists());
    EXPECT_TRUE (UpdateChecker::isAutomaticCheckDue (getGlobalPropertiesFile(), juce::Time::currentTimeMillis()));
}
