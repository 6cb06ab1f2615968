/*
 * Draws the lasso as a filled box under a 1.5-pixel outline, asking the lasso component for both
 * colours so that colours set on it take precedence.
 */
#include "ui/lookandfeel/LassoLookAndFeel.h"

#include "ui/lookandfeel/PelinorFonts.h"

LassoLookAndFeel::LassoLookAndFeel()
{
    PelinorFonts::applyTo (*this);
}

void LassoLookAndFeel::drawLasso (juce::Graphics& g, juce::Component& lasso)
{
    static constexpr int fillColourId = 0x1000440, outlineColourId = 0x1000441;
    const auto bounds = lasso.getLocalBounds().toFloat();
    g.setColour (lasso.findColour (fillColourId));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (lasso.findColour (outlineColourId));
    g.drawRoundedRectangle (bounds, 4.0f, 1.5f);
}
