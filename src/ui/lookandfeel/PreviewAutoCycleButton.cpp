#include "ui/lookandfeel/PreviewAutoCycleButton.h"

PreviewAutoCycleButton::PreviewAutoCycleButton (Chooser& owner, int rowInChooser) : chooser (owner), row (rowInChooser)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void PreviewAutoCycleButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseEnter (e);
    chooser.setHoveredButton (this);
    chooser.chooserComponent().repaint();
}

void PreviewAutoCycleButton::mouseExit (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseExit (e);
    chooser.setHoveredButton (nullptr);
    chooser.chooserComponent().repaint();
}
