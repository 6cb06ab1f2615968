#pragma once

#include "ui/lookandfeel/LabelButton.h"
#include "ui/lookandfeel/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The modal about box of an editor: icon, logo, version, the web link and "Close". The artwork
    is drawn from paths made here. Message thread. */
class AboutPanel : public juce::Component,
                   public juce::ComponentListener
{
public:
    explicit AboutPanel (MainComponent& editor);
    ~AboutPanel() override;

    static constexpr int width = 460;
    static constexpr int height = 210;

    /** Where a logo of the given proportions is drawn. */
    static juce::Rectangle<float> logoArea (float logoWidth, float logoHeight);

    juce::Label& getVersionLabel() noexcept { return versionLabel; }
    juce::HyperlinkButton& getWebLink() noexcept { return webLink; }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void inputAttemptWhenModal() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    static std::unique_ptr<juce::Drawable> makeIcon();
    static std::unique_ptr<juce::Drawable> makeLogo();

    /** The maker's web site the link opens. */
    static juce::URL webSite();

private:
    MainComponent& editor;
    juce::DropShadower shadower { juce::DropShadow (juce::Colour (Palette::blackAlpha99), 10, {}) };
    std::unique_ptr<juce::Drawable> icon = makeIcon();
    std::unique_ptr<juce::Drawable> logo = makeLogo();
    juce::Label versionLabel;
    // Given its address when built: assigning an address later copies it in a way the
    // sanitizer reports as a null copy.
    juce::HyperlinkButton webLink { webSite().getDomain(), webSite() };
    LabelButton closeButton { 1 };

    JUCE_DECLARE_NON_COPYABLE (AboutPanel)
};
