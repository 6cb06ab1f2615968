#pragma once

#include "model/PitchTrackResult.h"
#include "support/SungVoice.h"
#include "session/EditingSession.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

/** Project files made from a real analysed voice and then made hostile: the cases of a probe
    of crafted projects, shared by the hostile-project test and the render mode of the
    stored-state fuzz target (whose seed corpus the test writes). */
struct HostileProjects
{
    /** What a case must end in: "Damaged Data...", an error naming the audio file, or a load. */
    enum class Outcome { damaged, audioError, asksForAudio, loads };

    struct Case
    {
        const char* name;
        std::function<void (EditingSession&)> changeEditor;        // before the state is written
        std::function<void (juce::MemoryBlock&)> changeStream;    // the plain state stream, after
        Outcome outcome;
        const char* reason = "";                                  // a piece of the error text
    };

    static std::vector<Case> cases();

    /** One second of a sung melody at 44.1 kHz, mono: the audio every case refers to. */
    static const GeneratedVoice& voice();

    /** Writes the voice as a 24-bit WAV file, through a file beside it; false on failure. */
    static bool writeVoice (const juce::File& file);

    /** Where the fuzz target's render mode keeps its copy of the voice, and the seeds point. */
    static juce::File fuzzVoiceFile();

    /** The session's state as a project file's bytes (container around the stream), with the case's
        stream change applied. */
    static juce::MemoryBlock projectBytes (EditingSession& session, const Case& hostile);

    /** Gives a standalone session the analysed audio file as one clip (a reader of its own); its
        clip id, -1 when the file cannot be opened. */
    static int32_t fillEditor (EditingSession& session, const juce::File& audio, const PitchTrackResult& analysis);

    /** Where the first renderer record starts in a plain state stream of a session with renderers. */
    static size_t firstRecordOffset (const juce::MemoryBlock& stream);

    /** Replaces the harmony voice block at the end of a stream written with no voices by count voices. */
    static void storeVoices (juce::MemoryBlock& stream, int32_t count);

    /** A container whose payload inflates to far more than its body: a region list of that many
        floats, all zero. */
    static juce::MemoryBlock inflatingProject (int32_t floats);
};
