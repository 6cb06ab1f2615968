#pragma once

#include "support/SungVoice.h"
#include "session/EditingSession.h"
#include "resynthesis/VoiceSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

class SourceData;
class TrackRenderState;

/** A session with one analysed voice placed as one clip from time 0, with an engine lane, rendered
    the way the render-ahead does it: one track block at a time under renderLockA, the track
    position advancing by what each block produced. The analysis result is the generator's own
    pitch curve, so the renderer gets the true fundamental of every frame. */
class TrackRenderFixture
{
public:
    /** channelsDiffer marks a stereo voice as a source whose channels differ. */
    explicit TrackRenderFixture (const GeneratedVoice& voice, bool channelsDiffer = false);

    /** The same in a session the caller owns (an editor's), which must outlive the fixture. */
    TrackRenderFixture (EditingSession& session, const GeneratedVoice& voice, bool channelsDiffer = false);
    ~TrackRenderFixture();

    SourceData& source() const;
    TrackRenderState& state() const;

    /** Seeks the track (at the voice's rate) without stopping its sound: the next block first renders
        the priming frames, so its output starts with the source at that position. */
    void seek (int32_t position);

    /** Renders one block into blockBuffer through renderTrackBlock under renderLockA, advances the
        track position by its length and returns that length. */
    int32_t renderBlock (bool realtime = true);

    /** Renders blocks until at least the given number of samples came out. */
    juce::AudioBuffer<float> renderSamples (int32_t samples, bool realtime = true);

    /** Calls renderTrackFrames once per hop from framePosition 0, without priming: the output is
        the renderer's own, latency included. counts receives every frame's output length. */
    juce::AudioBuffer<float> renderFrames (int32_t frames, std::vector<int32_t>* counts = nullptr);

    /** Sets the voice rows (their count, the engines of every lane, the published settings). */
    void setVoices (const std::vector<VoiceSettings>& voices);

    /** Gives row 0 of the harmony timeline these ranges through the model's timeline edits. */
    void setHarmonyRanges (const std::vector<TimeRange>& ranges);

private:
    std::unique_ptr<EditingSession> ownSession;

public:
    EditingSession& session;
    const GeneratedVoice& voice;
    int32_t sourceId = -1;
    int32_t clipId = -1;
    int32_t hop = 0;
    juce::AudioBuffer<float> blockBuffer { 2, 32768 };

private:
    void prepare (bool channelsDiffer);
};
