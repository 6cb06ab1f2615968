#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Writes a file so that the target is either the old file or the complete new one.

    The content goes to a temporary file beside the target, which is renamed over the target only
    when writing succeeded; a failure leaves the target as it was and removes the temporary file.
    A target that exists and is not a regular file (a directory, a device, a pipe) is refused.
*/
class FileReplacement
{
public:
    /** Writes what the writer puts in the file it is given, then moves it to the target. The error
        says what failed, naming the target; empty on success. */
    static bool write (const juce::File& target, const std::function<bool (const juce::File&)>& writer,
                       juce::String& error);

    /** The two halves of write, for a writer that finishes later (on another thread): a fresh
        temporary file beside the target (no file, with the error, when the target is refused),
        then the rename over the target, which removes the temporary file when it fails. */
    static juce::File temporaryFileFor (const juce::File& target, juce::String& error);
    static bool replaceTarget (const juce::File& temporary, const juce::File& target, juce::String& error);

    /** The same for text. */
    static bool writeText (const juce::File& target, const std::string& text, juce::String& error);
};
