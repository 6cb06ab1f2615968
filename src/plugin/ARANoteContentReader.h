#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class ARADocumentController;
class ARATrack;
class MainComponent;
struct PitchTrackResult;

/** The notes an ARA host reads for an audio source (from its analysis result), an audio
    modification (from the editor's source for it, in source seconds) or a playback region (from
    its clip, in timeline seconds). Without a range every note that does not end before 0 is
    listed; with one, those overlapping it. Filled once, never changed. */
class ARANoteContentReader : public ARA::PlugIn::ContentReader
{
public:
    ARANoteContentReader (const ARADocumentController& controller, ARA::PlugIn::AudioSource& source, const ARA::ARAContentTimeRange* range);
    ARANoteContentReader (ARATrack& track, ARA::PlugIn::AudioModification& modification, const ARA::ARAContentTimeRange* range);
    ARANoteContentReader (ARATrack& track, ARA::PlugIn::PlaybackRegion& region, const ARA::ARAContentTimeRange* range);

    ARA::ARAInt32 getEventCount() noexcept override;
    const void* getDataForEvent (ARA::ARAInt32 eventIndex) noexcept override;

    const std::vector<ARA::ARAContentNote>& getNotes() const noexcept { return notes; }

    /** Notes of at least this many counted frames are reported. */
    static constexpr int32_t leastCountedFrames = 8;

    /** The result's notes as the analysis would pitch them, relative to the reference frequency. */
    static std::vector<ARA::ARAContentNote> notesOfResult (const PitchTrackResult& result, float referenceFrequency);

private:
    void append (const ARA::ARAContentTimeRange* range, const ARA::ARAContentNote& note);
    void appendEditorNotes (const MainComponent& editor, int32_t sourceId, int32_t clipId, const ARA::ARAContentTimeRange* range);

    std::vector<ARA::ARAContentNote> notes;
};
