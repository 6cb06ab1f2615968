/*
 * Builds a modal panel whose icon and logo are vector drawings, made once per panel and fitted
 * into fixed places when painted. Return, Escape, the close button and a click outside the panel
 * all end in the same editor call, which is given the panel to close. As a component listener the
 * panel centres itself again when the editor changes size. It holds the editor by reference, so
 * the editor has to outlive it.
 */
#include "AboutPanel.h"

#include "MainComponent.h"
#include "UpdateChecker.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

namespace
{
const juce::Colour accent (Palette::teal);
const juce::Colour light (Palette::greyF0);

// The caller releases the result into a composite, which deletes its children when it is
// destroyed.
std::unique_ptr<juce::DrawablePath> filled (const juce::Path& path, juce::Colour colour)
{
    auto shape = std::make_unique<juce::DrawablePath>();
    shape->setPath (path);
    shape->setFill (colour);
    return shape;
}
}

std::unique_ptr<juce::Drawable> AboutPanel::makeIcon()
{
    // A rounded tile with three note bars and the pitch curve sung over them.
    auto icon = std::make_unique<juce::DrawableComposite>();
    juce::Path tile;
    // The bars and the curve stay inside this tile, so it alone sets the icon's bounds of 120 by
    // 130. The panel paints into a box of the same size, which leaves the icon unscaled.
    tile.addRoundedRectangle (0.0f, 0.0f, 120.0f, 130.0f, 22.0f);
    icon->addAndMakeVisible (filled (tile, juce::Colour (Palette::darkTeal)).release());

    juce::Path notes;
    notes.addRoundedRectangle (16.0f, 78.0f, 28.0f, 12.0f, 5.0f);
    notes.addRoundedRectangle (46.0f, 52.0f, 30.0f, 12.0f, 5.0f);
    notes.addRoundedRectangle (78.0f, 66.0f, 26.0f, 12.0f, 5.0f);
    icon->addAndMakeVisible (filled (notes, accent).release());

    juce::Path curve;
    curve.startNewSubPath (14.0f, 92.0f);
    curve.cubicTo (30.0f, 70.0f, 40.0f, 96.0f, 52.0f, 60.0f);
    curve.cubicTo (62.0f, 40.0f, 72.0f, 66.0f, 84.0f, 70.0f);
    curve.quadraticTo (96.0f, 74.0f, 106.0f, 64.0f);
    juce::Path stroke;
    // The helper only fills, and filling the open curve would colour the area between it and the
    // line joining its ends. The stroke's outline is filled instead.
    juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroke, curve);
    icon->addAndMakeVisible (filled (stroke, light).release());

    icon->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, 120.0f, 130.0f));
    icon->resetContentAreaAndBoundingBoxToFitChildren();
    return icon;
}

std::unique_ptr<juce::Drawable> AboutPanel::makeLogo()
{
    // The product name as outlines over a wave, twice as wide as high; the content stays in the
    // upper part, above the version label that the panel places over the lower part.
    auto logo = std::make_unique<juce::DrawableComposite>();
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (PelinorFonts::arial (64.0f, 0.02f), "pelinor", 0.0f, 0.0f, 400.0f, 70.0f,
                          juce::Justification::centred, 1);
    juce::Path letters;
    glyphs.createPath (letters);
    logo->addAndMakeVisible (filled (letters, light).release());

    juce::Path wave;
    wave.startNewSubPath (40.0f, 84.0f);
    // Eight arcs of width 40 run from x 40 to 360, alternately above and below y 84. For i = 1 the
    // control point is (60, 76) and the end (80, 84); for i = 2 they are (100, 92) and (120, 84).
    for (int i = 1; i <= 8; ++i)
        wave.quadraticTo (40.0f + 40.0f * (float) i - 20.0f, (i % 2) ? 76.0f : 92.0f, 40.0f + 40.0f * (float) i, 84.0f);
    juce::Path stroke;
    juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroke, wave);
    logo->addAndMakeVisible (filled (stroke, accent).release());

    juce::Path frame;  // keeps the proportions 2:1 whatever the glyphs measure
    frame.addRectangle (0.0f, 0.0f, 400.0f, 200.0f);
    // Nothing of it is seen, but its 400 by 200 still count when the content area is fitted to the
    // children.
    logo->addAndMakeVisible (filled (frame, juce::Colours::transparentBlack).release());
    logo->resetContentAreaAndBoundingBoxToFitChildren();
    return logo;
}

AboutPanel::AboutPanel (MainComponent& owner) : editor (owner)
{
    constexpr float versionHeight = 15.0f;
    constexpr float linkHeight = 11.5f;
    constexpr float kerning = 0.02f;

    shadower.setOwner (this);
    versionLabel.setText ("Version " + juce::String (UpdateChecker::programVersion), juce::dontSendNotification);
    versionLabel.setFont (PelinorFonts::arial (versionHeight, kerning));
    versionLabel.setColour (juce::Label::textColourId, light);
    versionLabel.setJustificationType (juce::Justification::centredTop);
    addAndMakeVisible (versionLabel);

    webLink.setFont (PelinorFonts::arial (linkHeight, kerning), false, juce::Justification::centredRight);
    webLink.setColour (juce::HyperlinkButton::textColourId, juce::Colour (Palette::greyDC));
    addAndMakeVisible (webLink);

    closeButton.setButtonText ("Close");
    closeButton.onClick = [this] { editor.closeModalPanel (*this); };
    addAndMakeVisible (closeButton);

    // The change from an empty size calls resized, which places the label, the link and the
    // button.
    setSize (width, height);
}

AboutPanel::~AboutPanel()
{
    // The editor would otherwise go on calling a deleted panel. Removing a listener that was never
    // added does nothing.
    editor.removeComponentListener (this);
}

juce::URL AboutPanel::webSite()
{
    return juce::URL (UpdateChecker::defaultAddresses().reachability);
}

juce::Rectangle<float> AboutPanel::logoArea (float logoWidth, float logoHeight)
{
    constexpr float logoDrawnWidth = 250.0f;
    // The width is fixed and the height follows the proportions: 400 by 200 gives 250 by 125, so
    // the logo reaches from y 55 to 180. A width of zero gives a height of zero instead of a
    // division by zero.
    return { 170.0f, 55.0f, logoDrawnWidth, logoWidth > 0.0f ? logoDrawnWidth * logoHeight / logoWidth : 0.0f };
}

void AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey2A)));
    icon->drawWithin (g, { 30.0f, 30.0f, 120.0f, 130.0f }, juce::RectanglePlacement::centred, 1.0f);
    const auto logoBounds = logo->getDrawableBounds();
    logo->drawWithin (g, logoArea (logoBounds.getWidth(), logoBounds.getHeight()), juce::RectanglePlacement::centred, 1.0f);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey23)));
    g.drawRect (getLocalBounds(), 1);
}

bool AboutPanel::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets other keys travel on to the parent components.
    if (key.getKeyCode() != juce::KeyPress::returnKey && key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    editor.closeModalPanel (*this);
    return true;
}

void AboutPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // At a height of 210 the label starts at y 120, over the lower part of the logo's area, which
    // the drawing leaves empty.
    versionLabel.setBounds (170, h - 90, 260, 30);
    webLink.setBounds (w - 132, h - 28, 120, 22);
    closeButton.setBounds (w / 2 - 32, h - 34, 64, 24);
}

void AboutPanel::inputAttemptWhenModal()
{
    editor.closeModalPanel (*this);
}

void AboutPanel::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Moves keep the panel's place within its parent, so only a change of size counts. Without a
    // parent there is nothing to centre in.
    if (wasResized && &component == &editor && getParentComponent() != nullptr)
        setCentrePosition (getParentWidth() / 2, getParentHeight() / 2);
}
