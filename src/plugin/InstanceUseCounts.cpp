#include "InstanceUseCounts.h"

juce::SpinLock InstanceUseCounts::lock;
std::map<const MainComponent*, std::atomic<int32_t>> InstanceUseCounts::counts;

void InstanceUseCounts::add (const MainComponent* editor)
{
    const juce::SpinLock::ScopedLockType scoped (lock);
    counts.try_emplace (editor, 0);
}

void InstanceUseCounts::erase (const MainComponent* editor)
{
    const juce::SpinLock::ScopedLockType scoped (lock);
    counts.erase (editor);
}

std::atomic<int32_t>* InstanceUseCounts::find (const MainComponent* editor) noexcept
{
    const juce::SpinLock::ScopedLockType scoped (lock);
    const auto found = counts.find (editor);
    return found != counts.end() ? &found->second : nullptr;
}

bool InstanceUseCounts::increment (const MainComponent* editor) noexcept
{
    auto* counter = find (editor);

    if (counter != nullptr)
        counter->fetch_add (1);

    return counter != nullptr;
}

bool InstanceUseCounts::decrement (const MainComponent* editor) noexcept
{
    auto* counter = find (editor);

    if (counter != nullptr)
        counter->fetch_sub (1);

    return counter != nullptr;
}

int32_t InstanceUseCounts::read (const MainComponent* editor) noexcept
{
    const auto* counter = find (editor);
    return counter != nullptr ? counter->load() : -1;
}

size_t InstanceUseCounts::size() noexcept
{
    const juce::SpinLock::ScopedLockType scoped (lock);
    return counts.size();
}
