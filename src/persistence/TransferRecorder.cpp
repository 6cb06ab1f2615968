/*
 * Moves audio from the thread that plays it to a WAV file through a ring buffer, and derives a
 * coarse waveform on the way. After start has allocated everything, writeBlock places each block
 * on the host timeline, trims pre-roll, copies the samples into the ring and adds their peaks. The
 * channel count of the first block tells the writer thread to open the file, which it then fills
 * chunk by chunk. Stopping only raises a flag: the writer closes the file once the ring is empty,
 * and takeFinished or finish collects the result.
 */
#include "persistence/TransferRecorder.h"

#include "persistence/TransferFileNames.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int bitsPerSample = 32;
    // Samples per channel that one writer step takes from the ring at most; drainScratch is
    // allocated to this length.
    constexpr int drainChunk = 8192;
    constexpr int idleWaitMs = 10;
}

TransferRecorder::TransferRecorder() = default;

TransferRecorder::~TransferRecorder()
{
    finish();
}

void TransferRecorder::stopWriterThread()
{
    // Removing the client first waits for a running time slice to end, so serviceWriter cannot run
    // on two threads when the loop below calls it. The -1 waits for the thread without a time
    // limit.
    thread.removeTimeSliceClient (this);
    thread.stopThread (-1);

    // The thread is gone: whatever is still buffered is written here.
    while (serviceWriter())
        ;
}

// Works without a prior start too: nothing is recording and serviceWriter returns at once while
// there is no fifo. Clearing closeRequested at the end keeps takeFinished from reporting the same
// recording again.
TransferRecorder::Result TransferRecorder::finish()
{
    stopOnAudioThread();
    stopWriterThread();
    closeRequested = false;
    return makeResult();
}

TransferRecorder::Result TransferRecorder::makeResult() const
{
    Result result;
    result.failed = failed.load();
    // A write can fail after openFile has set the path, so a failed recording reports no file even
    // if one exists on disk.
    result.file = result.failed ? juce::File() : getFile();
    result.refusedSamples = refused.load();
    return result;
}

void TransferRecorder::start (Settings newSettings)
{
    finish();

    settings = std::move (newSettings);
    settings.maxChannels = std::max (1, settings.maxChannels);
    settings.bufferSamplesPerChannel = std::max (1, settings.bufferSamplesPerChannel);

    // AbstractFifo keeps one slot empty to tell full from empty, so the extra sample makes the
    // whole requested length usable.
    buffer.setSize (settings.maxChannels, settings.bufferSamplesPerChannel + 1);
    ringChannels.clear();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        ringChannels.push_back (buffer.getWritePointer (channel));

    fifo = std::make_unique<juce::AbstractFifo> (buffer.getNumSamples());
    drainScratch.setSize (settings.maxChannels, drainChunk);
    heldBlock.setSize (settings.maxChannels, std::max (0, settings.longestHeldBlock));
    heldSamples = 0;
    heldChannels = 0;

    const auto hop = peakHopFor (settings.transferRate);
    // Number of hops in the longest recording. With a hop of 480, four hours at 48000 Hz need
    // 1440000 values, and the leading copies are added on top.
    const auto longest = std::max (0.0, settings.longestWaveformSeconds) * std::max (1.0, settings.transferRate) / hop;
    waveform.assign (static_cast<size_t> (longest) + leadingCopies, 0.0f);
    waveformSize = 0;

    channels = 0;
    closeRequested = false;
    closed = false;
    failed = false;
    refused = 0;
    firstBlockDone = false;
    previousBlockPosition = 0;
    peakAccumulator = 0.0f;
    queuedPeaks = 0;
    queueHead = 0;
    recordingPosition = 0;
    recordingStart = 0;
    samplesWritten = 0;
    {
        const juce::SpinLock::ScopedLockType lock (fileLock);
        file = juce::File();
    }

    // Set after all the state above, because writeBlock tests this flag before it touches the
    // buffers.
    recording = true;

    if (settings.runWriterThread)
    {
        thread.addTimeSliceClient (this);
        thread.startThread();
    }
}

//==============================================================================
void TransferRecorder::writeBlock (const juce::AudioBuffer<float>& block, int64_t hostPosition)
{
    if (! recording.load())
        return;

    // The writer reports a failure through this flag. The next block then ends the recording,
    // which lets the writer set closed and takeFinished return the failure.
    if (failed.load())
    {
        finishWithoutFile();
        return;
    }

    const auto numSamples = block.getNumSamples();
    const auto numChannels = std::min (block.getNumChannels(), settings.maxChannels);

    if (numChannels <= 0 || numSamples <= 0)
        return;

    if (channels.load() == 0)
        channels = numChannels;   // the writer makes the file with this many channels

    // The start is still open until a block has been placed. With 512-sample blocks at 0, 0 and
    // 300, the first is held, the second replaces it, and the third shows that the second began at
    // -212: its first 212 samples are dropped and 300 are kept.
    if (! firstBlockDone)
    {
        if (hostPosition == 0)
        {
            // A block before it also said 0: that one lay wholly in the pre-roll.
            heldSamples = 0;

            if (holdBlock (block, numChannels))
                return;
        }
        else
        {
            releaseHeldBlock (hostPosition);
        }
    }

    writePlaced (block, hostPosition, numChannels);
}

bool TransferRecorder::holdBlock (const juce::AudioBuffer<float>& block, int numChannels) noexcept
{
    const auto numSamples = block.getNumSamples();

    // A longer block would need an allocation on the audio thread, so the caller writes it at
    // position 0 straight away.
    if (numSamples > heldBlock.getNumSamples())
        return false;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        if (block.hasBeenCleared())
            heldBlock.clear (channel, 0, numSamples);
        else
            heldBlock.copyFrom (channel, 0, block, channel, 0, numSamples);
    }

    heldSamples = numSamples;
    heldChannels = numChannels;
    return true;
}

/** The held block ended where the next one begins; a next block further on than that is a jump,
    and the held block began at 0 itself. */
void TransferRecorder::releaseHeldBlock (int64_t nextPosition) noexcept
{
    if (heldSamples <= 0)
        return;

    const auto length = heldSamples;
    // Emptied before the write, so the block cannot be released twice. The buffer below refers to
    // heldBlock's memory and copies nothing.
    heldSamples = 0;
    const juce::AudioBuffer<float> held (heldBlock.getArrayOfWritePointers(), heldChannels, 0, length);
    writePlaced (held, std::min<int64_t> (0, nextPosition - length), heldChannels);
}

void TransferRecorder::stopOnAudioThread() noexcept
{
    // Passing the block's own length as the next position gives a start of 0.
    if (recording.load() && ! failed.load() && ! firstBlockDone)
        releaseHeldBlock (heldSamples);

    stop();
}

void TransferRecorder::writePlaced (const juce::AudioBuffer<float>& block, int64_t hostPosition, int numChannels) noexcept
{
    const auto numSamples = block.getNumSamples();
    auto position = hostPosition;
    // This also moves position to 0 when it trims, so the recording start and the gap test below
    // see the shifted value.
    const auto skip = skipForPreRoll (position, numSamples);

    if (! firstBlockDone)
    {
        firstBlockDone = true;
        recordingStart = position;
        previousBlockPosition = position;
        peakAccumulator = 0.0f;
    }

    // The waveform hop grows with the ratio of the two rates: 96000 against 48000 doubles it. At
    // least 1, since addToWaveform divides by it.
    const auto ratio = settings.outputRate > 0.0 ? settings.transferRate / settings.outputRate : 1.0;
    const auto hop = std::max (1, static_cast<int> (std::lround (peakHopFor (settings.transferRate) * ratio)));

    if (settings.insertsGaps)
    {
        // Silence has to enter the ring before the block that follows it. On the first block the
        // previous position equals the current one, so no gap results.
        insertGap (position, numSamples, numChannels, hop);
        previousBlockPosition = position;
    }

    pushSamples (block, skip, numSamples - skip, numChannels);
    addToWaveform (block, skip, numSamples, hop);
    // Timeline position just after the block: 512 samples with 212 skipped, placed at 0, end at
    // 300.
    recordingPosition = position + numSamples - skip;
}

/** Samples before position 0 (the host's pre-roll) are left out, never more than the block; one
    more in the hosts that insert gaps, whose first sample at 0 is still pre-roll. */
int TransferRecorder::skipForPreRoll (int64_t& position, int numSamples) const noexcept
{
    // Trimming applies only until something has been recorded; a later jump to a negative position
    // leaves the block whole.
    if (position >= 0 || samplesWritten.load() > 0)
        return 0;

    // A block at -212 loses 212 samples, or 213 with insertsGaps. One that lies entirely before 0
    // is skipped whole, and since samplesWritten stays 0 the next block is tested again.
    const auto wanted = -position + (settings.insertsGaps ? 1 : 0);
    position = 0;
    return static_cast<int> (std::min<int64_t> (wanted, numSamples));
}

void TransferRecorder::insertGap (int64_t position, int numSamples, int numChannels, int hop) noexcept
{
    // Blocks of 512 at 512 and then 2048 leave 2048 - 512 - 512 = 1024 samples of silence. A jump
    // backwards gives a negative gap and adds nothing.
    const auto gap = position - previousBlockPosition - numSamples;

    if (gap <= 0)
        return;

    pushSilence (gap, numChannels);

    for (int64_t i = 0; i < gap / hop; ++i)
        appendWaveform (0.0f);

    // The gap counts towards the hop grid of addToWaveform, including the part that filled no
    // whole hop.
    samplesWritten += gap;
}

void TransferRecorder::pushSamples (const juce::AudioBuffer<float>& block, int first, int count, int numChannels) noexcept
{
    if (count <= 0)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // The free space may wrap around the end of the ring, hence two regions. When the ring is
    // nearly full they add up to less than count, and the tail of the block is left out.
    fifo->prepareToWrite (count, start1, size1, start2, size2);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto clear = block.hasBeenCleared();
        auto copy = [&] (int destination, int source, int size)
        {
            if (size <= 0)
                return;

            if (clear)
                juce::FloatVectorOperations::clear (ringChannels[(size_t) channel] + destination, size);
            else
                juce::FloatVectorOperations::copy (ringChannels[(size_t) channel] + destination,
                                                   block.getReadPointer (channel, source), size);
        };

        copy (start1, first, size1);
        copy (start2, first + size1, size2);
    }

    // Makes the samples visible to the writer, so it must follow the copies. What did not fit is
    // counted per channel, not summed over channels.
    fifo->finishedWrite (size1 + size2);
    refused += count - (size1 + size2);
}

/** In pieces no larger than the buffer's free space: a long host jump cannot make the audio
    thread write more than the buffer holds. */
void TransferRecorder::pushSilence (int64_t count, int numChannels) noexcept
{
    // The minimum is taken in 64 bits before the cast, so a jump longer than an int cannot
    // overflow.
    const auto fitting = static_cast<int> (std::min<int64_t> (count, fifo->getFreeSpace()));
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo->prepareToWrite (fitting, start1, size1, start2, size2);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        if (size1 > 0)
            juce::FloatVectorOperations::clear (ringChannels[(size_t) channel] + start1, size1);
        if (size2 > 0)
            juce::FloatVectorOperations::clear (ringChannels[(size_t) channel] + start2, size2);
    }

    fifo->finishedWrite (size1 + size2);
    refused += count - (size1 + size2);
}

// Counts every sample from first on, including those the ring refused, so the waveform keeps to
// the timeline. Stereo is averaged before the peak is taken; further channels do not affect it.
void TransferRecorder::addToWaveform (const juce::AudioBuffer<float>& block, int first, int numSamples, int hop) noexcept
{
    const auto* left = block.getReadPointer (0);
    const auto* right = block.getNumChannels() >= 2 ? block.getReadPointer (1) : nullptr;
    auto written = samplesWritten.load();

    for (int i = first; i < numSamples; ++i)
    {
        const auto value = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        peakAccumulator = std::max (peakAccumulator, std::abs (value));

        // A hop ends at each multiple of hop except 0: with 480, the first peak is taken at sample
        // index 480 and the next at 960.
        if (written > 0 && written % hop == 0)
        {
            // The running mean has no value until ten peaks are queued, so the first peak fills
            // the start of the waveform meanwhile.
            if (waveformLength() == 0)
                for (int copy = 0; copy < leadingCopies; ++copy)
                    appendWaveform (peakAccumulator);

            peakQueue[static_cast<size_t> ((queueHead + queuedPeaks) % peakQueueLength)] = peakAccumulator;
            ++queuedPeaks;

            if (queuedPeaks == peakQueueLength)
            {
                auto sum = 0.0f;
                for (const auto peak : peakQueue)
                    sum += peak;

                // Mean of the last ten peaks. The oldest then leaves the queue, so from here on
                // each new peak yields one value: ten peaks make a length of 5 with the four
                // copies, eleven make 6.
                appendWaveform (0.1f * sum);
                queueHead = (queueHead + 1) % peakQueueLength;
                --queuedPeaks;
            }

            peakAccumulator = 0.0f;
        }

        ++written;
    }

    samplesWritten = written;
}

/** Beyond the reserved length the waveform stops growing; the recording goes on. */
void TransferRecorder::appendWaveform (float value) noexcept
{
    // Relaxed is enough because the thread that writes the blocks is the one that changes the
    // size. The release store below pairs with the acquire in waveformLength, so a reader that
    // sees the new size also sees the value.
    const auto size = waveformSize.load (std::memory_order_relaxed);

    if (static_cast<size_t> (size) >= waveform.size())
        return;

    waveform[static_cast<size_t> (size)] = value;
    waveformSize.store (size + 1, std::memory_order_release);
}

void TransferRecorder::stop() noexcept
{
    // The exchange makes a second stop do nothing, so a close is requested once per recording.
    if (! recording.exchange (false))
        return;

    // The peak accumulator is the audio thread's own; start resets it.
    recordingPosition = 0;
    closeRequested = true;
}

void TransferRecorder::finishWithoutFile() noexcept
{
    stop();
}

double TransferRecorder::recordedEndTime() const noexcept
{
    const auto rate = settings.transferRate > 0.0 ? settings.transferRate : EngineGeometry::defaultSampleRate;
    // With 100 values, a hop of 480 and a start at sample 48000, the end at 48000 Hz is (48000 +
    // 48000) / 48000 = 2 seconds.
    return (static_cast<double> (waveformLength()) * peakHopFor (settings.transferRate) + static_cast<double> (recordingStart.load())) / rate;
}

juce::File TransferRecorder::getFile() const
{
    const juce::SpinLock::ScopedLockType lock (fileLock);
    return file;
}

std::optional<TransferRecorder::Result> TransferRecorder::takeFinished()
{
    // closed alone is not enough: closeRequested is cleared when a result is handed out, so each
    // recording is reported once.
    if (! closeRequested.load() || ! closed.load())
        return std::nullopt;

    stopWriterThread();
    closeRequested = false;
    return makeResult();
}

//==============================================================================
int TransferRecorder::useTimeSlice()
{
    // JUCE calls again after the returned milliseconds; 0 keeps the writer going while the ring
    // still holds samples.
    return serviceWriter() ? 0 : idleWaitMs;
}

/** One step of the writer: make the file once the first block said how many channels it has,
    write out what is buffered, close when asked to. True while there is more to do at once. */
bool TransferRecorder::serviceWriter()
{
    if (fifo == nullptr || closed.load())
        return false;

    // A recording that never received a block keeps channels at 0, so it closes without a file and
    // without a failure.
    if (writer == nullptr && ! failed.load() && channels.load() > 0 && ! openFile())
        failed = true;

    if (failed.load())
    {
        writer.reset();
        fifo->reset();

        // After a failure the writer still waits for the close request, so takeFinished stays
        // empty until the recording has stopped.
        if (closeRequested.load())
            closed = true;

        return false;
    }

    if (writer != nullptr && fifo->getNumReady() > 0)
    {
        drainBuffer();
        return true;
    }

    // The flag is read before the fill level. The request follows the last block, so an empty ring
    // seen after it means that nothing is left to write.
    if (closeRequested.load() && fifo->getNumReady() == 0)
    {
        closeFile();
        closed = true;
    }

    return false;
}

bool TransferRecorder::openFile()
{
    const auto& folder = settings.folder;

    if (folder != juce::File() && ! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    // The name stays reserved even if creating the file fails below.
    const auto name = TransferFileNames::reserve (folder, TransferFileNames::stampOf (settings.clock()));
    const auto target = folder != juce::File() ? folder.getChildFile (name)
                                               : juce::File::getCurrentWorkingDirectory().getChildFile (name);

    auto stream = std::make_unique<juce::FileOutputStream> (target);

    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat format;
    writer.reset (format.createWriterFor (stream.get(), settings.transferRate, static_cast<unsigned int> (channels.load()),
                                          bitsPerSample, {}, 0));

    if (writer == nullptr)
        return false;

    // Until this point the unique_ptr deletes the stream on each failing return.
    stream.release();   // the writer owns it now

    const juce::SpinLock::ScopedLockType lock (fileLock);
    file = target;
    return true;
}

void TransferRecorder::drainBuffer()
{
    const auto numChannels = channels.load();
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // The chunk may wrap around the end of the ring; its two parts are joined in drainScratch so
    // that the writer gets one continuous piece.
    fifo->prepareToRead (std::min (fifo->getNumReady(), drainChunk), start1, size1, start2, size2);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* scratch = drainScratch.getWritePointer (channel);
        juce::FloatVectorOperations::copy (scratch, ringChannels[(size_t) channel] + start1, size1);
        if (size2 > 0)
            juce::FloatVectorOperations::copy (scratch + size1, ringChannels[(size_t) channel] + start2, size2);
    }

    // Frees the slots before the slow disk write, and after the copy, since the audio thread may
    // overwrite them from now on.
    fifo->finishedRead (size1 + size2);

    // The next serviceWriter call sees the flag, drops the writer and empties the ring.
    if (! writer->writeFromAudioSampleBuffer (drainScratch, 0, size1 + size2))
        failed = true;
}

void TransferRecorder::closeFile()
{
    writer.reset();   // finalises the WAV header and closes the stream
}
