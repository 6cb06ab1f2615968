#pragma once

#include "model/EditRecord.h"
#include "model/EngineGeometry.h"
#include "model/FrameCurve.h"
#include "model/Note.h"
#include "model/NoteCurves.h"
#include "model/NoteSegment.h"
#include "model/RelaxedAtomic.h"
#include "model/TimingStretchLimits.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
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

    /** The frame hops timing edits keep to: no shorter than this, no longer than a quarter block. */
    static constexpr int32_t smallestFrameHop = 32;
    int32_t largestFrameHop() const noexcept { return analysisBlockSize / 4; }

    /** A source offset beyond this (seconds) comes only from damaged data. */
    static constexpr float largestTimeShift = 1.0e6f;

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

    /** Re-estimates the pitch of every note that reads a frame of [firstFrame, lastFrame] and
        recomputes those notes' deviation weights, so that both stay what the live curve gives. */
    void refreshNotesOver (int32_t firstFrame, int32_t lastFrame);

    //==============================================================================
    // Note edits (message thread). Previews write the live curves from the backups, so drag steps
    // never accumulate; commits write live and backup and return the record; values are written
    // in place as indivisible stores and no per-frame vector changes its size.
    using FrameSpan = std::pair<int32_t, int32_t>;   // [first, end)

    EditRecord editNotePitch (const NoteIndexSet& noteSet, float semitones, bool record);
    EditRecord editNoteLeftSlope (const NoteIndexSet& noteSet, float semitones, bool record);
    EditRecord editNoteRightSlope (const NoteIndexSet& noteSet, float semitones, bool record);
    EditRecord editNoteVibrato (const NoteIndexSet& noteSet, float factor, bool record);
    EditRecord editNoteFormants (const NoteIndexSet& noteSet, float semitones, bool record);
    EditRecord editNoteAmplitude (const NoteIndexSet& noteSet, float decibels, bool record);

    /** Scales the level of the unvoiced spans inside the notes; the empty record when there are none. */
    EditRecord editNoteSibilantAmplitude (const NoteIndexSet& noteSet, float decibels, bool record);

    /** Mutes the notes, or unmutes them when their mean gain is 0.5 or less; always a record. */
    EditRecord muteNotes (const NoteIndexSet& noteSet);

    // The per-note cores, for note index or temporaryNoteIndex; each returns the span it wrote.
    FrameSpan shiftNotePitchCurve (int32_t note, float shift, bool commit, bool previousSelected, bool nextSelected);
    FrameSpan tiltNoteLeftSlope (int32_t note, float startShift, float endShift, bool commit, bool previousSelected);
    FrameSpan tiltNoteRightSlope (int32_t note, float startShift, float endShift, bool commit, bool nextSelected);
    FrameSpan scaleNoteVibrato (int32_t note, float factor, bool commit);
    FrameSpan shiftNoteFormantCurve (int32_t note, float shift, bool commit, bool previousSelected, bool nextSelected);
    FrameSpan applyNoteAmplitudeDb (int32_t note, float decibels, bool commit, bool previousSelected, bool nextSelected);
    FrameSpan setNoteMute (int32_t note, bool mostlyAudible, bool previousSelected, bool nextSelected);

    /** Draws the values (note numbers from firstFrame on) over the pitch and re-fits the note
        transitions in the drawn span: a preview without commit, else one pushed Pitch Drawing step. */
    void drawPitch (int32_t firstFrame, const std::vector<float>& values, bool commit, int32_t focusClipId);

    /** Re-fits the transitions between adjacent notes that touch [first, end) to the live pitch;
        with commit also into the backups, returning the transitions before and after (eight int32
        each). */
    std::pair<std::vector<int32_t>, std::vector<int32_t>> drawPitchRange (int32_t first, int32_t end, bool commit);

    /** Splits the note at the frame (inside the note) and pushes one Note Split step. */
    void splitNote (int32_t noteIndex, int32_t frame, int32_t focusClipId);

    /** Merges the note with its successor and pushes one Note Merge step. */
    void mergeNotes (int32_t noteIndex, int32_t focusClipId);

    //==============================================================================
    // Timing edits (message thread): a marker at a note end (noteIndex) or at a clip start (clipStart,
    // with the clip's first frame) moves, and the frames around it last longer or shorter. A
    // preview writes the live times, hops and time shift from their backups; a commit writes both
    // and pushes one Timing Change step of its own. Delta is in seconds of source time; the
    // operations do not clamp it, the caller keeps it inside the limits.
    TimingStretchLimits computeTimingStretchLimits (const NoteIndexSet& selection, int32_t noteIndex,
                                                    bool clipStart, int32_t frame) const;

    /** Moves the boundary and compensates on the far side, so that the audio outside stays put. */
    void moveTiming (const NoteIndexSet& selection, int32_t noteIndex, bool clipStart, int32_t frame,
                     float delta, bool commit, int32_t focusClipId);

    /** Stretches the frames before the boundary and shifts everything behind it. */
    void stretchTiming (const NoteIndexSet& selection, int32_t noteIndex, bool clipStart, int32_t frame,
                        float delta, bool commit, int32_t focusClipId);

    /** Ramps the frames [first, end): times by offset, offset + step, ...; hops by increments
        that add up to round (count x hopStep) exactly. */
    void shiftFrameTimes (int32_t first, int32_t end, float offset, float step, double hopStep, bool commit);

    /** Cancels a running timing preview: the committed times, hops and time shift come back. */
    void restoreTimingBackup();

    //==============================================================================
    // Automatic pitch correction (message thread). Moves the notes of the set (the temporary note
    // takes no part) that are at least tolerance semitones off and last at least minimumLength
    // seconds by amount x their distance to the target: the nearest semitone, the nearest of the
    // ascending scale notes when there are any, or the best MIDI reference note. Every call starts
    // again from the backup; a commit returns the Auto Pitch Correct record, a preview the empty one.
    EditRecord autoPitchCorrect (const NoteIndexSet& noteSet, float tolerance, float minimumLength, float amount,
                                 const std::vector<int32_t>& scaleNotes, bool useMidiReference, bool commit);

    /** The source time of a frame; past the last frame, extended by whole hops. */
    float timeOfFrame (int32_t frame) const noexcept;

    //==============================================================================
    // Undo and redo of the records of kinds 0 to 12.
    void undoRecord (EditRecord record);
    void redoRecord (EditRecord record);

    /** Sets the note transitions of eight-value groups in live and backup segments and rebuilds
        the curves of the notes concerned. */
    void rebuildNoteCurves (const std::vector<int32_t>& groups);

    /** Adds 1 (raise) or -1 to the edit counters over the record's oldInts spans and clears the dirty range. */
    void applyEditRanges (const EditRecord& record, bool raise);

    //==============================================================================
    // Stored form (src/persistence/SourceDataStream.cpp): the analysed and edited curves, notes,
    // segments and overtones with the source's format; everything else is derived on reading.

    void write (juce::OutputStream& output) const;

    /** A source of the model from what write() wrote; the caller sets its id and checks it
        (isConsistent) before it reaches a model. The version is not used by this block. */
    static std::unique_ptr<SourceData> read (DocumentModel* owningModel, juce::InputStream& input, int32_t archiveVersion);

    /** As read, but null when the block ended early or what it holds does not fit together
        (damaged data never reaches a model). */
    static std::unique_ptr<SourceData> readChecked (DocumentModel* owningModel, juce::InputStream& input,
                                                    int32_t archiveVersion);

    DocumentModel* model = nullptr;
    int32_t id = 0;

    RelaxedAtomic<float> timeShift { 0.0f };       // seconds added to every frame time
    float timeShiftBackup = 0.0f;
    int32_t analysisBlockSize = 0;
    int32_t hopSize = 0;
    int32_t baseBlockSize = EngineGeometry::blockSize;
    int32_t baseHopSize = EngineGeometry::hopSize;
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
    float estimatePitchOf (const NoteSegment& segment, const Note& note, const std::vector<float>& curve) const;

    /** A note with its segment and curves: the indexed ones, or the temporary note's. */
    struct NoteParts
    {
        Note note;
        NoteSegment segment;
        const NoteCurves* curves = nullptr;
    };

    NoteParts partsOf (int32_t note) const;

    /** Everything that follows from the analysed and edited members: the backups, loudness,
        frequency, note curves, deviation weights and hop time, with no edit pending. */
    void rebuildDerived();
    float frequencyOf (float cycles) const noexcept;   // Hz of a pitch in cycles per analysis block
    bool hasUsableSegments() const noexcept;           // one per note, inside the frames, in order

    template <typename Core>
    EditRecord editNotes (EditKind kind, const NoteIndexSet& noteSet, bool record, FrameCurve<float>& live,
                          std::vector<float>& backup, bool setsDirtyRange, Core&& core);

    void refreshAfterPitchCore (int32_t note, FrameSpan refreshed);

    // The steps of autoPitchCorrect: which notes move by how much, the moved curve and its range.
    struct CorrectionShift
    {
        int32_t note = 0;
        float shift = 0.0f;
    };

    float correctionTarget (const Note& note, float estimate, const std::vector<int32_t>& scaleNotes, bool useMidiReference) const;
    std::vector<CorrectionShift> correctionShifts (const NoteIndexSet& corrected, float tolerance, float minimumLength, float amount,
                                                   const std::vector<int32_t>& scaleNotes, bool useMidiReference) const;
    std::vector<int32_t> writeCorrectionShifts (const std::vector<CorrectionShift>& shifts);   // the spans written, flat
    FrameSpan correctedRange (const NoteIndexSet& corrected, const std::vector<int32_t>& spans) const;
    void applyRecord (const EditRecord& record, bool undo);
    void applyPitchRecord (const EditRecord& record, bool undo);
    void joinNotes (const EditRecord& record, const std::vector<int32_t>& segmentValues);
    void splitNoteFromRecord (const EditRecord& record, const std::vector<int32_t>& segmentValues);
    void stepEditCounters (const EditRecord& record, bool raise);
    FrameSpan refitTransitions (int32_t first, int32_t end, bool commit,
                                std::vector<int32_t>* oldGroups, std::vector<int32_t>* newGroups);

    JUCE_LEAK_DETECTOR (SourceData)
};
