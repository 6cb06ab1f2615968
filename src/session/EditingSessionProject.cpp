// Project files as the session writes and reads them: a container around the state stream, written
// through a temporary file beside the target; and the parked renderers a project left without audio.

#include "session/EditingSession.h"

#include "persistence/FileReplacement.h"
#include "persistence/SerializationInputStream.h"
#include "persistence/SerializationOutputStream.h"
#include "platform/ProductAddresses.h"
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

bool EditingSession::openProject (const juce::String& path)
{
    std::unique_ptr<juce::FileInputStream> file;

    if (juce::File::isAbsolutePath (path))
        file = std::make_unique<juce::FileInputStream> (juce::File (path));

    // The standalone program may close the tab of a failed open at once: its message waits
    // for the answer, so that it is read whatever becomes of the tab.
    const bool waitForAnswer = isStandalone();

    if (file == nullptr || ! file->openedOk())
    {
        showDamagedDataMessage (waitForAnswer);
        return false;
    }

    SerializationInputStream container (*file);

    if (container.isDamaged())
    {
        showDamagedDataMessage (waitForAnswer);
        return false;
    }

    const bool loaded = readState (container);

    if (stateValues.newerVersion.load())
        showNewerVersionMessage (waitForAnswer);
    else if (stateValues.damaged.load())
        showDamagedDataMessage (waitForAnswer);
    else if (! loaded && stateValues.audioOpenError.isNotEmpty() && view != nullptr)
        view->showMessage ({ EditorMessage::plain, "Error", "Could not read audio file...\n\n" + stateValues.audioOpenError, true, {} });

    if (loaded)
    {
        if (isStandalone())
            updateResamplingRatios();

        currentProjectPath = path;

        // No periodic update shows it in the standalone program: the document asks at once.
        if (isStandalone() && stateValues.missingRendererFiles.load() && view != nullptr)
            view->transferFilesMissing();
    }

    return loaded;
}

void EditingSession::showDamagedDataMessage (bool waitForAnswer)
{
    if (view != nullptr)
        view->showMessage ({ EditorMessage::warning, "Damaged Data...",
                             "Pelinor could not load the project because the data is damaged.", waitForAnswer, {} });
    stateValues.damaged = false;
    damagedData = false;
}

void EditingSession::showNewerVersionMessage (bool waitForAnswer)
{
    if (view != nullptr)
        view->showMessage ({ EditorMessage::notice, "Version too old...",
                             juce::String ("Pelinor could not load the project ")
                                 + "because it was saved with a newer version of Pelinor, "
                                 + "please download the latest version of Pelinor from " + webSite() + ".",
                             waitForAnswer, {} });
    stateValues.newerVersion = false;
    newerVersion = false;
}

juce::String EditingSession::webSite()
{
    return juce::String (PELINOR_WEB_SITE_ADDRESS).trimCharactersAtEnd ("/");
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
