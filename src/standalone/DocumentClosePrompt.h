#pragma once

#include "DocumentFiles.h"

#include <juce_core/juce_core.h>

#include <functional>

class MainComponent;

/** The one place where the standalone program asks whether to save a document it closes.
    The questions go through replaceable functions, so tests answer them. Message thread. */
class DocumentClosePrompt
{
public:
    enum class Answer { cancel, yes, no };

    DocumentClosePrompt();

    /** Waits (bounded) for the document's background work, then, when it has unsaved changes,
        selects it and asks. Yes saves; a cancelled or failed save keeps the document open.
        Answers true when the document must stay open. */
    bool closeWithSavePrompt (MainComponent& document, DocumentFiles& files, const std::function<void()>& selectDocument);

    /** The title of the question: Closing "name"... , or Closing... without a name. */
    static juce::String titleFor (const DocumentFiles& files);

    /** Shows the question (Cancel / Yes / No). */
    std::function<Answer (const juce::String& title, const juce::String& text)> ask;

    /** The file to save a document without project file to; empty when the user cancelled. */
    std::function<juce::File (const juce::File& suggestion)> chooseSaveFile;

    /** Tells the user what went wrong. */
    std::function<void (const juce::String& title, const juce::String& text)> showError;

    /** Whether the document still runs work that must end before it is deleted. */
    std::function<bool (MainComponent& document)> backgroundBusy;

    /** How long the close waits for that work, in steps of stepMs. */
    int maxWaitSteps = 2500;
    static constexpr int stepMs = 2;

    static constexpr const char* question = "Do you want to save the changes?";

    /** Saves the document to its project file, or to the one the user chooses; false when it did
        not save (cancelled or failed, the user told). */
    bool save (MainComponent& document, DocumentFiles& files);

    /** Called after every successful save with the path written. */
    std::function<void (const juce::String& path)> onSaved;
};
