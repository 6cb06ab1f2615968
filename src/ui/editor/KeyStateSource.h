#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

/** Whether a key is down at this moment, asked of the system's key state. Held keys end when
    their release is seen here, so tests replace the system's answer with their own. Message thread. */
class KeyStateSource
{
public:
    using Test = std::function<bool (int keyCode)>;

    /** Letters count case-free: the framework reports them upper-case. */
    bool isKeyDown (int keyCode) const
    {
        return test != nullptr ? test (keyCode) : juce::KeyPress::isKeyCurrentlyDown (keyCode);
    }

    /** Null restores the system's answer. */
    void setTest (Test newTest)   { test = std::move (newTest); }

private:
    Test test;
};
