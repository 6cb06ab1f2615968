// The ARA SDK's test host runs every one of its test cases on the built bundle with a generated
// voice, once for the whole program; the tests read what it logged.

#include "AraTestHostLog.h"
#include "ChildProgramRun.h"
#include "TestedPlugIn.h"

#include "support/AudioFileChecks.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

namespace
{
// Four notes of half a second with silence between them, so that every note stands on its own.
const std::vector<float> voiceNotes { 57.0f, 62.0f, 59.0f, 64.0f };
constexpr double noteSeconds = 0.5;
constexpr double gapSeconds = 0.15;
constexpr double voiceRate = 44100.0;
constexpr int voiceBits = 24;

// A note read through content reading lies at a voice note when its middle falls inside that note
// (with this much slack at either end) and its pitch is within half a semitone of the note's.
constexpr double timeSlack = 0.05;
constexpr float pitchTolerance = 0.5f;

const auto hostDeadline = juce::RelativeTime::minutes (10);

// The host's sections, in the order its main() runs them.
const juce::StringArray caseTitles {
    "property updates", "content updates", "content reading", "modification cloning", "archiving",
    "drag and drop", "playback rendering (with time stretching if supported)", "editor view communication",
    "processing algorithms", "ARA audio file saving XML chunks", "ARA audio file loading XML chunks"
};

struct HostRun
{
    SungVoiceSettings voice = SungVoiceSettings::melody (voiceNotes, noteSeconds, gapSeconds, voiceRate);
    juce::File folder;
    bool voiceWritten = false;
    ChildProgramRun run;
    std::unique_ptr<AraTestHostLog> log;
};

const HostRun& hostRun()
{
    static const auto result = []
    {
        HostRun r;
        r.folder = juce::File (PELINOR_TEST_OUTPUT_DIR).getChildFile ("ara-testhost");
        r.folder.deleteRecursively();
        r.folder.createDirectory();

        const auto voiceFile = r.folder.getChildFile ("VOICE.wav");
        const auto voice = generateSungVoice (r.voice);
        r.voiceWritten = AudioFileChecks::writeWav (voiceFile, voice.audio, voice.sampleRate, voiceBits);

        r.run = ChildProgramRun::run ({ PELINOR_ARA_TESTHOST, "-vst3", testedPlugIn(), "-file", voiceFile.getFullPathName() },
                                      r.folder, r.folder.getChildFile ("ARATestHost.log"), hostDeadline);
        r.log = std::make_unique<AraTestHostLog> (r.run.output);
        return r;
    }();
    return result;
}

const VoiceNote* voiceNoteAt (const std::vector<VoiceNote>& notes, const AraTestHostLog::Note& note)
{
    const double middle = 0.5 * (note.start + note.noteEnd);
    for (const auto& voiceNote : notes)
        if (middle >= voiceNote.start - timeSlack && middle <= voiceNote.start + voiceNote.duration + timeSlack)
            return &voiceNote;
    return nullptr;
}

float semitonesBetween (float frequency, float midiNote)
{
    return 12.0f * std::log2 (frequency / midiNoteToHz (midiNote));
}

class AraTestHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (hostRun().voiceWritten) << "could not write the voice file";
        ASSERT_TRUE (hostRun().run.started) << "could not start " << PELINOR_ARA_TESTHOST;
        ASSERT_FALSE (hostRun().run.timedOut) << "the test host did not end within " << hostDeadline.getDescription();
    }

    const AraTestHostLog& log() const { return *hostRun().log; }

    const AraTestHostLog::Section& section (const juce::String& title) const
    {
        static const AraTestHostLog::Section none;
        const auto* found = log().findSection (title);
        return found != nullptr ? *found : none;
    }

    juce::String logFileName() const
    {
        return hostRun().folder.getChildFile ("ARATestHost.log").getFullPathName();
    }
};
} // namespace

TEST_F (AraTestHost, RunsEveryCaseOnTheBundleAndExitsNormally)
{
    EXPECT_TRUE (log().linesContaining ("does not support ARA").isEmpty()) << "the bundle offers the host no ARA factory";
    EXPECT_EQ (hostRun().run.exitCode, 0) << "see " << logFileName();
    EXPECT_TRUE (log().linesContaining ("ARA_ASSERT").isEmpty()) << log().linesContaining ("ARA_ASSERT").joinIntoString ("\n");

    juce::StringArray ran;
    for (const auto& s : log().getSections())
        ran.add (s.title);
    EXPECT_EQ (ran.joinIntoString (" | "), caseTitles.joinIntoString (" | "));

    // Cases the plug-in takes no part in (an optional ARA feature it does not offer) end early;
    // they are listed, not failed.
    for (const auto* text : { "not supported", "No processing algorithms", "No matching ARA archive" })
        for (const auto& line : log().linesContaining (text))
            std::cout << "note: " << line << "\n";
}

TEST_F (AraTestHost, AnalysisCompletesAndItsNotesCanBeRead)
{
    // The host waits inside the analysis request until the plug-in no longer reports any analysable
    // content type incomplete; only then does it read the content back.
    const auto& lines = section ("content reading").lines;
    const auto listings = AraTestHostLog::contentListingsAfter (lines, "all content of ARAAudioSourceRef");
    ASSERT_FALSE (listings.empty()) << "no notes of the audio source after its analysis; see " << logFileName();
    EXPECT_EQ (listings.front().objectKind, "ARAAudioSourceRef");
    EXPECT_FALSE (listings.front().notes.empty());
}

TEST_F (AraTestHost, ContentReadingNotesLieAtTheVoiceNotes)
{
    const auto& voice = hostRun().voice.notes;
    const auto listings = AraTestHostLog::noteListings (section ("content reading").lines);
    ASSERT_FALSE (listings.empty()) << "see " << logFileName();

    for (const auto& listing : listings)
    {
        SCOPED_TRACE (listing.objectKind.toStdString());
        for (const auto& note : listing.notes)
        {
            if (! note.pitched)
                continue;
            SCOPED_TRACE (note.text.toStdString());
            const auto* at = voiceNoteAt (voice, note);
            ASSERT_NE (at, nullptr) << "a note where the voice is silent";
            EXPECT_LE (std::abs (semitonesBetween (note.frequency, at->midiNote)), pitchTolerance);
            EXPECT_EQ (note.pitchNumber, (int) std::lround (at->midiNote));
        }
    }

    // Every voice note is found in the audio source's notes.
    const auto& sourceNotes = listings.front().notes;
    for (const auto& voiceNote : voice)
    {
        const auto found = std::any_of (sourceNotes.begin(), sourceNotes.end(), [&] (const AraTestHostLog::Note& note)
        {
            return note.pitched && voiceNoteAt (voice, note) == &voiceNote
                && std::abs (semitonesBetween (note.frequency, voiceNote.midiNote)) <= pitchTolerance;
        });
        EXPECT_TRUE (found) << "no note at " << voiceNote.midiNote << " from " << voiceNote.start << " s";
    }
}

TEST_F (AraTestHost, ArchiveRoundTripRestoresTheDocument)
{
    // The host archives the analysed document, restores it into a new document and lists the
    // restored audio source's content; it must be what was archived.
    const auto& lines = section ("archiving").lines;
    const auto archived = AraTestHostLog::contentListingsAfter (lines, "has persistent ID");
    const auto restored = AraTestHostLog::contentListingsAfter (lines, "has been restored");

    ASSERT_FALSE (archived.empty()) << "no notes before archiving; see " << logFileName();
    ASSERT_FALSE (restored.empty()) << "no notes after restoring; see " << logFileName();
    EXPECT_FALSE (archived.front().notes.empty());
    EXPECT_EQ (restored.front().describe(), archived.front().describe());
}

TEST_F (AraTestHost, PlaybackRenderingRunsOverTheWholeRegion)
{
    // The host renders the region in blocks and aborts at the first block the plug-in refuses. It
    // keeps the rendered samples to itself, so what they are cannot be checked from here.
    const auto& lines = section ("playback rendering (with time stretching if supported)").lines;
    const auto rendered = std::any_of (lines.begin(), lines.end(),
                                       [] (const juce::String& line) { return line.startsWith ("Rendering 1 region(s)"); });
    EXPECT_TRUE (rendered) << "see " << logFileName();
    EXPECT_NE (log().findSection ("editor view communication"), nullptr) << "the host did not get past rendering";
}
