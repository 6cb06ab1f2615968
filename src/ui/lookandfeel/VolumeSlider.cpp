/*
 * Draws a volume slider as a wedge rising to the right, split at the current value, with a level
 * meter over it. setLevel turns a level into a number of lit segments and asks for a repaint only
 * when that number changes; paint then draws that many.
 */
#include "ui/lookandfeel/VolumeSlider.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/Palette.h"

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
    // The gradient spans a single pixel, giving a nearly hard edge at the value's position.
    g.setGradientFill ({ juce::Colour (Palette::grey96AlphaCC), x, 0.0f, BrightnessManager::scaled (juce::Colour (Palette::grey23)),
                         x + 1.0f, 0.0f, false });
    g.fillPath (wedge);

    juce::ColourGradient meter { juce::Colour (Palette::meterGreen), 0.0f, 0.0f, juce::Colour (Palette::meterRed), w, 0.0f, false };
    meter.addColour (0.5, juce::Colour (Palette::meterYellow));
    g.setGradientFill (meter);
    for (int i = 0; i < litSegments; ++i)
    {
        const auto xi = (float) i * w / (float) segmentCount;
        // Segments follow the wedge's slope: at width 100 and height 20, an xi of 50 gives 10 -
        // 0.75 = 9.25.
        const auto o = juce::jmax (0.0f, (h / w) * xi - 0.75f);
        g.fillRect (juce::Rectangle<float> (xi, h - o - 0.5f, w / (2.0f * (float) segmentCount), o));
    }
}
