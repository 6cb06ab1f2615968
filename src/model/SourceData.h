#pragma once

#include "model/FrameCurve.h"
#include "model/Note.h"
#include "model/NoteCurves.h"
#include "model/NoteSegment.h"
#include "model/RelaxedAtomic.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

class DocumentModel;
struct PitchTrackResult;

/** Everything the editor knows about one analysed audio source: the analysed curves, their live
    (edited) and backup (committed) versions, the notes with their segments and transition curves,
    and what the renderer needs to find the frames it must resynthesise.

    Frame i is analysis frame i of the source's result; every per-frame curve has one value per
    frame. Pitch values are note numbers, 12 x log2 (f / reference) + 69.

    Threads: the message thread is the only writer. Curves that the render threads read while edits
    change them are FrameCurves (relaxed atomic values, fixed size); curves that never change after
    construction, and the backups, which only the message thread touches, are plain vectors. Size
    changes happen only while no renderer can reach the source (construction, or under the editor's
    render locks). */
class SourceData
{
public:
    /** Builds the source from an analysis result, with pitches relative to referenceFrequency (Hz). */
    SourceData (DocumentModel* owningModel, int32_t sourceId, const PitchTrackResult& result, float referenceFrequency);

    /** A complete copy, model and id included. */
    SourceData (const SourceData&) = default;
    SourceData& operator= (const SourceData&) = default;
    ~SourceData();

    int32_t frameCount() const noexcept { return static_cast<int32_t> (pitch.size()); }

    /** sampleRate / 88200 at the high rates, else sampleRate / 44100: cycles per block to a common unit. */
    float rateFactor() const noexcept;

    /** With firstFrame -1, appends the loudness of every frame to the empty curve; otherwise
        recomputes [firstFrame, endFrame). */
    void updateLoudness (int32_t firstFrame, int32_t endFrame);

    /** With firstNote -1 for all notes, else for notes firstNote to lastNote inclusive. */
    void updateDeviationWeights (int32_t firstNote, int32_t lastNote);

    /** Re-estimates the pitch of every note that reaches into [firstFrame, lastFrame]. */
    void updateNotePitches (int32_t firstFrame, int32_t lastFrame);

    /** Builds segments, their backups and the transition curves from the notes. */
    void computeNoteValues();

    /** Cancels a running pitch preview: the committed pitch, segments and note pitches come back. */
    void restoreBackup();

    /** Whether the renderer must resynthesise the frame (safe on the render threads). */
    bool frameNeedsRender (int32_t frame) const noexcept;

    /** An empty string when the record's invariants hold, else what is wrong. Loaders of stored
        data call it before the source reaches a model. */
    juce::String describeInconsistency() const;
    bool isConsistent() const { return describeInconsistency().isEmpty(); }

    // Notes: the three parallel vectors of segments, backups and curves follow the notes.
    void setNote (int32_t index, const NoteSegment& segment);
    void insertNote (int32_t index, const NoteSegment& segment);
    void eraseNote (int32_t index);

    /** The note cut at the frame, each half with its robust average pitch. */
    std::pair<Note, Note> noteSplitSegments (int32_t noteIndex, int32_t frame) const;

    /** What splitting the note at the frame would produce, pitches estimated as the split does. */
    std::pair<Note, Note> noteDisplayInfo (int32_t noteIndex, int32_t frame) const;

    /** What merging the note with its successor would produce. */
    Note noteTransitionInfo (int32_t noteIndex) const;

    /** (smallest segment start, largest segment end) of the notes; (0, 0) for an empty set. */
    std::pair<int32_t, int32_t> framesOfNotes (const NoteIndexSet& notes) const;

    /** Recomputes the temporary note's pitch, segment and curves from its frames. */
    void updateTemporaryNote();

    DocumentModel* model = nullptr;
    int32_t id = 0;

    RelaxedAtomic<float> timeShift { 0.0f };       // seconds added to every frame time
    float timeShiftBackup = 0.0f;
    int32_t analysisBlockSize = 0;
    int32_t hopSize = 0;
    int32_t baseBlockSize = 4096;
    int32_t baseHopSize = 256;
    bool channelsDiffer = false;
    bool highVoice = false;
    double sampleRate = 0.0;
    bool highRate = false;
    float hopSeconds = 0.0f;

    // Per-frame curves.
    std::vector<float> originalLevel;              // as analysed; never edited
    FrameCurve<float> level;
    std::vector<float> levelBackup;
    std::vector<float> loudness;                   // |level| ^ 0.75
    FrameCurve<float> gain;
    std::vector<float> rawPitch;                   // cycles per analysis block
    std::vector<float> frequency;                  // Hz
    FrameCurve<float> originalPitch;               // as analysed; only the reference frequency moves it
    FrameCurve<float> pitch;
    std::vector<float> pitchBackup;
    FrameCurve<float> formantShift;                // semitones
    std::vector<float> formantShiftBackup;
    FrameCurve<float> frameTimes;                  // seconds, ascending
    std::vector<float> frameTimesBackup;
    std::vector<float> framePeak;
    std::vector<float> deviationWeights;
    std::vector<float> onsetStrength;
    std::vector<float> reservedCurve;
    FrameCurve<int32_t> frameHops;                 // samples
    std::vector<int32_t> frameHopsBackup;
    std::vector<bool> voiced;                      // never edited
    std::vector<bool> silent;                      // never edited
    FrameCurve<int32_t> frameEditCounts;           // applied edits covering each frame

    // Notes and overtones.
    std::vector<Note> notes;
    std::vector<Note> originalNotes;
    std::vector<NoteSegment> segments;
    std::vector<NoteSegment> segmentsBackup;
    std::vector<NoteCurves> noteCurves;
    std::vector<std::pair<int32_t, int32_t>> unvoicedSegments;   // (first frame, last frame), in order
    std::vector<FrameCurve<float>> overtoneMagnitudes;           // [overtone][frame], x 120 = dB
    std::vector<std::vector<float>> overtoneMagnitudesBackup;
    std::vector<FrameCurve<float>> originalOvertoneMagnitudes;

    Note temporaryNote;
    NoteSegment temporarySegment;
    NoteCurves temporaryCurves;

    // The running preview's frames (first changed, end of span; both inclusive for rendering) and
    // the range of an uncommitted pitch drawing; -1 when none.
    RelaxedAtomic<int32_t> dirtyFirstFrame { -1 };
    RelaxedAtomic<int32_t> dirtyLastFrame { -1 };
    int32_t drawnFirstFrame = -1;
    int32_t drawnEndFrame = -1;

private:
    float estimatePitchOf (const NoteSegment& segment, const Note& note) const;

    JUCE_LEAK_DETECTOR (SourceData)
};
