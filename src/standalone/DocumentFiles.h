#pragma once

#include <juce_core/juce_core.h>

/** What the standalone program knows of a document's files: the audio file opened as the
    document, the project file it was opened from or saved to, and whether anything is loaded. */
struct DocumentFiles
{
    juce::String audioPath;
    juce::String projectPath;
    bool fileLoaded = false;

    /** The project path when there is one, else the audio path. */
    juce::String shownPath() const   { return projectPath.isNotEmpty() ? projectPath : audioPath; }

    /** The last component of the shown path, empty without one. */
    juce::String shownName() const   { return shownPath().fromLastOccurrenceOf ("/", false, false); }

    /** The part of the path from its last "." on, empty without a "." after the last "/". */
    static juce::String extensionOf (const juce::String& path)
    {
        const auto name = path.fromLastOccurrenceOf ("/", false, false);
        return name.containsChar ('.') ? name.fromLastOccurrenceOf (".", true, false) : juce::String();
    }
};
