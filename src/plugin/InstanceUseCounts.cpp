/*
 * Keeps one counter per editor pointer in a map guarded by a spin lock. The counting calls go
 * through withCounter and do not create entries, so add must come first; after erase they return
 * false again.
 */
#include "InstanceUseCounts.h"

juce::SpinLock InstanceUseCounts::lock;
std::map<const MainComponent*, int32_t> InstanceUseCounts::counts;

void InstanceUseCounts::add (const MainComponent* editor)
{
    const juce::SpinLock::ScopedLockType scoped (lock);
    // Adding an editor twice keeps its running count.
    counts.try_emplace (editor, 0);
}

void InstanceUseCounts::erase (const MainComponent* editor)
{
    const juce::SpinLock::ScopedLockType scoped (lock);
    counts.erase (editor);
}

template <typename Operation>
bool InstanceUseCounts::withCounter (const MainComponent* editor, Operation&& operation) noexcept
{
    // The counter is changed before the lock is released: an entry erased right after the
    // look-up must never be touched.
    const juce::SpinLock::ScopedLockType scoped (lock);
    const auto found = counts.find (editor);

    if (found == counts.end())
        return false;

    // Runs under the spin lock, which is not re-entrant: an operation must stay short and not call
    // back into this class.
    operation (found->second);
    return true;
}

bool InstanceUseCounts::increment (const MainComponent* editor) noexcept
{
    return withCounter (editor, [] (int32_t& counter) { ++counter; });
}

bool InstanceUseCounts::decrement (const MainComponent* editor) noexcept
{
    return withCounter (editor, [] (int32_t& counter) { --counter; });
}

int32_t InstanceUseCounts::read (const MainComponent* editor) noexcept
{
    // Stays -1 when the editor has no entry.
    int32_t value = -1;
    withCounter (editor, [&value] (int32_t& counter) { value = counter; });
    return value;
}

size_t InstanceUseCounts::size() noexcept
{
    const juce::SpinLock::ScopedLockType scoped (lock);
    return counts.size();
}
