#pragma once

#include "session/EditorMessage.h"

#include <atomic>

/** What an editing session asks of the view over it: messages to the user, the export's progress
    and the modified flag's change. The editor's view implements it; a session without a view
    (tests, drivers) shows nothing. Message thread, except where said. */
class SessionView
{
public:
    virtual ~SessionView() = default;

    /** Shows the message: a blocking one returns its result (EditorMessage's table) and, after
        "Set Path", the chosen path; one that does not wait returns 0 and answers through its callback. */
    virtual int showMessage (const EditorMessage& message, juce::String* chosenPath = nullptr) = 0;

    /** A modal progress panel over the view while an export runs, following the value (0 to 1). */
    virtual void showExportProgress (std::atomic<double>& progress) = 0;
    virtual void hideExportProgress() = 0;

    /** The session's modified flag changed. Any thread. */
    virtual void modifiedChanged() = 0;
};
