#include "ui/lookandfeel/ResizerLookAndFeel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

ResizerLookAndFeel::ResizerLookAndFeel()
{
    PelinorFonts::applyTo (*this);
}

void ResizerLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool, bool isMouseOver,
                                                          bool isMouseDragging)
{
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey23)));
    if (isMouseOver || isMouseDragging)
    {
        const auto y = (float) h * 0.5f + 0.5f;
        g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey64)));
        g.drawLine (0.0f, y, (float) w, y, 1.5f);
    }
}
