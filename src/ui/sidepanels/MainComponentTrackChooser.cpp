/*
 * Keeps one track chooser row in a stream as three values, an int, an int64 and a bool, which the
 * reader takes back in that order and width. An owner without a chooser still gets a row, -1, -1
 * and false, so the layout stays the same.
 */
#include "ui/editor/MainComponent.h"

#include "ui/sidepanels/TrackChooser.h"
#include "ui/sidepanels/TrackChoosersByOwner.h"

void MainComponent::writeTrackChooserRow (const ProjectIdentifier* owner, MainComponent* editor, juce::OutputStream& output)
{
    if (const auto* chooser = trackChooserFor (owner))
    {
        chooser->writeTrackEntry (editor, output);
        return;
    }

    output.writeInt (-1);
    output.writeInt64 (-1);
    output.writeBool (false);
}

void MainComponent::readTrackChooserRow (const ProjectIdentifier* owner, MainComponent* editor, juce::InputStream& input)
{
    // The three values are consumed whatever follows, so the next block starts where it should.
    const auto customIndex = input.readInt();
    const auto lastUseMs = input.readInt64();
    const auto referenceEnabled = input.readBool();

    if (auto* chooser = trackChooserFor (owner))
        chooser->applyTrackEntry (editor, customIndex, lastUseMs, referenceEnabled);
}
