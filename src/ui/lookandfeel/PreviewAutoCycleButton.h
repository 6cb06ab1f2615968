#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A radio row of the preview and auto-cycle chooser, drawn by the chooser's look. Hovering it
    marks it as the chooser's hovered button and repaints the whole chooser. */
class PreviewAutoCycleButton : public juce::ToggleButton
{
public:
    /** The chooser's side of the hover: it keeps the pointer and redraws its rows. */
    class Chooser
    {
    public:
        virtual ~Chooser() = default;
        virtual void setHoveredButton (PreviewAutoCycleButton* button) = 0;
        virtual juce::Component& chooserComponent() = 0;
    };

    PreviewAutoCycleButton (Chooser& owner, int rowInChooser);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    Chooser& chooser;
    const int row;
};
