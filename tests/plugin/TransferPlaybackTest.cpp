#include "PlaybackPathFixture.h"

#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "support/SungVoice.h"

#include "model/Clip.h"
#include "model/HostTempoMap.h"
#include "model/SourceData.h"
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

    /** Arms transfer recording in a stopped host, then plays the voice through the processor from
        the host position and stops. */
    void recordThroughProcessor (PlaybackPathFixture& fixture, const GeneratedVoice& voice, int64_t hostStart);

    juce::AudioBuffer<float> voiceBlock (const GeneratedVoice& voice, int start, int n)
    {
        juce::AudioBuffer<float> block (2, n);
        block.clear();

        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, voice.audio, 0, start, std::max (0, std::min (n, voice.numSamples() - start)));

        return block;
    }

    void recordThroughProcessor (PlaybackPathFixture& fixture, const GeneratedVoice& voice, int64_t hostStart)
    {
        constexpr int block = PlaybackPathFixture::blockSize;
        const int blocks = voice.numSamples() / block;
        fixture.editor().setHostTransferActive (true);

        // Armed while the host stands: its stopped blocks and the jump to where it starts playing
        // leave the recording armed.
        constexpr int stoppedBlocks = 3;
        for (int b = 0; b < stoppedBlocks; ++b)
        {
            auto io = voiceBlock (voice, 0, block);
            fixture.processInPlace (io, hostStart, false);
        }

        for (int b = 0; b < blocks; ++b)
        {
            auto io = voiceBlock (voice, b * block, block);
            fixture.processInPlace (io, hostStart + b * block, true);
        }

        auto stopped = voiceBlock (voice, 0, block);
        fixture.processInPlace (stopped, hostStart + blocks * block, false);
    }

    /** Runs the message loop (the editors' periodic update, the analysis) until the editor holds
        a clip, a bounded number of rounds. */
    bool waitForClip (MainComponent& editor)
    {
        constexpr int rounds = 1500;
        constexpr int roundMs = 20;

        for (int round = 0; round < rounds; ++round)
        {
            editor.periodicUpdate();

            if (! editor.getSession().model.getClips().empty() && ! editor.getSession().trackRenderers.empty())
                return true;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (roundMs);
        }

        return false;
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

    editor.getSession().transferFolder = fixture.home.folder().getChildFile ("Transfer");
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
    EXPECT_FALSE (editor.getSession().transferRecording.load());
    ASSERT_EQ (editor.getSession().recordedTempoPoints.size(), 1u);
    EXPECT_EQ (editor.getSession().recordedTempoPoints.front().bpm, 100.0);

    const auto result = editor.getSession().transferRecorder->finish();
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

    PlaybackRenderSession::addAnalysedClip (editor.getSession(), analysed, std::make_unique<MemoryAudioReader> (audio, PlaybackPathFixture::rate),
                                            "transfer", 0.0);
    editor.getSession().assignResynthesisEngines();
    // The render of an unedited clip is its source; at half volume it is told from the input.
    editor.getSession().renderParameters.setMainVolume (50.0);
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

// The periodic update hands a closed recording to the editor: its tempo points go into the host
// tempo map, the file is analysed into a clip at the place it was recorded, and the plug-in state
// carries that clip with its file, so another instance shows the same notes and plays them.
TEST (TransferPlayback, AClosedRecordingIsAnalysedIntoAClipThatTheStateCarriesToAnotherInstance)
{
    PlaybackPathFixture fixture;
    auto& editor = fixture.editor();
    editor.getSession().transferFolder = fixture.home.folder().getChildFile ("Transfer");
    fixture.playHead.info.setBpm (100.0);
    constexpr int64_t hostStart = 44100;   // 1 s into the song

    std::vector<juce::String> messages;
    editor.setMessageHandler ([&] (const EditorMessage& message, juce::String&) { messages.push_back (message.text); return 0; });

    recordThroughProcessor (fixture, sungSecond(), hostStart);
    ASSERT_TRUE (waitForClip (editor)) << "the recording never became a clip: " << (messages.empty() ? juce::String() : messages.front());
    EXPECT_TRUE (messages.empty()) << messages.front();
    EXPECT_FALSE (editor.getSession().transferFileOpen);

    const auto& clip = *editor.getSession().model.getClips().begin()->second;
    EXPECT_NEAR (clip.start, 1.0, 0.01);
    const auto& source = *editor.getSession().model.getSources().begin()->second;
    EXPECT_GE (source.notes.size(), 2u) << "the two sung notes";

    // A plain plug-in processes only inside its regions: the recorded span becomes one.
    const auto regions = editor.getSession().processingRegionValues();
    ASSERT_EQ (regions.size(), 2u);
    EXPECT_NEAR (regions[0], 1.0f, 0.01f);
    EXPECT_NEAR (regions[1], 1.0f + sungSecond().numSamples() / PlaybackPathFixture::rate, 0.05f);

    const auto& renderer = *editor.getSession().trackRenderers.begin()->second;
    const auto path = renderer.name;
    EXPECT_TRUE (renderer.isTransfer);
    EXPECT_TRUE (juce::File (path).isAChildOf (editor.getSession().transferFolder)) << path;
    EXPECT_NE (renderer.getSharedSource(), nullptr);

    {
        const juce::ScopedReadLock lock (hostTempoMapLock);
        const auto* map = HostTempoMap::find (editor.ownerId());
        ASSERT_NE (map, nullptr);
        ASSERT_FALSE (map->points.empty());
        EXPECT_EQ (map->points.front().bpm, 100.0);
    }

    juce::MemoryBlock state;
    fixture.processor->getStateInformation (state);

    PluginProcessor reopened;
    reopened.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    auto& other = reopened.getPluginBase()->getEditor();
    ASSERT_EQ (other.getSession().model.getClips().size(), 1u);
    ASSERT_EQ (other.getSession().trackRenderers.size(), 1u);
    EXPECT_FALSE (other.getSession().damagedData.load());
    EXPECT_EQ (other.getSession().trackRenderers.begin()->second->name, path);
    EXPECT_NE (other.getSession().trackRenderers.begin()->second->getSharedSource(), nullptr) << "the renderer reads the file again";
    EXPECT_NEAR (other.getSession().model.getClips().begin()->second->start, 1.0, 0.01);
    EXPECT_EQ (other.getSession().model.getSources().begin()->second->notes.size(), source.notes.size());

    resetTempoMap (nullptr);
}

// A recording whose file cannot be made ends cleanly and says so; nothing is opened.
TEST (TransferPlayback, ARecordingThatCouldNotBeWrittenIsReportedAndAddsNothing)
{
    PlaybackPathFixture fixture;
    auto& editor = fixture.editor();
    const auto blocker = fixture.home.folder().getChildFile ("NotAFolder");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));
    editor.getSession().transferFolder = blocker.getChildFile ("Transfer");

    std::vector<juce::String> messages;
    editor.setMessageHandler ([&] (const EditorMessage& message, juce::String&) { messages.push_back (message.text); return 0; });

    recordThroughProcessor (fixture, sungSecond(), 0);

    constexpr int rounds = 500;
    for (int round = 0; round < rounds && messages.empty(); ++round)
    {
        editor.periodicUpdate();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages.front(), "Could not write the transfer file...");
    EXPECT_TRUE (editor.getSession().pendingAnalyses.empty());
    EXPECT_TRUE (editor.getSession().model.getClips().empty());
    EXPECT_FALSE (editor.getSession().transferFileOpen);
    EXPECT_FALSE (editor.getSession().transferRecording.load()) << "the switch is off again";

    // A later update finds nothing more to hand over.
    editor.periodicUpdate();
    EXPECT_EQ (messages.size(), 1u);

    resetTempoMap (nullptr);
}
