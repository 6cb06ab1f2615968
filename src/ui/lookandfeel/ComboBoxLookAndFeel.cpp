/*
 * Paints combo boxes, their popup background and the resizable frame from grey palette colours.
 * drawComboBox() passes a fixed body colour to the static drawBox(), which other looks can call
 * with their own body. The constructor sets up fonts and popup colours, and the font it stores
 * serves both the closed box and its menu.
 */
#include "ui/lookandfeel/ComboBoxLookAndFeel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/lookandfeel/WindowLookAndFeel.h"

ComboBoxLookAndFeel::ComboBoxLookAndFeel() : font (PelinorFonts::arial (12.5f))
{
    PelinorFonts::applyTo (*this);
    WindowLookAndFeel::setPopupColours (*this, juce::Colour (Palette::grey28));
}

void ComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    LookDrawing::popupBackground (g, width, height, findColour (juce::PopupMenu::backgroundColourId),
                                  juce::Colour (Palette::grey23));
}

void ComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    drawBox (g, width, height, box, juce::Colour (Palette::grey28), false);
}

// The preview flag affects just the arrow points from LookGeometry; fill and outline are the same
// either way.
void ComboBoxLookAndFeel::drawBox (juce::Graphics& g, int width, int height, juce::ComboBox& box, juce::Colour body,
                                   bool preview)
{
    const auto w = (float) width, h = (float) height;
    g.setColour (BrightnessManager::scaled (body));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey23)));
    // The half-pixel inset keeps the 1 px outline wholly inside the bounds: at width 100 it runs
    // from 0.5 to 99.5.
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 3.0f, 1.0f);

    const auto points = LookGeometry::comboArrow (width, height, preview);
    juce::Path arrow;
    arrow.startNewSubPath (points[0]);
    arrow.lineTo (points[1]);
    arrow.lineTo (points[2]);
    // The arrow takes the box's own colour without brightness scaling; its alpha, 0.9 or 0.2, is
    // what shows a disabled box.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (1.4f));
}

void ComboBoxLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&)
{
    LookDrawing::resizableFrame (g, w, h, juce::Colour (Palette::grey22));
}
