#pragma once

#include "ui/lookandfeel/ToolTipLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The plug-in window's tooltip window: the program's tooltip look, shown 1200 ms after the mouse
    stopped, and only while the shown editor's "Show Tooltips" option is on, except for components
    whose component ID contains "alwaysToolTip". Message thread. */
class ToolTip : public juce::TooltipWindow
{
public:
    ToolTip (juce::Component* parent, MainComponent* editorToFollow);
    ~ToolTip() override;

    juce::String getTipFor (juce::Component& component) override;

    /** Our filter before the framework's own rule (foreground process, no mouse button down, a
        tooltip client not blocked by a modal component). */
    bool allowsTipFor (const juce::Component& component) const;

    /** Whether the editor lets every tooltip client show its tip: it is registered and its
        "Show Tooltips" option is on. */
    static bool tipsSwitchedOn (const MainComponent* editor);

    /** Marks a component that shows its tip even while tooltips are switched off. */
    static bool alwaysShowsTip (const juce::Component& component);

    static constexpr int delayMs = 1200;
    static constexpr const char* alwaysShowMarker = "alwaysToolTip";

    ToolTipLookAndFeel look;

    /** While set no tip shows (the AAX window while the mouse is outside it). */
    bool suppressed = false;

    /** The editor whose option decides; the plug-in window keeps it equal to the editor it shows. */
    MainComponent* mainComponent = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ToolTip)
};
