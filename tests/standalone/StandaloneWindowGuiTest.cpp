/*
 * Tests how the main window follows its documents: its title reflects whether any of them is
 * modified, and its resizing triggers the vertical zoom fit when that option is on. The fixture
 * builds a window over a silent fake device and records message boxes, which get "No" for a save
 * question. Tests open generated voices and dispatch messages until the analyses have arrived, and
 * only then set the state they want to observe.
 */
#include "StandaloneFixtures.h"

#include "standalone/FakeAudioIODeviceType.h"
#include "standalone/FileManagementPanel.h"
#include "standalone/MainWindow.h"
#include "ui/editor/MainComponent.h"
#include "ui/trackpanel/TrackPanel.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    using MainWindow = CorvaneApplication::MainWindow;

    class StandaloneWindowGui : public ::testing::Test
    {
    protected:
        StandaloneWindowGui()
        {
            window->quitProgram = [] {};
            // The member initialisers have already run, so both the panel and the recorder exist
            // here.
            panel.setMessageHandlers (boxes.handler(), nullptr);
        }

        // Answers null when the document does not open. The analysis may still be running on
        // return, so callers wait for the track renderers.
        MainComponent* open (const juce::String& name)
        {
            const auto file = writeVoiceWav (environment.home.folder().getChildFile (name));
            return panel.openDocument (file.getFullPathName()) ? panel.getCurrentDocument() : nullptr;
        }

        StandaloneEnvironment environment;
        // Declared before the window, which uses it and must be destroyed first.
        WindowLookAndFeel look;
        std::unique_ptr<MainWindow> window = std::make_unique<MainWindow> (
            "Pelinor", look, std::make_unique<FakeAudioIODeviceType> (juce::Array<double> { 44100.0 }, nullptr));
        FileManagementPanel& panel = window->getPanel();
        MessageRecorder boxes;
    };
}

TEST_F (StandaloneWindowGui, TitleMarksTheWindowWhileAnyDocumentIsModified)
{
    auto* first = open ("first.wav");
    auto* second = open ("second.wav");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // Both analyses have to be in before the flags are cleared, so that a late result cannot
    // change a document between the checks.
    ASSERT_TRUE (dispatchUntil ([&] { return ! first->getSession().trackRenderers.empty() && ! second->getSession().trackRenderers.empty(); }));
    first->getSession().setModified (false);
    second->getSession().setModified (false);
    EXPECT_EQ (window->getName(), "Pelinor");

    first->getSession().setModified (true);
    EXPECT_EQ (window->getName(), "Pelinor *");
    EXPECT_TRUE (window->isDocumentEdited());
    // The second is marked before the first is cleared, so one modified document remains
    // throughout; a window following only the latest change would drop its mark here.
    second->getSession().setModified (true);
    first->getSession().setModified (false);
    EXPECT_EQ (window->getName(), "Pelinor *") << "the second one is still modified";
    second->getSession().setModified (false);
    EXPECT_EQ (window->getName(), "Pelinor");

    // A save on another thread: the window hears of it on the message thread.
    std::thread saver ([first] { first->getSession().setModified (true); });
    // Joining blocks the message thread without dispatching, so the flag has to be set without
    // waiting for that thread. The window catches up in the loop below.
    saver.join();
    EXPECT_TRUE (dispatchUntil ([&] { return window->isDocumentEdited(); }));
    EXPECT_EQ (window->getName(), "Pelinor *");

    // Closing the modified document without saving ("No") leaves nothing modified.
    EXPECT_FALSE (panel.closeDocument (first, false));
    // No answers were given to the recorder, so it replied "No" to this one question.
    EXPECT_EQ (boxes.prompts.size(), 1);
    // The document left over is the second one, cleared above, which is why the mark goes away.
    EXPECT_EQ (panel.getDocuments().size(), 1u);
    EXPECT_FALSE (window->isDocumentEdited());
    EXPECT_EQ (window->getName(), "Pelinor");
}

TEST_F (StandaloneWindowGui, ResizeRunsTheVerticalAutoZoomOnlyWhereItsOptionIsOn)
{
    auto* document = open ("voice.wav");
    ASSERT_NE (document, nullptr);
    ASSERT_TRUE (dispatchUntil ([&] { return ! document->getSession().trackRenderers.empty(); }));
    auto& trackPanel = *document->getTrackPanel();
    auto& option = trackPanel.getAutoZoomOptionToggle (TrackPanel::resizeWindowTrigger);

    window->setSize (1100, 700);
    option.setToggleState (false, juce::dontSendNotification);
    // A value to recognise: with synchronous notification it is fully applied before the next
    // resize.
    trackPanel.getVerticalZoomSlider().setValue (100.0, juce::sendNotificationSync);
    window->setSize (1100, 900);
    EXPECT_EQ (trackPanel.getVerticalZoomSlider().getValue(), 100.0) << "option off: the zoom stays";

    option.setToggleState (true, juce::dontSendNotification);
    // Going from 900 back to 700 is a real change of size; setting the same bounds again would not
    // run the resize code.
    window->setSize (1100, 700);
    const auto fitted = trackPanel.getVerticalZoomSlider().getValue();
    EXPECT_NE (fitted, 100.0);

    // Fitting the same pitch range into a taller view needs more pixels per semitone.
    window->setSize (1100, 950);
    // The height grows from 700 to 950, so the fitted zoom has to rise strictly, which also shows
    // that each resize fits anew.
    EXPECT_GT (trackPanel.getVerticalZoomSlider().getValue(), fitted);
    option.setToggleState (false, juce::dontSendNotification);
}
