#pragma once

#include <juce_core/juce_core.h>

namespace juce { class Component; }

/** What a document's editor asks of the standalone program's panel that holds its documents:
    opening files, the recent files, closing and saving a document, quitting and the window's
    modified mark. A document is named by its editor's component. The standalone program's
    document panel implements it and is given to every editor it makes (MainComponent::Links);
    plug-in editors have none. Message thread, except where said. */
class DocumentPanelServices
{
public:
    virtual ~DocumentPanelServices() = default;

    virtual void showOpenDialog() = 0;

    /** Loads the path into the only, still empty document, else into a new one; whether it loaded. */
    virtual bool openDocument (const juce::String& path) = 0;

    /** The recent files, the latest first. */
    virtual juce::Array<juce::File> recentDocumentFiles() const = 0;

    /** Whether the editor's document is one of the panel's. */
    virtual bool holdsDocument (const juce::Component* documentEditor) const = 0;

    /** Closes the document after its save prompt (the program quits when none is left). */
    virtual void closeDocumentOf (juce::Component& documentEditor) = 0;

    /** Saves the document (Save As with asAnother or without a project path); the saved file
        becomes a recent file. */
    virtual void saveDocumentOf (juce::Component& documentEditor, bool asAnother) = 0;

    /** Asks the program to quit. */
    virtual void requestQuit() = 0;

    /** The window shows again whether any document is modified; the Async form may be called on
        any thread and does it on the message thread. */
    virtual void updateDocumentEdited() = 0;
    virtual void updateDocumentEditedAsync() = 0;
};
