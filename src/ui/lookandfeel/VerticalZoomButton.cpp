/*
 * Paints the zoom button and builds its options popup. The constructor hooks showZoomMenu to the
 * menu request inherited from LongPressMenuButton; that call lays out the caller's components in
 * their container and then shows the container as one custom menu item. The components are
 * borrowed through ZoomOptions, so they have to outlive the popup, which stays open after
 * showZoomMenu has returned.
 */
#include "ui/lookandfeel/VerticalZoomButton.h"

#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/Palette.h"

VerticalZoomButton::VerticalZoomButton (ZoomOptions* options) : LongPressMenuButton<juce::Button> (juce::String()),
                                                                panel (options)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    onMenuRequest = [this] { showZoomMenu (panel); };
}

void VerticalZoomButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto gradient = down
        ? juce::ColourGradient (juce::Colour (Palette::grey27), 0.0f, 0.0f, juce::Colour (Palette::grey23), 4.0f, 20.0f, false)
        : juce::ColourGradient (juce::Colour (Palette::grey2E), 0.0f, 0.0f, juce::Colour (Palette::grey28), 0.0f, h, false);
    LookDrawing::gradientBox (g, w, h, gradient, 2.5f, juce::Colour (Palette::grey23), 2.5f, 1.6f);

    static constexpr float headWidth = 8.5f, headLength = 5.0f;
    juce::Path arrows;
    // With a line thickness of zero the shafts have no area, so filling leaves just the two heads,
    // pointing down and up.
    arrows.addArrow ({ w / 2.0f, 4.0f, w / 2.0f, h - 4.0f }, 0.0f, headWidth, headLength);
    arrows.addArrow ({ w / 2.0f, h - 4.0f, w / 2.0f, 4.0f }, 0.0f, headWidth, headLength);
    g.setColour (juce::Colour (Palette::greyC8));
    g.fillPath (arrows);

    if (highlighted)
    {
        juce::Path chevron;
        chevron.startNewSubPath (2.5f, h - 5.0f);
        chevron.lineTo (4.5f, h - 2.5f);
        chevron.lineTo (6.5f, h - 5.0f);
        g.strokePath (chevron, { 1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }
}

juce::Rectangle<int> VerticalZoomButton::layoutZoomOptions (ZoomOptions& options)
{
    static constexpr int left = 22, titleLeft = 8, titleTop = 8, width = 170, rowHeight = 18;
    auto& container = *options.container;
    // Detaches without deleting, so toggles disabled since the last opening do not linger in the
    // popup.
    container.removeAllChildren();

    if (options.title != nullptr)
    {
        options.title->setVisible (true);
        container.addAndMakeVisible (options.title);
        options.title->setBounds (titleLeft, titleTop, width, rowHeight);
    }

    // These two states must be settled before the loop, which skips disabled toggles.
    if (auto* trackSwitcher = options.toggles[trackSwitcherToggle])
        trackSwitcher->setEnabled (! options.standalone);
    if (auto* followHost = options.toggles[followHostZoomToggle])
        followHost->setEnabled (options.araTrackInAax);

    int shown = 0;
    for (auto* toggle : options.toggles)
    {
        // Only the toggle's own chain counts, not the popup it is about to join.
        if (toggle == nullptr || ! toggle->isEnabled())
            continue;
        container.addAndMakeVisible (toggle);
        // Rows count shown toggles, not array slots: if slot 1 is disabled, slot 2 moves up into
        // row 1 and leaves no gap.
        toggle->setBounds (left, LookGeometry::zoomMenuFirstToggleY + LookGeometry::zoomMenuToggleStep * shown, width,
                           rowHeight);
        ++shown;
    }

    const auto size = LookGeometry::zoomMenuSize (shown);
    container.setSize (size.getWidth(), size.getHeight());
    return size;
}

void VerticalZoomButton::showZoomMenu (ZoomOptions* options)
{
    if (options == nullptr || options->container == nullptr)
        return;

    const auto size = layoutZoomOptions (*options);
    juce::PopupMenu menu;
    menu.setLookAndFeel (options->look);
    // Passing false keeps a click on the item from closing the menu, so several options can be
    // changed in one go.
    menu.addCustomItem (1, *options->container, size.getWidth(), size.getHeight(), false);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}
