#pragma once

#include "resynthesis/RenderJobFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <utility>

class BlockReader;
class ResynthesisEngine;
class SourceData;

/** (block length, frame length) of the frames the engines were given and whose sound has not come
    out yet: the front one is what the engines play now. */
using FrameLengthQueue = std::deque<std::pair<int32_t, int32_t>>;

/** The three channels of a frame's analysis block: the mix, and left and right (both the mix for
    a source with one channel). */
struct AnalysisBlockChannels
{
    const float* mix = nullptr;
    const float* left = nullptr;
    const float* right = nullptr;
};

/** Reads the analysis block at position into block (mix, left, right), or clears it when the
    reader has no source. */
AnalysisBlockChannels readAnalysisBlock (BlockReader& reader, juce::AudioBuffer<float>& block, juce::int64 position);

/** Longest output of one frame: the render-ahead's block buffer and the preview's frame buffers. */
constexpr int32_t maxFrameOutputLength = 32768;

/** Samples synthesised for a frame that occupies frameLength output samples: the next power of two,
    at least the hop and at most maxBlock. */
int32_t frameBlockLength (int32_t frameLength, int32_t hopSize, int32_t maxBlock) noexcept;

/** Frames that every curve the main voice of a frame reads covers. */
int32_t mainVoiceFrameCount (const SourceData& source) noexcept;

/** What the main voice of one analysis frame is synthesised with. Playback and preview work it out
    here alike, and the second channel and harmony voices get the same values through job. */
struct MainVoiceFrame
{
    /** What the frame follows besides the source. */
    struct Settings
    {
        double pitchShift = 0.0;        // the main voice's, semitones
        double formantShift = 0.0;      // semitones
        float stretch = 1.0f;           // the clip's
        int32_t outputLimit = 1;        // the longest frame the output takes
        int32_t maxBlock = 1;           // the longest block the engine synthesises
        bool doubleBlock = false;       // a high-rate block on a normal engine
    };

    MainVoiceFrame() = default;

    /** The values of a frame of the source (below mainVoiceFrameCount); the lengths in the
        front of queue (not empty) are the ones the engines play now. */
    MainVoiceFrame (const SourceData& source, int32_t frame, const Settings& settings, const FrameLengthQueue& queue) noexcept;

    RenderJobFrame job;                 // no phase restart and no overtone gains: the renderer's to set
    int32_t frameLength = 1;            // output samples of this frame, stretched
    int32_t delayedFrameLength = 1;     // output samples of the frame the engines play now
    float pitchEditFactor = 1.0f;       // the note edits alone
    float pitchFactor = 1.0f;           // the note edits and the pitch shift
    float formantFactor = 1.0f;
    float targetFundamental = 1.0f;
    float meanFormantShift = 0.0f;      // semitones
};

/** Synthesises the frame's main voice into the first job.delayedLength samples of channels 0
    and 1 of output (at least 4 x the engine's block size): from the left channel, and the right
    one on a pool job in parallel, when a second-channel engine is given (a source whose channels
    differ), or from the mix into both channels. The second channel follows the main engine's
    fundamental phase. Returns when both channels are done. */
void synthesiseMainVoice (const MainVoiceFrame& frame, ResynthesisEngine& mainEngine, ResynthesisEngine* secondChannelEngine,
                          const AnalysisBlockChannels& input, juce::AudioBuffer<float>& output,
                          juce::WaitableEvent& secondChannelDone);

/** Moves the queue on by one frame: the front leaves, this frame's lengths go to the back. */
void advanceFrameQueue (FrameLengthQueue& queue, const MainVoiceFrame& frame);
