#pragma once

#include "model/EngineGeometry.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** Records the audio that plays through the plug-in into a WAV file of the transfer folder, with
    a coarse waveform for the track panel.

    The audio thread only copies each block into a preallocated buffer; the "Transfer Writer"
    thread creates the folder and the uniquely named file, writes the buffer out and closes the
    file. Nothing on the audio thread allocates, locks for long or touches the disk.

    Threads: start and takeFinished on the message thread; writeBlock on the audio thread; stop on
    either. The waveform and the counters may be read on the message thread meanwhile. */
class TransferRecorder : private juce::TimeSliceClient
{
public:
    struct Settings
    {
        juce::File folder;
        double transferRate = EngineGeometry::defaultSampleRate;
        double outputRate = EngineGeometry::defaultSampleRate;     // the editor's output rate; the hop follows their ratio
        int maxChannels = 2;             // more channels of a block are not recorded
        bool insertsGaps = false;        // hosts whose forward jumps are recorded as silence
        int bufferSamplesPerChannel = 4194304;
        int longestHeldBlock = 16384;    // longer blocks at position 0 are written at once
        double longestWaveformSeconds = 4.0 * 3600.0;
        bool runWriterThread = true;     // off: nothing is written before finish (tests, benchmarks)
        std::function<juce::Time()> clock = [] { return juce::Time::getCurrentTime(); };
    };

    /** How a recording ended, for the periodic update. */
    struct Result
    {
        juce::File file;                 // the closed WAV file; none when it could not be created
        bool failed = false;
        int64_t refusedSamples = 0;      // samples per channel that did not fit into the buffer
    };

    TransferRecorder();
    ~TransferRecorder() override;

    /** Samples per waveform value at the rate. */
    static int peakHopFor (double rate) noexcept   { return EngineGeometry::hopSizeFor (rate); }

    /** Arms a new recording: buffers are allocated and the writer thread runs; the file is made
        with the first block. Ends any earlier recording first. Message thread. */
    void start (Settings newSettings);

    /** One block at the signed host position of its first sample; nothing unless armed. A block in
        the host's pre-roll is recorded from position 0 on.

        Hosts whose wrapper clamps the position at 0 report every pre-roll block at 0, so a first
        block at 0 is held until the next block's position says where it really began: a next
        block at 0 makes it pre-roll (dropped); one at p puts its start at p minus its length.
        Audio thread. */
    void writeBlock (const juce::AudioBuffer<float>& block, int64_t hostPosition);

    /** Ends the recording; the writer thread writes what is buffered and closes the file. A block
        still held for its position is dropped. */
    void stop() noexcept;

    /** Ends the recording on the thread that writes the blocks: a block still held for its
        position goes in at 0 first (nothing came after it to place it otherwise). */
    void stopOnAudioThread() noexcept;

    /** Once the writer has closed the file (or failed to make it): the result, with the thread
        stopped; empty before. Message thread. */
    std::optional<Result> takeFinished();

    /** Ends the recording and writes the rest of it on the calling thread: the result at once.
        Message thread, while no blocks arrive. */
    Result finish();

    bool isRecording() const noexcept   { return recording.load(); }
    bool hasFailed() const noexcept     { return failed.load(); }

    /** The waveform so far: one running mean of hop peaks per hop. Its storage never moves during
        a recording, so the first waveformLength() values may be read while blocks arrive. */
    const float* waveformData() const noexcept   { return waveform.data(); }
    int waveformLength() const noexcept          { return waveformSize.load (std::memory_order_acquire); }

    int64_t getRecordingStart() const noexcept   { return recordingStart.load(); }
    int64_t getSamplesWritten() const noexcept   { return samplesWritten.load(); }
    int64_t getRecordingPosition() const noexcept { return recordingPosition.load(); }
    int64_t getRefusedSamples() const noexcept   { return refused.load(); }
    int getChannelCount() const noexcept         { return channels.load(); }

    /** Seconds of the recording's end on the host timeline, as the waveform shows it. */
    double recordedEndTime() const noexcept;

    /** The recorded file's path once the writer made it. Message thread, after takeFinished or
        while recording (the writer sets it before it writes). */
    juce::File getFile() const;

private:
    int useTimeSlice() override;
    bool serviceWriter();
    bool openFile();
    void closeFile();
    void drainBuffer();
    void finishWithoutFile() noexcept;
    void stopWriterThread();
    Result makeResult() const;

    void writePlaced (const juce::AudioBuffer<float>& block, int64_t hostPosition, int numChannels) noexcept;
    bool holdBlock (const juce::AudioBuffer<float>& block, int numChannels) noexcept;
    void releaseHeldBlock (int64_t nextPosition) noexcept;
    int skipForPreRoll (int64_t& position, int numSamples) const noexcept;
    void insertGap (int64_t position, int numSamples, int numChannels, int hop) noexcept;
    void pushSamples (const juce::AudioBuffer<float>& block, int first, int count, int numChannels) noexcept;
    void pushSilence (int64_t count, int numChannels) noexcept;
    void addToWaveform (const juce::AudioBuffer<float>& block, int first, int numSamples, int hop) noexcept;
    void appendWaveform (float value) noexcept;

    static constexpr int peakQueueLength = 10;
    static constexpr int leadingCopies = 4;

    Settings settings;
    juce::TimeSliceThread thread { "Transfer Writer" };

    // Hand-over between the audio thread and the writer.
    juce::AudioBuffer<float> buffer;
    std::vector<float*> ringChannels;            // buffer's channels, taken once: the buffer's own
                                                 // calls keep a flag that both threads would change
    std::unique_ptr<juce::AbstractFifo> fifo;
    std::atomic<int> channels { 0 };             // set by the first block: the writer opens the file
    std::atomic<bool> recording { false };
    std::atomic<bool> closeRequested { false };
    std::atomic<bool> closed { false };
    std::atomic<bool> failed { false };
    std::atomic<int64_t> refused { 0 };

    // Writer thread (and the caller of takeFinished once it has stopped).
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AudioBuffer<float> drainScratch;
    juce::File file;
    mutable juce::SpinLock fileLock;

    // Audio thread.
    juce::AudioBuffer<float> heldBlock;          // capacity allocated by start
    int heldSamples = 0;                         // 0: nothing held
    int heldChannels = 0;
    bool firstBlockDone = false;
    int64_t previousBlockPosition = 0;
    float peakAccumulator = 0.0f;
    std::array<float, peakQueueLength> peakQueue {};
    int queuedPeaks = 0;
    int queueHead = 0;
    std::atomic<int64_t> recordingPosition { 0 };
    std::atomic<int64_t> recordingStart { 0 };
    std::atomic<int64_t> samplesWritten { 0 };
    std::vector<float> waveform;                 // capacity reserved by start, never reallocated
    std::atomic<int> waveformSize { 0 };

    JUCE_DECLARE_NON_COPYABLE (TransferRecorder)
};
