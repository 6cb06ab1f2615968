// The one place where the editor's message boxes and file questions are shown.

#include "ui/editor/MainComponent.h"

#include "ui/editor/InfoWindow.h"

namespace
{
    // The box's results per kind (OK 0; kind 3 "Cancel" -1, "Set Path" 0) in EditorMessage's terms.
    int editorResultOf (int kind, int boxResult)
    {
        // Kinds are compared by their order: those up to notice offer no choice, so whatever
        // number the box gives becomes ok.
        if (kind <= EditorMessage::notice)
            return EditorMessage::ok;

        if (kind == EditorMessage::cancelOrSetPath)
            return boxResult == 0 ? EditorMessage::setPath : EditorMessage::cancel;

        return boxResult;
    }
}

void MainComponent::answerMessage (int result, MainComponent* owner, InfoWindow* box)
{
    if (owner == nullptr)
        return;

    // The box pointer is the key, so an answer reaches the caller that opened this very box; a box
    // without an entry is ignored.
    const auto found = owner->messageAnswers.find (box);
    if (found == owner->messageAnswers.end())
        return;

    auto answer = std::move (found->second);
    // The entry leaves the map before the answer runs, because the answer may open another message
    // and so write to the same map.
    owner->messageAnswers.erase (found);

    if (answer)
        answer (editorResultOf (box->getType(), result), box->selectedPath);
}

int MainComponent::showMessage (const EditorMessage& message, juce::String* chosenPath)
{
    juce::String path;
    int result = 0;

    if (auto handler = messageHandler)
    {
        result = handler (message, path);
    }
    else if (message.blocking)
    {
        const auto shown = showInfoWindow (message.kind, message.title, message.text, true);
        result = editorResultOf (message.kind, shown.result);
        path = shown.selectedPath;
    }
    else
    {
        showInfoWindow (message.kind, message.title, message.text, false, answerMessage);

        // The new box is taken to be the last one in openMessageBoxes; without this entry
        // answerMessage would find nothing to call.
        if (! openMessageBoxes.empty())
            messageAnswers[openMessageBoxes.back().get()] = message.onResult;

        return 0;
    }

    if (chosenPath != nullptr)
        *chosenPath = path;

    // A handler's result for a non-blocking message goes to onResult at once, unless it is
    // answeredLater.
    if (! message.blocking && message.onResult && result != EditorMessage::answeredLater)
        message.onResult (result, path);

    return message.blocking ? result : 0;
}

juce::File MainComponent::askForFile (const FileQuestion& question)
{
    if (auto handler = fileQuestionHandler)
        return handler (question);

#if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser chooser (question.title, question.initialFile, question.pattern, true);

    if (question.folder)
        return chooser.browseForDirectory() ? chooser.getResult() : juce::File();

    if (question.save)
        return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();

    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
#else
    // Without modal loops no chooser can wait for the user, so the caller gets the same empty file
    // as after a cancel.
    return {};
#endif
}
