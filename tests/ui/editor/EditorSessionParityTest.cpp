// A session without a view and an editor's session, given the same analysis and settings,
// render ahead and export the same samples: the view adds nothing to what is heard.

#include "support/AudioFileChecks.h"
#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "support/SungVoice.h"

#include "session/EditingSession.h"
#include "session/ExportTask.h"
#include "ui/editor/MainComponent.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
    // Synthesised on the first call and kept for the rest of the run, so both sessions play
    // identical samples.
    const GeneratedVoice& voice()
    {
        static const auto v = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 62.0f, 60.0f }, 0.4, 0.0, 44100.0));
        return v;
    }

    // Analysed once and shared, so a difference between the sessions cannot come from the
    // analysis.
    const PitchTrackResult& analysis()
    {
        static const auto result = PlaybackRenderSession::analyseBuffer (voice().audio, voice().sampleRate);
        return result;
    }

    // Gives a session the shared clip and the same two shifts. The id is returned because each
    // session is later rendered by its own clip id.
    int32_t prepare (EditingSession& session)
    {
        const auto clipId = PlaybackRenderSession::addAnalysedClip (session, analysis(),
                                                                    std::make_unique<MemoryAudioReader> (voice().audio, voice().sampleRate),
                                                                    "voice");
        session.renderParameters.setMainPitchShift (-3.0);
        session.renderParameters.setMainFormantShift (1.0);
        return clipId;
    }

    juce::AudioBuffer<float> exportOf (EditingSession& session, const juce::File& target)
    {
        juce::String error;
        EXPECT_TRUE (session.exportAudioTo (target, "Wav", 44100.0, 32, 2, false, false, error)) << error;
        // The export runs as a task of its own; reading the file before it has finished could find
        // only part of the audio.
        session.exportTask->waitUntilFinished();
        return AudioFileChecks::readAll (target);
    }

    /** The largest difference between two buffers, or -1 when their sizes differ. */
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // Real differences are absolute values and never negative, so -1 cannot pass for one, and
        // it fails the tests' comparison with exactly 0.
        if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
            return -1.0f;

        float largest = 0.0f;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return largest;
    }
}

TEST (EditorSessionParity, AHeadlessSessionRendersAndExportsWhatAnEditorsSessionDoes)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    EditingSession headless;
    MainComponent editor;
    auto& owned = editor.getSession();
    const auto headlessClip = prepare (headless);
    const auto ownedClip = prepare (owned);

    // The first rate is the voice's own; at the second the output rate differs from the clip's, so
    // that path is compared as well.
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto fromHeadless = PlaybackRenderSession::renderClip (headless, headlessClip, rate);
        // Two empty buffers would also differ by 0. Asking for more than one second of samples,
        // 44100 or 96000 here, makes the equality below mean something.
        ASSERT_GT (fromHeadless.getNumSamples(), static_cast<int> (rate));
        EXPECT_EQ (largestDifference (PlaybackRenderSession::renderClip (owned, ownedClip, rate), fromHeadless), 0.0f);
    }

    const auto exported = exportOf (headless, folder.getFile().getChildFile ("headless.wav"));
    // More than one second at the export rate, again so that two empty files cannot count as
    // equal.
    ASSERT_GT (exported.getNumSamples(), 44100);
    EXPECT_EQ (largestDifference (exportOf (owned, folder.getFile().getChildFile ("owned.wav")), exported), 0.0f);
}
