/*
 * Decides whether a document may close, and saves it when the user wants that. closeWithSavePrompt
 * waits for background work, lets an unmodified document go, and otherwise asks; save finds the
 * target, writes the project and records its path. Mind the opposite meanings of the results: true
 * from closeWithSavePrompt keeps the document open, while true from save means it was written.
 */
#include "DocumentClosePrompt.h"

#include "ProjectFileBridge.h"
#include "ui/editor/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    DocumentClosePrompt::Answer askInBox (const juce::String& title, const juce::String& text)
    {
        const int result = juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, title, text,
                                                                  "Yes", "No", "Cancel", nullptr, nullptr);
        // The box gives 1 for Yes, 2 for No and 0 for Cancel; anything but the first two keeps the
        // document open.
        switch (result)
        {
            case 1:  return DocumentClosePrompt::Answer::yes;
            case 2:  return DocumentClosePrompt::Answer::no;
            default: return DocumentClosePrompt::Answer::cancel;
        }
    }

    juce::File chooseInDialog (const juce::File& suggestion)
    {
        juce::FileChooser chooser ("Save...", suggestion, "*.vpf");
        return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
    }

    void showInBox (const juce::String& title, const juce::String& text)
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, text);
    }
}

DocumentClosePrompt::DocumentClosePrompt() : ask (askInBox), chooseSaveFile (chooseInDialog), showError (showInBox) {}

juce::String DocumentClosePrompt::titleFor (const DocumentFiles& files)
{
    const auto name = files.shownName();
    return name.isEmpty() ? juce::String ("Closing...") : "Closing \"" + name + "\"...";
}

bool DocumentClosePrompt::closeWithSavePrompt (MainComponent& document, DocumentFiles& files,
                                               const std::function<void()>& selectDocument)
{
    // Bounded: a document whose work never ends stays open instead of hanging the program.
    for (int step = 0; backgroundBusy != nullptr && backgroundBusy (document); ++step)
    {
        // With the default values the wait ends after 2500 steps of 2 ms, about 5 seconds plus the
        // time the checks take. The sleep blocks the message thread meanwhile.
        if (step >= maxWaitSteps)
        {
            showError ("Error", "The document is still busy and cannot be closed yet. Please try again.");
            return true;
        }

        juce::Thread::sleep (stepMs);
    }

    // Tested after the wait, so that a change made by the work just finished still leads to the
    // question.
    if (! document.isModified())
        return false;

    if (selectDocument != nullptr)
        selectDocument();

    switch (ask (titleFor (files), question))
    {
        case Answer::no:     return false;
        // A save that fails or is cancelled gives false, which is turned into true here, so the
        // unsaved document is not lost.
        case Answer::yes:    return ! save (document, files);
        case Answer::cancel: break;
    }

    return true;
}

bool DocumentClosePrompt::save (MainComponent& document, DocumentFiles& files)
{
    auto target = juce::File (files.projectPath);

    if (files.projectPath.isEmpty())
    {
        // A document opened from "take.wav" is offered "take.vpf" in the same folder.
        const auto suggestion = files.audioPath.isNotEmpty() ? juce::File (files.audioPath).withFileExtension (ProjectFileBridge::extension)
                                                             : juce::File();
        target = chooseSaveFile (suggestion);

        if (target == juce::File())
            return false;
    }

    juce::String error;

    if (! ProjectFileBridge::save (document, target, error))
    {
        showError ("Error", "Pelinor could not save the project.\n\n" + error);
        return false;
    }

    // Recorded only after a successful save; after a failed one, a document without a project file
    // is asked for a target again.
    files.projectPath = target.getFullPathName();

    if (onSaved != nullptr)
        onSaved (files.projectPath);

    return true;
}
