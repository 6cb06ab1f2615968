#include "HostTransferFixture.h"

namespace
{
    // Skip the edges of the clip: its fades and the renderers' start.
    constexpr int edgeSamples = 8 * 512;
}

class PluginTransfer : public HostTransferFixture
{
protected:
    /** Inside the recorded span the host hears the render of the recording in place of its
        input (an unedited clip renders its source); after it, its own input. */
    static void expectRenderedVoiceThenInput (const juce::AudioBuffer<float>& output)
    {
        const int voiceEnd = voice().getNumSamples();
        const auto sung = [] (int i) { return voice().getSample (0, i); };
        const auto inside = voiceEnergy (edgeSamples, voiceEnd - edgeSamples);

        ASSERT_GT (inside, 0.0);
        EXPECT_LT (differenceEnergy (output, sung, edgeSamples, voiceEnd - edgeSamples), 0.01 * inside)
            << "the recorded voice, not the tone";
        EXPECT_GT (differenceEnergy (output, toneAt, edgeSamples, voiceEnd - edgeSamples), 0.5 * inside);

        const int afterRegion = voiceEnd + static_cast<int> (0.2 * rate);
        EXPECT_EQ (differenceEnergy (output, toneAt, afterRegion, output.getNumSamples()), 0.0)
            << "outside the region the input passes";
    }
};

// The aim of the plain VST3 path: a voice played through the plug-in with transfer recording on
// becomes a clip that the plug-in then plays rendered in place of its input; the host saves the
// instance, and a fresh instance given that state plays the same.
TEST_F (PluginTransfer, ARecordedVoicePlaysRenderedAndAFreshInstanceRestoresItFromTheState)
{
    juce::String failure;
    auto recorded = recordVoice (failure);
    ASSERT_NE (recorded, nullptr) << failure;

    const auto firstPlay = playTone (*recorded);
    expectRenderedVoiceThenInput (firstPlay);

    const auto saved = componentState (*recorded);
    recorded.reset();

    auto reopened = createInstance (rate, blockSize);
    ASSERT_NE (reopened, nullptr);
    setComponentState (*reopened, saved);

    // Restored once the instance writes a state of its own (its own identifier) again.
    ASSERT_TRUE (waitForRestore (*reopened, saved));
    EXPECT_NEAR ((double) componentState (*reopened).getSize(), (double) saved.getSize(), 64.0) << "the same document";

    const auto secondPlay = playTone (*reopened);
    expectRenderedVoiceThenInput (secondPlay);
    EXPECT_EQ (differenceEnergy (secondPlay, [&] (int i) { return firstPlay.getSample (0, i); }, 0, firstPlay.getNumSamples()),
               0.0) << "the same clip renders the same sound";
}

// A project saved by the standalone program's document API opens in the plug-in: its bytes,
// handed over as the instance's state, bring the clip, its notes and its region, and the plug-in
// plays the render in place of its input there.
TEST_F (PluginTransfer, AProjectFileSavedByTheStandaloneDocumentOpensInThePlugIn)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto audio = folder.getFile().getChildFile ("voice.wav");
    const auto project = folder.getFile().getChildFile ("song.vpf");

    juce::ChildProcess writer;
    const auto program = juce::File (PELINOR_BUILD_DIR).getChildFile ("bin/pelinor_tests_project_writer");
    ASSERT_TRUE (writer.start (juce::StringArray { program.getFullPathName(), audio.getFullPathName(), project.getFullPathName() }));
    const auto output = writer.readAllProcessOutput();
    ASSERT_EQ (writer.getExitCode(), 0u) << output;

    juce::MemoryBlock bytes;
    ASSERT_TRUE (project.loadFileAsData (bytes));

    auto instance = createInstance (rate, blockSize);
    ASSERT_NE (instance, nullptr);
    setComponentState (*instance, bytes);
    ASSERT_TRUE (waitForRestore (*instance, bytes));

    expectRenderedVoiceThenInput (playTone (*instance));
    folder.getFile().deleteRecursively();
}
