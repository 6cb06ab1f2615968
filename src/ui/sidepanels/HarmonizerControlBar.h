#pragma once

#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/VoiceButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TrackPanel;

/** The harmony mode's tool bar over the track panel: two radio tools (subtract from or add to
    the harmony timeline by dragging) and two commands, Clear and Expand, each one "Harmony
    Timeline" step of the document. The track panel places, shows and hides it. Message thread. */
class HarmonizerControlBar : public juce::Component
{
public:
    /** The track panel owns the bar and outlives it. */
    explicit HarmonizerControlBar (TrackPanel& owningPanel);
    ~HarmonizerControlBar() override = default;

    /** Empties the timeline that the harmony mode edits, as one step. */
    void clearClicked();

    /** Makes that timeline one range over the whole arrangement, as one step. */
    void expandClicked();

    /** Whether drags add to the timeline (the add tool is on) rather than subtract from it. */
    bool addsRanges() const   { return addToolButton.getToggleState(); }

    void resized() override;
    void paint (juce::Graphics& g) override;

    static constexpr int toolRadioGroup = 4001;
    static constexpr juce::uint32 fillColour = Palette::grey28AlphaE6, outlineColour = Palette::grey23;

    HarmonizerMinusButton subtractToolButton;
    HarmonizerPlusButton addToolButton;
    HarmonizerClearButton clearButton;
    HarmonizerExpandButton expandButton;

private:
    /** Repaints the panel and lets the overview redraw after a timeline command. */
    void timelineChanged();

    TrackPanel& trackPanel;

    JUCE_DECLARE_NON_COPYABLE (HarmonizerControlBar)
};
