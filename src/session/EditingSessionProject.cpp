// Project files as the session writes them: a container around the state stream, written
// through a temporary file beside the target; and the parked renderers a project left without audio.

#include "session/EditingSession.h"

#include "persistence/FileReplacement.h"
#include "persistence/SerializationOutputStream.h"
#include "resynthesis/TrackRenderState.h"

namespace
{
    constexpr int projectStreamBufferBytes = 16384;

    bool writeProjectFile (EditingSession& session, const juce::File& file)
    {
        juce::FileOutputStream out (file, projectStreamBufferBytes);

        if (! out.openedOk())
            return false;

        bool complete = false;
        {
            SerializationOutputStream container (&out);
            session.writeState (container);
            container.flush();
            complete = container.succeeded();
        }

        out.flush();

        // A short write (a full disk, a size limit) still reports success: the size tells.
        return complete && out.getStatus().wasOk() && file.getSize() == out.getPosition();
    }
}

//==============================================================================
bool EditingSession::saveProjectTo (const juce::String& path)
{
    const bool wasModified = isModified();
    juce::String error = "not an absolute path: " + path;

    const bool saved = juce::File::isAbsolutePath (path)
                       && FileReplacement::write (juce::File (path),
                                                  [this] (const juce::File& file) { return writeProjectFile (*this, file); },
                                                  error);

    if (! saved)
    {
        // writeState cleared the flag, but nothing was saved.
        setModified (wasModified);
        if (view != nullptr)
            view->showMessage ({ EditorMessage::plain, "Error", "Could not save the project:\n\n" + error, true, {} });
        return false;
    }

    currentProjectPath = path;
    return true;
}

//==============================================================================
std::vector<std::pair<int32_t, juce::String>> EditingSession::parkedRendererPaths() const
{
    std::vector<std::pair<int32_t, juce::String>> pairs;

    for (const auto& [clipId, state] : parkedTrackRenderers)
    {
        if (state->getSharedSource() != nullptr)
            continue;

        const auto stored = stateValues.rendererPaths.find (clipId);
        pairs.emplace_back (clipId, stored != stateValues.rendererPaths.end() ? stored->second : state->name);
    }

    return pairs;
}
