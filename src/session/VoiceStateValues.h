#pragma once

#include "analysis/ScaleDetection.h"
#include "model/DefaultTempo.h"
#include "persistence/MidiImportInfo.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

/** The side bar's block of the editor state stream as plain values: the tempo, grid and scale
    choices, the detected keys, the main voice, the MIDI reference and its controls. The side bar
    fills it from its controls and applies a read one; a session without a view keeps the last
    one read (or these defaults, a fresh side bar's) and writes it back unchanged. */
struct VoiceStateValues
{
    bool beats = true;
    bool followHostTempo = true;
    juce::String signatureText { "4/4" };
    juce::String tempoText { juce::String (DefaultTempo::bpm, 2) };
    int32_t gridId = 1;
    bool chromatic = true;
    juce::String referenceText { "440" };
    int32_t scaleNoteId = 1, scaleTypeId = 1;
    int32_t detectedNote = 0, detectedScale = 0;
    std::vector<ScaleCandidate> detectedScales;
    int32_t doubleClickSnapId = 1;
    std::array<float, 4> mainVoice { 0.0f, 0.0f, 100.0f, 0.0f };   // pitch, formants, volume, pan
    MidiImportInfo reference;   // without its path, which is not stored
    int32_t midiTrackId = 0;
    bool showMidiReference = false;
    double transpose = 0.0;

    void write (juce::OutputStream& output) const;

    /** Reads what write wrote; false, with the values unchanged, when the block cannot be a side
        bar's (counts beyond the data, ids outside their choices, values that are not finite). */
    bool read (juce::InputStream& input);
};
