/*
 * Tests the editor's message box in both of its uses: asynchronous, where the answer goes to a
 * callback, and blocking, where showInfoWindow returns it. The asynchronous path runs through
 * showAsync, which opens a box, and perform, which clicks or sends a key; the box then calls
 * recordResult, which fills the global answer. A fake chooser takes the place of the system's file
 * dialogs. An answered box is deleted, so a reference to it must not be used after the perform
 * call that closes it.
 */
#include "ui/support/EditorServiceFakes.h"
#include "support/CentreClick.h"

#include "ui/editor/InfoWindow.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
    enum class Action { left, middle, right, returnKey, escapeKey };

    const char* name (Action action)
    {
        switch (action)
        {
            case Action::left:      return "left";
            case Action::middle:    return "middle";
            case Action::right:     return "right";
            case Action::returnKey: return "Return";
            case Action::escapeKey: return "Escape";
        }
        return "";
    }

    /** Acts on the box as the user would: a click on the button or a key sent to the box. */
    bool perform (InfoWindow& box, Action action)
    {
        // A click has no notion of being consumed, so the buttons report true; for keys the box's
        // own return value is passed on. By the time this returns the box may already be deleted.
        switch (action)
        {
            case Action::left:      click (box.leftButton); return true;
            case Action::middle:    click (box.middleButton); return true;
            case Action::right:     click (box.rightButton); return true;
            case Action::returnKey: return box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            case Action::escapeKey: return box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }
        return false;
    }

    /** The buttons the box shows, left to right. */
    juce::StringArray buttonRow (const InfoWindow& box)
    {
        std::vector<const LabelButton*> shown;
        for (const auto* b : { &box.leftButton, &box.middleButton, &box.rightButton })
            if (b->getParentComponent() == &box && b->isVisible())
                shown.push_back (b);

        std::sort (shown.begin(), shown.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
        juce::StringArray texts;
        for (const auto* b : shown)
            texts.add (b->getButtonText());
        return texts;
    }

    struct Answer
    {
        // A value outside the results -1, 0 and 1 that the tests expect, so a callback that never
        // came can't pass for an answer.
        int result = -99;
        juce::String path;
        int calls = 0;
    };
    // The callback is a plain function without an object, so it leaves its findings in a global.
    // Each test starts with a cleared one, but within a test it keeps the last answer until it is
    // reset.
    Answer answer;

    void recordResult (int result, MainComponent*, InfoWindow* box)
    {
        answer.result = result;
        answer.path = box->selectedPath;   // the box is still whole in its callback
        // A count instead of a flag, so that a second call for the same box is noticed.
        ++answer.calls;
    }

    /** Stands in for the system's file and folder choosers: answers in turn, remembers what was asked. */
    struct FakeChooser
    {
        FakeChooser()
        {
            // The chooser is set for the class and not for one box, and the lambda points to this
            // object. The destructor must therefore take it out again, or a later box would call
            // into a dead object.
            InfoWindow::setPathChooser ([this] (const InfoWindow::PathRequest& request) {
                requests.push_back (request);
                // An empty string is what a cancelled chooser returns, so running out of answers
                // counts as cancelling.
                if (answers.empty())
                    return juce::String();
                auto next = answers.front();
                answers.pop_front();
                return next;
            });
        }
        ~FakeChooser() { InfoWindow::setPathChooser (nullptr); }

        std::deque<juce::String> answers;
        std::vector<InfoWindow::PathRequest> requests;
    };

    class InfoWindowTest : public ::testing::Test
    {
    protected:
        InfoWindowTest()
        {
            editor.setSize (1000, 600);
            // The global outlives the fixture, so an answer from the previous test has to be
            // cleared.
            answer = {};
        }

        // Opens a box that doesn't block. The newest box is the last in the list; the reference
        // holds until that box closes.
        InfoWindow& showAsync (int kind, const juce::String& message = "message")
        {
            editor.showInfoWindow (kind, "Title", message, false, recordResult);
            return *editor.getOpenMessageBoxes().back();
        }

        juce::ScopedJuceInitialiser_GUI juce;
        MainComponent editor;
        FakeTrackPanel panel { editor };
        FakeChooser chooser;
    };
}

TEST_F (InfoWindowTest, EachKindHasItsButtonsSizeAndLayout)
{
    struct Case { int kind; juce::StringArray buttons; int width, height; std::vector<int> buttonX; };
    // buttonX follows from centring the row. Three buttons of 58, set 66 apart, span 190: (300 -
    // 190) / 2 gives 55 for kind 4, and (400 - 190) / 2 gives 105 for kind 6. Two, set 70 apart,
    // span 128 and start at 86.
    const Case cases[] = {
        { 0, { "OK" }, 300, 110, { 125 } },
        { 1, { "OK" }, 300, 130, { 125 } },
        { 2, { "OK" }, 300, 150, { 125 } },
        { 3, { "Cancel", "Set Path" }, 300, 176, { 86, 156 } },
        { 4, { "Cancel", "No", "Yes" }, 300, 130, { 55, 121, 187 } },
        { 5, { "No", "Yes" }, 300, 176, { 86, 156 } },
        { 6, { "Retry", "Discard", "Set Path" }, 400, 260, { 105, 171, 237 } },
    };

    for (const auto& c : cases)
    {
        // No box is closed in this loop, so they pile up on the editor, which is why seven are
        // counted at the end.
        auto& box = showAsync (c.kind);
        SCOPED_TRACE ("kind " + std::to_string (c.kind));
        EXPECT_EQ (buttonRow (box), c.buttons);
        EXPECT_EQ (box.getWidth(), c.width);
        EXPECT_EQ (box.getHeight(), c.height);
        EXPECT_EQ (box.getBounds().getCentre(), juce::Point<int> (500, 300)) << "centred on the editor";
        EXPECT_EQ (box.titleLabel.getBounds(), juce::Rectangle<int> (10, 5, c.width - 20, 18));
        EXPECT_EQ (box.messageEditor.getBounds(), juce::Rectangle<int> (16, 44, c.width - 32, c.height - 64));

        std::vector<int> xs;
        for (const auto* b : { &box.leftButton, &box.middleButton, &box.rightButton })
            if (b->getParentComponent() == &box)
            {
                xs.push_back (b->getX());
                EXPECT_EQ (b->getBounds().withPosition (0, 0), juce::Rectangle<int> (58, 22));
                EXPECT_EQ (b->getY(), c.height - 34);
            }
        std::sort (xs.begin(), xs.end());
        EXPECT_EQ (xs, c.buttonX);
        EXPECT_EQ (box.titleLabel.getText(), "Title");
        EXPECT_EQ (box.messageEditor.getText(), "message");
        EXPECT_TRUE (box.isCurrentlyModal (false));
        EXPECT_EQ (editor.getChildComponent (editor.getNumChildComponents() - 1), &box) << "topmost";
    }

    EXPECT_EQ (editor.getOpenMessageBoxes().size(), 7u);
    EXPECT_GE (std::count (panel.calls.begin(), panel.calls.end(), "repaintPanel"), 7) << "hover cleared for each box";
}

TEST_F (InfoWindowTest, ResultsOfEveryButtonAndKey)
{
    const juce::String file = "/takes/lead.wav", folder = "/takes";

    // closes false: the box stays open (key not consumed, or chooser cancelled).
    struct Case { int kind; Action action; bool consumed; bool closes; int result; juce::String chosen; };
    // The same number means different things per kind: 0 is Cancel for kind 4, but Set Path for
    // kind 3 and Retry for kind 6. In the rows that don't close the box, the result isn't checked.
    // Return and Escape are not consumed by kind 6, so that box needs a button.
    const Case cases[] = {
        { 0, Action::right, true, true, 0, {} },      { 0, Action::returnKey, true, true, 0, {} },
        { 1, Action::escapeKey, true, true, 0, {} },  { 2, Action::escapeKey, true, true, 0, {} },
        { 3, Action::left, true, true, -1, {} },      { 3, Action::escapeKey, true, true, -1, {} },
        { 3, Action::right, true, true, 0, file },    { 3, Action::returnKey, true, true, 0, file },
        { 3, Action::right, true, false, 0, {} },     // chooser cancelled
        { 4, Action::left, true, true, 0, {} },       { 4, Action::middle, true, true, -1, {} },
        { 4, Action::right, true, true, 1, {} },      { 4, Action::escapeKey, true, true, 0, {} },
        { 4, Action::returnKey, true, true, 1, {} },
        { 5, Action::left, true, true, -1, {} },      { 5, Action::right, true, true, 1, {} },
        { 5, Action::escapeKey, true, true, -1, {} }, { 5, Action::returnKey, true, true, 1, {} },
        { 6, Action::left, true, true, 0, {} },       { 6, Action::middle, true, true, -1, {} },
        { 6, Action::right, true, true, 1, folder },  { 6, Action::right, true, false, 0, {} },
        { 6, Action::returnKey, false, false, 0, {} }, { 6, Action::escapeKey, false, false, 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("kind " + std::to_string (c.kind) + " " + name (c.action));
        answer = {};
        // Replaces the queue, so an answer that the previous case didn't use can't reach this one.
        // An empty one makes the chooser report a cancel.
        chooser.answers = { c.chosen };
        chooser.requests.clear();
        auto& box = showAsync (c.kind);

        EXPECT_EQ (perform (box, c.action), c.consumed);

        if (c.closes)
        {
            EXPECT_EQ (answer.calls, 1);
            EXPECT_EQ (answer.result, c.result);
            EXPECT_EQ (answer.path, c.chosen);
            EXPECT_TRUE (editor.getOpenMessageBoxes().empty()) << "removed and deleted";
            EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        }
        else
        {
            EXPECT_EQ (answer.calls, 0);
            ASSERT_EQ (editor.getOpenMessageBoxes().size(), 1u);
            // The box that stayed open has to go, as the next case expects none but its own.
            editor.closeMessageBoxes();
        }
    }
}

TEST_F (InfoWindowTest, SetPathAsksForAFileOrAFolder)
{
    chooser.answers = { "/a.wav", "/folder" };
    // The two boxes use up the answers in order: the first gets the file, the second the folder.
    perform (showAsync (InfoWindow::cancelSetPath), Action::right);
    perform (showAsync (InfoWindow::retryDiscardSetPath), Action::right);

    ASSERT_EQ (chooser.requests.size(), 2u);
    EXPECT_EQ (chooser.requests[0].title, "Open File...");
    EXPECT_EQ (chooser.requests[0].patterns, "*.aif;*.aiff;*.caf;*.m4a;*.flac;*.wav;*.ogg;*.mp3");
    EXPECT_FALSE (chooser.requests[0].folder);
    EXPECT_EQ (chooser.requests[1].title, "Set Transfer Files Directory...");
    EXPECT_EQ (chooser.requests[1].patterns, "*");
    EXPECT_TRUE (chooser.requests[1].folder);

    // After a cancelled choice the same box can still choose, or close with another button.
    chooser.answers = { "", "/b.wav" };
    // answer isn't reset here, so it still holds the folder from above; that shows whether the
    // cancelled choice reported anything.
    auto& box = showAsync (InfoWindow::cancelSetPath);
    perform (box, Action::right);
    EXPECT_EQ (answer.path, "/folder") << "nothing reported for the cancelled choice";
    perform (box, Action::right);
    EXPECT_EQ (answer.result, 0);
    EXPECT_EQ (answer.path, "/b.wav");
}

TEST_F (InfoWindowTest, MissingFilesBoxGrowsWithItsLines)
{
    struct Case { juce::String message; int lines; int height; };
    const auto lines = [] (int count, const juce::String& separator) {
        juce::StringArray all;
        for (int i = 0; i < count; ++i)
            all.add ("line " + juce::String (i));
        return all.joinIntoString (separator);
    };
    // Up to 12 lines fit the basic height of 260, and each further line adds 14: 13 lines give
    // 274, and 20 give 260 + 8 * 14 = 372. In the last row two breaks in succession make an empty
    // line, so a, empty, b, empty, c are 5.
    const Case cases[] = {
        { "", 0, 260 },
        { "one", 1, 260 },
        { lines (12, "\n"), 12, 260 },
        { lines (12, "\n") + "\n", 13, 274 },          // a trailing break adds an (empty) line
        { lines (20, "\n"), 20, 372 },
        { lines (20, "\r\n"), 20, 372 },                // a CR LF pair is one break
        { lines (20, "\r"), 20, 372 },                  // so is a lone CR
        { "a\r\rb\n\nc", 5, 260 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message.quoted().toStdString());
        EXPECT_EQ (InfoWindow::countLines (c.message), c.lines);
        auto& box = showAsync (InfoWindow::retryDiscardSetPath, c.message);
        EXPECT_EQ (box.getWidth(), 400);
        EXPECT_EQ (box.getHeight(), c.height);
        EXPECT_EQ (box.leftButton.getY(), c.height - 34);
    }
}

TEST_F (InfoWindowTest, SetupAgainRebuildsTheKind)
{
    chooser.answers = { "/c.wav" };
    auto& box = showAsync (InfoWindow::cancelSetPath);
    // A path left over from earlier use, which the second setup has to clear.
    box.selectedPath = "/old.wav";
    box.setup (InfoWindow::okSmall, "Again", "text");

    EXPECT_EQ (buttonRow (box), juce::StringArray { "OK" });
    EXPECT_TRUE (box.selectedPath.isEmpty());
    EXPECT_EQ (box.getBounds().withPosition (0, 0), juce::Rectangle<int> (300, 110));
    // The first kind had two buttons. A count of 3 shows that the extra one was taken off and not
    // just hidden.
    EXPECT_EQ (box.getNumChildComponents(), 3) << "title, message and one button";
    // Escape gives -1 for the kind the box started as and 0 for the new one, so the result tells
    // which of them answered.
    perform (box, Action::escapeKey);
    EXPECT_EQ (answer.result, 0) << "the new kind's result";
}

TEST_F (InfoWindowTest, TwoAsynchronousBoxesFollowTheEditorAndCloseOneByOne)
{
    auto& first = showAsync (InfoWindow::okSmall);
    auto& second = showAsync (InfoWindow::retryDiscardSetPath);
    // With true, only the foremost modal component counts as modal; with false, as in the tests
    // above, its place in the stack doesn't matter.
    EXPECT_FALSE (first.isCurrentlyModal (true)) << "the later box is in front";

    editor.setSize (1200, 800);
    EXPECT_EQ (first.getBounds().getCentre(), juce::Point<int> (600, 400));
    EXPECT_EQ (second.getBounds().getCentre(), juce::Point<int> (600, 400));
    EXPECT_EQ (second.getWidth(), 400) << "each keeps its own size";

    // These become null when their component is deleted, so they can be tested after the close,
    // when the plain reference to second no longer can.
    const juce::Component::SafePointer<InfoWindow> firstAlive (&first), secondAlive (&second);
    perform (second, Action::middle);
    EXPECT_EQ (answer.result, -1);
    EXPECT_EQ (secondAlive, nullptr);
    ASSERT_NE (firstAlive, nullptr);
    EXPECT_EQ (editor.getOpenMessageBoxes().size(), 1u);
    EXPECT_TRUE (first.isCurrentlyModal (true));
}

TEST_F (InfoWindowTest, NullCallbackAndModalShield)
{
    // The callback is left out, so answering the box must work with nothing to call.
    editor.showInfoWindow (InfoWindow::cancelNoYes, "Title", "message", false);
    auto& box = *editor.getOpenMessageBoxes().back();
    EXPECT_TRUE (editor.isCurrentlyBlockedByAnotherModalComponent()) << "nothing else gets input";
    // False means that the editor, though it is the box's parent, can't receive clicks while the
    // box is up.
    EXPECT_FALSE (box.canModalEventBeSentToComponent (&editor));
    EXPECT_TRUE (box.getWantsKeyboardFocus());
    // The button takes no focus, so Return and Escape go to the box.
    EXPECT_FALSE (box.rightButton.getWantsKeyboardFocus());
    // Both start as true, so the check fails if the call leaves them alone.
    bool clicksOnEditor = true, clicksOnChildren = true;
    box.messageEditor.getInterceptsMouseClicks (clicksOnEditor, clicksOnChildren);
    EXPECT_FALSE (clicksOnEditor || clicksOnChildren) << "clicks fall through the message text";
    perform (box, Action::right);
    EXPECT_TRUE (editor.getOpenMessageBoxes().empty());
    EXPECT_FALSE (editor.isModalPanelShown()) << "asynchronous boxes leave the commands as they are";
}

TEST_F (InfoWindowTest, BlockingBoxesReturnTheirResultAndPath)
{
    struct Case { int kind; Action action; int result; juce::String chosen; };
    const Case cases[] = {
        { InfoWindow::okSmall, Action::returnKey, 0, {} },
        { InfoWindow::cancelSetPath, Action::right, 0, "/found/lead.wav" },
        { InfoWindow::cancelSetPath, Action::left, -1, {} },
        { InfoWindow::cancelNoYes, Action::middle, -1, {} },
        { InfoWindow::cancelNoYes, Action::escapeKey, 0, {} },
        { InfoWindow::noYes, Action::right, 1, {} },
        { InfoWindow::retryDiscardSetPath, Action::right, 1, "/found" },
    };

    const auto viewsOnly = editor.getNumChildComponents();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("kind " + std::to_string (c.kind) + " " + name (c.action));
        chooser.answers = { c.chosen };
        const auto changesBefore = editor.getCommandStatusChangeCount();
        bool shownModal = false;

        // The user answers from inside the box's loop.
        juce::MessageManager::callAsync ([&] {
            // Queued before the box opens, because showInfoWindow returns only after an answer.
            // The box's own message loop delivers this call, and the locals it refers to are still
            // alive then.
            ASSERT_EQ (editor.getBlockingMessageBoxes().size(), 1u);
            shownModal = editor.isModalPanelShown() && editor.getBlockingMessageBoxes().back()->isCurrentlyModal (true);
            perform (*editor.getBlockingMessageBoxes().back(), c.action);
        });
        const auto shown = editor.showInfoWindow (c.kind, "Title", "message", true);

        EXPECT_TRUE (shownModal) << "commands disabled while the loop runs";
        EXPECT_EQ (shown.result, c.result);
        EXPECT_EQ (shown.selectedPath, c.chosen);
        EXPECT_FALSE (editor.isModalPanelShown());
        // One change when the box opens and one when it closes.
        EXPECT_EQ (editor.getCommandStatusChangeCount(), changesBefore + 2);
        EXPECT_TRUE (editor.getBlockingMessageBoxes().empty());
        EXPECT_TRUE (editor.getOpenMessageBoxes().empty());
        EXPECT_EQ (editor.getNumChildComponents(), viewsOnly) << "the box is off the editor";
    }
}

TEST_F (InfoWindowTest, StandaloneWindowIsOnlyShrunkAndMovedToShowTheBox)
{
    // Together the displays end at x 3200, and the second is 40 pixels shorter than the main one.
    const juce::Rectangle<int> main (0, 0, 1920, 1040), second (1920, 0, 1280, 1000);
    juce::RectangleList<int> both;
    both.add (main);
    both.add (second);

    struct Case { juce::Rectangle<int> window, box; std::optional<juce::Rectangle<int>> expected; bool hasMain; };
    // A window is touched only when its box isn't wholly visible on the displays. In the third
    // case the 800 by 600 window moves to x 0 and y 1040 - 600 = 440, just inside the main
    // display. In the fourth the box lies within the second display, so a window across both
    // stays. In the fifth, 2400 by 1200 doesn't fit and shrinks to 1920 by 1040.
    const Case cases[] = {
        { { 100, 100, 800, 600 }, { 350, 300, 300, 130 }, std::nullopt, true },          // on screen: nothing
        { { 100, 100, 800, 600 }, { 3100, 300, 300, 130 }, { { 100, 100, 800, 600 } }, true },  // off the right
        { { -300, 900, 800, 600 }, { -50, 1135, 300, 130 }, { { 0, 440, 800, 600 } }, true },
        { { 1500, 0, 2400, 1200 }, { 2400, 500, 300, 130 }, std::nullopt, true },       // across both displays
        { { 1000, 200, 2400, 1200 }, { 2050, 1400, 300, 130 }, { { 0, 0, 1920, 1040 } }, true },
        { { 100, 100, 800, 600 }, { 3100, 300, 300, 130 }, std::nullopt, false },       // no main display
    };

    for (const auto& c : cases)
    {
        const auto fitted = InfoWindow::windowBoundsToShowBox (c.window, c.box, both,
                                                               c.hasMain ? std::optional<juce::Rectangle<int>> (main) : std::nullopt);
        EXPECT_EQ (fitted, c.expected) << c.window.toString() << " / " << c.box.toString();
        if (fitted.has_value())
        {
            EXPECT_LE (fitted->getWidth(), c.window.getWidth()) << "never enlarged";
            EXPECT_LE (fitted->getHeight(), c.window.getHeight());
        }
    }
}

//==============================================================================

class InfoWindowGui : public InfoWindowTest {};

TEST_F (InfoWindowGui, EveryKindPaintsHeaderBodyAndReadableButtons)
{
    // Indexed by kind, so the order has to match the kinds 0 to 6.
    const juce::String messages[] = {
        "Could not read audio file...",
        "Pelinor could not load the project because the data is damaged.",
        "Pelinor could not load the project because it was saved with a newer version of Pelinor, please download "
        "the latest version of Pelinor from https://www.pelinor.com.",
        "Could not find the source audio file:\n\nlead.wav\n\nYou can set a path where the audio file is located.",
        "Do you want to save the changes?",
        "Do you want to replace the reference?",
        "Could not find following Pelinor transfer files:\n\n    a.wav\n    b.wav\n\nPlease copy these files to:\n\n"
        "    /home/user/Music/Pelinor/Transfer/\n\nand click Retry. \n\nYou can also set a directory where these "
        "audio files are located.",
    };

    for (int kind = 0; kind < 7; ++kind)
    {
        auto& box = showAsync (kind, messages[kind]);
        const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
        writeTestPicture (image, "message-box-kind-" + juce::String (kind) + ".png");

        SCOPED_TRACE ("kind " + std::to_string (kind));
        // The header and body points lie at x 3, left of the title and the message, so text can't
        // cover them.
        EXPECT_EQ (image.getPixelAt (0, 0), BrightnessManager::scaled (juce::Colour (0xff191919))) << "outline";
        EXPECT_EQ (image.getPixelAt (3, 20), BrightnessManager::scaled (juce::Colour (0xff262626))) << "header";
        EXPECT_EQ (image.getPixelAt (3, 30), BrightnessManager::scaled (juce::Colour (0xff2a2a2a))) << "body";

        // Text is drawn light on dark: the title, the message and each button's label.
        const auto hasLightText = [&] (juce::Rectangle<int> area) {
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                        return true;
            return false;
        };
        EXPECT_TRUE (hasLightText (box.titleLabel.getBounds()));
        EXPECT_TRUE (hasLightText (box.messageEditor.getBounds().withHeight (16)));
        for (const auto* b : { &box.leftButton, &box.middleButton, &box.rightButton })
            if (b->getParentComponent() == &box)
            {
                // Shrunk by 4 on each side, 58 by 22 becomes 50 by 14, which keeps the button's
                // edge out of the search.
                EXPECT_TRUE (hasLightText (b->getBounds().reduced (4))) << b->getButtonText();
            }
    }
}

TEST_F (InfoWindowTest, DeferredLoadMessagesAppearInTheirBoxesOnce)
{
    editor.setRunMode (RunMode::plugin);
    editor.setTreatAsShowing (true);
    editor.getSession().damagedData = true;
    editor.getSession().newerVersion = true;
    // Two updates, as a message must be shown by one and not repeated by the next. The flags
    // checked further down have to be cleared for that.
    editor.periodicUpdateAt (0, 0);
    editor.periodicUpdateAt (1, 0);

    ASSERT_EQ (editor.getOpenMessageBoxes().size(), 2u) << "shown once, without waiting";
    const auto& damaged = *editor.getOpenMessageBoxes()[0];
    const auto& newer = *editor.getOpenMessageBoxes()[1];
    EXPECT_EQ (damaged.getType(), InfoWindow::okMedium);
    EXPECT_EQ (damaged.titleLabel.getText(), "Damaged Data...");
    EXPECT_EQ (damaged.messageEditor.getText(), "Pelinor could not load the project because the data is damaged.");
    EXPECT_EQ (newer.getType(), InfoWindow::okLarge);
    EXPECT_EQ (newer.titleLabel.getText(), "Version too old...");
    // Only the start is compared, so the address that follows can change without breaking the
    // test.
    EXPECT_TRUE (newer.messageEditor.getText().startsWith (
        "Pelinor could not load the project because it was saved with a newer version of Pelinor, please download "
        "the latest version of Pelinor from "));
    EXPECT_FALSE (editor.getSession().damagedData.load());
    EXPECT_FALSE (editor.getSession().newerVersion.load());
    EXPECT_TRUE (newer.isCurrentlyModal (true)) << "the later one in front";
}

namespace
{
    // A global, so that the plain callback below can delete the editor. Each use ends with it
    // empty, so no editor is left for static destruction after JUCE has shut down.
    std::unique_ptr<MainComponent> closingEditor;
    void closeTheEditor (int, MainComponent*, InfoWindow*) { closingEditor.reset(); }
}

TEST_F (InfoWindowTest, CallbackOrChooserThatClosesTheEditorEndsTheBoxSafely)
{
    // A close prompt's answer deletes the editor, and with it the box whose button is still running.
    for (const auto kind : { InfoWindow::cancelNoYes, InfoWindow::okSmall })
    {
        closingEditor = std::make_unique<MainComponent>();
        closingEditor->showInfoWindow (kind, "Closing...", "Do you want to save the changes?", false, closeTheEditor);
        // The callback runs inside the click, so the box and its button are deleted while their
        // own code is still on the stack. The code after the callback must not touch them.
        perform (*closingEditor->getOpenMessageBoxes().back(), Action::right);
        EXPECT_EQ (closingEditor, nullptr);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }

    // The editor closed while the user picks a file: the pick comes back to nothing.
    closingEditor = std::make_unique<MainComponent>();
    closingEditor->showInfoWindow (InfoWindow::cancelSetPath, "Error", "Could not find the source audio file:", false,
                                   recordResult);
    InfoWindow::setPathChooser ([] (const InfoWindow::PathRequest&) {
        // Deletes the editor, and so the box, before the path is returned. The code that asked
        // must then notice that the box is gone and drop the path.
        closingEditor.reset();
        return juce::String ("/found.wav");
    });
    answer = {};
    perform (*closingEditor->getOpenMessageBoxes().back(), Action::right);
    EXPECT_EQ (closingEditor, nullptr);
    EXPECT_EQ (answer.calls, 0) << "no callback for a box its editor closed";
}
