#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One row of the clip order menu: a clip's name, drawn light on dark and inverted while the
    mouse is over it. The panel follows the highlight itself (the menu does not report it). */
class ClipOrderMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    ClipOrderMenuItem (int clipId, const juce::String& name);

    void getIdealSize (int& width, int& height) override;
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    int getClipId() const noexcept { return clipId; }

private:
    int clipId = 0;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipOrderMenuItem)
};
