#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The track panel's selection lasso as a rounded box in the lasso's own colours. */
class LassoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LassoLookAndFeel();

    void drawLasso (juce::Graphics&, juce::Component& lassoComp) override;
};
