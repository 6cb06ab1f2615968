#pragma once

#include "analysis/BlockReader.h"
#include "model/HostObject.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/Resampler.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

/** The playback state of one clip of an editor, shared by the processing thread that renders it
    ahead and the audio thread that plays it: the track's place on the timeline and in its source,
    its render positions, the block being rendered, the ring of finished audio at the output rate
    with its resampler, the two block readers of its source, and a seek the audio side asked for.

    Positions are samples at the track's sampleRate unless said otherwise, in 64 bits: at a high
    output rate a long document passes 2^31 samples.

    Threads: the message thread sets the placement under the render locks. The rendering thread,
    which holds the editor's renderLockA, owns the positions and the frame-rendering state; `lock`
    guards ring, position and ringPosition against the audio thread, and every seek. The seek
    request crosses from the audio side under `lock` as well. */
class TrackRenderState
{
public:
    /** The arguments of a seek the audio side asked for, passed on unchanged to the render-ahead. */
    struct SeekRequest
    {
        HostObject requester = nullptr;   // the host region that asked, or null
        int32_t track = -1;               // clip id, -1 for every track
        int64_t position = 0;             // output-rate samples
        bool stop = true;
        bool fade = true;
        bool display = false;
    };

    /** All positions 0, no lane; both readers read the given source (owned by the state when the
        pointer owns it) at the source's analysis block, hop and rate. The ring is empty, the ratio 1. */
    TrackRenderState (int32_t blockSize, int32_t hop, double sampleRate,
                      juce::OptionalScopedPointer<juce::AudioFormatReader> sourceReader);

    /** Both readers read a source that other states may share; it goes with the last of them. */
    TrackRenderState (int32_t blockSize, int32_t hop, double sampleRate, std::shared_ptr<juce::AudioFormatReader> sharedSource);

    /** A state without a source (4096 / 256 at 44100 Hz). */
    TrackRenderState();

    /** Releases both readers, then the source reader when the state owns it. */
    ~TrackRenderState();

    /** A new state with this one's geometry, placement, flags, name and resampling ratio, reading
        the given source (null: silent); its positions, ring and rendering state start afresh. */
    std::unique_ptr<TrackRenderState> copyWithSource (std::shared_ptr<juce::AudioFormatReader> newSource) const;

    /** Places the track on the timeline and in its source (seconds): start, source start and
        lead-in here, end and source end through setRange. */
    void setRangeSeconds (double start, double end, double sourceStart, double sourceEnd, double leadIn);

    /** The end on the timeline and in the source (seconds), and the end padding from the length of
        the reader's source. */
    void setRange (double end, double sourceEnd);

    /** Seconds as samples at the render rate, rounded half away from zero. */
    int64_t samplesAt (double seconds) const noexcept;

    /** Called by a seek under `lock`. With fade the next hop of what the ring holds stays as its
        only content, faded out linearly, so the old sound ends without a click; the resampler is
        reset either way. */
    void stopWithFadeOut (bool fade);

    /** Audio side: records a seek for the next render-ahead (the request before the flag). */
    void requestSeek (const SeekRequest& request);

    /** Renderer: takes the recorded seek and clears the flag; false when none is pending. */
    bool takeSeekRequest (SeekRequest& request);

    /** Forgets a recorded seek (a seek performed at once supersedes it). */
    void clearSeekRequest();

    /** The source reader, for another state over the same source (null without a source). */
    std::shared_ptr<juce::AudioFormatReader> getSharedSource() const noexcept   { return source; }

    static constexpr int32_t blockBufferLength = 32768;

    std::atomic<bool> active { false };   // set by a seek; clear: out of range, gives up its lane
    const int32_t blockSize;              // analysis block of the source (4096 or 8192)
    const int32_t hop;                    // analysis hop (256 or 512), the largest step rendered at once
    const double sampleRate;              // render rate: the source's analysis rate
    int32_t sourceId = -1;
    int32_t lane = -1;                    // engine lane in use, -1 for none
    int64_t startSample = 0;              // track start on the timeline
    int64_t endSample = 0;                // track end on the timeline (the host's region end in ARA mode)
    int64_t sourceOffset = 0;             // start inside the source
    int64_t sourceEndSample = 0;          // end inside the source
    int64_t leadInSamples = 0;            // silence before the voice starts
    int64_t framePosition = 0;            // sample position of the next analysis frame
    int32_t skipSamples = 0;              // dropped from the front of the next block (set by a seek)
    int64_t position = 0;                 // timeline position of the next sample to render
    int64_t ringPosition = 0;             // timeline position, output-rate samples, of the next ring write
    const int32_t primingOffset;          // blockSize / 2 - hop: the renderer's latency
    int64_t primingEnd;                   // frames before it only fill the engines' history
    int32_t endPadding = 0;               // blockSize - (source length modulo hop)
    int64_t backgroundPosition = 0;       // background samples consumed for this track
    bool fadeIn = false;                  // the first hop after the start fades in
    bool fadeOut = false;                 // the last hop before the end fades out

    // Frame-rendering state, cleared by a seek.
    int32_t frameRunCount = 0;            // frames rendered since the seek
    int32_t alignmentShift = 0;           // samples the frame grid moved to meet the source audio
    int32_t lastAlignedFrame = -1;

    bool isTransfer = false;              // the clip comes from a transfer recording
    juce::AudioBuffer<float> blockBuffer { 2, blockBufferLength };   // the block being rendered
    PlaybackRingBuffer ring;              // finished audio at the output rate
    Resampler resampler;                  // sampleRate to the output rate
    BlockReader reader;                   // the renderer's analysis blocks
    BlockReader secondReader;             // the same source for the preview thread
    juce::CriticalSection lock;
    juce::WaitableEvent readyEvent;       // automatic reset; signalled after each ring write
    std::atomic<bool> seekPending { false };   // the next render-ahead performs seekRequest first
    SeekRequest seekRequest;              // written and read under lock
    juce::String name;

private:
    // Owns the source reader when it was given to own; the readers only read it, so a state cloned for
    // another clip never reads a reader that its original's destruction freed.
    std::shared_ptr<juce::AudioFormatReader> source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackRenderState)
};
