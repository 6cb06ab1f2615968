/*
 * Opens the plug-in's editor in a real window and judges it by its size, by screenshots and by the
 * shared-objects event log. The picture tests run the message loop in short rounds, capture the
 * editor's screen area after each one and stop once chosen pixels are no longer black. Checks on
 * colours, on a grid of pixels or against a second picture then follow. Window and instance
 * lifetimes matter throughout: a window closes before its instance goes, and the log is read only
 * after the instance is destroyed.
 */
#include "HostTransferFixture.h"
#include "HostWindow.h"

#include "support/MessageLoopWaits.h"
#include "support/SharedObjectsEvents.h"

#include <algorithm>
#include <set>

using HostWindow::captureScreen;
using HostWindow::isBlack;
using HostWindow::OpenWindow;
using HostWindow::paintRounds;
using HostWindow::roundMs;
using HostWindow::screenshotFile;

class PluginWindowGui : public VST3HostFixture {};

TEST_F (PluginWindowGui, OpensAtTheTrackEditorsSizeResizesWithinTheLimitsAndCloses)
{
    // Emptied before the instance is created, so that the log read at the end holds only events
    // from this test.
    clearEventLog();
    {
        // The inner block destroys the instance before the log is read; otherwise its deletion
        // events could not be there yet.
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->hasEditor());

        // The second pass opens a new window on the same instance. The last request of the first
        // pass sets 1000 x 600 again, which is the size the next opening has to start with.
        for (int opening = 0; opening < 2; ++opening)
        {
            SCOPED_TRACE ("opening " + std::to_string (opening));
            OpenWindow window (*instance);
            ASSERT_NE (window.editor, nullptr);
            auto& editor = *window.editor;
            const auto sizeBecomes = [&editor] (int width, int height)
            {
                return MessageLoopWaits::runUntil ([&] { return editor.getWidth() == width && editor.getHeight() == height; });
            };
            EXPECT_TRUE (sizeBecomes (1000, 600));
            EXPECT_EQ (editor.getBounds().withPosition (0, 0), juce::Rectangle<int> (1000, 600))
                << "the track editor's size, kept between openings";

            // Requests below the limits are held at 800 x 360; larger ones are taken.
            struct Request { int width, height, expectedWidth, expectedHeight; };
            // Width and height are limited independently: 1200 x 300 keeps its width and only the
            // height rises to 360, while 700 x 700 has only its width raised to 800.
            const Request requests[] = {
                { 500, 200, 800, 360 },
                { 1200, 300, 1200, 360 },
                { 700, 700, 800, 700 },
                { 1400, 900, 1400, 900 },
                { 1000, 600, 1000, 600 },
            };
            for (const auto& r : requests)
            {
                editor.setSize (r.width, r.height);
                EXPECT_TRUE (sizeBecomes (r.expectedWidth, r.expectedHeight));
                EXPECT_EQ (editor.getWidth(), r.expectedWidth) << r.width << " x " << r.height;
                EXPECT_EQ (editor.getHeight(), r.expectedHeight) << r.width << " x " << r.height;
            }
        }

        // Each window is local to its pass of the loop, so by now both have been destroyed while
        // the instance still lives.
        EXPECT_EQ (instance->getActiveEditor(), nullptr) << "closed";
    }

    // The editor held nothing of the process-wide objects past the instance: the log is whole
    // cycles (the host's scan of the bundle makes one of its own), the last one the instance's.
    auto whole = sharedObjectsCreationEvents();
    whole.addArray (sharedObjectsDeletionEvents());
    const auto log = readEventLog();
    // Needed before the two steps below: an empty log would pass the remainder check, and a log
    // shorter than one cycle would give a negative start index.
    ASSERT_GE (log.size(), whole.size());
    EXPECT_EQ (log.size() % whole.size(), 0) << log.joinIntoString ("\n");
    juce::StringArray last;
    // Copies the tail of the log, one cycle long, so the comparison covers the order of the events
    // as well as their number.
    last.addArray (log, log.size() - whole.size());
    EXPECT_EQ (last.joinIntoString ("\n"), whole.joinIntoString ("\n"));
}

TEST_F (PluginWindowGui, ScreenshotShowsEveryPanelAreaPainted)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    OpenWindow window (*instance);
    ASSERT_NE (window.editor, nullptr);
    const auto area = window.editor->getScreenBounds();

    // Control bar, time ruler, note ruler and track panel of the default layout.
    const juce::Point<int> probes[] = { { 500, 20 }, { 400, 60 }, { 18, 150 }, { 400, 150 } };
    juce::Image shot;

    // Leaves early once every probe is painted. If the rounds run out, the last picture is kept
    // and the checks below report what is missing.
    for (int round = 0; round < paintRounds; ++round)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (roundMs);
        shot = captureScreen (area, screenshotFile ("plugin-window.png"));
        if (shot.isValid() && std::none_of (std::begin (probes), std::end (probes),
                                            [&] (auto p) { return isBlack (shot.getPixelAt (p.x, p.y)); }))
            break;
    }

    ASSERT_TRUE (shot.isValid()) << "no screenshot from import";
    // The probes and the grid use fixed pixel positions, which only fit a picture of exactly this
    // size.
    ASSERT_EQ (shot.getWidth(), 1000);
    ASSERT_EQ (shot.getHeight(), 600);

    // A set keeps each colour once, so of the four probes at most two may share a colour.
    std::set<juce::uint32> colours;
    for (const auto p : probes)
    {
        const auto colour = shot.getPixelAt (p.x, p.y);
        EXPECT_FALSE (isBlack (colour)) << "unpainted at " << p.toString();
        colours.insert (colour.getARGB());
    }
    EXPECT_GE (colours.size(), 3u) << "the areas are told apart, not one flat fill";

    // Nothing of the window is left unpainted.
    int blackPixels = 0;
    // Every tenth pixel both ways gives 100 x 60 = 6000 points for a 1000 x 600 picture; the limit
    // below is then 300, so 299 black points still pass.
    for (int y = 0; y < shot.getHeight(); y += 10)
        for (int x = 0; x < shot.getWidth(); x += 10)
            blackPixels += isBlack (shot.getPixelAt (x, y)) ? 1 : 0;
    EXPECT_LT (blackPixels, 6000 / 20) << "under 5 % of the grid black";
}

//==============================================================================
class PluginTransferGui : public HostTransferFixture
{
protected:
    /** The window's picture once the areas are painted (the track panel no longer black). */
    static juce::Image paintedShot (juce::AudioPluginInstance& instance, const juce::File& file)
    {
        OpenWindow window (instance);

        if (window.editor == nullptr)
            return {};

        const auto area = window.editor->getScreenBounds();
        juce::Image shot;

        for (int round = 0; round < paintRounds; ++round)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (roundMs);
            shot = captureScreen (area, file);
            if (shot.isValid() && ! isBlack (shot.getPixelAt (400, 150)) && ! isBlack (shot.getPixelAt (500, 20)))
                break;
        }

        // May still be black if the rounds ran out, or invalid if no capture worked; the caller
        // has to check it.
        return shot;
    }
};

// A host project reopened with a recorded voice shows its notes: the restored instance's window
// differs from an empty instance's in the track panel, where the notes are drawn.
TEST_F (PluginTransferGui, AReopenedInstanceShowsTheRecordedNotes)
{
    juce::String failure;
    auto recorded = recordVoice (failure);
    ASSERT_NE (recorded, nullptr) << failure;
    const auto saved = componentState (*recorded);
    recorded.reset();

    auto empty = createInstance (rate, blockSize);
    ASSERT_NE (empty, nullptr);
    // The picture to compare with comes from an instance holding an empty document, so the two
    // windows should differ by the recording.
    ASSERT_TRUE (giveEmptyDocument (*empty));
    const auto emptyShot = paintedShot (*empty, screenshotFile ("plugin-window-empty.png"));
    empty.reset();

    auto reopened = createInstance (rate, blockSize);
    ASSERT_NE (reopened, nullptr);
    setComponentState (*reopened, saved);
    // The picture must wait for the restore, or it could show the window before the notes are in.
    ASSERT_TRUE (waitForRestore (*reopened, saved));
    const auto shot = paintedShot (*reopened, screenshotFile ("plugin-window-notes.png"));

    ASSERT_TRUE (emptyShot.isValid() && shot.isValid()) << "no screenshot from import";
    ASSERT_EQ (shot.getBounds(), emptyShot.getBounds());

    // The track panel: below the rulers, right of the note ruler, above the overview.
    const juce::Rectangle<int> trackPanel (60, 90, shot.getWidth() - 80, shot.getHeight() - 200);
    int changed = 0, probed = 0;

    // For a 1000 x 600 picture the panel is 920 x 400, and every second pixel both ways makes 460
    // x 200 = 92000 probes. More than 460 of them, 0.5 %, must differ.
    for (int y = trackPanel.getY(); y < trackPanel.getBottom(); y += 2)
        for (int x = trackPanel.getX(); x < trackPanel.getRight(); x += 2, ++probed)
            changed += shot.getPixelAt (x, y) != emptyShot.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (changed, probed / 200) << "the notes are drawn in the track panel";
}
