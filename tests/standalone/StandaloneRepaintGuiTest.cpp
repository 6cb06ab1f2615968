// What the screen shows after a view change or a menu command is what a full repaint shows:
// nothing stale is left of the ruler's old labels or of a closed menu, and a view choice does
// not mark the document modified.

#include "StandaloneFixtures.h"
#include "WindowManagerGui.h"

#include "support/TestPictures.h"

#include "standalone/FakeAudioIODeviceType.h"
#include "standalone/FileManagementPanel.h"
#include "standalone/MainWindow.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/SideBar.h"

#include <gtest/gtest.h>

namespace
{
    using MainWindow = CorvaneApplication::MainWindow;

    void settle() { dispatchUntil ([] { return false; }, 8, 25); }

    /** Visibly different: the rounding of a partly repainted gradient is not. */
    bool differ (juce::Colour a, juce::Colour b)
    {
        constexpr int tolerance = 6;
        return std::abs (a.getRed() - b.getRed()) > tolerance || std::abs (a.getGreen() - b.getGreen()) > tolerance
               || std::abs (a.getBlue() - b.getBlue()) > tolerance;
    }

    /** Where the two pictures differ. */
    juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
    {
        juce::RectangleList<int> area;
        for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
            for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
                if (differ (a.getPixelAt (x, y), b.getPixelAt (x, y)))
                    area.addWithoutMerging ({ x, y, 1, 1 });
        return area.getBounds();
    }

    /** How many pixels of the two pictures differ. */
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return a.getWidth() * a.getHeight() + 1;

        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += differ (a.getPixelAt (x, y), b.getPixelAt (x, y)) ? 1 : 0;
        return count;
    }

    class StandaloneRepaintGui : public ::testing::Test
    {
    protected:
        StandaloneRepaintGui()
        {
            window->quitProgram = [] {};
            const auto file = writeVoiceWav (environment.home.folder().getChildFile ("voice.wav"), 3.0);
            EXPECT_TRUE (panel.openDocument (file.getFullPathName()));
            document = panel.getCurrentDocument();
            EXPECT_TRUE (dispatchUntil ([this] { return ! document->getSession().trackRenderers.empty(); }));
            document->setWebPageOpener ([this] (const juce::URL&) { ++pagesOpened; });
            document->getSession().setModified (false);
            settle();
        }

        /** The area of the screen, as the X server shows it now. */
        juce::Image screen (juce::Rectangle<int> area) const
        {
            return WindowManagerGui::screenshot().getClippedImage (area);
        }

        /** The same area after the whole window was painted again. */
        juce::Image repainted (juce::Rectangle<int> area) const
        {
            window->repaint();
            settle();
            return screen (area);
        }

        WindowManagerGui manager;   // first: the framework opens the display it made
        StandaloneEnvironment environment;
        WindowLookAndFeel look;
        std::unique_ptr<MainWindow> window = std::make_unique<MainWindow> (
            "Pelinor", look, std::make_unique<FakeAudioIODeviceType> (juce::Array<double> { 44100.0 }, nullptr));
        FileManagementPanel& panel = window->getPanel();
        MainComponent* document = nullptr;
        int pagesOpened = 0;
    };
}

TEST_F (StandaloneRepaintGui, ShowTimeRepaintsTheRulerAndLeavesTheDocumentUnmodified)
{
    ASSERT_TRUE (manager.isRunning());
    const auto ruler = document->getTimeBar().getScreenBounds();
    const auto beats = screen (ruler);

    juce::ApplicationCommandTarget::InvocationInfo info (SideBar::showTimeCommand);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    ASSERT_TRUE (window->commandManager.invoke (info, false));
    settle();
    const auto shown = screen (ruler);
    writeTestPicture (WindowManagerGui::screenshot(), juce::File (PELINOR_TEST_OUTPUT_DIR).getChildFile ("show-time.png"));

    EXPECT_GT (differingPixels (beats, shown), 0) << "the labels changed";
    EXPECT_EQ (differingPixels (shown, repainted (ruler)), 0) << "nothing stale is left";
    EXPECT_FALSE (document->getSession().isModified()) << "a view choice, nothing to save or undo";
    EXPECT_EQ (window->getName(), "Pelinor");
}

TEST_F (StandaloneRepaintGui, AClosedHelpMenuLeavesNothingBehind)
{
    ASSERT_TRUE (manager.isRunning());
    const auto origin = window->getScreenPosition();
    // Where the menu opens: below "Help", over the control bar and the ruler.
    const juce::Rectangle<int> menuArea (origin.x + 150, origin.y, 320, 160);

    struct Case { int itemOffset; const char* picture; };
    for (const auto& c : { Case { 66, "help-about.png" }, Case { 22, "help-manual.png" } })
    {
        SCOPED_TRACE (c.picture);
        const auto help = origin + juce::Point<int> (212, 14);
        WindowManagerGui::run ({ "xdotool", "mousemove", juce::String (help.x), juce::String (help.y), "click", "1" });
        settle();
        writeTestPicture (WindowManagerGui::screenshot(), juce::File (PELINOR_TEST_OUTPUT_DIR).getChildFile (juce::String ("open-") + c.picture));
        const auto item = help + juce::Point<int> (30, c.itemOffset);
        WindowManagerGui::run ({ "xdotool", "mousemove", juce::String (item.x), juce::String (item.y), "click", "1" });
        settle();

        // Away from the menu bar, as the user's mouse goes.
        WindowManagerGui::run ({ "xdotool", "mousemove", juce::String (origin.x + 700), juce::String (origin.y + 500) });
        settle();
        writeTestPicture (WindowManagerGui::screenshot(), juce::File (PELINOR_TEST_OUTPUT_DIR).getChildFile (c.picture));

        const auto after = screen (menuArea);
        const auto fresh = repainted (menuArea);
        EXPECT_EQ (differingPixels (after, fresh), 0) << "the menu is gone from the screen: " << differingArea (after, fresh).toString();
        WindowManagerGui::run ({ "xdotool", "key", "Escape" });
        settle();
    }

    EXPECT_EQ (pagesOpened, 1);
}
