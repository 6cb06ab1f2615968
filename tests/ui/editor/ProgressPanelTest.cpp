/*
 * Draws progress panels into images and measures pixels to check what they show, first for a panel
 * on its own and then for the one an analysing editor puts up. The lone panel is built on an
 * atomic double that the test owns; pullProgress copies the value into the panel and drawing uses
 * that copy, so checks store, pull and then take a snapshot. The last test lets a worker thread
 * write while the message thread pulls, and checks that the copied values do not run backwards.
 */
#include "ui/editor/MainComponent.h"
#include "ui/editor/ProgressPanel.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    /** Columns of the bar's middle row that carry the grey fill (neither the dark body nor text). */
    int filledColumns (const juce::Image& image, juce::Rectangle<int> bar)
    {
        // The expected colour goes through the same brightness scaling as the drawing, so the
        // comparison holds at whatever brightness is set.
        const auto body = BrightnessManager::scaled (juce::Colour (0xff232323));
        int filled = 0;
        // Six columns are left out at either end, so a bar 340 wide can count at most 328, the
        // upper limit that the full bar is given below.
        for (int x = bar.getX() + 6; x < bar.getRight() - 6; ++x)
        {
            const auto pixel = image.getPixelAt (x, bar.getY() + 2);
            filled += std::abs (pixel.getBrightness() - body.getBrightness()) > 0.08f ? 1 : 0;
        }
        return filled;
    }

    // One pixel above 0.7 brightness is enough, so this tells that light text is there but not
    // which text.
    bool hasLightText (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.7f)
                    return true;
        return false;
    }

    void save (const juce::Image& image, const juce::String& name)
    {
        writeTestPicture (image, name);
    }

    class ProgressPanelGui : public ::testing::Test
    {
    protected:
        juce::ScopedJuceInitialiser_GUI juce;
    };
}

TEST_F (ProgressPanelGui, LayoutAndValuesFromTheOwnersWorker)
{
    // The atomic is declared before the panel because the panel keeps reading it, so it must
    // outlive the panel.
    std::atomic<double> progress { -1.0 };
    ProgressPanel panel (progress, "Export...", {});
    panel.setTopLeftPosition (40, 30);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (40, 30, 400, 100));
    EXPECT_EQ (panel.getTitle(), "Export...");
    EXPECT_TRUE (panel.getBusyText().isEmpty());

    // Child 0 is the title and child 1 the bar; the rest of the test relies on this order.
    const auto bar = panel.getChildComponent (1)->getBounds();
    EXPECT_EQ (panel.getChildComponent (0)->getBounds(), juce::Rectangle<int> (30, 20, 340, 20));
    EXPECT_EQ (bar, juce::Rectangle<int> (30, 54, 340, 20));

    // The export thread writes while the panel shows; the bar draws the value it copied.
    constexpr double finalValue = 0.75;
    std::thread worker ([&] {
        for (int step = 0; step <= 75; ++step)
            progress.store (step / 100.0);
    });
    // After the join the atomic holds the last step, 75 / 100.0, which is exactly 0.75, so the
    // equality check below needs no tolerance.
    worker.join();
    EXPECT_EQ (panel.shownProgress(), -1.0) << "nothing copied before the message thread looks";
    panel.pullProgress();
    EXPECT_EQ (panel.shownProgress(), finalValue);

    struct Case { double value; int minimumFill, maximumFill; bool text; };
    // The limits are counted columns. At 0.5 the fill is about 170 of 340 pixels, less the 6
    // skipped at the left, so about 164, which lies within 150 to 178.
    const Case cases[] = {
        { -1.0, 0, 0, false },      // busy with an empty busy text: nothing drawn in the bar
        { -0.3, 0, 0, false },
        { 0.0, 0, 0, true },        // "0%"
        { 0.5, 150, 178, true },
        { 1.0, 318, 328, true },
        { 7.0, 0, 0, false },       // a stray value outside 0..1 draws as busy
    };

    for (const auto& c : cases)
    {
        progress = c.value;
        panel.pullProgress();
        // Scale 1.0 over the local bounds makes image pixels equal to panel coordinates, so the
        // bar's bounds can be used on the image unchanged.
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
        const auto fill = filledColumns (image, bar);
        EXPECT_GE (fill, c.minimumFill) << c.value;
        EXPECT_LE (fill, c.maximumFill) << c.value;
        EXPECT_EQ (hasLightText (image, bar.reduced (2)), c.text) << c.value;
        EXPECT_EQ (image.getPixelAt (0, 0), BrightnessManager::scaled (juce::Colour (0xff232323))) << "outline";
        EXPECT_EQ (image.getPixelAt (5, 5), BrightnessManager::scaled (juce::Colour (0xff2e2e2e))) << "body";
        EXPECT_TRUE (hasLightText (image, { 30, 20, 340, 20 })) << "title";
    }
}

TEST_F (ProgressPanelGui, AnalysingEditorShowsWaitingThenItsProgress)
{
    MainComponent editor;
    editor.setRunMode (RunMode::plugin);
    editor.showAnalysisProgress ("Detecting Notes...", "Waiting...", -1.0, true);
    ASSERT_NE (editor.getAnalysisProgressPanel(), nullptr);
    auto& panel = *editor.getAnalysisProgressPanel();
    EXPECT_EQ (panel.getBusyText(), "Waiting...");

    // The bar's place is known in panel coordinates, but the snapshot covers the whole editor, so
    // it is converted first.
    const auto barInEditor = editor.getLocalArea (&panel, juce::Rectangle<int> (30, 54, 340, 20));
    const auto waiting = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    save (waiting, "analysis-progress-waiting.png");
    EXPECT_EQ (filledColumns (waiting, barInEditor), 0);
    EXPECT_TRUE (hasLightText (waiting, barInEditor.reduced (2))) << "\"Waiting...\" in the bar";
    EXPECT_EQ (waiting.getPixelAt (panel.getX() + 5, panel.getY() + 5),
               BrightnessManager::scaled (juce::Colour (0xff2e2e2e)));

    // The analysis timer's next value; the panel is current as soon as it is told.
    editor.showAnalysisProgress ("Detecting Notes...", "Waiting...", 0.5, false);
    const auto half = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    save (half, "analysis-progress-half.png");
    EXPECT_GE (filledColumns (half, barInEditor), 150);
    EXPECT_LE (filledColumns (half, barInEditor), 178);
}

TEST (ProgressPanelThreads, WorkerWritesWhileTheMessageThreadDraws)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::atomic<double> progress { -1.0 };
    ProgressPanel panel (progress, "Export...", {});
    constexpr int steps = 20000;

    std::atomic<bool> done { false };
    std::thread worker ([&] {
        for (int step = 0; step <= steps; ++step)
            progress.store ((double) step / steps);
        done = true;
    });

    auto last = -1.0;
    // Runs until the worker is done, but at least twice, so a worker that finishes early still
    // leaves some pulls to check.
    for (int pulls = 0; ! done.load() || pulls < 2; ++pulls)
    {
        panel.pullProgress();
        const auto shown = panel.shownProgress();
        // -1.0 is what a pull copies before the worker's first store; after that the steps only
        // rise, from 0 to 1.
        EXPECT_TRUE (shown == -1.0 || (shown >= last && shown <= 1.0)) << shown;
        last = shown;
    }
    worker.join();
    // The loop's last pull may have come before the final store, so one more is needed after the
    // join to see 20000 / 20000 = 1.0.
    panel.pullProgress();
    EXPECT_EQ (panel.shownProgress(), 1.0);
}
