#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

class MainComponent;

/** How many audio callbacks serve each plug-in editor at this moment. An entry lives from the
    construction of the plug-in object that embeds the editor to just before the editor goes; the
    audio threads only look entries up and change counters, they never add or erase one.

    Every lookup, insertion and erasure happens under one short lock; a counter is read or changed
    within the same hold as its look-up, so an entry erased by the message thread is never
    touched afterwards. */
class InstanceUseCounts
{
public:
    /** Adds an entry with counter 0 unless the editor has one (message thread). */
    static void add (const MainComponent* editor);

    /** Erases the editor's entry (message thread, before the editor is destroyed). */
    static void erase (const MainComponent* editor);

    /** The audio callback around serving an editor; false, changing nothing, without an entry. */
    static bool increment (const MainComponent* editor) noexcept;
    static bool decrement (const MainComponent* editor) noexcept;

    /** The counter, or -1 without an entry. */
    static int32_t read (const MainComponent* editor) noexcept;

    static size_t size() noexcept;

private:
    template <typename Operation>
    static bool withCounter (const MainComponent* editor, Operation&& operation) noexcept;

    static juce::SpinLock lock;
    static std::map<const MainComponent*, int32_t> counts;
};
