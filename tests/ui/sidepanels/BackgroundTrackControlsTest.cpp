/*
 * Drives the background track's side-panel controls: opening a file, playing it in a loop, panning
 * it, removing it and refusing one that cannot be read. The fixture lends the controls its own
 * label, button and slider, so a test can compare what these widgets show with what the session's
 * render parameters hold. Playback is checked by pulling blocks straight from the source in the
 * render parameters.
 */
#include "ui/support/TrackPanelDocument.h"

#include "ui/sidepanels/BackgroundTrackControls.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** A mono WAV file of a 441 Hz sine at 0.5. */
    void writeTone (const juce::File& file)
    {
        // One second at 44100 Hz. At 441 Hz a period is exactly 100 samples, so the file holds 441
        // whole cycles and the loop joins without a jump.
        juce::AudioBuffer<float> tone (1, 44100);
        for (int n = 0; n < tone.getNumSamples(); ++n)
            tone.setSample (0, n, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 441.0f * n / 44100.0f));

        // JUCE's file output stream appends to an existing file, so old content has to go first.
        file.deleteFile();
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        // The writer takes over the released stream. Its destructor completes the WAV header, so
        // the file is ready to read once this function returns.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.release(), 44100.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    class BackgroundGroup : public ::testing::Test
    {
    protected:
        BackgroundGroup() : document (RunMode::standalone) {}

        /** The peak of each block of a tenth of a second the background source gives, as the mix reads it. */
        std::vector<float> blockPeaks (int blocks)
        {
            // 4410 samples span 44.1 periods of the tone, so wherever a block starts it contains a
            // crest and its peak is about 0.5.
            constexpr int samples = 4410;
            juce::AudioBuffer<float> block (1, samples);
            auto* source = document.editor->getSession().renderParameters.getBackgroundSource();
            source->prepareToPlay (samples, 44100.0);

            std::vector<float> peaks;
            for (int i = 0; i < blocks; ++i)
            {
                // Cleared each time, so a source that writes nothing shows as a peak of 0 and not
                // as the previous block's.
                block.clear();
                source->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
                peaks.push_back (block.getMagnitude (0, 0, samples));
            }
            return peaks;
        }

        TrackPanelDocument document;
        juce::Label fileLabel;
        juce::TextButton openButton;
        juce::Slider panSlider;
        // Declared after the document and the widgets it refers to, so it is built after them and
        // destroyed before them.
        BackgroundTrackControls controls { *document.editor, { fileLabel, openButton, panSlider } };
        juce::TemporaryFile wav { ".wav" }, broken { ".wav" };
    };
}

TEST_F (BackgroundGroup, AFileLoadsLoopsAlongAndIsRemoved)
{
    EXPECT_EQ (fileLabel.getText(), "-");
    EXPECT_EQ (openButton.getButtonText(), "Open");
    EXPECT_FALSE (document.panel().getCrossFaderSlider().isVisible());

    writeTone (wav.getFile());
    ASSERT_TRUE (controls.open (wav.getFile()));
    EXPECT_EQ (fileLabel.getText(), wav.getFile().getFileName());
    EXPECT_EQ (fileLabel.getTooltip(), wav.getFile().getFullPathName());
    EXPECT_EQ (openButton.getButtonText(), "Remove");
    EXPECT_EQ (document.editor->getSession().renderParameters.getBackgroundChannels(), 1);
    EXPECT_TRUE (document.panel().getCrossFaderSlider().isVisible()) << "the cross-fader shows with a background";

    // The mix reads the file's own samples, and loops past its end.
    for (const auto peak : blockPeaks (15))
        EXPECT_NEAR (peak, 0.5f, 0.01f) << "every block, past the end of the one-second file too";

    // The synchronous notification runs the slider's listeners before setValue returns, so the pan
    // can be read at once.
    panSlider.setValue (-60.0, juce::sendNotificationSync);
    EXPECT_EQ (document.editor->getSession().renderParameters.getBackgroundPan(), -60.0);

    // triggerClick only posts the click, so the messages must be dispatched before its effect can
    // be checked.
    openButton.triggerClick();
    TrackPanelDocument::dispatchPendingMessages();
    EXPECT_EQ (document.editor->getSession().renderParameters.getBackgroundSource(), nullptr);
    EXPECT_EQ (fileLabel.getText(), "-");
    EXPECT_EQ (openButton.getButtonText(), "Open");
    EXPECT_FALSE (document.panel().getCrossFaderSlider().isVisible());
}

TEST_F (BackgroundGroup, AnUnreadableFileSetsNothingAndSaysSo)
{
    broken.getFile().replaceWithText ("no audio here");
    const auto boxes = document.editor->getOpenMessageBoxes().size();

    EXPECT_FALSE (controls.open (broken.getFile()));
    EXPECT_EQ (document.editor->getSession().renderParameters.getBackgroundSource(), nullptr);
    EXPECT_EQ (document.editor->getOpenMessageBoxes().size(), boxes + 1) << BackgroundTrackControls::readErrorText;
    EXPECT_EQ (fileLabel.getText(), "-");
    EXPECT_EQ (openButton.getButtonText(), "Open");
}
