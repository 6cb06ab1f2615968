/*
 * Moves an editor's state to and from disk through a serialization container laid over a file
 * stream. Opening turns the flags of the container and the editor into one outcome, while saving
 * succeeds only when both the container and the stream report no error.
 */
#include "ProjectFileBridge.h"

#include "persistence/FileReplacement.h"
#include "persistence/SerializationInputStream.h"
#include "persistence/SerializationOutputStream.h"
#include "ui/editor/MainComponent.h"

ProjectFileBridge::Outcome ProjectFileBridge::open (MainComponent& editor, const juce::File& file)
{
    juce::FileInputStream input (file);

    if (! input.openedOk())
        return Outcome::refused;

    SerializationInputStream container (input);

    if (container.isDamaged())
        return Outcome::damaged;

    if (editor.readState (container))
        return Outcome::opened;

    // Tested before damage, so a state with both flags set counts as newer; with neither set it is
    // refused.
    if (editor.stateValues.newerVersion)
        return Outcome::newerVersion;

    return editor.stateValues.damaged ? Outcome::damaged : Outcome::refused;
}

bool ProjectFileBridge::save (MainComponent& editor, const juce::File& file, juce::String& error)
{
    const bool wasModified = editor.isModified();
    const bool written = FileReplacement::write (file, [&editor] (const juce::File& temporary)
    {
        juce::FileOutputStream output (temporary);

        if (! output.openedOk())
            return false;

        SerializationOutputStream container (&output);
        editor.writeState (container);
        // The container goes first, so that what it still holds reaches the stream before that is
        // flushed and its status read.
        container.flush();
        output.flush();
        return container.succeeded() && output.getStatus().wasOk();
    }, error);

    // Writing the state clears the flag; a save that did not reach the file must not.
    if (! written)
        editor.setModified (wasModified);

    return written;
}
