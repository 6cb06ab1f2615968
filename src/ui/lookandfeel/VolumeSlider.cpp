#include "ui/lookandfeel/VolumeSlider.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookGeometry.h"

VolumeSlider::VolumeSlider()
{
    setWantsKeyboardFocus (false);
}

void VolumeSlider::setLevel (float newLevel)
{
    lastLevelInput = newLevel;
    level = juce::jlimit (0.0f, 1.0f, newLevel);
    lastLitSegments = litSegments;
    litSegments = LookGeometry::volumeLitSegments (level, getMaximum(), segmentCount);
    if (litSegments != lastLitSegments)
        repaint();
}

void VolumeSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    juce::Path wedge;
    wedge.addTriangle (0.0f, h, w, h, w, 0.0f);

    const auto x = w * (float) (getValue() / getMaximum());
    g.setGradientFill ({ juce::Colour (0xcc969696), x, 0.0f, BrightnessManager::scaled (juce::Colour (0xff232323)),
                         x + 1.0f, 0.0f, false });
    g.fillPath (wedge);

    juce::ColourGradient meter { juce::Colour (0xcc1eb45a), 0.0f, 0.0f, juce::Colour (0xccc81428), w, 0.0f, false };
    meter.addColour (0.5, juce::Colour (0xccfafa5a));
    g.setGradientFill (meter);
    for (int i = 0; i < litSegments; ++i)
    {
        const auto xi = (float) i * w / (float) segmentCount;
        const auto o = juce::jmax (0.0f, (h / w) * xi - 0.75f);
        g.fillRect (juce::Rectangle<float> (xi, h - o - 0.5f, w / (2.0f * (float) segmentCount), o));
    }
}
