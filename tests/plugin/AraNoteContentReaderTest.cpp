#include "AraDocumentFixture.h"

#include "persistence/ProjectProperties.h"
#include "plugin/ARANoteContentReader.h"

#include <cmath>

namespace
{
    using AraNotes = AraDocumentFixture;
    constexpr double secondsPerFrame = 256.0 / 44100.0;

    /** The notes a host reads through one reader, which is destroyed again. */
    std::vector<ARA::ARAContentNote> readAll (ARA::Host::DocumentController& c, ARA::ARAContentReaderRef reader)
    {
        std::vector<ARA::ARAContentNote> notes;
        if (reader == nullptr)
            return notes;

        for (ARA::ARAInt32 i = 0; i < c.getContentReaderEventCount (reader); ++i)
            notes.push_back (*static_cast<const ARA::ARAContentNote*> (c.getContentReaderDataForEvent (reader, i)));

        // Past the last event (a host fault the library checks only in debug builds) our reader gives nothing.
        EXPECT_EQ (c.getContentReaderDataForEvent (reader, c.getContentReaderEventCount (reader)), nullptr);
        c.destroyContentReader (reader);
        return notes;
    }

    using Host = SimulatedAraHost;
}

TEST (AraNoteContentReaderResult, NotesOfFewerThanEightCountedFramesAreLeftOut)
{
    // Notes of 7, 8 and 14 frames, all voiced at 220 Hz.
    const auto result = makeConstantResult (29, 44100.0, 220.0f, { 0, 7, 15, 29 });
    const auto notes = ARANoteContentReader::notesOfResult (result, 440.0f);

    ASSERT_EQ (notes.size(), 2u);
    EXPECT_NEAR (notes[0].startPosition, 7 * secondsPerFrame, 1e-9);
    EXPECT_NEAR (notes[0].noteDuration, 8 * secondsPerFrame, 1e-9);
    // ARA's structs are packed: compare copies, never references to their members.
    EXPECT_EQ (double (notes[0].noteDuration), double (notes[0].signalDuration));
    EXPECT_EQ (double (notes[0].attackDuration), 0.0);
    EXPECT_NEAR (notes[0].frequency, 220.0f, 0.5f);
    EXPECT_EQ (notes[0].pitchNumber, 57);
    EXPECT_GT (notes[0].volume, 0.0f);
}

TEST (AraNoteContentReaderResult, PitchNumbersFollowTheReferenceWhileFrequenciesStayInHertz)
{
    // 449 Hz lies 0.35 semitones above A at 440 and 0.67 above A at 432.
    const auto result = makeConstantResult (60, 44100.0, 449.0f, { 0, 59 });

    for (const auto& [reference, pitch] : { std::pair { 440.0f, 69 }, std::pair { 432.0f, 70 } })
    {
        SCOPED_TRACE (reference);
        const auto notes = ARANoteContentReader::notesOfResult (result, reference);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].pitchNumber, pitch);
        EXPECT_NEAR (notes[0].frequency, 449.0f, 1.0f);
    }
}

TEST_F (AraNotes, HostsReadTheNotesOfSourcesModificationsAndRegions)
{
    // The analysed source has notes on frames [0, 200) and [200, 399); the lead region plays the
    // source from 0 for 2 s at 1 s, the short region only frames 327 to 378 of it.
    const auto lead = addAnalysedTrack ("Lead", 0);
    ARA::PlugIn::PlaybackRegion* shortRegion = nullptr;
    host.edit ([&] { shortRegion = host.addRegion (*lead.modification, lead.sequence, 5.0, 0.3, 1.9); });
    auto& c = plugIn();
    constexpr auto notes = ARA::kARAContentTypeNotes;

    const auto fromSource = readAll (c, c.createAudioSourceContentReader (Host::ref (lead.source), notes, nullptr));
    ASSERT_EQ (fromSource.size(), 2u);
    EXPECT_NEAR (fromSource[1].startPosition, 200 * secondsPerFrame, 1e-9);
    EXPECT_NEAR (fromSource[0].frequency, 220.0f, 0.5f);

    const auto fromModification = readAll (c, c.createAudioModificationContentReader (Host::ref (lead.modification), notes, nullptr));
    ASSERT_EQ (fromModification.size(), 2u) << "source seconds, every note";
    EXPECT_NEAR (fromModification[1].startPosition, 200 * secondsPerFrame, 1e-3);

    const auto fromRegion = readAll (c, c.createPlaybackRegionContentReader (Host::ref (lead.region), notes, nullptr));
    ASSERT_EQ (fromRegion.size(), 2u);
    EXPECT_NEAR (fromRegion[0].startPosition, 1.0, 1e-3) << "timeline seconds";

    const auto fromShortRegion = readAll (c, c.createPlaybackRegionContentReader (Host::ref (shortRegion), notes, nullptr));
    ASSERT_EQ (fromShortRegion.size(), 1u) << "the first note lies outside the region's frames";
    EXPECT_NEAR (fromShortRegion[0].frequency, 220.0f, 0.5f);

    // A range keeps the notes that overlap it.
    const ARA::ARAContentTimeRange firstHalfSecond { 0.0, 0.5 };
    EXPECT_EQ (readAll (c, c.createAudioSourceContentReader (Host::ref (lead.source), notes, &firstHalfSecond)).size(), 1u);
    const ARA::ARAContentTimeRange beforeTheRegion { 0.0, 0.5 };
    EXPECT_TRUE (readAll (c, c.createPlaybackRegionContentReader (Host::ref (lead.region), notes, &beforeTheRegion)).empty());
}

TEST_F (AraNotes, ASourceReaderTakesTheDocumentsReferenceFrequency)
{
    auto result = makeConstantResult (60, 44100.0, 449.0f, { 0, 59 });
    result.sourceId = "source-tuned";
    PitchTrackTask::getInstance()->addResult (result);

    ARA::PlugIn::AudioSource* source = nullptr;
    host.edit ([&] { source = host.addAudioSource ("source-tuned", 44100, 1, 44100.0, false); });
    acquireProjectProperties (&controller()).properties->setValue ("RefFreq", 432.0);

    const auto notes = readAll (plugIn(), plugIn().createAudioSourceContentReader (Host::ref (source), ARA::kARAContentTypeNotes, nullptr));
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].pitchNumber, 70);
}
