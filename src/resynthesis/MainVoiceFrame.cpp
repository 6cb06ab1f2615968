/*
 * Prepares and synthesises the main voice of one analysis frame. The caller reads the analysis
 * block, builds a MainVoiceFrame from the source's curves and the front of the length queue,
 * passes it to synthesiseMainVoice and then advances the queue. Two frames meet in each set of
 * values: the one entering the engines and the older one now sounding, whose lengths come from the
 * queue. The constructor must therefore read the queue before it moves on.
 */
#include "MainVoiceFrame.h"

#include "analysis/BlockReader.h"
#include "analysis/GlobalThreadPool.h"
#include "dsp/SignalProcessing.h"
#include "model/Semitones.h"
#include "model/SourceData.h"
#include "resynthesis/FrameRenderHelpers.h"
#include "resynthesis/ResynthesisEngine.h"
#include "resynthesis/SecondChannelThreadJob.h"

#include <algorithm>
#include <iterator>
#include <memory>

AnalysisBlockChannels readAnalysisBlock (BlockReader& reader, juce::AudioBuffer<float>& block, juce::int64 position)
{
    // Without a source the block is silenced, so the pointers returned below never lead to samples
    // of an earlier frame.
    if (reader.hasSource())
        reader.readBlock (block, position);
    else
        block.clear();

    AnalysisBlockChannels channels;
    channels.mix = block.getReadPointer (0);
    // Both the source and the block must offer separate sides; otherwise left and right point at
    // the mix itself, not at copies.
    const bool split = reader.hasSource() && reader.getNumChannels() > 1 && block.getNumChannels() >= 3;
    channels.left = split ? block.getReadPointer (1) : channels.mix;
    channels.right = split ? block.getReadPointer (2) : channels.mix;
    return channels;
}

// With a hop of 512 and a maxBlock of 2048, a length of 700 gives 1024, 200 gives 512 (256 is
// below the hop) and 5000 gives 2048. The hop itself is returned without the maxBlock limit.
int32_t frameBlockLength (int32_t frameLength, int32_t hopSize, int32_t maxBlock) noexcept
{
    int32_t size = 1;

    // The second condition stops at 2^30, since one more doubling would overflow int32_t.
    while (size < frameLength && size < (1 << 30))
        size *= 2;

    return size < hopSize ? hopSize : std::min (size, maxBlock);
}

int32_t mainVoiceFrameCount (const SourceData& source) noexcept
{
    const size_t sizes[] = { source.rawPitch.size(), source.pitch.size(), source.originalPitch.size(),
                             source.formantShift.size(), source.level.size(), source.originalLevel.size(),
                             source.gain.size(), source.frameHops.size(), source.voiced.size() };
    // The shortest curve decides, so a frame below this count is a valid index into all nine; one
    // empty curve gives 0.
    return static_cast<int32_t> (*std::min_element (std::begin (sizes), std::end (sizes)));
}

MainVoiceFrame::MainVoiceFrame (const SourceData& source, int32_t frame, const Settings& settings,
                                const FrameLengthQueue& queue) noexcept
{
    const auto f = static_cast<size_t> (frame);
    const auto means = recentFrameMeans (source, frame);
    const float pitchEdit = means.pitch - means.originalPitch;

    // The intervals in double: the main voice's factors always were.
    pitchEditFactor = semitoneRatio (static_cast<double> (pitchEdit));
    // With a mean pitch 2 semitones above the original and a pitchShift of 3, this is the ratio of
    // 5 semitones, while pitchEditFactor stays at 2.
    pitchFactor = semitoneRatio (settings.pitchShift + static_cast<double> (pitchEdit));
    formantFactor = semitoneRatio (static_cast<double> (means.formantShift) - settings.formantShift);
    // The target follows the mean over recent frames, whereas job.fundamental below is this
    // frame's own value.
    targetFundamental = means.rawPitch * pitchFactor;
    meanFormantShift = means.formantShift;

    // Stored hops and stretches can ask for any length: keep it inside the output buffers.
    const auto outputLimit = std::max (1, settings.outputLimit);
    // A hop of 512 with a stretch of 1.5 gives 768 samples.
    frameLength = std::clamp (roundHalfAway (static_cast<float> (source.frameHops[f]) * settings.stretch), 1, outputLimit);

    // The queue may hold lengths another engine size issued (a lane that served another track).
    const auto& delayed = queue.front();
    delayedFrameLength = std::clamp (delayed.second, 1, outputLimit);

    job.fundamental = source.rawPitch[f];
    job.meanFundamental = means.rawPitch;
    // Taken from the rounded and limited length, not from the stretch, so the ratio matches the
    // samples really produced: 768 / 512 = 1.5.
    job.timeRatio = static_cast<float> (frameLength) / static_cast<float> (source.hopSize);
    job.blockLength = frameBlockLength (frameLength, source.hopSize, settings.maxBlock);
    // The older frame's block length: this many samples come out now, while blockLength above
    // describes what goes in.
    job.delayedLength = std::clamp (delayed.first, 1, settings.maxBlock);
    job.highVoice = source.highVoice;
    job.voiced = source.voiced[f];
    job.doubleBlock = settings.doubleBlock;
    job.rateFactor = source.rateFactor();
}

void synthesiseMainVoice (const MainVoiceFrame& frame, ResynthesisEngine& mainEngine, ResynthesisEngine* secondChannelEngine,
                          const AnalysisBlockChannels& input, juce::AudioBuffer<float>& output,
                          juce::WaitableEvent& secondChannelDone)
{
    const auto& values = frame.job;
    const bool secondChannel = secondChannelEngine != nullptr;
    const float* voiceInput = secondChannel ? input.left : input.mix;

    // Both channel pointers are taken before the second-channel job starts: it writes channel 1
    // through its pointer while only this thread touches the buffer object.
    float* channel0 = output.getWritePointer (0);
    float* channel1 = output.getWritePointer (1);

    // Runs before the second-channel job is created, because that job reads the track returned
    // here.
    const float* track = mainEngine.phaseVocoderFrame (voiceInput, values.fundamental, frame.pitchFactor, values.timeRatio,
                                                       values.blockLength, values.restartPhase, values.doubleBlock);

    if (secondChannel)
    {
        // The job gets copies of the values but only pointers to the track, input, output and
        // event, which must all stay valid until it is done.
        auto job = std::make_unique<SecondChannelThreadJob>();
        job->engine = secondChannelEngine;
        job->frame = values;
        job->pitchFactor = frame.pitchFactor;
        job->formantFactor = frame.formantFactor;
        job->fundamentalTrack = track;
        job->input = input.right;
        job->doneEvent = &secondChannelDone;
        job->output = channel1;
        runOnGlobalThreadPoolOrHere (std::move (job));
    }

    mainEngine.multiResolutionFrame (voiceInput, values.fundamental, values.doubleBlock);
    // The main voice passes 0 where a harmony voice passes its phase setting.
    mainEngine.synthesiseFrame (channel0, frame.targetFundamental, frame.pitchFactor, frame.formantFactor, values.blockLength,
                                values.timeRatio, values.highVoice, values.voiced, values.rateFactor, values.delayedLength,
                                track, 0.0f, values.overtoneGains);

    // Waits without a time limit: returning earlier would let the caller use channel 1, or start
    // the next frame, while the job still works.
    if (secondChannel)
        secondChannelDone.wait (-1);
    else
        output.copyFrom (1, 0, output, 0, 0, values.delayedLength);
}

// The queue keeps its size and must not be empty. With 3 entries, the lengths added here reach the
// front after two further calls.
void advanceFrameQueue (FrameLengthQueue& queue, const MainVoiceFrame& frame)
{
    queue.pop_front();
    queue.emplace_back (frame.job.blockLength, frame.frameLength);
}
