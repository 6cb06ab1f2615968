#pragma once

#include <juce_core/juce_core.h>

class MainComponent;

/** The standalone program's reading and writing of ".vpf" project files, in one place until the
    editor's own project open and save take it over: a project file is the serialization container
    around one editor state stream. Message thread. */
class ProjectFileBridge
{
public:
    enum class Outcome { opened, damaged, newerVersion, refused };

    /** Reads the project into the editor. */
    static Outcome open (MainComponent& editor, const juce::File& file);

    /** Writes the editor's state beside the target and replaces the target only on success;
        error says why not. */
    static bool save (MainComponent& editor, const juce::File& file, juce::String& error);

    static constexpr const char* extension = ".vpf";
};
