#include "PlaybackPathFixture.h"

#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "support/SungVoice.h"

#include "model/HostTempoMap.h"
#include "persistence/TransferRecorder.h"

#include <gtest/gtest.h>

namespace
{
    const GeneratedVoice& sungSecond()
    {
        static const auto voice = []
        {
            auto settings = SungVoiceSettings::melody ({ 55.0f, 59.0f }, 0.5, 0.0, PlaybackPathFixture::rate);
            settings.length = 1.0;
            return generateSungVoice (settings);
        }();
        return voice;
    }

    juce::AudioBuffer<float> voiceBlock (const GeneratedVoice& voice, int start, int n)
    {
        juce::AudioBuffer<float> block (2, n);
        block.clear();

        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, voice.audio, 0, start, std::max (0, std::min (n, voice.numSamples() - start)));

        return block;
    }
}

// A plain instance gets its document from its own input: the input is recorded into a transfer
// file while the host plays, the recording ends when the host stops, the file is analysed into a
// clip, and the next playback hears the render in place of the input inside the region.
TEST (TransferPlayback, RecordedInputBecomesAClipThatPlaysInPlaceOfTheInput)
{
    PlaybackPathFixture fixture;
    auto& editor = fixture.editor();
    const auto& voice = sungSecond();
    constexpr int block = PlaybackPathFixture::blockSize;
    const int blocks = voice.numSamples() / block;

    editor.transferFolder = fixture.home.folder().getChildFile ("Transfer");
    fixture.playHead.info.setBpm (100.0);
    editor.setHostTransferActive (true);

    for (int b = 0; b < blocks; ++b)
    {
        auto io = voiceBlock (voice, b * block, block);
        const auto in = io;
        fixture.processInPlace (io, b * block, true);

        // While recording, the host hears its input.
        for (int i = 0; i < block; ++i)
            ASSERT_EQ (io.getSample (0, i), in.getSample (0, i));
    }

    auto stopped = voiceBlock (voice, 0, block);
    fixture.processInPlace (stopped, blocks * block, false);
    EXPECT_FALSE (editor.transferRecording.load());
    ASSERT_EQ (editor.recordedTempoPoints.size(), 1u);
    EXPECT_EQ (editor.recordedTempoPoints.front().bpm, 100.0);

    const auto result = editor.transferRecorder->finish();
    ASSERT_FALSE (result.failed);
    ASSERT_TRUE (result.file.existsAsFile());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> recorded (formats.createReaderFor (result.file));
    ASSERT_NE (recorded, nullptr);
    EXPECT_EQ (recorded->lengthInSamples, blocks * block);

    juce::AudioBuffer<float> audio (static_cast<int> (recorded->numChannels), static_cast<int> (recorded->lengthInSamples));
    recorded->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_FLOAT_EQ (audio.getSample (0, 1000), voice.audio.getSample (0, 1000));

    PitchTrackResult analysed;
    {
        MemoryAudioReader reader (audio, PlaybackPathFixture::rate);
        ASSERT_TRUE (PlaybackRenderSession::analyse (reader, analysed));
    }

    PlaybackRenderSession::addAnalysedClip (editor, analysed, std::make_unique<MemoryAudioReader> (audio, PlaybackPathFixture::rate),
                                            "transfer", 0.0);
    editor.assignResynthesisEngines();
    // The render of an unedited clip is its source; at half volume it is told from the input.
    editor.renderParameters.setMainVolume (50.0);
    fixture.setRegions ({ 0.0f, 0.5f });
    fixture.processor->setNonRealtime (true);

    double inputEnergy = 0.0, differenceEnergy = 0.0, outsideDifference = 0.0;
    const int regionBlocks = static_cast<int> (0.5 * PlaybackPathFixture::rate) / block;

    for (int b = 0; b < blocks; ++b)
    {
        auto io = voiceBlock (voice, b * block, block);
        const auto in = io;
        fixture.processInPlace (io, b * block, true);

        for (int i = 0; i < block; ++i)
        {
            const double d = io.getSample (0, i) - in.getSample (0, i);

            if (b < regionBlocks)
            {
                inputEnergy += in.getSample (0, i) * in.getSample (0, i);
                differenceEnergy += d * d;
            }
            else if (b > regionBlocks)
            {
                outsideDifference += d * d;
            }
        }
    }

    // Inside the region the host hears the render at half its level; outside, its own input.
    EXPECT_NEAR (differenceEnergy / inputEnergy, 0.25, 0.05);
    EXPECT_EQ (outsideDifference, 0.0);

    resetTempoMap (nullptr);
}
