#pragma once

#include "model/PitchTrackResult.h"
#include "session/EditingSession.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

/** The file-level render path of a session without a view: the real pitch-track job analyses a
    source, the session gets a document of one clip of it from time 0, and the whole clip is
    rendered ahead through EditingSession::renderAhead into the track's ring at the output rate and
    read out of the ring as the audio thread would. Used by pelinor-render and its tests. */
class PlaybackRenderSession
{
public:
    /** Seconds of one step, as the caller measured it. */
    struct Timings
    {
        double analysisSeconds = 0.0;
        double renderSeconds = 0.0;
    };

    /** The pitch-track job's result for audio in memory (empty when it did not complete). */
    static PitchTrackResult analyseBuffer (const juce::AudioBuffer<float>& audio, double sampleRate);

    /** An audio file opened twice, analysed through one reader, with the other one left for rendering. */
    struct AnalysedFile
    {
        PitchTrackResult result;
        std::unique_ptr<juce::AudioFormatReader> renderReader;
        double seconds = 0.0;
        double sampleRate = 0.0;
        int channels = 0;             // 1 or 2
        juce::String error;           // why there is no analysis; empty on success
    };

    /** Opens the file through the system's opener and analyses it; false with the error. */
    static bool analyseFile (const juce::File& file, AnalysedFile& analysed);

    /** Runs the pitch-track job over the reader on the calling thread; false when it did not complete. */
    static bool analyse (juce::AudioFormatReader& reader, PitchTrackResult& result);

    /** Gives the session one clip of the analysed source over the whole source from the given start
        (seconds) through the analysis intake; its render state reads the given reader (owned from
        now on). Returns the clip id. */
    static int32_t addAnalysedClip (EditingSession& session, const PitchTrackResult& result,
                                    std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& name,
                                    double start = 0.0);

    /** Starts every track playing from 0 at the output rate inside a cycle of [0, cycleEnd)
        seconds, so that it plays on and on, and asks the processing threads to render. */
    static void startCyclePlayback (EditingSession& session, double outputRate, float cycleEnd);

    /** Renders the clip from its start to its end (or for at most longestSeconds, when positive)
        at the output rate through the render-ahead and returns the ring's output (two channels). */
    static juce::AudioBuffer<float> renderClip (EditingSession& session, int32_t clipId, double outputRate,
                                                double longestSeconds = 0.0);
};
