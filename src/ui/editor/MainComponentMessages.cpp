// The one place where the editor's message boxes and file questions are shown. Until the
// editor's own message box exists, the framework's alert window and file chooser stand in.

#include "ui/editor/MainComponent.h"

namespace
{
    int runAlertWindow (const EditorMessage& message)
    {
        juce::AlertWindow window (message.title, message.text, juce::MessageBoxIconType::NoIcon);
        const auto buttons = EditorMessage::buttonsOf (message.kind);

        // The window's return code is the button's index plus one.
        for (int i = 0; i < buttons.size(); ++i)
            window.addButton (buttons[i], i + 1);

#if JUCE_MODAL_LOOPS_PERMITTED
        const int index = window.runModalLoop() - 1;
        return EditorMessage::resultOfButton (message.kind, std::max (0, index));
#else
        return EditorMessage::resultOfButton (message.kind, 0);
#endif
    }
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
        result = runAlertWindow (message);

        if (result == EditorMessage::setPath && (message.kind == EditorMessage::cancelOrSetPath
                                                 || message.kind == EditorMessage::retryDiscardOrSetPath))
            path = askForFile ({ "Set Path...", {}, "*", false, message.kind == EditorMessage::retryDiscardOrSetPath })
                       .getFullPathName();
    }
    else
    {
        // A box that does not wait answers later, when the editor may be gone.
        const juce::Component::SafePointer<MainComponent> alive (this);
        auto copy = message;
        juce::MessageManager::callAsync ([alive, copy]
        {
            if (alive == nullptr)
                return;

            auto blockingCopy = copy;
            blockingCopy.blocking = true;
            juce::String chosen;
            const int answer = alive->showMessage (blockingCopy, &chosen);

            if (alive != nullptr && copy.onResult)
                copy.onResult (answer, chosen);
        });
        return 0;
    }

    if (chosenPath != nullptr)
        *chosenPath = path;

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
    return {};
#endif
}
