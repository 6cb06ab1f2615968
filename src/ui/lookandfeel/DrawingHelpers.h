#pragma once

#include <juce_graphics/juce_graphics.h>

/** Text and icon drawing shared by the track panel and the side panels. */

/** The height the text takes in the font when wrapped by words at the width. */
float textHeightForWidth (const juce::String& text, const juce::Font& font, float width);

/** Lays the text out at the area's width with the justification and draws it into the area. */
void drawTextLayout (const juce::String& text, const juce::Font& font, juce::Colour colour,
                     juce::Rectangle<float> area, juce::Justification justification, juce::Graphics& g);

/** The headphones icon of the preview controls, in the current colour, top-left at (x, y);
    9.5 by 9.25 px. */
void drawArcIcon (juce::Graphics& g, float x, float y);

/** The cycle icon of the auto-cycle controls, in the current colour, centred on (x, y): two
    point-symmetric arcs of radius 4 with two gaps between them. */
void drawArcArrowIcon (juce::Graphics& g, float x, float y);
