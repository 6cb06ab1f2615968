// What a user sees when a project cannot be opened as it was saved: the message of a damaged
// project stays until it is answered although its tab goes, and a project whose audio file moved
// asks for it (Retry, Discard, Set Path) and opens once it is found.

#include "StandaloneFixtures.h"

#include "support/CentreClick.h"
#include "support/TestPictures.h"

#include "resynthesis/TrackRenderState.h"
#include "standalone/FakeAudioIODeviceType.h"
#include "standalone/FileManagementPanel.h"
#include "standalone/MainWindow.h"
#include "ui/editor/InfoWindow.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

namespace
{
    using MainWindow = CorvaneApplication::MainWindow;

    // Searches depth first and returns the first box that is really on screen, or null. A hidden
    // box is passed over, but its children are still searched.
    InfoWindow* findBox (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* box = dynamic_cast<InfoWindow*> (child); box != nullptr && box->isShowing())
                return box;
            if (auto* inner = findBox (*child))
                return inner;
        }
        return nullptr;
    }

    /** The user: waits for a box to show, reads it, takes its picture and clicks one of its buttons. */
    struct User : juce::Timer
    {
        // The button is a pointer to member because the box does not exist yet when a test makes
        // its User. It is bound to a real box only at the click.
        User (MainWindow& w, juce::String picture, LabelButton InfoWindow::*b) : window (w), pictureName (std::move (picture)), button (b)
        {
            // The timer fires while messages are dispatched, so it can also answer a box from
            // inside a call that has not returned yet.
            startTimer (20);
        }

        void timerCallback() override
        {
            auto* box = findBox (window);
            if (box == nullptr)
                return;

            // Stopped before the click, so one User answers one box. A second box would stay on
            // screen and be found by the tests' later findBox checks.
            stopTimer();
            // Texts and picture are taken before the click, since the box may be gone once its
            // button was pressed.
            title = box->titleLabel.getText();
            text = box->messageEditor.getText();
            writeTestPicture (window.createComponentSnapshot (window.getLocalBounds()),
                              juce::File (PELINOR_TEST_OUTPUT_DIR).getChildFile (pictureName));
            click (box->*button);
            ++answered;
        }

        MainWindow& window;
        const juce::String pictureName;
        LabelButton InfoWindow::*button;
        juce::String title, text;
        int answered = 0;
    };

    class FailedOpenGui : public ::testing::Test
    {
    protected:
        FailedOpenGui()
        {
            window->quitProgram = [] {};
        }

        // The chooser is static and outlives the fixture, while the one set in a test captures
        // that test's locals by reference. Left in place it would dangle.
        ~FailedOpenGui() override { InfoWindow::setPathChooser (nullptr); }

        /** A voice opened and analysed in a tab of its own, saved as a project beside it. */
        juce::File savedProject (const juce::File& folder, const juce::String& name)
        {
            folder.createDirectory();
            const auto audio = writeVoiceWav (folder.getChildFile (name + ".wav"));
            EXPECT_TRUE (panel.openDocument (audio.getFullPathName()));
            auto* document = panel.getCurrentDocument();
            // Saving has to wait until both a renderer and a model source exist, or the project
            // would be written without what the tests expect to find in it again.
            EXPECT_TRUE (dispatchUntil ([&] { return ! document->getSession().trackRenderers.empty() && ! document->getSession().model.getSources().empty(); }));
            const auto project = folder.getChildFile (name + ".vpf");
            EXPECT_TRUE (document->getSession().saveProjectTo (project.getFullPathName()));
            return project;
        }

        // The order of these members matters. They are destroyed in reverse, so the window goes
        // before the look and feel it uses and before the environment whose folder holds its
        // files. The panel is a reference into the window and must come after it.
        StandaloneEnvironment environment;
        WindowLookAndFeel look;
        std::unique_ptr<MainWindow> window = std::make_unique<MainWindow> (
            "Pelinor", look, std::make_unique<FakeAudioIODeviceType> (juce::Array<double> { 44100.0 }, nullptr));
        FileManagementPanel& panel = window->getPanel();
    };
}

TEST_F (FailedOpenGui, TheMessageOfADamagedProjectStaysUntilAnsweredThoughItsTabGoes)
{
    const auto folder = environment.home.folder().getChildFile ("songs");
    const auto project = savedProject (folder, "take");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (project.loadFileAsData (bytes));
    // XOR with a value other than zero changes the byte whatever it was, for example 0x00 becomes
    // 0x5a, and the file keeps its length. The damage goes into a copy, so the project already
    // open is untouched.
    static_cast<char*> (bytes.getData())[bytes.getSize() - 3] ^= 0x5a;
    const auto damaged = folder.getChildFile ("damaged.vpf");
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));
    // Read after savedProject, so the comparison below covers the failed open alone.
    const auto recentBefore = panel.recentFiles.toString();

    // The User must exist before the open starts, because openDocument does not return until its
    // box has been answered.
    User user (*window, "failed-open-damaged.png", &InfoWindow::rightButton);
    EXPECT_FALSE (panel.openDocument (damaged.getFullPathName()));

    EXPECT_EQ (user.answered, 1) << "the open waited for the answer";
    EXPECT_EQ (user.title, "Damaged Data...");
    EXPECT_EQ (user.text, "Pelinor could not load the project because the data is damaged.");
    // The document left is the one that savedProject opened.
    EXPECT_EQ (panel.getDocuments().size(), 1u) << "the tab made for it went after the answer";
    EXPECT_EQ (panel.recentFiles.toString(), recentBefore);
    EXPECT_EQ (findBox (*window), nullptr);
}

TEST_F (FailedOpenGui, AProjectWhoseAudioMovedAsksForItAndOpensAfterSetPath)
{
    const auto folder = environment.home.folder().getChildFile ("songs");
    const auto project = savedProject (folder, "take");
    const auto moved = environment.home.folder().getChildFile ("moved");
    ASSERT_TRUE (moved.createDirectory());
    // The project file stays where it is, so the open itself succeeds and just the audio path
    // stored in it leads nowhere.
    ASSERT_TRUE (folder.getChildFile ("take.wav").moveFileTo (moved.getChildFile ("take.wav")));

    juce::String asked;
    // Stands in for the folder dialog: it notes the title it was asked with and answers with the
    // new folder, so no native dialog blocks the test.
    InfoWindow::setPathChooser ([&] (const InfoWindow::PathRequest& request) { asked = request.title; return moved.getFullPathName(); });

    User user (*window, "failed-open-moved-audio.png", &InfoWindow::rightButton);   // "Set Path"
    // Unlike the damaged project, this open counts as successful. The wait that follows gives the
    // box time to show and be answered, whether that happens during the open or after it.
    ASSERT_TRUE (panel.openDocument (project.getFullPathName()));
    ASSERT_TRUE (dispatchUntil ([&] { return user.answered == 1; }, 400)) << "the missing-files dialog was shown";

    EXPECT_EQ (user.title, "Error");
    EXPECT_TRUE (user.text.startsWith ("Could not find following Pelinor transfer files:\n\n    take.wav\n")) << user.text;
    EXPECT_TRUE (user.text.endsWith ("You can also set a directory where these audio files are located."));
    EXPECT_EQ (asked, InfoWindow::folderChooserTitle);

    auto* document = panel.getCurrentDocument();
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getSession().currentProjectPath, project.getFullPathName());
    ASSERT_TRUE (dispatchUntil ([&] { return findBox (*window) == nullptr; }, 40)) << "found: the dialog does not come back";
    // The single renderer must have ended up in the active list with a source, and nothing may be
    // left in the parked one.
    EXPECT_TRUE (document->getSession().parkedTrackRenderers.empty());
    ASSERT_EQ (document->getSession().trackRenderers.size(), 1u);
    EXPECT_NE (document->getSession().trackRenderers.begin()->second->getSharedSource(), nullptr);
    // The new location has to reach both the renderer's name and the session's main audio path,
    // otherwise the two would disagree about where the file is.
    EXPECT_EQ (document->getSession().trackRenderers.begin()->second->name, moved.getChildFile ("take.wav").getFullPathName());
    EXPECT_EQ (document->getSession().stateValues.mainAudioPath, moved.getChildFile ("take.wav").getFullPathName());
    EXPECT_FALSE (document->getSession().model.getClips().empty());
}
