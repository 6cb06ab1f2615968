/*
 * Exports a generated voice to audio files and compares them with what was asked for and with what
 * playback renders. The fixture holds a session with one analysed clip and a temporary folder;
 * exportTo starts an export, waits for it and keeps the error text, after which the tests reopen
 * the file with a separate reader or with JUCE. They cover formats and rates, refused and
 * interrupted writes, pitch edits, cycles with fades, backgrounds and the default target. A plain
 * table test checks the start and length arithmetic without writing a file.
 */
#include "support/AudioFileChecks.h"
#include "support/MemoryAudioReader.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/PlaybackRenderSession.h"
#include "support/RecordingSessionView.h"
#include "support/SungVoice.h"

#include "analysis/PitchTrackTask.h"
#include "session/ExportTask.h"
#include "resynthesis/FrameRenderHelpers.h"
#include "resynthesis/TrackRenderState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    /** 5.5 s of a sung melody, long enough for a cycle from 2 s to 4 s. */
    const GeneratedVoice& voice()
    {
        // Eleven notes of 0.5 s make the 5.5 s. The static is built on the first call and then
        // shared, so tests must treat the voice as read-only.
        static const auto generated = generateSungVoice (
            SungVoiceSettings::melody ({ 57.0f, 60.0f, 62.0f, 59.0f, 64.0f, 62.0f, 60.0f, 57.0f, 59.0f, 60.0f, 62.0f }, 0.5, 0.0, 44100.0));
        return generated;
    }

    const PitchTrackResult& analysisOfVoice()
    {
        // Kept for the whole run like the voice, so the analysis is done once however many
        // sessions load it.
        static const auto result = PlaybackRenderSession::analyseBuffer (voice().audio, voice().sampleRate);
        return result;
    }

    /** What the independent reader says of a file: samples, rate, channels, bits per sample. */
    struct SoxInfo
    {
        juce::int64 samples = -1;
        int rate = 0, channels = 0, bits = 0;
    };

    // Each value takes a query of its own, and the order in the braces has to follow the order of
    // the struct's members.
    SoxInfo soxInfo (const juce::File& file)
    {
        using Sox = AudioFileChecks;
        return { Sox::soxi ("-s", file).getLargeIntValue(), Sox::soxi ("-r", file).getIntValue(),
                 Sox::soxi ("-c", file).getIntValue(), Sox::soxi ("-b", file).getIntValue() };
    }

    juce::AudioBuffer<float> readBack (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        // A file that is absent or cannot be read gives an empty buffer, so a test sees a length
        // of 0 instead of a null reader.
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        // The samples arrive as floats whatever the file's bit depth, so files of different depths
        // can be compared directly.
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    class AudioExport : public ::testing::Test
    {
    protected:
        // The clip is loaded here, before SetUp creates the folder. Nothing in this step needs a
        // place to write.
        AudioExport()
        {
            session.setRunMode (RunMode::standalone);
            clipId = PlaybackRenderSession::addAnalysedClip (session, analysisOfVoice(),
                                                             std::make_unique<MemoryAudioReader> (voice().audio, voice().sampleRate), "voice");
        }

        // The body runs before the members are destroyed, so the task instance goes while the
        // session and the JUCE framework are still there.
        ~AudioExport() override { PitchTrackTask::deleteInstance(); }

        /** Exports and waits; the file, or no file when the export refused to start. */
        juce::File exportTo (const juce::String& name, const juce::String& format, double rate, int bits, int channels,
                             bool background = false, bool cycle = false)
        {
            const auto target = folder.getFile().getChildFile (name);
            juce::String error;

            // A refusal is reported at once through the return value and the error text. The empty
            // File returned for it fails existsAsFile in the tests.
            if (! session.exportAudioTo (target, format, rate, bits, channels, background, cycle, error))
            {
                lastError = error;
                return {};
            }

            // The export runs as a task, so its file and its last error are final only after this
            // wait.
            session.exportTask->waitUntilFinished();
            lastError = session.exportTask->getLastError();
            // Returned also when the writing failed, so a test that expects success has to look at
            // lastError or at the file itself.
            return target;
        }

        /** The clip's length at a rate: it ends with its last analysis frame. */
        int64_t clipLength (double rate) const
        {
            // The end is stored in samples at the renderer's own rate. An end of 88200 at 44100 Hz
            // is 2 s and gives 192000 samples at 96 kHz.
            const auto& state = *session.firstClipRenderer();
            return std::llround (state.endSample * rate / state.sampleRate);
        }

        // Declared first, so it is built before the session and destroyed after it. The view
        // refers to the session and has to stay below it for the same reason.
        juce::ScopedJuceInitialiser_GUI framework;
        juce::TemporaryFile folder { juce::File(), juce::File::createTempFile ("export") };
        EditingSession session;
        int32_t clipId = -1;
        RecordingSessionView view { session };   // takes the messages a standalone program shows
        juce::String lastError;

        // The check lives here and not in the constructor because a fatal gtest assertion returns
        // from the function, which a constructor does not allow.
        void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }
        // The exported files are still inside, so the folder is removed with its contents.
        void TearDown() override { folder.getFile().deleteRecursively(); }
    };

    struct FileCase
    {
        const char* format;
        const char* extension;
        double rate;
        int bits;
        int channels;
    };
}

TEST_F (AudioExport, EveryFormatRateDepthAndChannelCountReadsBackAsChosen)
{
    const FileCase cases[] = {
        { "Wav", ".wav", 44100.0, 16, 1 },   { "Wav", ".wav", 48000.0, 24, 2 },   { "Wav", ".wav", 96000.0, 32, 2 },
        { "Aiff", ".aiff", 44100.0, 24, 2 }, { "Aiff", ".aiff", 48000.0, 16, 1 }, { "Aiff", ".aiff", 96000.0, 24, 1 },
        { "Flac", ".flac", 44100.0, 16, 2 }, { "Flac", ".flac", 48000.0, 24, 1 }, { "Flac", ".flac", 96000.0, 24, 2 },
    };

    for (const auto& c : cases)
    {
        // Format, rate, depth and channels together make the name unique, so no row overwrites the
        // file of another.
        const auto name = juce::String (c.format) + juce::String (c.rate, 0) + "-" + juce::String (c.bits) + "-" + juce::String (c.channels) + c.extension;
        SCOPED_TRACE (name);
        const auto file = exportTo (name, c.format, c.rate, c.bits, c.channels);
        ASSERT_TRUE (file.existsAsFile()) << lastError;
        EXPECT_TRUE (lastError.isEmpty()) << lastError;

        const auto info = soxInfo (file);
        // A resampled file has to hit the rounded length exactly, with no sample of tolerance.
        EXPECT_EQ (info.samples, clipLength (c.rate));
        EXPECT_EQ (info.rate, (int) c.rate);
        EXPECT_EQ (info.channels, c.channels);
        EXPECT_EQ (info.bits, c.bits);

        // Beside the target nothing is left behind.
        EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
                   folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"));
    }
}

// Calls the session directly instead of through exportTo, because the refusal itself and its
// message are under test. The old text in the target shows that the file was not even opened for
// replacing.
TEST_F (AudioExport, AFormatThatRefusesTheSettingsLeavesTheOldFileAndWritesNothing)
{
    const auto target = folder.getFile().getChildFile ("kept.flac");
    ASSERT_TRUE (target.replaceWithText ("old"));

    // Each depth is one that the named format does not offer. The target keeps its .flac name
    // throughout, as the format is chosen by the text.
    for (const auto& [format, bits] : { std::pair { "Flac", 32 }, std::pair { "Aiff", 32 }, std::pair { "Wav", 12 } })
    {
        SCOPED_TRACE (format);
        juce::String error;
        EXPECT_FALSE (session.exportAudioTo (target, format, 44100.0, bits, 2, false, false, error));
        EXPECT_TRUE (error.contains (target.getFullPathName())) << error;
        EXPECT_EQ (target.loadFileAsString(), "old");
    }

    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"),
               folder.getFile().getNumberOfChildFiles (juce::File::findFiles, "*")) << "no temporary file stays";
}

// Here the export starts normally and fails halfway. At 24 bits in stereo a frame takes 6 bytes,
// so 65536 bytes hold about 10900 frames or a quarter of a second, far less than the voice.
TEST_F (AudioExport, AWriteCutShortFailsTheExportAndKeepsTheOldFile)
{
    const auto target = folder.getFile().getChildFile ("short.wav");
    ASSERT_TRUE (target.replaceWithText ("old"));

    juce::File file;
    {
        // The limit lasts to the end of this block. As exportTo waits for the task, the whole
        // write happens under it, and the checks below run without it.
        const ScopedFileSizeLimit limit (65536);
        file = exportTo ("short.wav", "Wav", 44100.0, 24, 2);
    }

    // Getting the target back shows that the export was accepted; the failure is visible only in
    // lastError.
    EXPECT_EQ (file, target);
    EXPECT_TRUE (lastError.contains (target.getFullPathName())) << lastError;
    EXPECT_EQ (target.loadFileAsString(), "old");
    // Hidden files are counted too, so the single file has to be the old target.
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary file stays";
}

// At the voice's own rate no resampling comes between the two paths, and 32 bits keep rounding out
// of the comparison.
TEST_F (AudioExport, UneditedExportAtTheVoiceRateIsWhatPlaybackRenders)
{
    const auto file = exportTo ("same.wav", "Wav", voice().sampleRate, 32, 2);
    ASSERT_TRUE (file.existsAsFile()) << lastError;
    const auto exported = readBack (file);

    // Playback gets a second session, so nothing that the export left in the first can make the
    // two agree.
    EditingSession player;
    const auto playerClip = PlaybackRenderSession::addAnalysedClip (player, analysisOfVoice(),
                                                                    std::make_unique<MemoryAudioReader> (voice().audio, voice().sampleRate), "voice");
    const auto played = PlaybackRenderSession::renderClip (player, playerClip, voice().sampleRate);

    // Has to be fatal: the loops below index both buffers by the length of the played one.
    ASSERT_EQ (exported.getNumSamples(), played.getNumSamples());
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < played.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (exported.getSample (c, i) - played.getSample (c, i)));
    EXPECT_LT (largest, 1.0e-6f);
}

// The two rates lie on either side of the voice's 44100 Hz: one halves the number of samples, the
// other multiplies it by about 4.35.
TEST_F (AudioExport, ResampledExportKeepsThePitchAndScalesTheLength)
{
    // 22.05 kHz and 192 kHz: a block's output grows and shrinks by the rate ratio.
    for (const double rate : { 22050.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const auto file = exportTo ("rate" + juce::String (rate, 0) + ".wav", "Wav", rate, 32, 1);
        ASSERT_TRUE (file.existsAsFile()) << lastError;
        const auto audio = readBack (file);
        ASSERT_EQ (audio.getNumSamples(), clipLength (rate));

        // Energy of the voice kept: the resampler neither drops nor repeats blocks.
        const auto rms = [] (const juce::AudioBuffer<float>& b, int from, int to) { return b.getRMSLevel (0, from, to - from); };
        const double voiceRms = rms (voice().audio, 0, voice().audio.getNumSamples());
        // RMS is an average per sample, so the voice at 44100 Hz and the file at another rate can
        // be compared without scaling.
        EXPECT_NEAR (rms (audio, 0, audio.getNumSamples()), voiceRms, 0.05 * voiceRms);
    }
}

TEST_F (AudioExport, PitchEditOfThreeSemitonesIsMeasuredInTheExportedFile)
{
    // The shift is set on the session's render parameters, so the export has to pick it up from
    // there.
    session.renderParameters.setMainPitchShift (3.0);
    const auto file = exportTo ("up.flac", "Flac", 44100.0, 24, 1);
    ASSERT_TRUE (file.existsAsFile()) << lastError;

    PlaybackRenderSession::AnalysedFile analysed;
    ASSERT_TRUE (PlaybackRenderSession::analyseFile (file, analysed)) << analysed.error;
    const auto& original = analysisOfVoice();
    const auto& shifted = analysed.result;

    // Collects the shift in semitones for frames voiced in both analyses, as an unvoiced frame has
    // no pitch to compare. A frequency ratio of 1.189 gives 12 * log2 (1.189), about 3.
    std::vector<double> shifts;
    for (size_t j = 0; j < std::min (original.frameCount(), shifted.frameCount()); ++j)
        if (original.voiced[j] && shifted.voiced[j])
            shifts.push_back (12.0 * std::log2 (shifted.pitchCurve[j] / original.pitchCurve[j]));

    // Keeps the median from resting on a handful of frames, and the element access below from
    // running on an empty list.
    ASSERT_GT (shifts.size(), 300u);
    // Only the middle element has to be in its sorted place. The median is used because a few
    // badly tracked frames would pull an average away.
    std::nth_element (shifts.begin(), shifts.begin() + std::ptrdiff_t (shifts.size() / 2), shifts.end());
    EXPECT_NEAR (shifts[shifts.size() / 2], 3.0, 0.1);
}

TEST_F (AudioExport, CycleFromTwoToFourSecondsIsTheDocumentThereWithFadesAtBothEnds)
{
    // The reference is exported before the cycle is set, over the full length of the document.
    const auto whole = readBack (exportTo ("whole.wav", "Wav", 44100.0, 32, 2));
    session.renderParameters.setCycle (2.0f, 4.0f);
    const auto file = exportTo ("cycle.wav", "Wav", 44100.0, 32, 2, false, true);
    ASSERT_TRUE (file.existsAsFile()) << lastError;
    // From 2 s to 4 s at 44100 Hz is 2 * 44100 = 88200 samples. The start offset below is the same
    // number, since the cycle also begins at 2 s.
    EXPECT_EQ (soxInfo (file).samples, 88200);

    const auto cycle = readBack (file);
    ASSERT_EQ (cycle.getNumSamples(), 88200);
    constexpr int fade = ExportTask::fadeLength;
    const int start = 88200;

    for (int c = 0; c < 2; ++c)
    {
        for (const int k : { 0, 1, 64, 127 })
            EXPECT_NEAR (cycle.getSample (c, k), whole.getSample (c, start + k) * hannFadeValue (k, fade), 2.0e-3f) << c << " " << k;
        // These positions sit just outside the fades for a fade of 128 samples: 128 is the first
        // at full level, and 88200 - 129 the last before the fade-out.
        for (const int k : { 128, 20000, 88200 - 129 })
            EXPECT_NEAR (cycle.getSample (c, k), whole.getSample (c, start + k), 2.0e-3f) << c << " " << k;
        for (const int k : { 0, 64, 127 })
        {
            // The fade-out covers the last samples of the cycle. Its gain comes from the second
            // half of the same curve, from index fade onwards.
            const int at = 88200 - fade + k;
            EXPECT_NEAR (cycle.getSample (c, at), whole.getSample (c, start + at) * hannFadeValue (fade + k, fade), 2.0e-3f) << c << " " << at;
        }
    }

    // A later whole export has no fades: it starts as the voice does.
    const auto again = readBack (exportTo ("again.wav", "Wav", 44100.0, 32, 2));
    ASSERT_EQ (again.getNumSamples(), whole.getNumSamples());
    for (const int k : { 0, 100, whole.getNumSamples() - 1 })
        EXPECT_EQ (again.getSample (0, k), whole.getSample (0, k));
}

TEST (ExportRange, LengthsFromTheClipTheBackgroundAndTheCycle)
{
    // Inputs and expected result of one range computation. The source end is in samples at
    // stateRate, start and length are in samples at exportRate, and the cycle is in seconds, with
    // -1 at both ends for none.
    struct Case
    {
        const char* what;
        double sourceEnd, stateRate, background, exportRate;
        float cycleStart, cycleEnd;
        int64_t start, length;
    };

    // The longer of voice and background sets the length: 88200 background samples at 44100 Hz are
    // 2 s, or 96000 at 48 kHz. A cycle is clipped to that end, so 2 s to 9 s over a 3 s voice
    // leaves 132300 - 88200 = 44100, and a length never drops below 0. The last two rows pass 2^31
    // samples, as 6000 s at 384 kHz is 2304000000, so the products are formed in 64 bits.
    const Case cases[] = {
        { "whole clip", 44100.0, 44100.0, 0.0, 44100.0, -1.0f, -1.0f, 0, 44100 },
        { "resampled", 44100.0, 44100.0, 0.0, 96000.0, -1.0f, -1.0f, 0, 96000 },
        { "longer background at the export rate", 44100.0, 44100.0, 88200.0, 48000.0, -1.0f, -1.0f, 0, 96000 },
        { "shorter background", 44100.0, 44100.0, 100.0, 48000.0, -1.0f, -1.0f, 0, 48000 },
        { "cycle inside", 441000.0, 44100.0, 0.0, 44100.0, 2.0f, 4.0f, 88200, 88200 },
        { "cycle past the end", 132300.0, 44100.0, 0.0, 44100.0, 2.0f, 9.0f, 88200, 44100 },
        { "cycle end before start", 441000.0, 44100.0, 0.0, 44100.0, 4.0f, 2.0f, 176400, 0 },
        { "cycle after the document", 44100.0, 44100.0, 0.0, 44100.0, 3.0f, 4.0f, 132300, 0 },
        { "three hours at 384 kHz", 3 * 3600 * 44100.0, 44100.0, 0.0, 384000.0, -1.0f, -1.0f, 0, 3 * 3600 * int64_t (384000) },
        { "a cycle past 2^31 samples", 3 * 3600 * 44100.0, 44100.0, 0.0, 384000.0, 6000.0f, 6001.0f, 6000 * int64_t (384000), 384000 },
    };

    for (const auto& c : cases)
    {
        // Neither value is -1 in any row, so an output that is not written shows up as a mismatch.
        int64_t start = -1, length = -1;
        ExportTask::rangeOf (c.sourceEnd, c.stateRate, c.background, c.exportRate, c.cycleStart, c.cycleEnd, start, length);
        EXPECT_EQ (start, c.start) << c.what;
        EXPECT_EQ (length, c.length) << c.what;
    }
}

TEST_F (AudioExport, BackgroundSetsTheLengthAndTheVoiceKeepsItsGainPastTheBackgroundsEnd)
{
    // A silent background over the first second, with the cross-fader all the way to it: the voice
    // is silent throughout, also after the background has ended.
    juce::AudioBuffer<float> silence (1, 44100);
    silence.clear();
    {
        // Held only while the background source is swapped, and let go before the export starts.
        // The source makes its own copy of the samples.
        const juce::ScopedLock lock (session.renderLockA);
        session.renderParameters.setBackgroundSource (std::make_unique<juce::MemoryAudioSource> (silence, true), 1);
    }
    session.renderParameters.setCrossFader (100.0);

    const auto quiet = readBack (exportTo ("quiet.wav", "Wav", 44100.0, 32, 2, true));
    // The one-second background does not shorten the export; the voice still sets the length.
    ASSERT_EQ (quiet.getNumSamples(), clipLength (44100.0));
    // Exactly 0 and not merely quiet: any voice leaking in after the first second would show.
    EXPECT_EQ (quiet.getMagnitude (0, quiet.getNumSamples()), 0.0f);

    // A background longer than the voice makes the export as long as the background, at the export rate.
    juce::AudioBuffer<float> tone (1, (int) clipLength (44100.0) + 44100);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.1f * std::sin (0.05f * (float) i));
    {
        const juce::ScopedLock lock (session.renderLockA);
        session.renderParameters.setBackgroundSource (std::make_unique<juce::MemoryAudioSource> (tone, true), 1);
    }
    session.renderParameters.setCrossFader (0.0);

    const auto file = exportTo ("long.wav", "Wav", 48000.0, 16, 2, true);
    // The background's samples count at 44100 Hz, so they are scaled by 48000 / 44100. Its extra
    // second alone adds 48000 samples to the file.
    EXPECT_EQ (soxInfo (file).samples, std::llround (tone.getNumSamples() * 48000.0 / 44100.0));
}

TEST_F (AudioExport, FormatTextsChooseTheExtensionAndTheTargetStartsInTheLastFolder)
{
    // The match is exact, including case: "wav" falls back to .flac just as an unknown or empty
    // text does.
    const std::pair<const char*, const char*> extensions[] = {
        { "Aiff", ".aiff" }, { "Wav", ".wav" }, { "Flac", ".flac" }, { "Ogg", ".flac" }, { "", ".flac" }, { "wav", ".flac" },
    };
    for (const auto& [format, extension] : extensions)
        EXPECT_EQ (EditingSession::exportExtensionFor (format), extension) << format;

    const auto songs = folder.getFile().getChildFile ("songs");
    // Before the first export the default target lies beside the main audio file. The songs folder
    // is never created, so the path alone decides.
    session.stateValues.mainAudioPath = songs.getChildFile ("take.wav").getFullPathName();
    EXPECT_EQ (session.defaultExportFile (".wav"), songs.getChildFile ("Export.wav"));

    // Comes after the check above on purpose, because this export changes which folder the default
    // target uses.
    const auto file = exportTo ("elsewhere.aiff", "Aiff", 44100.0, 16, 1);
    ASSERT_TRUE (file.existsAsFile()) << lastError;
    EXPECT_EQ (session.defaultExportFile (".flac"), folder.getFile().getChildFile ("Export.flac"))
        << "the folder of the last export wins";
}
