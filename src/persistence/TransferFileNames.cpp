/*
 * Builds WAV file names from a time stamp; the test for a taken name and its reservation happen
 * under one lock, so two threads asking within the same second get different names.
 */
#include "persistence/TransferFileNames.h"

#include <set>

namespace
{
    juce::CriticalSection transferNameLock;
    std::set<juce::String> transferNamesInUse;
}

juce::String TransferFileNames::stampOf (juce::Time time)
{
    return time.formatted ("%Y-%m-%d--%H-%M-%S");
}

juce::String TransferFileNames::reserve (const juce::File& folder, const juce::String& stamp)
{
    const juce::ScopedLock lock (transferNameLock);

    for (int counter = 0;; ++counter)
    {
        const auto name = counter == 0 ? stamp + ".wav" : stamp + "_" + juce::String (counter) + ".wav";
        // The set holds bare names, so a name reserved for one folder counts as taken in another.
        // An empty folder skips the disk test.
        const auto taken = transferNamesInUse.count (name) > 0
                        || (folder != juce::File() && folder.getChildFile (name).exists());

        if (! taken)
        {
            transferNamesInUse.insert (name);
            return name;
        }
    }
}

juce::String TransferFileNames::makeTransferFileName (const juce::File& folder)
{
    return reserve (folder, stampOf (juce::Time::getCurrentTime()));
}
