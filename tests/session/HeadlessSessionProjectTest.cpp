// A session without a view keeps a whole standalone document: it saves the project file, another
// one reads it back beside the same audio file, and both render and export the same samples.

#include "support/AudioFileChecks.h"
#include "support/HostileProjects.h"
#include "support/PlaybackRenderSession.h"

#include "persistence/SerializationInputStream.h"
#include "session/EditingSession.h"
#include "session/ExportTask.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
    /** The first sample (channel, index) at which two buffers differ, or empty when equal. */
    juce::String differenceOf (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
            return "sizes " + juce::String (a.getNumSamples()) + " and " + juce::String (b.getNumSamples());

        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (c, i) != b.getSample (c, i))
                    return "channel " + juce::String (c) + " sample " + juce::String (i);

        return {};
    }

    juce::AudioBuffer<float> exportOf (EditingSession& session, const juce::File& target)
    {
        juce::String error;
        EXPECT_TRUE (session.exportAudioTo (target, "Wav", 48000.0, 32, 2, false, false, error)) << error;
        session.exportTask->waitUntilFinished();
        EXPECT_TRUE (session.exportTask->getLastError().isEmpty()) << session.exportTask->getLastError();
        return AudioFileChecks::readAll (target);
    }

    /** The first clip of a session rendered ahead at 48 kHz, as playback hears it. */
    juce::AudioBuffer<float> playbackOf (EditingSession& session)
    {
        return PlaybackRenderSession::renderClip (session, session.trackRenderers.begin()->first, 48000.0);
    }
}

TEST (HeadlessSessionProject, AProjectSavedWithoutAViewOpensAndSoundsTheSame)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto audio = folder.getFile().getChildFile ("voice.wav");
    ASSERT_TRUE (HostileProjects::writeVoice (audio));

    PitchTrackResult analysis;
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (audio));
        ASSERT_NE (reader, nullptr);
        ASSERT_TRUE (PlaybackRenderSession::analyse (*reader, analysis));
    }

    EditingSession writer;
    writer.setRunMode (RunMode::standalone);
    ASSERT_GE (HostileProjects::fillEditor (writer, audio, analysis), 0);
    writer.renderParameters.setMainPitchShift (2.0);
    writer.setModified (true);

    const auto project = folder.getFile().getChildFile ("take.vpf");
    ASSERT_TRUE (writer.saveProjectTo (project.getFullPathName()));
    EXPECT_EQ (writer.currentProjectPath, project.getFullPathName());
    EXPECT_FALSE (writer.isModified()) << "saving clears the modified flag";

    EditingSession reader;
    reader.setRunMode (RunMode::standalone);
    {
        juce::FileInputStream file (project);
        ASSERT_TRUE (file.openedOk());
        SerializationInputStream container (file);
        ASSERT_FALSE (container.isDamaged());
        ASSERT_TRUE (reader.readState (container));
    }

    ASSERT_EQ (reader.trackRenderers.size(), 1u);
    EXPECT_DOUBLE_EQ (reader.renderParameters.mainVoiceValues().pitchShift, 2.0);

    const auto written = playbackOf (writer);
    ASSERT_GT (written.getNumSamples(), 48000);
    EXPECT_EQ (differenceOf (playbackOf (reader), written), juce::String()) << "playback";

    const auto exported = exportOf (writer, folder.getFile().getChildFile ("writer.wav"));
    ASSERT_GT (exported.getNumSamples(), 48000);
    EXPECT_EQ (differenceOf (exportOf (reader, folder.getFile().getChildFile ("reader.wav")), exported), juce::String())
        << "export";
}
