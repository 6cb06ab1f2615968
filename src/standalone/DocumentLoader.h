#pragma once

#include "DocumentFiles.h"

#include <functional>

class MainComponent;

/** Loads a file into a standalone document: a ".vpf" project (exact, case-sensitive extension)
    is read into the editor; anything else is opened as audio and queued for analysis, and its
    notes arrive when the analysis is done. The loader never closes the document: the caller does
    that after a failed load. Message thread. */
class DocumentLoader
{
public:
    using ShowMessage = std::function<void (const juce::String& title, const juce::String& text)>;

    static bool load (MainComponent& document, DocumentFiles& files, const juce::String& path, const ShowMessage& showMessage);

    static constexpr const char* unreadableAudioText = "Could not read audio file...";
    static constexpr const char* damagedTitle = "Damaged Data...";
    static constexpr const char* damagedText = "Pelinor could not load the project because the data is damaged.";
    static constexpr const char* newerVersionTitle = "Version too old...";

private:
    static bool loadProject (MainComponent& document, DocumentFiles& files, const juce::String& path, const ShowMessage& showMessage);
    static bool loadAudio (MainComponent& document, DocumentFiles& files, const juce::String& path, const ShowMessage& showMessage);
};
