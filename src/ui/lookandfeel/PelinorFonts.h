#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The one sans-serif typeface of the interface, compiled into the program so that text measures
    and renders the same on every machine. "Arial" and "Helvetica" both map to it. */
class PelinorFonts
{
public:
    static juce::Typeface::Ptr sans();

    /** "Arial" at a fixed height with the given extra kerning. */
    static juce::Font arial (float height, float extraKerning = standardKerning);

    /** The default sans-serif font of our looks at a height. */
    static juce::Font defaultSans (float height, float extraKerning = standardKerning);

    /** Makes a look-and-feel draw its default sans-serif text in the embedded typeface. */
    static void applyTo (juce::LookAndFeel& look);

    static constexpr float standardKerning = 0.04f;
};
