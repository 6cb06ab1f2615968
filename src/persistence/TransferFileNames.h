#pragma once

#include <juce_core/juce_core.h>

/** Unique names for transfer recordings: the local time stamp, then "_1", "_2", ... when the name
    is taken by a file in the folder or was handed out before in this process (names are never
    given back, even when their file was deleted). Any thread; one lock for the whole process. */
class TransferFileNames
{
public:
    /** "%Y-%m-%d--%H-%M-%S" of the time. */
    static juce::String stampOf (juce::Time time);

    /** The first free name of the stamp in the folder, reserved for this process. */
    static juce::String reserve (const juce::File& folder, const juce::String& stamp);

    /** reserve (folder, stampOf (now)). */
    static juce::String makeTransferFileName (const juce::File& folder);
};
