#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

class Clip;
class EditingSession;
class SessionView;
class TrackRenderState;

/** The "Export Thread" of one editor: renders the document's first clip through a private copy of
    its render state, resamples it to the writer's rate and streams it block by block into the
    writer, which writes a temporary file beside the target. Only a complete export replaces the
    target; a failed or stopped one leaves it as it was.

    The view shows a modal progress panel titled "Export..." while the thread runs; a 100 ms
    timer on the message thread removes it once the thread has ended and reports a failure.

    Threads: prepare, the timer and the destructor on the message thread; the rendering on the
    export thread, which takes the session's renderLockA for each block while playback is stopped. */
class ExportTask : private juce::Thread,
                   private juce::Timer
{
public:
    /** The session's view at the time (none while it has none) shows the progress panel and a
        failure: a view that goes before the session is not told. */
    explicit ExportTask (EditingSession& owner);
    ~ExportTask() override;

    /** What one export writes. Cycle times are seconds, negative when the whole clip is exported. */
    struct Job
    {
        std::unique_ptr<juce::AudioFormatWriter> writer;   // on the temporary file
        std::shared_ptr<std::atomic<juce::int64>> bytesWritten;   // the furthest the writer's stream reached
        juce::File temporaryFile;
        juce::File target;
        int32_t clipId = 0;
        const Clip* clip = nullptr;
        const TrackRenderState* renderState = nullptr;     // template of the private state
        bool includeBackground = false;
        float cycleStart = -1.0f, cycleEnd = -1.0f;
    };

    /** The file output stream for a writer, counting how far it wrote: a short write (a full
        disk, a size limit) reports success, and only the file's size tells afterwards. */
    static std::unique_ptr<juce::OutputStream> createCountingStream (const juce::File& file,
                                                                     std::shared_ptr<std::atomic<juce::int64>>& furthest);

    /** Takes the job, shows the progress panel and starts the thread. */
    void prepare (Job job);

    bool isRunning() const { return isThreadRunning(); }

    /** Waits for the export thread without a time limit (drivers, tests, the close prompt). */
    void waitUntilFinished();

    /** Asks the thread to stop; the target then stays as it was. */
    void requestStop() { signalThreadShouldExit(); }

    /** 0 to 1, written by the export thread. */
    double getProgress() const noexcept { return progress.load(); }

    /** How the last export ended: empty while it runs or when it succeeded. */
    juce::String getLastError() const;

    /** Samples per channel of the last export and its range start at the export rate. */
    int64_t getLength() const noexcept { return length; }
    int64_t getStartSample() const noexcept { return startSample; }

    static constexpr int fadeLength = 128;
    static constexpr int timerIntervalMs = 100;
    static constexpr int streamBufferBytes = 32768;

    /** The export length: the clip's source end (state samples) at the export rate, the background
        when longer (its samples are the state's), limited to the cycle; never negative. */
    static void rangeOf (double sourceEnd, double stateRate, double backgroundLength, double exportRate,
                         float cycleStart, float cycleEnd, int64_t& start, int64_t& length);

private:
    void run() override;
    void timerCallback() override;
    bool render();
    void showProgressPanel();
    void hideProgressPanel();

    EditingSession& editor;
    Job job;
    int64_t startSample = 0;   // export-rate samples: a long export at a high rate passes 2^31
    int64_t length = 0;
    bool cycleStartsAfterZero = false;
    bool cycleOnly = false;
    std::atomic<double> progress { 0.0 };
    juce::CriticalSection errorLock;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE (ExportTask)
};
