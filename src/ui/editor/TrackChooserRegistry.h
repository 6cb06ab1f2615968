#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class MainComponent;

/** What the track switcher's model tells about its rows. The side panels' track chooser
    implements it and registers it for its editor. Message thread. */
class TrackChooserModel
{
public:
    virtual ~TrackChooserModel() = default;

    /** The editors of the rows in the chooser's sort order (only the rows enabled as reference
        with onlyReferenceRows). */
    virtual std::vector<MainComponent*> sortedTracks (bool onlyReferenceRows) const = 0;

    virtual std::vector<juce::String> rowNames() const = 0;

    /** The index of the current row, -1 for none. */
    virtual int currentRow() const = 0;
};

/** The process-wide map from an editor to its track chooser's model. */
void registerTrackChooser (const MainComponent* editor, TrackChooserModel* chooser);
void unregisterTrackChooser (const MainComponent* editor);

/** The editors of the reference rows of the editor's chooser, last row first; empty without a chooser. */
std::vector<MainComponent*> trackChooserEntries (const MainComponent* editor);

/** The name of the chooser's current row; empty without a chooser or a valid current row. */
juce::String currentTrackName (const MainComponent* editor);
