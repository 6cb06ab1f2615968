/*
 * Checks how the processor picks and reports its audio device, passes the sample rate on to its
 * documents and mixes them. Each test builds a processor over the fixture's property set, mostly
 * with a fake device type whose rates it chooses, so that stored settings and device abilities can
 * be combined freely. Timer and change callbacks are called directly, which makes their effect
 * visible without running the message loop. Documents are handed over as plain pointers, so the
 * tests remove them before they are destroyed.
 */
#include "StandaloneFixtures.h"

#include "resynthesis/TrackRenderState.h"
#include "standalone/FakeAudioIODeviceType.h"
#include "standalone/StandaloneProcessor.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

namespace
{
    // Builds the device manager's XML state as it would be stored under "AudioSettings", with an
    // output, no input and 512 samples per block.
    juce::String storedSetup (double rate)
    {
        return "<DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"Fake Output\" audioInputDeviceName=\"\" "
               "audioDeviceRate=\"" + juce::String (rate) + "\" audioDeviceBufferSize=\"512\"/>";
    }

    /** Gives the editor one render state whose ring holds a constant block. */
    void fillRing (MainComponent& editor, float value, int samples)
    {
        auto state = std::make_unique<TrackRenderState>();
        juce::AudioBuffer<float> block (2, samples);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), value, samples);

        state->ring.write (block, 0, samples, 0);
        // The state is filled while nobody else can see it; the render locks are needed only for
        // putting it into the session.
        const MainComponent::ScopedRenderLocks locks (&editor.getSession());
        editor.getSession().trackRenderers[0] = std::move (state);
    }

    // The fixture's members outlive the processors, which are locals of the tests and keep using
    // the settings they were given.
    class StandaloneProcessorTest : public ::testing::Test
    {
    protected:
        StandaloneEnvironment environment;
        juce::PropertySet settings;
    };
}

TEST_F (StandaloneProcessorTest, FirstRunOpensTheDefaultDeviceAt44100And2048AndUpdatesTheDocumentsOnItsTimer)
{
    // 44100 comes second in the list, so opening at it shows a preference and not just the first
    // rate offered.
    StandaloneProcessor processor (&settings, std::make_unique<FakeAudioIODeviceType> (juce::Array<double> { 48000.0, 44100.0 }));
    auto* device = processor.deviceManager.getCurrentAudioDevice();

    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), juce::String ("Fake"));
    EXPECT_EQ (device->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 2048);
    EXPECT_TRUE (processor.isTimerRunning());
    EXPECT_FALSE (settings.containsKey ("AudioSettings"));   // only the settings dialog stores it

    MainComponent document;
    processor.addDocument (&document);
    // A rate no device has: finding 44100 afterwards proves that the callback wrote it.
    document.getSession().outputSampleRate = 1.0;
    // The first callback does the update and also stops the timer, so it acts once per start.
    processor.timerCallback();

    EXPECT_FALSE (processor.isTimerRunning());
    EXPECT_EQ (document.getSession().outputSampleRate.load(), 44100.0);
    processor.removeDocument (&document);
}

TEST_F (StandaloneProcessorTest, StoredSetupsOpenTheirRateAndAChangeReachesEveryDocument)
{
    settings.setValue ("AudioSettings", storedSetup (48000.0));
    StandaloneProcessor processor (&settings, std::make_unique<FakeAudioIODeviceType>());
    MainComponent first, second;
    processor.addDocument (&first);
    processor.addDocument (&second);

    // With a stored setup the timer of the first run is not needed: the rate is right as soon as a
    // document joins.
    EXPECT_FALSE (processor.isTimerRunning());
    EXPECT_EQ (first.getSession().outputSampleRate.load(), 48000.0);

    auto setup = processor.deviceManager.getAudioDeviceSetup();
    setup.sampleRate = 44100.0;
    // The call answers an error text, so empty means that the device reopened at the new rate.
    ASSERT_TRUE (processor.deviceManager.setAudioDeviceSetup (setup, true).isEmpty());
    // The manager's own change message arrives asynchronously; calling the listener here delivers
    // it at once.
    processor.changeListenerCallback (&processor.deviceManager);

    EXPECT_EQ (first.getSession().outputSampleRate.load(), 44100.0);
    EXPECT_EQ (second.getSession().outputSampleRate.load(), 44100.0);

    EXPECT_TRUE (processor.deviceStatus().isEmpty());
    // Without a device there is no rate to ask for, and 44100 takes its place both in the status
    // text and for documents added from now on.
    processor.deviceManager.closeAudioDevice();
    EXPECT_TRUE (processor.deviceStatus().startsWith ("No audio device"));
    EXPECT_EQ (processor.deviceStatus(), "No audio device could be opened: documents play silently at 44100 Hz.");
    MainComponent late;
    late.getSession().outputSampleRate = 1.0;
    processor.addDocument (&late);
    EXPECT_EQ (late.getSession().outputSampleRate.load(), 44100.0);   // no device open

    // The documents were declared after the processor and so are destroyed before it; they must
    // leave it first.
    for (auto* d : { &first, &second, &late })
        processor.removeDocument (d);
}

// A device at a rate the renderer refuses says so instead of playing silence without a word.
TEST_F (StandaloneProcessorTest, ADeviceAtAnUnsupportedRateIsReported)
{
    // One rate on each side of the playable range, below 8000 and above 384000. The device does
    // open at both, so the status text is the only sign of trouble.
    for (const double rate : { 4000.0, 705600.0 })
    {
        StandaloneProcessor processor (&settings, std::make_unique<FakeAudioIODeviceType> (juce::Array<double> { rate }));
        ASSERT_NE (processor.deviceManager.getCurrentAudioDevice(), nullptr) << rate;
        EXPECT_EQ (processor.deviceManager.getCurrentAudioDevice()->getCurrentSampleRate(), rate);
        EXPECT_TRUE (processor.deviceStatus().contains (juce::String (rate, 0) + " Hz")) << processor.deviceStatus();
        EXPECT_EQ (processor.deviceStatus(), "The audio device runs at " + juce::String (rate, 0) + " Hz, which Pelinor cannot play "
                                             "(8000 Hz to 384000 Hz): choose another sample rate in the audio settings.");
    }

    // The upper limit itself is still playable, so there is nothing to report.
    StandaloneProcessor supported (&settings, std::make_unique<FakeAudioIODeviceType> (juce::Array<double> { 384000.0 }));
    EXPECT_TRUE (supported.deviceStatus().isEmpty());
}

TEST_F (StandaloneProcessorTest, UnusableStoredSetupsFallBackToTheDefaultAndStayAsStored)
{
    // Text that does not parse and XML with a foreign root tag are among the cases; each must
    // still end with an open device.
    for (const juce::String stored : { "not xml at all", "<OTHER audioDeviceRate=\"48000\"/>", "" })
    {
        settings.setValue ("AudioSettings", stored);
        StandaloneProcessor processor (&settings, std::make_unique<FakeAudioIODeviceType>());

        EXPECT_NE (processor.deviceManager.getCurrentAudioDevice(), nullptr) << stored;
        // That a value is stored decides about the timer, not whether it could be used.
        EXPECT_FALSE (processor.isTimerRunning()) << stored;
        // Falling back must not overwrite what the user had stored.
        EXPECT_EQ (settings.getValue ("AudioSettings"), stored);
    }
}

TEST_F (StandaloneProcessorTest, DocumentsJoinTheMixOnceAndOnlyDocumentsThatJoinedLeaveIt)
{
    StandaloneProcessor processor (&settings, std::make_unique<FakeAudioIODeviceType>());
    MainComponent document, stranger;

    processor.addDocument (&document);
    // Adding twice counts once; otherwise the single removal below would leave an entry pointing
    // at a document about to be destroyed.
    processor.addDocument (&document);
    EXPECT_EQ (processor.getNumDocuments(), 1);

    processor.removeDocument (&stranger);
    EXPECT_EQ (processor.getNumDocuments(), 1);
    EXPECT_TRUE (processor.hasDocument (&document));

    processor.removeDocument (&document);
    EXPECT_EQ (processor.getNumDocuments(), 0);
    // Removing a document that has already left must do nothing.
    processor.removeDocument (&document);
}

TEST_F (StandaloneProcessorTest, TwoPlayingDocumentsAreHeardMixedAndAStoppedOneIsSilent)
{
    StandaloneProcessor processor (&settings);
    processor.player.setSource (nullptr);   // the device must not read the rings this test reads
    MainComponent first, second, stopped;

    for (auto* d : { &first, &second, &stopped })
        processor.addDocument (d);

    constexpr int blockSize = 256;
    fillRing (first, 0.25f, blockSize);
    fillRing (second, 0.125f, blockSize);
    fillRing (stopped, 0.5f, blockSize);
    // Only these two are started; the third keeps its initial transport state although its ring is
    // filled as well.
    first.getSession().transportState = 1;
    second.getSession().transportState = 1;

    // The mixer is driven by hand on this thread, so it has to be prepared for the block size and
    // rate before a block is pulled.
    processor.mixer.prepareToPlay (blockSize, 44100.0);
    juce::AudioBuffer<float> out (2, blockSize);
    out.clear();
    processor.mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (out));

    for (int c = 0; c < 2; ++c)
    {
        // 0.25 + 0.125 = 0.375, exact in binary; with the stopped document's 0.5 it would be
        // 0.875. The first and last samples show that the block is filled from end to end.
        EXPECT_FLOAT_EQ (out.getSample (c, 0), 0.375f);
        EXPECT_FLOAT_EQ (out.getSample (c, blockSize - 1), 0.375f);
    }

    // Pulling one block moves the playing document's head by its 256 samples.
    EXPECT_EQ (first.getSession().playHeadPosition.load(), blockSize);
    EXPECT_EQ (stopped.getSession().trackRenderers.at (0)->ring.getFill(), blockSize);   // not read while stopped
    processor.mixer.releaseResources();

    for (auto* d : { &first, &second, &stopped })
        processor.removeDocument (d);
}
