#include "StandaloneFixtures.h"

#include "persistence/GlobalPropertiesFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>

namespace
{
    constexpr int startTimeoutMs = 60000;
    constexpr int pollStepMs = 50;

    /** Sets an environment variable for the scope (the programs started meanwhile inherit it). */
    class ScopedEnvironmentVariable
    {
    public:
        ScopedEnvironmentVariable (const char* variableName, const juce::String& value) : name (variableName)
        {
            if (const char* old = std::getenv (name))
                previous = old;
            hadValue = std::getenv (name) != nullptr;
            ::setenv (name, value.toRawUTF8(), 1);
        }

        ~ScopedEnvironmentVariable()
        {
            if (hadValue)
                ::setenv (name, previous.toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }

    private:
        const char* name;
        juce::String previous;
        bool hadValue = false;
    };

    /** Polls an outside process's effect until it shows or the bound runs out. */
    bool waitFor (const std::function<bool()>& condition, int timeoutMs = startTimeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += pollStepMs)
        {
            if (condition())
                return true;
            juce::Thread::sleep (pollStepMs);
        }
        return condition();
    }

    /** A program this test started ends with the test, whatever assertion ended it early. */
    struct EndsWithTheTest
    {
        juce::ChildProcess& process;
        ~EndsWithTheTest()
        {
            if (process.isRunning())
                process.kill();
        }
    };
}

// The real program, twice: the second start hands its file to the first and ends.
TEST (SingleInstanceGui, SecondStartHandsItsFileToTheRunningProgram)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const TemporaryHome home;
    const auto runtime = home.folder().getChildFile ("runtime");
    ASSERT_TRUE (runtime.createDirectory());
    ASSERT_EQ (::chmod (runtime.getFullPathName().toRawUTF8(), S_IRWXU), 0);

    // A channel of this test's own, so that other programs of the user neither answer nor listen.
    const ScopedEnvironmentVariable channel ("XDG_RUNTIME_DIR", runtime.getFullPathName());
    const ScopedEnvironmentVariable fakeAudio ("PELINOR_FAKE_AUDIO", "1");
    const auto socket = runtime.getChildFile ("pelinor").getChildFile ("instance.sock");
    const auto voice = writeVoiceWav (home.folder().getChildFile ("handed over.wav"));

    juce::ChildProcess first;
    const EndsWithTheTest endFirst { first };
    ASSERT_TRUE (first.start (juce::StringArray (PELINOR_PROGRAM), 0));
    ASSERT_TRUE (waitFor ([&] { return socket.exists() || ! first.isRunning(); }));
    ASSERT_TRUE (first.isRunning()) << "the first start ended: " << first.getExitCode();

    juce::ChildProcess second;
    const EndsWithTheTest endSecond { second };
    ASSERT_TRUE (second.start (juce::StringArray (juce::String (PELINOR_PROGRAM), voice.getFullPathName()), 0));
    ASSERT_TRUE (second.waitForProcessToFinish (startTimeoutMs)) << "the second start kept running";
    EXPECT_EQ (second.getExitCode(), 0u);

    // The first one opened it: the file heads its recent files, which its settings file saves.
    const auto settings = GlobalPropertiesFile::settingsFileLocation();
    EXPECT_TRUE (waitFor ([&] { return settings.loadFileAsString().contains (voice.getFullPathName()); }))
        << settings.getFullPathName();
    EXPECT_TRUE (first.isRunning()) << "the running program stays";
}
