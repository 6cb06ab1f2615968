/*
 * Drives the about panel through a real MainComponent: its fixed layout, its painted pixels and
 * the ways it closes. The first two tests read the panel or its static logo functions without
 * showing it, while the last one opens it as a modal child of the editor and closes it by each
 * route in turn. The pixel checks pass their expected colours through BrightnessManager, so they
 * hold at whatever brightness is set.
 */
#include "ui/editor/AboutPanel.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace
{
class AboutPanelGui : public ::testing::Test
{
protected:
    AboutPanelGui() { editor.setSize (800, 500); }

    // Declared before the editor so that JUCE is initialised first and shut down only after the
    // editor is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    MainComponent editor;
};
}

TEST_F (AboutPanelGui, PaintsArtworkVersionAndFrame)
{
    auto& panel = editor.getAboutPanel();
    ASSERT_EQ (panel.getBounds().getWidth(), AboutPanel::width);
    ASSERT_EQ (panel.getBounds().getHeight(), AboutPanel::height);
    EXPECT_EQ (panel.getVersionLabel().getText(), "Version 1.0.16");
    EXPECT_EQ (panel.getVersionLabel().getBounds(), juce::Rectangle<int> (170, 120, 260, 30));
    EXPECT_EQ (panel.getWebLink().getBounds(), juce::Rectangle<int> (328, 182, 120, 22));
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (198, 176, 64, 24));
    EXPECT_TRUE (panel.getWebLink().getURL().toString (false).startsWith ("https://"));

    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    writeTestPicture (image, "about-panel.png");

    const auto background = BrightnessManager::scaled (juce::Colour (0xff2a2a2a));
    const auto frame = BrightnessManager::scaled (juce::Colour (0xff232323));
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), frame.getARGB());
    EXPECT_EQ (image.getPixelAt (459, 100).getARGB(), frame.getARGB());
    EXPECT_EQ (image.getPixelAt (450, 10).getARGB(), background.getARGB());
    EXPECT_NE (image.getPixelAt (90, 40).getARGB(), background.getARGB()) << "the icon tile";

    // The logo's light letters cover part of its area, above the version label.
    int lightInLogo = 0;
    // The scan covers 60 rows by 250 columns, 15000 pixels, so the threshold of 500 asks for a
    // little over 3 percent of them.
    for (int y = 55; y < 115; ++y)
        for (int x = 170; x < 420; ++x)
            lightInLogo += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (lightInLogo, 500);
    // x 440 lies right of the logo area, which ends at 170 + 250 = 420.
    EXPECT_EQ (image.getPixelAt (440, 60).getARGB(), background.getARGB());
}

TEST_F (AboutPanelGui, LogoAreaKeepsTheDrawnWidth)
{
    // The width stays 250 and the height follows the proportions: 250 * 200 / 400 = 125.
    EXPECT_EQ (AboutPanel::logoArea (400.0f, 200.0f), juce::Rectangle<float> (170.0f, 55.0f, 250.0f, 125.0f));
    EXPECT_EQ (AboutPanel::logoArea (100.0f, 100.0f), juce::Rectangle<float> (170.0f, 55.0f, 250.0f, 250.0f));
    // A drawing without width has no proportions to keep, so the height must come out as 0.
    EXPECT_EQ (AboutPanel::logoArea (0.0f, 10.0f).getHeight(), 0.0f);
    const auto logo = AboutPanel::makeLogo()->getDrawableBounds();
    EXPECT_FLOAT_EQ (logo.getWidth(), 2.0f * logo.getHeight());
}

TEST_F (AboutPanelGui, EveryWayOfClosingAndCentring)
{
    auto& panel = editor.getAboutPanel();
    const std::vector<std::function<void()>> closers {
        [&] { EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))); },
        [&] { EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); },
        [&] { panel.getCloseButton().onClick(); },
        [&] { panel.inputAttemptWhenModal(); },
    };
    for (const auto& close : closers)
    {
        // Undoes the 600 by 400 size left by the previous closer, so the centre is again (400,
        // 250).
        editor.setSize (800, 500);
        editor.showAboutPanel();
        ASSERT_TRUE (panel.isCurrentlyModal());
        EXPECT_EQ (panel.getBounds().getCentre(), juce::Point<int> (400, 250));
        const auto changes = editor.getCommandStatusChangeCount();
        editor.showAboutPanel();
        EXPECT_EQ (editor.getCommandStatusChangeCount(), changes) << "showing it again changes nothing";
        EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('x')));

        // Resized while the panel is open: it has to follow to the new centre.
        editor.setSize (600, 400);
        EXPECT_EQ (panel.getBounds().getCentre(), juce::Point<int> (300, 200));
        close();
        EXPECT_FALSE (panel.isCurrentlyModal());
        EXPECT_EQ (panel.getParentComponent(), nullptr);
        EXPECT_FALSE (editor.isModalPanelShown());
    }
}
