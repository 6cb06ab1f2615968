#pragma once

#include "session/EditorMessage.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

/** What an editing session asks of the view over it: messages to the user, the export's progress,
    the modified flag's change and the widgets' parts of the state stream. The editor's view implements it; a session without a view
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

    /** The side bar's and the harmony panel's parts of the state stream; a read answers false
        (or a negative voice count) for a damaged part. Caller's thread. */
    virtual void writeVoiceState (juce::OutputStream& output) = 0;
    virtual bool readVoiceState (juce::InputStream& input) = 0;
    virtual void writeHarmonyState (juce::OutputStream& output) = 0;
    virtual int32_t readHarmonyState (juce::InputStream& input) = 0;

    /** Around a state read: before it the view drops previews of the notes that go, after a read
        that replaced the document it shows the new one. */
    virtual void documentWillBeReplaced() = 0;
    virtual void documentReplaced() = 0;

    /** Clips whose source was gone were dropped; the view checks its current clip. */
    virtual void trackDataCollected() = 0;

    /** Around a clip's deletion: before it the view drops its transient edits; after it, still
        under the render locks, it refreshes what shows the clips. */
    virtual void clipWillBeDeleted() = 0;
    virtual void clipDeleted() = 0;

    /** The processing regions changed; the view repaints what shows them. */
    virtual void processingRegionsChanged() = 0;
};
