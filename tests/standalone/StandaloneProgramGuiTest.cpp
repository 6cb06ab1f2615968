/*
 * Drives the whole main window as a user would: open a voice, let it be analysed, play it, look at
 * the window, close it, and find its geometry again at the next start. The real device is replaced
 * by a fake one whose blocks go to an ear object, so the test can tell that sound came out.
 * Quitting only raises a counter. Analysis results need the message loop to be dispatched, while
 * playback is heard on the device's thread and can be waited for directly.
 */
#include "StandaloneFixtures.h"

#include "model/DocumentModel.h"
#include "persistence/GlobalPropertiesFile.h"
#include "model/SourceData.h"
#include "standalone/DocumentAudioSource.h"
#include "standalone/FakeAudioIODeviceType.h"
#include "standalone/FileManagementPanel.h"
#include "standalone/MainWindow.h"
#include "ui/lookandfeel/FileTabButton.h"
#include "ui/editor/MainComponent.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
    constexpr int playbackTimeoutMs = 30000;
    // One hundredth of full scale, -40 dB: a peak above it counts as the voice being heard.
    constexpr float audibleLevel = 0.01f;

    /** What the fake device's thread heard. */
    struct DeviceEar
    {
        std::atomic<float> loudest { 0.0f };
        std::atomic<int> blocks { 0 };
        juce::WaitableEvent heardVoice;

        // The tap keeps a pointer to this ear, so the ear has to be declared before the window
        // whose device calls it.
        FakeAudioIODeviceType::BlockTap tap()
        {
            return [this] (const float* const* channels, int numChannels, int numSamples)
            {
                float peak = 0.0f;

                for (int c = 0; c < numChannels; ++c)
                    for (int i = 0; i < numSamples; ++i)
                        peak = std::max (peak, std::abs (channels[c][i]));

                blocks.fetch_add (1);

                // Comparing first and storing afterwards is enough because the tap is the only
                // writer; the test thread just reads.
                if (peak > loudest.load())
                    loudest = peak;

                // The event stays signalled until someone waits, so a voice that starts before the
                // wait is not missed.
                if (peak > audibleLevel)
                    heardVoice.signal();
            };
        }
    };

    using MainWindow = CorvaneApplication::MainWindow;

    std::unique_ptr<MainWindow> makeWindow (WindowLookAndFeel& look, DeviceEar& ear, int& quits)
    {
        auto window = std::make_unique<MainWindow> ("Pelinor", look,
                                                    std::make_unique<FakeAudioIODeviceType> (juce::Array<double> { 44100.0 }, ear.tap()));
        // Replaces the real quit, so a closing window adds to the count and the test process goes
        // on.
        window->quitProgram = [&quits] { ++quits; };
        // Until a test sets handlers of its own, a message box is a failure and is answered with
        // Cancel, so nothing blocks on a dialog.
        window->getPanel().setMessageHandlers ([] (const EditorMessage& message, juce::String&)
        {
            ADD_FAILURE() << "message shown: " << message.title << ": " << message.text;
            return int (EditorMessage::cancel);
        }, nullptr);
        return window;
    }
}

TEST (StandaloneProgramGui, OpensAnalysesAndPlaysAVoiceShowsItsWindowAndQuitsThroughTheSavePrompt)
{
    StandaloneEnvironment environment;
    WindowLookAndFeel look;
    DeviceEar ear;
    int quits = 0;
    auto window = makeWindow (look, ear, quits);
    auto& panel = window->getPanel();

    const auto file = writeVoiceWav (environment.home.folder().getChildFile ("voice.wav"), 3.0);
    panel.openFile (file.getFullPathName());
    auto* document = panel.getCurrentDocument();
    ASSERT_NE (document, nullptr);

    // The analysis runs on the pool; its result becomes the document's clip on the message thread.
    ASSERT_TRUE (dispatchUntil ([document] { return ! document->getSession().trackRenderers.empty(); }));
    ASSERT_EQ (document->getSession().model.getSources().size(), 1u);
    const auto& source = *document->getSession().model.getSources().begin()->second;
    // The generated melody has three notes; the analysis may split them further but must not lose
    // one.
    EXPECT_GE (source.notes.size(), 3u);
    EXPECT_EQ (panel.getTabs()[0]->name, juce::String ("voice.wav"));
    EXPECT_EQ (window->getName(), juce::String ("Pelinor"));

    DocumentAudioSource::togglePlayback (*document);
    // Blocking the message thread is fine here, since the signal comes from the device's thread.
    // The bound turns silence into a failure.
    ASSERT_TRUE (ear.heardVoice.wait (playbackTimeoutMs)) << "loudest block " << ear.loudest.load();
    DocumentAudioSource::togglePlayback (*document);

    // The window as a person sees it, written beside the tests.
    dispatchUntil ([] { return false; }, 5);
    const auto snapshot = window->createComponentSnapshot (window->getLocalBounds());
    writeTestPicture (snapshot, juce::File (PELINOR_TEST_OUTPUT_DIR).getChildFile ("standalone-window.png"));
    EXPECT_EQ (snapshot.getWidth(), window->getWidth());
    // One point in the menu bar and one in the middle of the editor: if they were equal, the
    // window might have been painted as one blank surface.
    const auto menuPixel = snapshot.getPixelAt (20, 14);
    const auto editorPixel = snapshot.getPixelAt (window->getWidth() / 2, window->getHeight() / 2);
    EXPECT_NE (menuPixel, editorPixel);
    EXPECT_GT (editorPixel.getAlpha(), 0);

    // Quit with a modified document asks first; Cancel keeps everything, No quits.
    document->getSession().setModified (true);
    juce::StringArray prompts;
    int answer = EditorMessage::cancel;
    // The answer is captured by reference, so changing the variable changes the next reply without
    // installing a new handler.
    panel.setMessageHandlers ([&] (const EditorMessage& message, juce::String&) { prompts.add (message.title); return answer; }, nullptr);

    window->closeButtonPressed();
    // Exactly one prompt, naming the document; Cancel then leaves the document open and the quit
    // counter at 0.
    EXPECT_EQ (prompts, juce::StringArray ("Closing \"voice.wav\"..."));
    EXPECT_EQ (panel.getDocuments().size(), 1u);
    EXPECT_EQ (quits, 0);

    answer = EditorMessage::no;
    window->closeButtonPressed();
    EXPECT_TRUE (panel.getDocuments().empty());
    EXPECT_EQ (quits, 1);
}

TEST (StandaloneProgramGui, WindowGeometryIsSavedOnlyOnceConstructedAndRestoredOnTheNextStart)
{
    StandaloneEnvironment environment;
    WindowLookAndFeel look;
    DeviceEar ear;
    int quits = 0;
    // The settings are shared by both windows of this test; they carry the geometry from the first
    // to the second.
    auto& settings = getGlobalPropertiesFile();

    {
        auto window = makeWindow (look, ear, quits);
        EXPECT_FALSE (settings.containsKey ("WindowX"));   // construction itself wrote nothing
        // Moving the finished window saves at once, with no need to close it.
        window->setBounds (120, 90, 1100, 700);
        EXPECT_EQ (settings.getIntValue ("WindowX"), 120);
        EXPECT_EQ (settings.getIntValue ("WindowWidth"), 1100);
        // The default is the opposite of the expected value, so a missing key fails the check too.
        EXPECT_FALSE (settings.getBoolValue ("Fullscreen", true));
    }

    // The first window has been destroyed at the end of its scope, so this one can know the
    // rectangle only from the settings.
    auto next = makeWindow (look, ear, quits);
    EXPECT_EQ (next->getBounds(), juce::Rectangle<int> (120, 90, 1100, 700));

    // A resize while full screen keeps the windowed rectangle for the next start.
    next->setFullScreen (true);
    next->saveWindowState();
    EXPECT_TRUE (settings.getBoolValue ("Fullscreen", false));
    // The full-screen size must not replace the stored width, or leaving full screen after a
    // restart would have no windowed size to return to.
    EXPECT_EQ (settings.getIntValue ("WindowWidth"), 1100);
}
