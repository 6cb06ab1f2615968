/*
 * Draws a vertical scale with one line and label per whole kHz, keeping its position and height in
 * step with the component it listens to. setFrequencyRange supplies the range; labelCount then
 * decides how many labels paint asks labelY to place.
 */
#include "FrequencyBar.h"

#include "model/SaturatingInt.h"
#include "ui/lookandfeel/Palette.h"

#include <cmath>

void FrequencyBar::componentMovedOrResized (juce::Component& component, bool, bool)
{
    setBounds (0, component.getY(), rulerWidth, component.getHeight());
    repaint();
}

void FrequencyBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void FrequencyBar::setFrequencyRange (float bottomOffsetHz, float topHz)
{
    bottomFrequencyOffset = bottomOffsetHz;
    topFrequency = topHz;
    repaint();
}

int FrequencyBar::labelCount() const
{
    // A top below 1 kHz, or none at all, has no label and nothing to divide by.
    constexpr int mostLabels = 1000;
    const auto top = topFrequency / 1000.0f;
    if (! std::isfinite (top) || top < 1.0f || ! std::isfinite (bottomFrequencyOffset))
        return 0;
    // A top of 5500 Hz gives 5 labels.
    return std::min (mostLabels, saturatingInt (std::floor (top)));
}

float FrequencyBar::labelY (int kiloHertz) const
{
    const auto top = topFrequency / 1000.0f;
    const auto perKiloHertz = static_cast<float> (getHeight()) / top;
    // A negative offset lifts 0 Hz above the bottom edge. At height 100, top 5000 and offset -500,
    // a kHz takes 20 pixels, 0 Hz lies at 90 and 1 kHz at 69.5; the half pixel makes the line fill
    // one pixel row. The division needs a non-zero top, which labelCount ensures for paint.
    const auto y0 = static_cast<float> (getHeight()) + bottomFrequencyOffset / 1000.0f * perKiloHertz;
    return std::round (y0 - static_cast<float> (kiloHertz) * perKiloHertz) - 0.5f;
}

void FrequencyBar::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    g.setGradientFill ({ juce::Colour (Palette::grey28), 0.0f, 0.0f, juce::Colour (Palette::grey2D), 0.4f * w, 0.0f, false });
    g.fillRect (g.getClipBounds());

    constexpr int boxTop = 18, boxHeight = 20;
    g.setFont (labelFont);

    for (int i = 1; i <= labelCount(); ++i)
    {
        const auto y = labelY (i);
        g.setColour (juce::Colour (Palette::greyB4));
        g.drawText (juce::String (i) + " kHz", 0, saturatingInt (std::round (y)) - boxTop, rulerWidth, boxHeight,
                    juce::Justification::centred, true);
        g.setColour (juce::Colour (Palette::grey6E));
        g.drawLine (1.0f, y, w - 1.0f, y, 1.0f);
    }
}
