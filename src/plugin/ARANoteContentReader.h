#pragma once

#include "platform/ara/AraTypes.h"
#include "platform/ara/ContentReader.h"
#include "platform/ara/ModelObjects.h"

#include <vector>

class ARADocumentController;
class ARATrack;
class MainComponent;
struct PitchTrackResult;

/** The notes an ARA host reads for an audio source (from its analysis result), an audio
    modification (from the editor's source for it, in source seconds) or a playback region (from
    its clip, in timeline seconds). Without a range every note that does not end before 0 is
    listed; with one, those overlapping it. Filled once, never changed. */
class ARANoteContentReader : public ara::ContentReader
{
public:
    ARANoteContentReader (const ARADocumentController& controller, ara::AudioSource& source, const ara::ContentTimeRange* range);
    ARANoteContentReader (ARATrack& track, ara::AudioModification& modification, const ara::ContentTimeRange* range);
    ARANoteContentReader (ARATrack& track, ara::PlaybackRegion& region, const ara::ContentTimeRange* range);

    int64_t getEventCount() const override;
    const void* getDataForEvent (int64_t eventIndex) const override;

    const std::vector<ara::ContentNote>& getNotes() const noexcept { return notes; }

    /** Notes of at least this many counted frames are reported. */
    static constexpr int32_t leastCountedFrames = 8;

    /** The result's notes as the analysis would pitch them, relative to the reference frequency. */
    static std::vector<ara::ContentNote> notesOfResult (const PitchTrackResult& result, float referenceFrequency);

private:
    void append (const ara::ContentTimeRange* range, const ara::ContentNote& note);
    void appendEditorNotes (const MainComponent& editor, int32_t sourceId, int32_t clipId, const ara::ContentTimeRange* range);

    std::vector<ara::ContentNote> notes;
};
