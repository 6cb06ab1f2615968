/*
 * Stops the document's transport and then loads a file by one of two routes. A project is read at
 * once, and its outcome decides between success and one of three messages. Audio is only opened
 * and checked here, then handed to the pitch tracking task, so true from that route means queued,
 * not analysed. The paths in files are set only once a route has succeeded that far, so a failed
 * load leaves them unchanged.
 */
#include "DocumentLoader.h"

#include "ProjectFileBridge.h"
#include "analysis/AudioFileOpener.h"
#include "analysis/PitchTrackTask.h"
#include "ui/editor/MainComponent.h"

namespace
{
    juce::String newerVersionText()
    {
        return juce::String ("Pelinor could not load the project ") + "because it was saved with a newer version of Pelinor, "
               + "please download the latest version of Pelinor from " + "https://pelinor.example" + ".";
    }
}

bool DocumentLoader::load (MainComponent& document, DocumentFiles& files, const juce::String& path, const ShowMessage& showMessage)
{
    // A load starts from a stopped transport at the beginning.
    document.transportState = 0;
    document.renderActive = false;
    document.playHeadPosition = 0;

    // The comparison is exact: "a.vpf" is a project, while "a.VPF" goes to the audio route.
    if (DocumentFiles::extensionOf (path) == ProjectFileBridge::extension)
        return loadProject (document, files, path, showMessage);

    return loadAudio (document, files, path, showMessage);
}

bool DocumentLoader::loadProject (MainComponent& document, DocumentFiles& files, const juce::String& path, const ShowMessage& showMessage)
{
    switch (ProjectFileBridge::open (document, juce::File (path)))
    {
        case ProjectFileBridge::Outcome::opened:
            document.updateResamplingRatios();
            files.projectPath = path;
            files.fileLoaded = true;
            return true;

        case ProjectFileBridge::Outcome::newerVersion:
            // The return value already carries the outcome, so the flag is reset before the
            // message and does not stay set in the document.
            document.stateValues.newerVersion = false;
            showMessage (newerVersionTitle, newerVersionText());
            return false;

        case ProjectFileBridge::Outcome::damaged:
            document.stateValues.damaged = false;
            showMessage (damagedTitle, damagedText);
            return false;

        // Leaves the switch for the general message below, the only one that names the path.
        case ProjectFileBridge::Outcome::refused:
            break;
    }

    showMessage ("Error", "Pelinor could not open the project " + path + ".");
    return false;
}

bool DocumentLoader::loadAudio (MainComponent& document, DocumentFiles& files, const juce::String& path, const ShowMessage& showMessage)
{
    auto* task = PitchTrackTask::getInstance();
    // A relative path gives an empty result and so ends in the same message as an unreadable file.
    auto opened = juce::File::isAbsolutePath (path) ? AudioFileOpener::open (juce::File (path)) : AudioFileOpener::Opened();

    // The order matters: the reader may be used only once opened has been found to hold one. A
    // file of zero samples is refused too, as it has nothing to analyse.
    if (task == nullptr || ! opened || opened.reader->lengthInSamples <= 0)
    {
        showMessage ("Error", unreadableAudioText);
        return false;
    }

    files.audioPath = path;
    files.fileLoaded = true;

    // The analysis owns the reader; the finished result reaches the editor through its intake,
    // which knows the source by its path.
    PitchTrackResult request;
    request.sourceId = path;
    request.owner = &document;
    // Entered before the request is queued, so the document already lists the path when a result
    // for it comes back.
    document.pendingAnalyses.push_back ({ nullptr, {}, path });
    // The reader is moved away here and must not be used through opened afterwards.
    task->queuePitchTrackRequest (request, std::move (opened.reader));
    task->startPendingPitchTrackJobs();
    return true;
}
