/*
 * Paints popup menus, the menu bar, the resizable window and the title bar in greys from Palette.
 * The constructor stores the fonts and four popup colours in the look. The menu code reads those
 * colours back with findColour at paint time, so a later setColour takes effect at the next
 * repaint. Window and bar surfaces take their greys straight from Palette instead, and the larger
 * fills pass through BrightnessManager on every paint. Title bar buttons are created here on
 * request and placed at positions that LookGeometry works out.
 */
#include "ui/lookandfeel/WindowLookAndFeel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/lookandfeel/TitleBarButtons.h"

WindowLookAndFeel::WindowLookAndFeel()
{
    PelinorFonts::applyTo (*this);
    setPopupColours (*this, juce::Colour (Palette::grey32));
}

void WindowLookAndFeel::setPopupColours (juce::LookAndFeel& look, juce::Colour background)
{
    // Only the background varies between callers. The text and highlight colours are fixed, so a
    // background passed in has to contrast with greyF0 text.
    look.setColour (juce::PopupMenu::backgroundColourId, background);
    look.setColour (juce::PopupMenu::textColourId, juce::Colour (Palette::greyF0));
    look.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (Palette::greyF0AlphaBF));
    look.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (Palette::grey23));
}

void WindowLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    LookDrawing::popupBackground (g, width, height, findColour (juce::PopupMenu::backgroundColourId),
                                  juce::Colour (Palette::grey2D));
}

void WindowLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    drawMenuItem (*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText,
                  icon, textColour);
}

// Static and given the look as an argument, so colours, font and tick shape come from the caller's
// look. It works by cutting strips off the row: the icon column from the left, the submenu arrow
// from the right, then text and shortcut in what remains. Changing that order moves everything
// drawn later.
void WindowLookAndFeel::drawMenuItem (juce::LookAndFeel_V4& look, juce::Graphics& g, const juce::Rectangle<int>& area,
                                      bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                      bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                      const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // A separator ignores the other arguments and draws only a faint line in the look's own
        // text colour, even when the item brings a colour.
        g.setColour (look.findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (LookGeometry::popupSeparatorRow (area));
        return;
    }

    // An item's own colour replaces the look's text colour, but the highlighted branch below
    // overrides it, so custom colours vanish under the mouse.
    const auto colour = textColour == nullptr ? look.findColour (juce::PopupMenu::textColourId) : *textColour;
    auto r = area.reduced (1);
    // An inactive item gets no highlight under the mouse; it falls to the other branch and is
    // drawn at half its alpha.
    if (isHighlighted && isActive)
    {
        g.setColour (look.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (look.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side inset is a twentieth of the row width, capped at 5 pixels: a 60 pixel row gets 3, a
    // 200 pixel row gets 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    auto font = look.getPopupMenuFont();
    // Caps the font so that it fits the row. A 24 pixel row leaves 22 after the inset and allows
    // about 16.9, so a 14.5 font is kept; a 16 pixel row leaves 14 and shrinks it to about 10.8.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // This column is cut off even without an icon or tick, so that plain and ticked items start
    // their text at the same x.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        // Icon items get an extra gap of half the column, which puts their text further right than
        // that of ticked items.
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        // Reached only without an icon, so an item with both shows just the icon. The tick takes
        // the text colour set above, and a fifth of the column stays free on each side.
        const auto tick = look.getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }

    if (hasSubMenu)
    {
        // Sized from the look's full menu font rather than the shrunken copy, so the arrow keeps
        // its size in low rows. Its strip is removed from r so that text and shortcut end before
        // it.
        const auto arrowH = 0.6f * look.getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();
        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // Fixed, so that shortcuts line up whatever the menu font.
        g.setFont (PelinorFonts::defaultSans (LookGeometry::shortcutFontHeight, 0.0f).withHorizontalScale (0.95f));
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font WindowLookAndFeel::getPopupMenuFont()
{
    return PelinorFonts::arial (14.5f);
}

void WindowLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    // The size arguments are unused because fillAll covers the whole clip region.
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey37)));
}

void WindowLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                         bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& bar)
{
    // An open menu keeps its title highlighted after the mouse has moved down into the menu.
    // Colours are asked of the bar, so colours set on that component win over those of the look.
    if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (bar.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (bar.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (bar.findColour (juce::PopupMenu::textColourId));
    }
    g.setFont (PelinorFonts::arial (13.5f));
    // Starting at y 1 with the full height moves the centred text one pixel down.
    g.drawFittedText (itemText, 0, 1, width, height, juce::Justification::centred, 1);
}

void WindowLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    const auto fw = (float) w, fh = (float) h;
    const auto t = juce::jmin (fw, fh) * 0.075f;
    // Runs for i = 0, 0.3, 0.6 and 0.9, giving four diagonal grooves that shorten towards the
    // bottom right corner. In a 16 by 16 area the second goes from (4.8, 17) to (17, 4.8), and its
    // darker twin lies t = 1.2 pixels beside it.
    for (float i = 0.0f; i < 1.0f; i += 0.3f)
    {
        g.setColour (juce::Colour (Palette::grey37));
        g.drawLine (fw * i, fh + 1.0f, fw + 1.0f, fh * i, t);
        g.setColour (juce::Colour (Palette::grey19));
        g.drawLine (fw * i + t, fh + 1.0f, fw + 1.0f, fh * i + t, t);
    }
}

void WindowLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&)
{
    LookDrawing::resizableFrame (g, w, h, juce::Colour (Palette::grey22));
}

void WindowLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int, int h, const juce::BorderSize<int>&,
                                                       juce::ResizableWindow&)
{
    // Both x values are 0, so the gradient runs straight down from grey37 at the top to grey28 at
    // height h.
    g.setGradientFill ({ BrightnessManager::scaled (juce::Colour (Palette::grey37)), 0.0f, 0.0f,
                         BrightnessManager::scaled (juce::Colour (Palette::grey28)), 0.0f, (float) h, false });
    g.fillAll();
}

void WindowLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics& g, int, int, int, int,
                                                    const juce::Image*, bool)
{
    // Only the background is filled; the title text and icon handed in by the window are not
    // drawn.
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey37)));
}

// The caller takes ownership of the new button. Any type other than close or minimise yields a
// maximise button.
juce::Button* WindowLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
        return new CloseButton();
    if (buttonType == juce::DocumentWindow::minimiseButton)
        return new MinimizeButton();
    return new MaximizeButton (documentWindow);
}

void WindowLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int, int, int titleBarW, int,
                                                       juce::Button* minimiseButton, juce::Button* maximiseButton,
                                                       juce::Button* closeButton, bool)
{
    // Without a close button none of the three is placed, even if the others exist.
    if (closeButton == nullptr)
        return;

    const auto xs = LookGeometry::documentWindowButtonXs (titleBarW);
    // The order must match that of xs: minimise, maximise, close. A missing button leaves its slot
    // empty, and the others do not move up.
    juce::Button* const buttons[] { minimiseButton, maximiseButton, closeButton };
    for (size_t i = 0; i < 3; ++i)
        if (buttons[i] != nullptr)
            buttons[i]->setBounds (xs[i], LookGeometry::titleButtonY, LookGeometry::titleButtonWidth,
                                   LookGeometry::titleButtonHeight);
}
