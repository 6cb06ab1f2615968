#pragma once

#include <juce_core/juce_core.h>

/** What the analysis queue needs of an editor: which sources it shows, a progress overlay that
    blocks its input while its analyses run, and the hand-over of finished results. The editor
    implements it; every member is called on the message thread. */
class PitchTrackEditor
{
public:
    virtual ~PitchTrackEditor() = default;

    virtual bool isSourceOpen (const juce::String& sourceId) const = 0;

    /** Shows (or updates) the overlay: the panel titled title with text, centred, over an input
        blocker covering the editor. progress -1 shows the indeterminate bar. takeFocus is set the
        first time the overlay shows while the editor is on screen. */
    virtual void showAnalysisProgress (const juce::String& title, const juce::String& text, double progress,
                                       bool takeFocus) = 0;

    /** Removes the panel and the input blocker. */
    virtual void hideAnalysisProgress() = 0;

    /** Whether the editor is visible inside a showing parent, or is a desktop window not minimised. */
    virtual bool isOnScreen() const = 0;

    /** Takes the results of its sources that now exist. */
    virtual void refreshAfterPitchTracking() = 0;
};
