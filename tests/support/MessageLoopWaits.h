#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** Waits on the message loop for a condition instead of for a fixed time. The deadline is a guard
    against a stuck test, never a figure the test measures: callers assert the result, so a
    condition that does not come fails the test instead of passing on a guess. Header only, so that
    the plug-in host's test program, which links nothing of the shared code, uses it as well. */
namespace MessageLoopWaits
{
    inline constexpr int deadlineMs = 30000;

    /** Runs the message loop until the condition holds; false when it still does not once the
        deadline has passed. */
    inline bool runUntil (const std::function<bool()>& condition, int giveUpAfterMs = deadlineMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + giveUpAfterMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return condition();

            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        return true;
    }

    /** Delivers every message posted before the call (posted messages run in order: a marker
        posted last says when the earlier ones have run); false if the marker did not run by the
        deadline. */
    inline bool runPostedMessages (int giveUpAfterMs = deadlineMs)
    {
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        return runUntil ([delivered] { return *delivered; }, giveUpAfterMs);
    }
}
