/*
 * Exports one clip to an audio file on a background thread. On the calling thread, prepare works
 * out the range, shows the progress panel and starts the thread and a timer. The thread renders
 * block by block, converts to the writer's rate, fades cycle edges and pads with silence, then
 * either replaces the target or deletes the temporary file. The timer polls until the thread is
 * gone, takes the panel down and shows the stored error. Progress is shared through an atomic and
 * the error text through a lock; the job and range have no lock and rely on being set before the
 * thread starts.
 */
#include "ExportTask.h"

#include "dsp/SignalProcessing.h"
#include "persistence/FileReplacement.h"
#include "resynthesis/FrameRenderHelpers.h"
#include "resynthesis/Resampler.h"
#include "resynthesis/TrackRenderState.h"
#include "session/EditingSession.h"
#include "session/SessionView.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr auto exportThreadPriority = juce::Thread::Priority::normal;   // the framework's 5

    // A render that gives nothing this often in a row has ended (past the clip, without a reader).
    constexpr int maxIdlePasses = 64;

    int64_t toExportSamples (double samples, double fromRate, double exportRate)
    {
        return static_cast<int64_t> (std::llround (samples * exportRate / fromRate));
    }

    /** Most output samples one rendered block can give at the export rate: an edited frame is at
        most half the analysis block long, and the converter adds its kernel. */
    int32_t largestPassOutput (const TrackRenderState& state, double exportRate)
    {
        const int32_t input = std::max (state.hop, state.blockSize / 2);

        if (state.sampleRate == exportRate)
            return input;

        // The larger of the converter's own bound and the plain ratio with two kernels of margin:
        // 1024 samples from 44100 to 48000 Hz count as 1115 plus 2 * taps. render sizes its
        // scratch buffer from this once, for all passes.
        return std::max (state.resampler.maximumOutputFor (input),
                         static_cast<int32_t> (std::ceil (input * exportRate / state.sampleRate)) + 2 * Resampler::taps);
    }
}

namespace
{
    /** A file output stream that remembers the furthest byte it was asked to write. */
    class CountingFileStream : public juce::FileOutputStream
    {
    public:
        CountingFileStream (const juce::File& target, std::shared_ptr<std::atomic<juce::int64>> furthestToSet)
            : juce::FileOutputStream (target, ExportTask::streamBufferBytes), furthest (std::move (furthestToSet))
        {
        }

        bool write (const void* data, size_t numBytes) override
        {
            // A writer may seek back to complete its header, which makes the position small again,
            // so the maximum is kept instead of the last position.
            const bool ok = juce::FileOutputStream::write (data, numBytes);
            *furthest = std::max (furthest->load(), getPosition());
            return ok;
        }

    private:
        std::shared_ptr<std::atomic<juce::int64>> furthest;
    };
}

std::unique_ptr<juce::OutputStream> ExportTask::createCountingStream (const juce::File& file,
                                                                     std::shared_ptr<std::atomic<juce::int64>>& furthest)
{
    // The counter is shared because run reads it after the writer, and the stream with it, has
    // been destroyed.
    furthest = std::make_shared<std::atomic<juce::int64>> (0);
    auto stream = std::make_unique<CountingFileStream> (file, furthest);

    if (! stream->openedOk())
        return nullptr;

    return stream;
}

ExportTask::ExportTask (EditingSession& owner)
    : juce::Thread ("Export Thread"),
      editor (owner)
{
}

ExportTask::~ExportTask()
{
    // The signal has to come before the wait, which has no time limit; render checks it between
    // blocks. The panel goes last, while the progress value it follows still exists.
    stopTimer();
    signalThreadShouldExit();
    waitUntilFinished();
    hideProgressPanel();
}

void ExportTask::rangeOf (double sourceEnd, double stateRate, double backgroundLength, double exportRate,
                          float cycleStart, float cycleEnd, int64_t& start, int64_t& length)
{
    // A state rate of zero means there is no render state; the length then stays 0 and the
    // division by the rate is avoided.
    start = 0;
    length = stateRate > 0.0 ? toExportSamples (sourceEnd, stateRate, exportRate) : 0;

    // The background is mixed sample for sample with the track: its samples count at the state's rate.
    if (stateRate > 0.0 && backgroundLength > 0.0)
        length = std::max (length, toExportSamples (backgroundLength, stateRate, exportRate));

    if (cycleStart >= 0.0f)
    {
        start = static_cast<int64_t> (std::llround (cycleStart * exportRate));
        // The cycle is cut to what remains after its start. For 10 s at 48000 Hz, a cycle from 2
        // to 5 s gives start 96000 and length 144000, while one from 2 to 12 s is limited to
        // 384000.
        length = std::min (length - start, static_cast<int64_t> (std::llround (cycleEnd * exportRate)) - start);
    }

    // A cycle whose end lies before its start, or past the document, exports nothing.
    length = std::max<int64_t> (0, length);
}

void ExportTask::prepare (Job jobToRun)
{
    // A previous export still reads the job without a lock, so it must have ended before the job
    // is replaced.
    waitUntilFinished();
    job = std::move (jobToRun);
    progress = 0.0;

    {
        const juce::ScopedLock sl (errorLock);
        lastError = {};
    }

    const double exportRate = job.writer != nullptr ? job.writer->getSampleRate() : 0.0;
    const auto* state = job.renderState;
    auto* background = job.includeBackground ? editor.renderParameters.getBackgroundSource() : nullptr;
    const double backgroundLength = background != nullptr ? static_cast<double> (background->getTotalLength()) : 0.0;

    rangeOf (state != nullptr ? static_cast<double> (state->endSample) : 0.0, state != nullptr ? state->sampleRate : 0.0, backgroundLength,
             exportRate, job.cycleStart, job.cycleEnd, startSample, length);

    cycleOnly = job.cycleStart >= 0.0f;
    // A cycle from exactly 0 begins where the clip does and gets no fade-in, only the fade-out.
    cycleStartsAfterZero = cycleOnly && job.cycleStart > 0.0f;

    showProgressPanel();
    // Started only after the job, the range and the cycle flags are set, since the thread reads
    // them unguarded.
    startThread (exportThreadPriority);
    startTimer (timerIntervalMs);
}

void ExportTask::waitUntilFinished()
{
    waitForThreadToExit (-1);
}

juce::String ExportTask::getLastError() const
{
    const juce::ScopedLock sl (errorLock);
    return lastError;
}

//==============================================================================
void ExportTask::run()
{
    const bool rendered = render();
    const bool stopped = threadShouldExit();

    // Deleting the writer completes the temporary file; only some formats can flush before.
    job.writer->flush();
    job.writer.reset();

    juce::String error;

    // Compared only now that the writer is gone and its buffered data has been written out. If the
    // stream reached byte 10000 but the file holds 8192, the export counts as failed. A job
    // without a counter skips this check.
    const bool complete = job.bytesWritten == nullptr || job.temporaryFile.getSize() >= job.bytesWritten->load();

    if (! rendered || ! complete)
        error = "Could not write " + job.target.getFullPathName();
    else if (stopped)
        error = "The export of " + job.target.getFullPathName() + " was stopped";

    if (error.isEmpty())
        FileReplacement::replaceTarget (job.temporaryFile, job.target, error);
    else
        job.temporaryFile.deleteFile();

    {
        // Stored before the thread ends, so timerCallback finds the final text once the thread is
        // no longer running.
        const juce::ScopedLock sl (errorLock);
        lastError = error;
    }

    progress = 1.0;
    // The job does not own the clip and the render state, so no pointer to them is kept past the
    // export.
    job.clip = nullptr;
    job.renderState = nullptr;
    job.includeBackground = false;
}

// Returns whether every write succeeded, not whether the end was reached: a stopped render can
// still return true, and run checks for the stop itself.
bool ExportTask::render()
{
    auto& writer = *job.writer;
    const double exportRate = writer.getSampleRate();
    const int channels = static_cast<int> (writer.getNumChannels());
    const auto* templateState = job.renderState;
    const bool fades = length > fadeLength;
    bool written = true;
    int64_t produced = 0;

    juce::AudioBuffer<float> scratch;

    // Writes the next samples of the export with its fades; the writer streams them to the file.
    const auto emit = [&] (int32_t count)
    {
        for (int32_t k = 0; k < count && fades; ++k)
        {
            // Fades are placed by position in the whole export, so they may span several blocks.
            // An export of 128 samples or fewer gets none; between 129 and 255 both can overlap
            // and their gains multiply.
            const int64_t at = produced + k;
            float gain = 1.0f;

            if (cycleStartsAfterZero && at < fadeLength)
                gain *= hannFadeValue (static_cast<int32_t> (at), fadeLength);

            // The index continues into the second half of the fade: with length 1000, sample 872
            // gives 128 and sample 999 gives 255.
            if (cycleOnly && at >= length - fadeLength)
                gain *= hannFadeValue (static_cast<int32_t> (fadeLength + at - (length - fadeLength)), fadeLength);

            if (gain != 1.0f)
                for (int c = 0; c < channels; ++c)
                    scratch.setSample (c, k, scratch.getSample (c, k) * gain);
        }

        // A failed write does not end the loops, but the result stays false from then on.
        written = writer.writeFromAudioSampleBuffer (scratch, 0, count) && written;
        produced += count;
        progress = length > 0 ? std::min (1.0, produced / static_cast<double> (length)) : 1.0;
    };

    auto source = templateState != nullptr ? templateState->getSharedSource() : nullptr;

    if (source != nullptr && length > 0)
    {
        auto state = templateState->copyWithSource (source);
        state->lane = 0;

        // The ratio is input per output sample: 44100 to 48000 Hz gives 0.91875.
        if (state->sampleRate != exportRate)
            state->resampler.setRatio (static_cast<float> (state->sampleRate / exportRate));

        // At least two channels even for a mono writer, because the copy below fills two.
        scratch.setSize (std::max (2, channels), largestPassOutput (*state, exportRate));
        editor.seekTrackRenderer (*state, job.clip, startSample, exportRate, true, false, false);

        int idlePasses = 0;
        bool first = true;

        while (produced < length && ! threadShouldExit() && idlePasses < maxIdlePasses)
        {
            // Held for one whole pass, including the write to the file, and released between
            // passes so that others can take it.
            const juce::ScopedLock renderLock (editor.renderLockA);
            int32_t n = state->hop;
            editor.renderTrackBlock (state.get(), job.clipId, editor.realtimeRendering.load(), state->blockBuffer, &n);
            // The count comes back from the renderer and bounds the buffer accesses below, so it
            // is kept within the block.
            n = std::clamp (n, 0, state->blockBuffer.getNumSamples());

            // Past its end the background is silent, but the voice keeps its cross-fader gain.
            if (auto* background = job.includeBackground ? editor.renderParameters.getBackgroundSource() : nullptr)
                editor.mixBackgroundTrack (*state, state->blockBuffer, background, n);

            // Only the first block drops its leading samples, limited to what it holds so that n
            // cannot turn negative: 100 to skip out of 512 leaves 412. The position then advances
            // by those 412, counted at the state's rate before conversion.
            const int32_t skipped = first ? std::min (std::max (0, state->skipSamples), n) : 0;
            state->skipSamples = 0;
            first = false;
            n -= skipped;
            state->position += n;

            if (state->sampleRate != exportRate)
                n = state->resampler.process (state->blockBuffer, scratch, skipped, n);
            else
            {
                n = std::min (n, scratch.getNumSamples());

                for (int c = 0; c < 2; ++c)
                    scratch.copyFrom (c, 0, state->blockBuffer, c, skipped, n);
            }

            // Judged after conversion, so a pass whose input gave no output yet also counts as
            // idle; any output starts the count again.
            idlePasses = n > 0 ? 0 : idlePasses + 1;
            // The last block is cut to the range: with 900 of 1000 samples produced, a block of
            // 256 writes 100.
            const auto count = static_cast<int32_t> (std::min<int64_t> (n, length - produced));

            if (count > 0)
                emit (count);
        }
    }

    // What the render did not reach is silence, so the file always has the chosen length.
    if (scratch.getNumSamples() == 0)
        scratch.setSize (std::max (2, channels), TrackRenderState::blockBufferLength);

    while (produced < length && ! threadShouldExit())
    {
        // The buffer may still hold the last rendered block, and emit writes whatever is in it.
        scratch.clear();
        emit (static_cast<int32_t> (std::min<int64_t> (length - produced, scratch.getNumSamples())));
    }

    return written;
}

//==============================================================================
void ExportTask::timerCallback()
{
    if (isThreadRunning())
        return;

    // Stopped before the message is shown, so a later tick cannot report the same export twice.
    stopTimer();
    hideProgressPanel();

    // A stopped export leaves an error text too, so it is reported like a failure.
    if (const auto error = getLastError(); error.isNotEmpty())
        if (auto* view = editor.view)
            view->showMessage ({ EditorMessage::plain, "Error", error, false, {} });
}

void ExportTask::showProgressPanel()
{
    // The view receives a reference to the progress value, so the panel must not outlive this
    // object; the destructor hides it for that reason.
    if (auto* view = editor.view)
        view->showExportProgress (progress);
}

void ExportTask::hideProgressPanel()
{
    if (auto* view = editor.view)
        view->hideExportProgress();
}
