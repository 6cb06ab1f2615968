#include "ui/lookandfeel/PelinorFonts.h"

#include "PelinorFontData.h"

juce::Typeface::Ptr PelinorFonts::sans()
{
    // Loaded once; typefaces are reference counted and shared by every font made from them.
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        PelinorFontData::LiberationSansRegular_ttf, (size_t) PelinorFontData::LiberationSansRegular_ttfSize);
    return typeface;
}

juce::Font PelinorFonts::arial (float height, float extraKerning)
{
    return juce::Font (sans()).withHeight (height).withExtraKerningFactor (extraKerning);
}

juce::Font PelinorFonts::defaultSans (float height, float extraKerning)
{
    return arial (height, extraKerning);
}

void PelinorFonts::applyTo (juce::LookAndFeel& look)
{
    look.setDefaultSansSerifTypeface (sans());
}
