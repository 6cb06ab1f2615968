// Project files as the editor's view offers them: the save chooser, opening a project or audio
// file with its load messages, and the renderers whose audio files a loaded project could not find.

#include "ui/editor/MainComponent.h"

#include "analysis/AudioFileOpener.h"
#include "analysis/PitchTrackTask.h"
#include "persistence/SerializationInputStream.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    /** The extension is what follows the last dot, when that dot lies in the last path element. */
    juce::String extensionOf (const juce::String& path)
    {
        const int dot = path.lastIndexOfChar ('.');
        const int separator = std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
        return dot > separator ? path.substring (dot) : juce::String();
    }
}

//==============================================================================
bool MainComponent::saveProject()
{
    if (currentProjectPath.isEmpty())
        return showSaveProjectDialog();

    return saveProjectTo (currentProjectPath);
}

bool MainComponent::showSaveProjectDialog()
{
    auto initial = currentProjectPath;

    if (initial.isEmpty() && stateValues.mainAudioPath.isNotEmpty())
        initial = stateValues.mainAudioPath.upToLastOccurrenceOf (extensionOf (stateValues.mainAudioPath), false, false)
                  + projectExtension;

    const auto chosen = askForFile ({ "Save...", juce::File::isAbsolutePath (initial) ? juce::File (initial) : juce::File(),
                                      "*.vpf", true, false });

    // A chooser that confirms without a file leaves everything as it was.
    if (chosen == juce::File())
        return false;

    return saveProjectTo (chosen.getFullPathName());
}

//==============================================================================
bool MainComponent::openProjectFile (const juce::String& path, bool addToDocument)
{
    transportState = 0;
    playStateTime = juce::Time::getHighResolutionTicks();

    if (isStandalone())
        renderActive = false;

    // Only the exact, case-sensitive extension makes a project: "x.VPF" is opened as audio.
    if (extensionOf (path) == projectExtension)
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
        else if (! loaded && stateValues.audioOpenError.isNotEmpty())
            showMessage ({ EditorMessage::plain, "Error", "Could not read audio file...\n\n" + stateValues.audioOpenError, true, {} });

        if (loaded)
        {
            if (isStandalone())
                updateResamplingRatios();

            currentProjectPath = path;

            // No periodic update shows it in the standalone program: the document asks at once.
            if (isStandalone() && stateValues.missingRendererFiles.load())
                showMissingTransferFilesDialog();
        }

        return loaded;
    }

    if (! addToDocument && ! isStandalone())
        resetDocument();

    auto opened = juce::File::isAbsolutePath (path) ? AudioFileOpener::open (juce::File (path)) : AudioFileOpener::Opened {};

    if (! opened)
    {
        showMessage ({ EditorMessage::plain, "Error", unreadableAudioFileText (path, opened.reason), true, {} });
        return false;
    }

    if (! addToDocument)
        stateValues.mainAudioPath = path;

    PitchTrackResult request;
    request.sourceId = path;
    request.owner = this;
    request.isTransfer = addToDocument;

    if (addToDocument)
        request.transferPath = path;

    std::vector<HostObject> modifications { nullptr };
    std::vector<juce::String> modificationIds { juce::String() };
    std::vector<juce::String> sourceKeys { path };
    addPendingAnalyses (modifications, modificationIds, sourceKeys);

    if (auto* task = PitchTrackTask::getInstance())
    {
        task->queuePitchTrackRequest (request, std::move (opened.reader));
        task->startPendingPitchTrackJobs();
    }

    return true;
}

juce::String MainComponent::lastProjectPath() const
{
    const auto& path = currentProjectPath.isNotEmpty() ? currentProjectPath : stateValues.mainAudioPath;
    return path.isEmpty() ? juce::String() : missingFileMessage (path);
}

//==============================================================================
juce::String MainComponent::unreadableAudioFileText (const juce::String& path, const juce::String& reason)
{
    const auto name = missingFileMessage (path);
    return juce::String ("Could not read audio file...") + "\n\n" + (name.isNotEmpty() ? name : path) + "\n"
           + (reason.isNotEmpty() ? reason : juce::String ("no such file"));
}

void MainComponent::showDamagedDataMessage (bool waitForAnswer)
{
    showMessage ({ EditorMessage::warning, "Damaged Data...",
                   "Pelinor could not load the project because the data is damaged.", waitForAnswer, {} });
    stateValues.damaged = false;
    damagedData = false;
}

void MainComponent::showNewerVersionMessage (bool waitForAnswer)
{
    showMessage ({ EditorMessage::notice, "Version too old...",
                   juce::String ("Pelinor could not load the project ")
                       + "because it was saved with a newer version of Pelinor, "
                       + "please download the latest version of Pelinor from " + makerWebSite + ".",
                   waitForAnswer, {} });
    stateValues.newerVersion = false;
    newerVersion = false;
}

//==============================================================================
void MainComponent::showMissingTransferFilesDialog()
{
    auto pairs = parkedRendererPaths();
    const auto missing = findMissingSourceFiles (pairs);
    auto remaining = pairs;
    relinkSourcePaths (remaining, missing);

    if (remaining.empty())
    {
        // Only the renderers without audio go: the others belong to clips an undo may bring back.
        {
            const ScopedRenderLocks locks (this);

            for (const auto& [clipId, path] : pairs)
                if (const auto found = parkedTrackRenderers.find (clipId);
                    found != parkedTrackRenderers.end() && found->second->getSharedSource() == nullptr)
                    parkedTrackRenderers.erase (found);
        }

        stateValues.missingRendererFiles = false;
        missingTransferFiles = false;
        return;
    }

    juce::String text ("Could not find following Pelinor transfer files:\n\n");
    std::set<int32_t> listed;

    for (const auto& entry : remaining)
        listed.insert (entry.first);

    for (const auto clipId : listed)
        for (const auto& [id, path] : remaining)
            if (id == clipId)
                text << "    " << missingFileMessage (path) << "\n";

    text << "\nPlease copy these files to:\n\n    " << transferFolder.getFullPathName() << "\n\nand click Retry. \n\n"
         << "You can also set a directory where these audio files are located.";

    const juce::Component::SafePointer<MainComponent> alive (this);
    showMessage ({ EditorMessage::retryDiscardOrSetPath, "Error", text, false,
                   [alive] (int result, const juce::String& folder)
                   {
                       if (alive != nullptr)
                           alive->relinkPathCallback (result, folder);
                   } });
}

void MainComponent::relinkPathCallback (int result, const juce::String& chosenFolder)
{
    if (result == EditorMessage::setPath && chosenFolder.isNotEmpty())
    {
        const auto folder = juce::File::isAbsolutePath (chosenFolder) ? juce::File (chosenFolder) : juce::File();
        auto pairs = parkedRendererPaths();

        for (auto& entry : pairs)
            entry.second = folder.getChildFile (missingFileMessage (entry.second)).getFullPathName();

        relinkSourcePaths (pairs, findMissingSourceFiles (pairs));
    }
    else if (result == EditorMessage::discard)
    {
        {
            const ScopedRenderLocks locks (this);

            for (auto it = parkedTrackRenderers.begin(); it != parkedTrackRenderers.end();)
                it = it->second->getSharedSource() == nullptr ? parkedTrackRenderers.erase (it) : std::next (it);
        }

        stateValues.missingRendererFiles = false;
        missingTransferFiles = false;
        return;
    }

    showMissingTransferFilesDialog();
}

void MainComponent::relinkSourcePaths (std::vector<std::pair<int32_t, juce::String>>& entries,
                                       const std::set<int32_t>& stillMissing)
{
    bool restored = false;

    for (auto it = entries.begin(); it != entries.end();)
    {
        const auto [clipId, path] = *it;
        const auto parked = parkedTrackRenderers.find (clipId);

        if (stillMissing.count (clipId) != 0 || parked == parkedTrackRenderers.end())
        {
            ++it;
            continue;
        }

        // A file that is there but cannot be opened is still missing.
        auto opened = AudioFileOpener::open (juce::File (path));

        if (! opened)
        {
            ++it;
            continue;
        }

        {
            const ScopedRenderLocks locks (this);
            auto replacement = parked->second->copyWithSource (std::shared_ptr<juce::AudioFormatReader> (std::move (opened.reader)));
            replacement->name = path;
            parked->second = std::move (replacement);

            // The document's own audio file moved with it: a save stores where it is now.
            if (const auto stored = stateValues.rendererPaths.find (clipId);
                stored != stateValues.rendererPaths.end() && stored->second == stateValues.mainAudioPath && path != stored->second)
                stateValues.mainAudioPath = path;

            stateValues.rendererPaths[clipId] = path;
        }

        if (model.findRemovedClip (clipId) != nullptr)
            model.restoreClip (clipId);

        restored = true;
        it = entries.erase (it);
    }

    if (! restored)
        return;

    syncTrackRenderers();
    assignResynthesisEngines();

    if (trackPanel != nullptr)
    {
        getTrackPanelServices()->updateSize();
        getTrackPanelServices()->rebuildDisplayLists();
    }
}
