#include "HostTransferFixture.h"
#include "HostWindow.h"

namespace
{
    constexpr int roundMs = 20;
    constexpr int quietRounds = 50;   // a second of the host's loop with nothing done

    /** What a VST3 host reads as "the plug-in's state changed": the component marked dirty, which
        the framework's hosting passes on as a change of the non-parameter state. */
    struct StateChangeCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                ++count;
        }

        int count = 0;
    };

    /** Real X input, as a user's: xdotool through the XTEST extension. */
    bool xdotool (const juce::StringArray& arguments)
    {
        juce::ChildProcess tool;
        juce::StringArray command { "xdotool" };
        command.addArray (arguments);

        if (! tool.start (command))
            return false;

        tool.waitForProcessToFinish (10000);
        return tool.getExitCode() == 0;
    }

    /** A fixed stretch of the host's loop: the checks that nothing is announced have no event to
        wait for, so they watch for a bounded time (a second is far longer than an answer takes). */
    void runLoop (int rounds)
    {
        for (int round = 0; round < rounds; ++round)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (roundMs);
    }
}

class PluginHostNotificationsGui : public HostTransferFixture
{
protected:
    /** The number of state changes the host heard while the keys went to the window, once the
        plug-in had time to answer them. */
    static int changesAfter (StateChangeCounter& counter, const juce::String& keys)
    {
        const auto before = counter.count;
        EXPECT_TRUE (xdotool ({ "key", "--delay", "50", keys }));
        runUntil ([&] { return counter.count > before; }, quietRounds, roundMs);
        runLoop (quietRounds / 5);
        return counter.count - before;
    }
};

// A host without ARA marks its project modified only when the plug-in says its state changed:
// after every edit, undo and redo the host hears it, and never while nothing changes.
TEST_F (PluginHostNotificationsGui, EveryEditUndoAndRedoTellsTheHostAndNothingElseDoes)
{
    juce::String failure;
    auto instance = recordVoice (failure);
    ASSERT_NE (instance, nullptr) << failure;

    StateChangeCounter counter;
    instance->addListener (&counter);
    {
        HostWindow::OpenWindow window (*instance);
        ASSERT_NE (window.editor, nullptr);
        runLoop (quietRounds);

        // Focus the plug-in's window with a click on its time ruler.
        ASSERT_TRUE (xdotool ({ "mousemove", "400", "60", "click", "1" }));
        runLoop (quietRounds);

        const auto settled = counter.count;
        runLoop (quietRounds);
        EXPECT_EQ (counter.count, settled) << "nothing changed, nothing is announced";

        ASSERT_TRUE (xdotool ({ "key", "ctrl+a" }));
        runLoop (quietRounds / 5);
        EXPECT_GE (changesAfter (counter, "Delete"), 1) << "the notes deleted";
        EXPECT_GE (changesAfter (counter, "ctrl+z"), 1) << "undone";
        EXPECT_GE (changesAfter (counter, "ctrl+y"), 1) << "redone";

        const auto done = counter.count;
        runLoop (quietRounds);
        EXPECT_EQ (counter.count, done) << "nothing changed, nothing is announced";
    }
    instance->removeListener (&counter);
}
