#pragma once

#include <juce_core/juce_core.h>

/** Runs a program to its end with its standard output and error in one log file, in a working
    folder of its own and with HOME pointing there (a plug-in it loads keeps its settings there).
    A program that outlives the deadline is killed. */
struct ChildProgramRun
{
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;     // the exit status, or 128 + signal when a signal ended it
    juce::String output;   // the log file's text

    static ChildProgramRun run (const juce::StringArray& arguments, const juce::File& workingFolder,
                                const juce::File& logFile, juce::RelativeTime deadline);
};
