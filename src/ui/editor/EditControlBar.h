#pragma once

#include "ui/lookandfeel/EditButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TrackPanel;

/** The small bar that floats over the track panel while a pitch drawing or an overtone edit is
    pending: the cross discards it, the tick makes it permanent (the same as Escape and Return).
    The track panel owns it, places it and shows it. Message thread. */
class EditControlBar : public juce::Component
{
public:
    explicit EditControlBar (TrackPanel& panel);
    ~EditControlBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    EditOkButton okButton;
    EditClearButton discardButton;

private:
    TrackPanel& trackPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditControlBar)
};
