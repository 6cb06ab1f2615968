#pragma once

#include "ui/sidepanels/DetectedScalesChooserComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SideBar;

/** The modal popup below "Show Detected Scales": the candidates in a scrolling list. */
class DetectedScalesChooser : public juce::Component
{
public:
    explicit DetectedScalesChooser (SideBar& owner);
    ~DetectedScalesChooser() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override   { return list.keyPressed (key); }
    void inputAttemptWhenModal() override                   { close (false); }

    /** Leaves the modal state and the side bar; apply keeps the highlighted scale chosen. */
    void close (bool apply);

    SideBar& sideBar;
    juce::Viewport viewport;
    DetectedScalesChooserComponent list;
};
