#include "ui/lookandfeel/ProgressBarLookAndFeel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

ProgressBarLookAndFeel::ProgressBarLookAndFeel (juce::String textWhileBusy) : busyText (std::move (textWhileBusy))
{
    PelinorFonts::applyTo (*this);
}

void ProgressBarLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                              double progress, const juce::String& textToShow)
{
    const auto w = (float) bar.getWidth(), h = (float) bar.getHeight();
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey23)));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);

    // A negative progress is the busy state: nothing to fill.
    if (progress > 0.0)
    {
        g.setGradientFill ({ BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey64AlphaCC)), 0.0f, 0.0f,
                             BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey50AlphaCC)), 0.0f, (float) height,
                             false });
        g.fillRoundedRectangle (0.0f, 0.0f, (float) progress * w, h, 5.0f);
    }

    g.setColour (juce::Colour (Palette::greyF0));
    g.setFont (g.getCurrentFont().withHeight (0.6f * (float) height));
    g.drawText (progress < 0.0 ? busyText : textToShow, 0, 0, width, height, juce::Justification::centred, false);
}
