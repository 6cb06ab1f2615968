// Project files as the editor's view offers them: the save chooser, opening a project or audio
// file with its load messages, and the renderers whose audio files a loaded project could not find.

#include "ui/editor/MainComponent.h"

#include "analysis/AudioFileOpener.h"
#include "analysis/PitchTrackTask.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    /** The extension is what follows the last dot, when that dot lies in the last path element. */
    juce::String extensionOf (const juce::String& path)
    {
        // A missing character gives -1, so "take.wav" yields ".wav" with its dot, while
        // "/a.b/take" yields nothing because its last dot comes before the last separator. Both
        // separators count, since a path may stem from another system.
        const int dot = path.lastIndexOfChar ('.');
        const int separator = std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
        return dot > separator ? path.substring (dot) : juce::String();
    }
}

//==============================================================================
bool MainComponent::saveProject()
{
    // False means that nothing was saved, whether the chooser was cancelled or the write failed;
    // closeWithSavePrompt relies on this to keep the document open.
    if (session.currentProjectPath.isEmpty())
        return showSaveProjectDialog();

    return session.saveProjectTo (session.currentProjectPath);
}

bool MainComponent::showSaveProjectDialog()
{
    auto initial = session.currentProjectPath;

    // A document never saved is offered a name beside its audio file: "/music/song.wav" becomes
    // "/music/song" plus the project extension.
    if (initial.isEmpty() && session.stateValues.mainAudioPath.isNotEmpty())
        initial = session.stateValues.mainAudioPath.upToLastOccurrenceOf (extensionOf (session.stateValues.mainAudioPath), false, false)
                  + session.projectExtension;

    const auto chosen = askForFile ({ "Save...", juce::File::isAbsolutePath (initial) ? juce::File (initial) : juce::File(),
                                      "*.vpf", true, false });

    // A chooser that confirms without a file leaves everything as it was.
    if (chosen == juce::File())
        return false;

    return session.saveProjectTo (chosen.getFullPathName());
}

//==============================================================================
bool MainComponent::openProjectFile (const juce::String& path, bool addToDocument)
{
    // The transport is stopped first, before any branch below can replace or extend the document.
    session.transportState = 0;
    session.playStateTime = juce::Time::getHighResolutionTicks();

    if (session.isStandalone())
        session.renderActive = false;

    // Only the exact, case-sensitive extension makes a project: "x.VPF" is opened as audio.
    if (extensionOf (path) == session.projectExtension)
        return session.openProject (path);

    if (! addToDocument && ! session.isStandalone())
        session.resetDocument();

    // A path that is not absolute never reaches the file system; the empty result takes the same
    // error branch as an unreadable file.
    auto opened = juce::File::isAbsolutePath (path) ? AudioFileOpener::open (juce::File (path)) : AudioFileOpener::Opened {};

    if (! opened)
    {
        showMessage ({ EditorMessage::plain, "Error", unreadableAudioFileText (path, opened.reason), true, {} });
        return false;
    }

    // Set only after the file has opened, so a failed attempt does not change the main audio path.
    if (! addToDocument)
        session.stateValues.mainAudioPath = path;

    PitchTrackResult request;
    request.sourceId = path;
    request.owner = &session;
    request.isTransfer = addToDocument;

    if (addToDocument)
        request.transferPath = path;

    // The three lists run in parallel, one entry each: a plain file has no host object and no
    // modification id, and its path is the key. They are registered before the request is queued,
    // ahead of any job for it.
    std::vector<HostObject> modifications { nullptr };
    std::vector<juce::String> modificationIds { juce::String() };
    std::vector<juce::String> sourceKeys { path };
    session.addPendingAnalyses (modifications, modificationIds, sourceKeys);

    if (auto* task = PitchTrackTask::getInstance())
    {
        // The reader moves to the task here, so opened must not be used for reading afterwards.
        task->queuePitchTrackRequest (request, std::move (opened.reader));
        task->startPendingPitchTrackJobs();
    }

    // True means the file could be read; its pitch analysis was at most started and may still be
    // running.
    return true;
}

juce::String MainComponent::lastProjectPath() const
{
    // Gives a file name, not a path: that of the project, else of the main audio file, else an
    // empty string, which closeWithSavePrompt turns into a title without a name.
    const auto& path = session.currentProjectPath.isNotEmpty() ? session.currentProjectPath : session.stateValues.mainAudioPath;
    return path.isEmpty() ? juce::String() : missingFileMessage (path);
}

//==============================================================================
juce::String MainComponent::unreadableAudioFileText (const juce::String& path, const juce::String& reason)
{
    // A path that ends in a separator leaves no name, and then the whole path is shown instead.
    const auto name = missingFileMessage (path);
    return juce::String ("Could not read audio file...") + "\n\n" + (name.isNotEmpty() ? name : path) + "\n"
           + (reason.isNotEmpty() ? reason : juce::String ("no such file"));
}

//==============================================================================
void MainComponent::transferFilesMissing()
{
    showMissingTransferFilesDialog();
}

// Tries to relink before it asks, and relinkPathCallback leads back here after every answer but
// discard. The cycle ends when no entry remains or the user discards.
void MainComponent::showMissingTransferFilesDialog()
{
    auto pairs = session.parkedRendererPaths();
    const auto missing = findMissingSourceFiles (pairs);
    // The full list is kept beside the shrinking one, because the clean-up below walks over every
    // parked renderer, including those just relinked.
    auto remaining = pairs;
    relinkSourcePaths (remaining, missing);

    if (remaining.empty())
    {
        // Only the renderers without audio go: the others belong to clips an undo may bring back.
        {
            const ScopedRenderLocks locks (&session);

            for (const auto& [clipId, path] : pairs)
                if (const auto found = session.parkedTrackRenderers.find (clipId);
                    found != session.parkedTrackRenderers.end() && found->second->getSharedSource() == nullptr)
                    session.parkedTrackRenderers.erase (found);
        }

        session.stateValues.missingRendererFiles = false;
        session.missingTransferFiles = false;
        return;
    }

    juce::String text ("Could not find following Pelinor transfer files:\n\n");
    // The set sorts the clip ids and drops repeats, so files are listed by clip: entries for clips
    // 5, 3, 5 appear as the one of 3, then both of 5.
    std::set<int32_t> listed;

    for (const auto& entry : remaining)
        listed.insert (entry.first);

    for (const auto clipId : listed)
        for (const auto& [id, path] : remaining)
            if (id == clipId)
                text << "    " << missingFileMessage (path) << "\n";

    text << "\nPlease copy these files to:\n\n    " << session.transferFolder.getFullPathName() << "\n\nand click Retry. \n\n"
         << "You can also set a directory where these audio files are located.";

    // The box does not block, so the editor may be gone by the time it is answered; the pointer is
    // then null and the answer is dropped.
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
        auto pairs = session.parkedRendererPaths();

        // Only the folder changes, the file name stays: "D:\old\take.wav" with the chosen folder
        // "/audio" becomes "/audio/take.wav".
        for (auto& entry : pairs)
            entry.second = folder.getChildFile (missingFileMessage (entry.second)).getFullPathName();

        relinkSourcePaths (pairs, findMissingSourceFiles (pairs));
    }
    else if (result == EditorMessage::discard)
    {
        {
            const ScopedRenderLocks locks (&session);

            // Erasing invalidates the iterator, so the loop continues from the one erase returns.
            // Renderers that have their audio stay parked.
            for (auto it = session.parkedTrackRenderers.begin(); it != session.parkedTrackRenderers.end();)
                it = it->second->getSharedSource() == nullptr ? session.parkedTrackRenderers.erase (it) : std::next (it);
        }

        session.stateValues.missingRendererFiles = false;
        session.missingTransferFiles = false;
        return;
    }

    // Reached by a retry as well as by a chosen folder: it searches again and either finishes or
    // asks about what is still missing.
    showMissingTransferFilesDialog();
}

// Works on entries in place: each renderer that gets its audio back is removed, so what is left
// afterwards could not be relinked. An id in stillMissing skips all entries of that clip.
void MainComponent::relinkSourcePaths (std::vector<std::pair<int32_t, juce::String>>& entries,
                                       const std::set<int32_t>& stillMissing)
{
    bool restored = false;

    for (auto it = entries.begin(); it != entries.end();)
    {
        const auto [clipId, path] = *it;
        const auto parked = session.parkedTrackRenderers.find (clipId);

        if (stillMissing.count (clipId) != 0 || parked == session.parkedTrackRenderers.end())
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
            // The file was opened before the locks are taken, so rendering is held up only for the
            // swap and not for disk access.
            const ScopedRenderLocks locks (&session);
            auto replacement = parked->second->copyWithSource (std::shared_ptr<juce::AudioFormatReader> (std::move (opened.reader)));
            replacement->name = path;
            parked->second = std::move (replacement);

            // The document's own audio file moved with it: a save stores where it is now.
            if (const auto stored = session.stateValues.rendererPaths.find (clipId);
                stored != session.stateValues.rendererPaths.end() && stored->second == session.stateValues.mainAudioPath && path != stored->second)
                session.stateValues.mainAudioPath = path;

            // Written after the comparison above, which needs the old stored path to recognise the
            // main audio file.
            session.stateValues.rendererPaths[clipId] = path;
        }

        // A clip that was removed from the model returns once its audio is found, before the
        // renderers are synced below.
        if (session.model.findRemovedClip (clipId) != nullptr)
            session.model.restoreClip (clipId);

        restored = true;
        it = entries.erase (it);
    }

    if (! restored)
        return;

    // Done once after the loop, however many files were found. The renderers are matched to the
    // restored clips first, then engines are assigned.
    session.syncTrackRenderers();
    session.assignResynthesisEngines();

    if (trackPanel != nullptr)
    {
        getTrackPanelServices()->updateSize();
        getTrackPanelServices()->rebuildDisplayLists();
    }
}
