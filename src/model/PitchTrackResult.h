#pragma once

#include "model/HostObject.h"
#include "model/Note.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace juce { class AudioFormatReader; }
class DocumentOwner;

/** The analysis of one audio source, carried from the request through the analysis job to the
    editors. A plain value: every holder owns its own copy; the strings are shared by reference
    counting and the pointers are copied as they are, never owned or deleted by the record (a
    reader that the analysis should own goes to PitchTrackTask or PitchTrackThreadJob beside it). */
struct PitchTrackResult
{
    PitchTrackResult() = default;
    PitchTrackResult (const PitchTrackResult&) = default;
    PitchTrackResult& operator= (const PitchTrackResult&) = default;

    /** Takes over every vector and string; the source is left with them empty. */
    PitchTrackResult (PitchTrackResult&& other) noexcept = default;
    PitchTrackResult& operator= (PitchTrackResult&& other) noexcept;   // lists every field: keep it in step

    /** Number of analysis frames. */
    size_t frameCount() const noexcept { return pitchCurve.size(); }

    /** Whether every per-frame vector has one value per frame (the onset curve may carry one more). */
    bool hasConsistentLengths() const noexcept;

    // Request, filled by whoever asks for the analysis.
    juce::AudioFormatReader* reader = nullptr;     // file, buffered or host reader; not owned here
    void* audioSource = nullptr;                   // the host's audio source, opaque here; null without ARA
    juce::String sourceId;                         // host persistent identifier, or the audio file path
    HostObject documentController = nullptr;       // the host document the source belongs to, opaque here
    DocumentOwner* owner = nullptr;                // the editor that shows the progress; null in ARA
    bool isTransfer = false;
    juce::String transferPath;

    // Analysis, filled by the pitch-track job.
    double sampleRate = 0.0;                       // 44100, 48000, 88200 or 96000
    int32_t blockSize = 0;                         // 4096, or 8192 above 60 kHz
    int32_t hopSize = 0;                           // 256, or 512 above 60 kHz
    int32_t endPadding = 0;
    std::vector<float> pitchCurve;                 // cycles per analysis block, at least 1
    std::vector<bool> voiced;
    std::vector<bool> silent;
    std::vector<std::pair<int32_t, int32_t>> unvoicedSegments;   // (first frame, last frame)
    std::vector<float> zeroCrossingRate;
    std::vector<float> framePeak;
    std::vector<float> framePeakAbs;               // the level curve of a source is built from this one
    std::vector<Note> notes;                       // tile frame 0 up to the last frame
    std::vector<float> onsetStrength;
    bool channelsDiffer = false;
    bool readFirstChannelOnly = false;   // the mean of the two channels cancelled, so one was analysed
    int64_t nonFiniteSamples = 0;        // NaN or inf samples of the source, analysed as 0
};
