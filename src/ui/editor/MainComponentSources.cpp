// Audio files a document names but that are not where they were, and the prompt that keeps
// unsaved changes when a standalone document closes.

#include "ui/editor/MainComponent.h"

#include "analysis/AudioFileOpener.h"
#include "session/ExportTask.h"
#include "resynthesis/TrackRenderState.h"

namespace
{
    /** A path written on the other kind of system: backslashes, or a drive letter, here. */
    bool isForeignPath (const juce::String& path)
    {
        if (juce::File::getSeparatorChar() == '\\')
            return path.containsChar ('/');

        return path.containsChar ('\\') || (path.length() >= 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':');
    }
}

std::set<int32_t> MainComponent::findMissingSourceFiles (const std::vector<std::pair<int32_t, juce::String>>& entries)
{
    std::set<int32_t> missing;

    for (const auto& [id, path] : entries)
    {
        if (path.isEmpty())
            continue;

        // Never touched on this file system: it names a file of another one.
        if (isForeignPath (path) || ! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
            missing.insert (id);
    }

    return missing;
}

juce::String MainComponent::missingFileMessage (const juce::String& path)
{
    const auto separator = path.startsWithChar ('/') ? "/" : "\\";
    return path.contains (separator) ? path.fromLastOccurrenceOf (separator, false, false) : path;
}

std::unique_ptr<juce::AudioFormatReader> MainComponent::reopenMissingSource (bool ask, bool attach)
{
    auto path = session.stateValues.mainAudioPath;
    auto name = missingFileMessage (path);
    const auto open = [] (const juce::String& p) -> std::unique_ptr<juce::AudioFormatReader>
    {
        if (p.isEmpty() || isForeignPath (p) || ! juce::File::isAbsolutePath (p))
            return nullptr;

        return std::move (AudioFileOpener::open (juce::File (p)).reader);
    };

    auto reader = open (path);

    if (! ask)
        return reader;

    while (reader == nullptr)
    {
        juce::String chosen;
        const int answer = showMessage ({ EditorMessage::cancelOrSetPath, "Error",
                                          "Could not find the source audio file:\n\n" + name
                                              + "\n\nYou can set a path where the audio file is located.",
                                          true, {} },
                                        &chosen);

        if (answer != EditorMessage::setPath || chosen.isEmpty())
            return nullptr;

        session.stateValues.mainAudioPath = chosen;
        name = juce::File::isAbsolutePath (chosen) ? juce::File (chosen).getFileName() : chosen;
        reader = open (chosen);
    }

    if (attach)
    {
        // One shared source for every renderer that has none; the last of them frees it.
        std::shared_ptr<juce::AudioFormatReader> shared (open (session.stateValues.mainAudioPath));
        const ScopedRenderLocks locks (&session);

        for (auto& [clipId, state] : session.trackRenderers)
            if (state->getSharedSource() == nullptr && shared != nullptr)
                state = state->copyWithSource (shared);
    }

    session.projectFlag = true;
    session.missingSources = false;
    session.stateValues.missingMainAudioFile = false;
    return reader;
}

bool MainComponent::closeWithSavePrompt()
{
    // The export thread needs nothing of the message thread to end.
    if (session.exportTask != nullptr && session.exportTask->isRunning())
    {
        session.exportTask->requestStop();
        session.exportTask->waitUntilFinished();
    }

    if (! session.isModified())
        return false;

    if (auto select = selectDocumentTab)
        select();

    const auto name = lastProjectPath();
    const auto title = name.isNotEmpty() ? "Closing \"" + name + "\"..." : juce::String ("Closing...");
    const int answer = showMessage ({ EditorMessage::cancelNoOrYes, title, "Do you want to save the changes?", true, {} });

    if (answer == EditorMessage::yes)
        return ! saveProject();   // a cancelled or failed save keeps the document open

    return answer == EditorMessage::cancel;
}
