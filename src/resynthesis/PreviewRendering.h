#pragma once

#include "model/EngineGeometry.h"
#include "resynthesis/MainVoiceFrame.h"
#include "resynthesis/Resampler.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

class Clip;
class PlaybackRingBuffer;
class ResynthesisEngine;
class SourceData;
class TrackRenderState;

/** The thread that plays the sound of an edit while it is made: it resynthesises a range of
    analysis frames of one track with the current edits and main settings, over and over, into the
    editor's preview ring, keeping at least minimumAhead samples ahead of the audio side.

    It borrows two engines (the editors' shared pair) for the length of a preview,
    reads the source through the track's secondReader (the render-ahead owns the other reader) and
    renders the right channel of a stereo source on the pool in parallel.

    Threads: configured and stopped on the message thread. The preview thread holds previewLock for
    each frame it renders and takes the ring lock only to write; the audio side reads the ring under
    the same ring lock. The track state, clip and source must outlive the preview: whatever removes
    them stops the preview first (MainComponent::resetTransientState). */
class PreviewRendering : public juce::Thread
{
public:
    /** What one preview plays. */
    struct Request
    {
        TrackRenderState* trackState = nullptr;   // its secondReader and sampleRate
        const Clip* clip = nullptr;               // stretch and frame times
        const SourceData* source = nullptr;
        int32_t startFrame = 0;                   // first and last frame of the loop, inclusive
        int32_t endFrame = 0;
        float volume = 1.0f;                      // gain factor
        float mainPitchShift = 0.0f;              // semitones
        float mainFormantShift = 0.0f;            // semitones
        float pan = 0.0f;                         // -1 left to 1 right
        double outputSampleRate = EngineGeometry::defaultSampleRate;        // rate of the preview ring
    };

    /** The ring, its lock and the event signalled after each write belong to the editor. No
        engines; the thread is not started. */
    PreviewRendering (PlaybackRingBuffer* previewRing, juce::CriticalSection* previewRingLock,
                      juce::WaitableEvent* previewRingReady);

    /** Stops the thread without the closing fade; gives the engines back (the release function of
        prepare) when it still holds them. */
    ~PreviewRendering() override;

    /** Takes the engines and the request, resets the engines to the source's fundamental range,
        restarts the frame queue, the resampler and the ring. Does not start the thread (start does).
        releaseEngines, when given, returns the engines to their owner should the preview be
        destroyed while it holds them; stop leaves that to its caller. */
    void prepare (ResynthesisEngine& mainEngine, ResynthesisEngine& secondEngine, const Request& request,
                  std::function<void()> releaseEngines = {});

    /** Starts the thread at normal priority, or gives a running one that priority. */
    void start();

    /** Asks for the closing frame: the next frame is faded out and is the last. */
    void requestStop();

    /** Moves the loop of a running preview (first and last frame, inclusive); a next frame outside
        the new loop goes to its first frame. */
    void setFrameRange (int32_t first, int32_t last);

    /** Asks for the closing frame, waits for the thread to end and clears the track, clip, source
        and engine pointers. Returns whether engines were held (the caller releases them). */
    bool stop();

    /** Renders the next frame into the ring: under previewLock, one frame, faded out and the last
        one when a stop was requested. Returns false when nothing more is to be rendered (no
        engines, nothing renderable, or the closing frame was just written). The thread calls it;
        tests may call it on a prepared preview that is not running. */
    bool renderNextFrame();

    void run() override;

    bool hasEngines() const;
    bool isIdle() const noexcept            { return idle.load(); }
    int32_t getFramesRendered() const;
    int32_t getCurrentFrame() const;

    /** The frame's envelope over its first length samples: a linear fade-in (sample k times
        k / length), a linear fade-out (1 - k / length), then channel 0 times min(1, 1 - pan) x
        volume and channel 1 times min(1, 1 + pan) x volume. */
    static void applyEnvelope (juce::AudioBuffer<float>& frame, int32_t length, bool fadeIn, bool fadeOut,
                               float volume, float pan) noexcept;

    static constexpr int32_t minimumAhead = 2048;     // samples the ring keeps while no stop is asked
    static constexpr int32_t fadeInFrame = 7;         // the engines' first audible output
    static constexpr int32_t idleWaitMs = 3;
    static constexpr auto threadPriority = juce::Thread::Priority::normal;   // the middle of the scale
    static constexpr int32_t bufferLength = maxFrameOutputLength;
    static constexpr int32_t maxBlockLength = 1024;
    static constexpr int32_t queuedFrames = 5;        // the engines' synthesis delay

private:
    bool canRender() const noexcept;
    int32_t frameCount() const noexcept;
    AnalysisBlockChannels readInput (int32_t frame);
    MainVoiceFrame mainVoiceFrame (int32_t frame) const noexcept;
    void writeToRing (int32_t frame, int32_t finalLength);
    float timeAtFrame (int32_t frame) const noexcept;

    /** The clip's place on the timeline, as it was when the preview started. */
    struct Placement
    {
        double start = 0.0;
        double sourceStart = 0.0;
        double stretch = 1.0;   // in single precision, as every clip conversion takes it
    };

    PlaybackRingBuffer* const previewRing;
    juce::CriticalSection* const previewRingLock;
    juce::WaitableEvent* const previewRingReady;
    ResynthesisEngine* sharedMainEngine = nullptr;
    ResynthesisEngine* sharedSecondEngine = nullptr;
    std::function<void()> releaseEngines;
    juce::CriticalSection previewLock;
    juce::AudioBuffer<float> synthBuffer { 2, bufferLength };
    juce::AudioBuffer<float> frameBuffer { 2, bufferLength };
    juce::WaitableEvent secondChannelDone;   // automatic reset
    juce::AudioBuffer<float> resampledBuffer { 2, bufferLength };
    FrameLengthQueue frameQueue;
    TrackRenderState* trackState = nullptr;
    const Clip* clip = nullptr;
    Placement placement;
    const SourceData* source = nullptr;
    bool secondChannel = false;
    int32_t startFrame = 0, endFrame = 0, currentFrame = 0;
    int32_t framesRendered = 0;
    float volume = 1.0f;
    float mainPitchShift = 0.0f, mainFormantShift = 0.0f;
    float pan = 0.0f;
    double outputSampleRate = EngineGeometry::defaultSampleRate;
    juce::WaitableEvent wakeEvent;
    Resampler resampler;
    std::atomic<bool> idle { false };
    std::atomic<bool> stopRequested { false };

    // The frame's analysis block: mean, left, right.
    juce::AudioBuffer<float> inputBlock { 3, EngineGeometry::highRateBlockSize };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewRendering)
};
