/*
 * Turns one analysis frame of a source into output samples, by resynthesis or by copying the
 * source's own sound. An object made for the call checks the resources, computes the frame's
 * values, reads the block, starts the harmony voices on the pool and then decides how the main
 * voice is made. Level, volume and pan come next, then the harmony voices are waited for and
 * added, and the result is stretched to the output length. The track state carries the reading
 * position, the alignment shift and the warm-up count from call to call. A frame that cannot be
 * prepared becomes silence.
 */
#include "TrackFrameRenderer.h"

#include "analysis/GlobalThreadPool.h"
#include "dsp/SignalProcessing.h"
#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "resynthesis/EngineLane.h"
#include "resynthesis/FrameRenderHelpers.h"
#include "resynthesis/HarmonizerThreadJob.h"
#include "resynthesis/MainVoiceFrame.h"
#include "resynthesis/RenderParameters.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/ResynthesisEngine.h"
#include "resynthesis/TrackRenderState.h"
#include "resynthesis/UpperBandExtractor.h"
#include "resynthesis/VoiceEnginePair.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
    constexpr double sliderThreshold = 1.0e-5;        // slider values closer to 0 count as unchanged
    constexpr int32_t unchangedRunFrames = 20;        // a stretch this long passes through
    constexpr int32_t recentChangeFrames = 8;         // frames after an edit the engine keeps running
    constexpr int32_t upcomingChangeFrames = 10;      // frames before an edit the engine starts
    constexpr int32_t warmFrames = 6;                 // frames an engine needs before its sound is used
    constexpr int32_t levelDelayFrames = 6;           // the synthesis output lags the analysed frame
    constexpr float maxRenderedSample = maxLevelGain;   // a full-scale source at the largest gain
    constexpr double percent = 100.0;
    constexpr float overtoneDecibels = 120.0f;
    constexpr float decibelToLog = 0.05f;
    constexpr int32_t harmonyRow = 0;

    /** Non-finite samples become 0, the others stay within the largest output. */
    void limitSamples (float* samples, int32_t count) noexcept
    {
        // The finite test comes first because clamp only compares: a NaN would pass through it
        // unchanged, and an infinity would come out at the largest level.
        for (int32_t i = 0; i < count; ++i)
            samples[i] = std::isfinite (samples[i]) ? std::clamp (samples[i], -maxRenderedSample, maxRenderedSample) : 0.0f;
    }

    /** The frames of the source that every curve the renderer reads covers. */
    int32_t usableFrameCount (const SourceData& source) noexcept
    {
        // isUnchanged indexes silent and frameEditCounts without a range check of its own, so the
        // shortest curve sets the limit.
        return std::min ({ mainVoiceFrameCount (source), static_cast<int32_t> (source.silent.size()),
                           static_cast<int32_t> (source.frameEditCounts.size()) });
    }

    /** What the frame decision found (the steps of the pass-through rule). */
    struct FrameDecision
    {
        bool needs = false;              // after the warm-up rule
        bool initialNeeds = false;       // as the source reported it
        bool global = false;             // sliders or timing move every frame
        bool render = false;
        bool recentChange = false;
        bool leaving = false;
        bool upcoming = false;
        bool entering = false;
        bool restartPhase = false;

        // With upcoming alone the engine runs but its sound is dropped; this is how it warms up
        // before an edit.
        bool synthesises() const noexcept  { return render || upcoming || recentChange || global; }
        // render is not tested because decide leaves needs and render equal.
        bool usesSynthesis() const noexcept { return needs || recentChange || global; }
    };

    /** One call of renderTrackFrames. */
    class TrackFrameRenderer
    {
    public:
        TrackFrameRenderer (const FrameRenderContext& context, juce::AudioBuffer<float>& outputToUse, TrackRenderState& stateToUse,
                            int32_t* outputCountToUse)
            : resources (context.resources), parameters (context.parameters), model (context.model),
              panHarmonyVoices (context.panHarmonyVoices), output (outputToUse), state (stateToUse), outputCount (outputCountToUse)
        {
        }

        void render (int32_t clipId, int32_t sourceId, bool firstAfterJump, bool warmUp, bool realtime);

    private:
        bool prepare (int32_t clipId, int32_t sourceId, bool realtime);
        void computeFrameValues (int32_t clipId);
        void computeOvertoneGains();
        RenderJobFrame jobFrame (bool restartPhase) const noexcept;
        void startHarmonyJobs (bool firstAfterJump);
        FrameDecision decide (bool firstAfterJump, bool warmUp);
        bool isUnchanged (int32_t frame) const noexcept;
        int32_t unchangedRun() const noexcept;
        void renderMainVoice (const FrameDecision& decision);
        void blendBorders (const FrameDecision& decision);
        int32_t findAlignmentLag() const;
        void addSourceFaded (int32_t start, bool fadeIn);
        void passThrough();
        void applyLevelVolumePan();
        void mixHarmonyVoices();
        void writeOutput();
        void copyOutput();
        void writeSilence();
        // Holds a value only after prepare, which fills mainVoice.
        int32_t delayedLength() const noexcept    { return mainVoice.job.delayedLength; }

        RenderResources& resources;
        const RenderParameters& parameters;
        const DocumentModel& model;
        const bool panHarmonyVoices;
        juce::AudioBuffer<float>& output;
        TrackRenderState& state;
        // On entry the length that writeSilence clears when the frame cannot be rendered, on
        // return the number of samples written.
        int32_t* outputCount;

        const SourceData* source = nullptr;
        EngineLane* lane = nullptr;
        juce::AudioBuffer<float>* mainBuffer = nullptr;
        std::deque<std::pair<int32_t, int32_t>>* frameQueue = nullptr;
        ResynthesisEngine* mainEngine = nullptr;
        ResynthesisEngine* secondEngine = nullptr;
        RenderParameters::MainVoiceValues sliders;

        // Per-frame values.
        int32_t frame = 0, frameCount = 0, hopSize = 0, blockSize = 0;
        bool useHighEngines = false, doubleBlock = false;
        MainVoiceFrame mainVoice;
        AnalysisBlockChannels input;   // the frame's analysis block

        // The harmony voices of this frame; the settings live until the frame is finished.
        std::shared_ptr<const RenderParameters::VoiceSettingsList> voiceSettings;
        std::shared_ptr<const DocumentModel::HarmonyRows> timelines;
        int32_t voiceCount = 0;
        int32_t soloVoice = -1;
        bool harmonyJobsStarted = false;

        // copyOutput stretches these to the output length; passThrough replaces the synthesis
        // length with one hop.
        int32_t produced = 0;            // samples of the main buffer that make up the frame
        bool passedThrough = false;
        bool upperBandExtracted = false;
    };

    //==============================================================================================
    void TrackFrameRenderer::render (int32_t clipId, int32_t sourceId, bool firstAfterJump, bool warmUp, bool realtime)
    {
        if (! prepare (clipId, sourceId, realtime))
        {
            writeSilence();
            return;
        }

        // The harmony jobs read this block from other threads through input.mix, so nothing may
        // overwrite it before mixHarmonyVoices has waited for them. It is also read before
        // blendBorders moves framePosition, which therefore takes effect with a later frame.
        input = readAnalysisBlock (state.reader, resources.analysisBlock, state.framePosition);
        // Started before the main voice so that pool workers can render while this thread does its
        // own synthesis.
        startHarmonyJobs (firstAfterJump);

        if (soloVoice >= 0)
        {
            // A soloed voice silences the main voice; its volume ramp still runs over the silence.
            mainBuffer->clear (0, delayedLength());
            produced = delayedLength();
        }
        else
        {
            const auto decision = decide (firstAfterJump, warmUp);

            if (decision.synthesises())
            {
                renderMainVoice (decision);

                if (decision.usesSynthesis())
                    blendBorders (decision);
                else
                    passThrough();   // the engine only kept running; its sound is not used
            }
            else
            {
                passThrough();
            }
        }

        // Must come before the mix, otherwise the main voice's level curve, volume and pan would
        // scale the harmony voices as well.
        applyLevelVolumePan();
        mixHarmonyVoices();
        writeOutput();

        // The queue moves on only after the frame has been written; the silent path above returns
        // without advancing it.
        advanceFrameQueue (*frameQueue, mainVoice);
    }

    // Checks what the later steps rely on without testing again: a source, a valid frame, a lane
    // with buffers and a filled queue, and engines of the right size. False leads to silence.
    bool TrackFrameRenderer::prepare (int32_t clipId, int32_t sourceId, bool realtime)
    {
        source = model.findSource (sourceId);

        if (source == nullptr)
            return false;

        frameCount = usableFrameCount (*source);
        hopSize = source->hopSize;
        blockSize = source->analysisBlockSize;

        // The reader delivers blocks of its own size and hop, so a source with other values cannot
        // be read through it.
        if (frameCount <= 0 || hopSize <= 0 || blockSize > resources.analysisBlock.getNumSamples()
            || blockSize != state.reader.getBlockSize() || hopSize != state.reader.getHop())
            return false;

        // The nearest frame, held at the last one past the end: with a hop of 256, position 700
        // gives 2.73 and so frame 3.
        frame = std::min (roundHalfAway (static_cast<double> (state.framePosition) / hopSize), frameCount - 1);

        if (frame < 0)
            return false;

        const auto laneIndex = state.lane;

        if (laneIndex < 0 || laneIndex >= static_cast<int32_t> (resources.engineLanes.size())
            || laneIndex >= static_cast<int32_t> (resources.laneBuffers.size())
            || laneIndex >= static_cast<int32_t> (resources.laneFrameQueues.size())
            || resources.laneFrameQueues[static_cast<size_t> (laneIndex)].empty())
            return false;

        lane = &resources.engineLanes[static_cast<size_t> (laneIndex)];
        mainBuffer = &resources.laneBuffers[static_cast<size_t> (laneIndex)];
        frameQueue = &resources.laneFrameQueues[static_cast<size_t> (laneIndex)];

        // A high-rate source has two ways: offline it uses the high engines, in realtime the
        // normal ones with a block twice their size.
        useHighEngines = source->highRate && ! realtime;
        doubleBlock = source->highRate && realtime;
        mainEngine = lane->mainEngineFor (useHighEngines);
        secondEngine = lane->secondChannelEngineFor (useHighEngines);

        // The buffer needs four engine blocks of room. The last test ties the engine to the
        // source: in the double mode an engine block of 1024 needs a source block of 2048,
        // otherwise both must be equal. The second engine matters only when the channels differ.
        if (mainEngine == nullptr || (source->channelsDiffer && secondEngine == nullptr)
            || mainBuffer->getNumChannels() < 2 || mainBuffer->getNumSamples() < 4 * mainEngine->getBlockSize()
            || (doubleBlock ? 2 : 1) * mainEngine->getBlockSize() != blockSize)
            return false;

        // The order counts: the frame values use the sliders, and the overtone gains are attached
        // to the job inside mainVoice, which computeFrameValues replaces as a whole.
        sliders = parameters.mainVoiceValues();
        computeFrameValues (clipId);
        computeOvertoneGains();
        return true;
    }

    void TrackFrameRenderer::computeFrameValues (int32_t clipId)
    {
        const auto* clip = model.findClip (clipId);

        MainVoiceFrame::Settings settings;
        settings.pitchShift = sliders.pitchShift;
        settings.formantShift = sliders.formantShift;
        // A clip that is not found plays unstretched.
        settings.stretch = clip != nullptr ? static_cast<float> (clip->usableStretch()) : 1.0f;
        settings.outputLimit = std::min (maxFrameOutputLength, output.getNumSamples());
        settings.maxBlock = mainEngine->getBlockSize() / 4;
        settings.doubleBlock = doubleBlock;
        mainVoice = MainVoiceFrame (*source, frame, settings, *frameQueue);
    }

    void TrackFrameRenderer::computeOvertoneGains()
    {
        auto& gains = resources.overtoneGains;
        const auto overtones = std::min (source->overtoneMagnitudes.size(), source->originalOvertoneMagnitudes.size());
        // The vector belongs to the resources and keeps its capacity between frames, so it
        // allocates only when a source has more overtones than any before it.
        gains.resize (overtones);

        const auto f = static_cast<size_t> (frame);

        for (size_t k = 0; k < overtones; ++k)
        {
            const auto& live = source->overtoneMagnitudes[k];
            const auto& before = source->originalOvertoneMagnitudes[k];
            // A curve difference of 1 stands for 120 dB, and 0.05 turns decibels into a power of
            // ten. A difference of 0.05 is 6 dB, 10 to the power 0.3, a gain of about 2. An
            // overtone whose curves do not reach this frame keeps gain 1.
            gains[k] = f < live.size() && f < before.size()
                         ? std::pow (10.0f, (live[f] - before[f]) * overtoneDecibels * decibelToLog)
                         : 1.0f;
        }

        // The job carries a pointer, not the values, and jobFrame copies that pointer for the
        // harmony voices. The gains must therefore stay as they are until those jobs have ended.
        mainVoice.job.overtoneGains = gains.empty() ? nullptr : &gains;
    }

    // Returns a copy, so that a harmony voice can restart its phase without changing the main
    // voice's decision, which is made later.
    RenderJobFrame TrackFrameRenderer::jobFrame (bool restartPhase) const noexcept
    {
        auto values = mainVoice.job;
        values.restartPhase = restartPhase;
        return values;
    }

    //==============================================================================================
    void TrackFrameRenderer::startHarmonyJobs (bool firstAfterJump)
    {
        const auto laneIndex = static_cast<size_t> (state.lane);
        voiceSettings = parameters.voiceSettings();
        // Kept as a member because mixHarmonyVoices asks the same rows about the neighbouring
        // frames.
        timelines = model.harmonyTimelinesForRendering();

        // Only voices that have settings, engines and a buffer in this lane take part.
        if (laneIndex < resources.voiceEngines.size() && laneIndex < resources.voiceBuffers.size())
            voiceCount = static_cast<int32_t> (std::min ({ voiceSettings->size(), resources.voiceEngines[laneIndex].size(),
                                                           resources.voiceBuffers[laneIndex].size() }));

        // The first voice marked solo wins. The search comes before the timeline test, so a solo
        // voice silences the main voice even where the harmony row has nothing to play.
        for (int32_t i = 0; i < voiceCount && soloVoice < 0; ++i)
            if ((*voiceSettings)[static_cast<size_t> (i)].solo)
                soloVoice = i;

        // Taken from position, not from framePosition, because the border alignment shifts the
        // latter against the timeline.
        const double time = static_cast<double> (state.position) / state.sampleRate;

        if (voiceCount == 0 || ! DocumentModel::harmonyRowContains (*timelines, harmonyRow, time))
        {
            // Forgetting that the voices were running makes them restart when the row begins
            // again. No job is counted on this path, and mixHarmonyVoices does not wait.
            if (laneIndex < resources.voiceEngines.size())
                for (auto& pair : resources.voiceEngines[laneIndex])
                    pair.rendering = false;

            return;
        }

        {
            // The counters are set before the first job is handed over, since a job may end at
            // once. Each voice is expected, including those that render nothing, which is why the
            // else branch below reports for them.
            const juce::ScopedLock lock (resources.renderJobLock);
            resources.renderJobsDone = 0;
            resources.renderJobsExpected = voiceCount;
        }

        harmonyJobsStarted = true;

        for (int32_t i = 0; i < voiceCount; ++i)
        {
            const auto& settings = (*voiceSettings)[static_cast<size_t> (i)];
            auto& buffer = resources.voiceBuffers[laneIndex][static_cast<size_t> (i)];
            auto& pair = resources.voiceEngines[laneIndex][static_cast<size_t> (i)];
            auto* engine = pair.engineFor (useHighEngines);
            // The block sizes must agree because the job receives frame values that were computed
            // for the main engine's block.
            const bool renderable = engine != nullptr && buffer.getNumChannels() >= 2
                                 && buffer.getNumSamples() >= 4 * engine->getBlockSize()
                                 && engine->getBlockSize() == mainEngine->getBlockSize();
            const bool rendersNow = (soloVoice < 0 || soloVoice == i) && ! settings.mute && renderable;

            // A voice that starts again starts as after a jump.
            const bool restarts = rendersNow && ! pair.rendering;

            if (restarts)
                engine->reset();

            // Stored also when false, so that a voice that was muted, or silenced by another's
            // solo, restarts when it is heard again.
            pair.rendering = rendersNow;

            if (rendersNow)
            {
                auto job = std::make_unique<HarmonizerThreadJob>();
                job->resources = &resources;
                job->panVoice = panHarmonyVoices;
                // Points into the list that voiceSettings keeps alive; the wait in
                // mixHarmonyVoices comes before that reference is released.
                job->settings = &settings;
                job->engine = engine;
                job->frame = jobFrame (firstAfterJump || restarts);
                job->pitchEditFactor = mainVoice.pitchEditFactor;
                job->meanFormantShift = mainVoice.meanFormantShift;
                job->input = input.mix;
                job->output = &buffer;
                // Ownership of the job passes on here, while the engine and the buffer it points
                // to stay with the resources.
                runOnGlobalThreadPoolOrHere (std::move (job));
            }
            else
            {
                resources.signalRenderJobDone();

                // mixHarmonyVoices adds the buffers of idle voices too, so old samples would sound
                // again. It reads at most delayedLength samples, hence the length cleared here.
                if (! buffer.hasBeenCleared())
                    buffer.clear (0, std::min (delayedLength(), buffer.getNumSamples()));
            }
        }
    }

    //==============================================================================================
    bool TrackFrameRenderer::isUnchanged (int32_t j) const noexcept
    {
        const auto i = static_cast<size_t> (j);
        const bool edited = source->frameEditCounts[i] != 0
                         || (source->dirtyFirstFrame.load() <= j && j <= source->dirtyLastFrame.load());
        return (! edited || source->silent[i]) && source->frameHops[i] == hopSize;
    }

    // Counts the unchanged frames around this one, up to 20 on each side, the frame itself in the
    // forward loop. With changes at 95 and 110, frame 100 gets 10 ahead and 4 behind. That is 14,
    // below 20, so the short gap is synthesised instead of switching to the source and back.
    int32_t TrackFrameRenderer::unchangedRun() const noexcept
    {
        int32_t run = 0;

        for (int32_t j = frame; j < std::min (frameCount, frame + unchangedRunFrames) && isUnchanged (j); ++j)
            ++run;

        for (int32_t j = frame - 1; j >= std::max (0, frame - unchangedRunFrames) && isUnchanged (j); --j)
            ++run;

        return run;
    }

    // Chooses between synthesis, a silent run of the engine and the source's own sound. It also
    // updates the warm-up count and the last aligned frame in the state, so it may run only once
    // per frame.
    FrameDecision TrackFrameRenderer::decide (bool firstAfterJump, bool warmUp)
    {
        FrameDecision d;
        d.initialNeeds = source->frameNeedsRender (frame);
        d.needs = d.initialNeeds;
        // A changed frame length counts as global as well, since the source's samples could then
        // no longer be copied one to one.
        d.global = std::abs (sliders.pitchShift) > sliderThreshold || std::abs (sliders.formantShift) > sliderThreshold
                || mainVoice.frameLength != hopSize;
        const auto run = unchangedRun();

        // The run cannot exceed the number of frames, so a source shorter than 20 frames goes to
        // the other branch throughout.
        if (! d.needs && run >= unchangedRunFrames)
        {
            if (! d.global)
            {
                // With the last change at frame 100 and a long unchanged stretch after it, frames
                // 101 to 108 are still synthesised.
                for (int32_t j = std::max (0, frame - recentChangeFrames); j < frame && ! d.recentChange; ++j)
                    d.recentChange = ! isUnchanged (j);

                // Marks the last of those frames: at 108, frame 100 is changed and 101 is not.
                // Here the sound goes back to the source.
                d.leaving = frame > recentChangeFrames - 1 && ! isUnchanged (frame - recentChangeFrames)
                         && isUnchanged (frame - recentChangeFrames + 1);

                // For a change at frame 200 the engine starts at 190, which gives it ten frames,
                // more than the warm-up needs.
                for (int32_t j = frame + 1; j <= frame + upcomingChangeFrames && j < frameCount && ! d.upcoming; ++j)
                    d.upcoming = ! isUnchanged (j);

                if (d.leaving)
                {
                    // One alignment per border, even when a seek renders the frame again.
                    if (state.lastAlignedFrame == frame)
                        d.recentChange = d.leaving = false;

                    state.lastAlignedFrame = frame;
                }
            }
        }
        else
        {
            d.needs = true;

            // Counting from 0, seven frames keep the source's sound and the eighth is rendered.
            // Global changes skip this, because the source's sound would then have the wrong pitch
            // or length.
            if (state.frameRunCount > warmFrames || d.global)
            {
                d.render = true;
            }
            else
            {
                // The engine is still warming up: run it, but keep the source's sound.
                d.needs = false;
                d.upcoming = true;
            }
        }

        // The two branches exclude each other, so a frame that is both warm-up and upcoming is
        // counted once. Setting upcoming here also keeps blendBorders from returning to the
        // source.
        if (warmUp && (d.render || d.global))
        {
            d.upcoming = true;
            ++state.frameRunCount;
        }
        else if (d.upcoming)
        {
            ++state.frameRunCount;
        }

        // The test for frame 1 or later comes before the look at the previous frame, which would
        // otherwise be index -1. A changed frame 200 has no run ahead, so the 20 must come from
        // frames 180 to 199.
        d.entering = d.render && frame >= 1 && run >= unchangedRunFrames && isUnchanged (frame - 1) && ! d.global;
        // While the engine merely runs ahead of an edit, each frame asks for a phase restart. With
        // global changes the phase runs on, and only a jump restarts it.
        d.restartPhase = (d.upcoming && ! d.initialNeeds && ! d.global) || firstAfterJump;
        return d;
    }

    //==============================================================================================
    void TrackFrameRenderer::renderMainVoice (const FrameDecision& decision)
    {
        // The harmony jobs took their own copies earlier, so this flag reaches the main voice
        // alone.
        mainVoice.job.restartPhase = decision.restartPhase;
        synthesiseMainVoice (mainVoice, *mainEngine, source->channelsDiffer ? secondEngine : nullptr, input, *mainBuffer,
                             resources.secondChannelEvent);
        produced = delayedLength();

        // A double block leaves the top of the spectrum to the source: it is added back at the end.
        auto* extractor = resources.upperBandExtractor.get();
        // Requires that the synthesis is used: a frame passed through has the source's whole
        // spectrum already, and the band would be added twice.
        if (doubleBlock && decision.usesSynthesis() && extractor != nullptr && extractor->getSize() == blockSize
            && resources.upperBandBuffer.getNumSamples() >= extractor->getOutputLength())
        {
            // One and a half hops into the block, the place where passThrough copies from, so that
            // the band fits the same moment.
            const auto offset = hopSize + hopSize / 2;
            extractor->process (source->channelsDiffer ? input.left : input.mix, resources.upperBandBuffer.getWritePointer (0), offset);

            if (source->channelsDiffer)
                extractor->process (input.right, resources.upperBandBuffer.getWritePointer (1), offset);
            else
                resources.upperBandBuffer.copyFrom (1, 0, resources.upperBandBuffer, 0, 0, extractor->getOutputLength());

            upperBandExtracted = true;
        }
    }

    void TrackFrameRenderer::blendBorders (const FrameDecision& decision)
    {
        // leaving and entering cannot both hold, as leaving is found on an unchanged stretch and
        // entering needs render.
        const bool leavingHere = decision.leaving && ! decision.upcoming;

        if (leavingHere)
        {
            // Back to the source: shift the frame grid so that the source meets the rendered sound.
            const auto lag = findAlignmentLag();
            state.framePosition += lag;
            state.alignmentShift += lag;
            // The fade comes after the search, which compares the rendered samples at full level.
            applyHannFade (*mainBuffer, 0, delayedLength(), false, 2);
            // addSourceFaded adds one hop itself, so the source is read at the match that was
            // found: a hop of 256 and a lag of -20 give 128 - 20 + 256 = 364.
            addSourceFaded (lag + hopSize / 2, true);
        }
        else if (decision.entering)
        {
            applyHannFade (*mainBuffer, 0, delayedLength(), true, 2);
            addSourceFaded (hopSize / 2, false);
        }
    }

    // Slides the rendered sound over the block, within about one period on either side of the
    // usual reading place, and takes the smallest sum of absolute differences. Returns the offset
    // from that place in samples, negative for earlier.
    int32_t TrackFrameRenderer::findAlignmentLag() const
    {
        const int32_t centre = hopSize + hopSize / 2;
        // The fundamental is counted in periods per block: 8 in a block of 2048 makes a period of
        // 256 samples. The lower bound of 1 avoids a division by zero and keeps the period within
        // the block.
        const int32_t period = roundHalfAway (static_cast<float> (blockSize) / std::max (1.0f, mainVoice.job.meanFundamental));
        const int32_t first = std::max (0, centre - period);

        // Every compared stretch stays inside the block.
        const int32_t end = std::min ({ blockSize, centre + period, blockSize - delayedLength() + 1 });

        const float* rendered = mainBuffer->getReadPointer (0);
        float* difference = resources.alignmentScratch.getWritePointer (0);
        const int32_t count = std::min (delayedLength(), resources.alignmentScratch.getNumSamples());

        // Starting from the largest float lets the first finite sum win. A side without candidates
        // keeps lag 0.
        float bestBackSum = std::numeric_limits<float>::max(), bestAheadSum = bestBackSum;
        int32_t bestBack = 0, bestAhead = 0;

        for (int32_t j = first; j < end; ++j)
        {
            juce::FloatVectorOperations::subtract (difference, rendered, input.mix + j, count);
            juce::FloatVectorOperations::abs (difference, difference, count);

            float sum = 0.0f;
            for (int32_t k = 0; k < count; ++k)
                sum += difference[k];

            const int32_t lag = j - centre;

            // Earlier and later matches are searched apart, so that the choice below can weigh
            // them against the shift so far. Lag 0 takes part on both sides.
            if (lag <= 0 && sum < bestBackSum)
            {
                bestBackSum = sum;
                bestBack = lag;
            }

            if (lag >= 0 && sum < bestAheadSum)
            {
                bestAheadSum = sum;
                bestAhead = lag;
            }
        }

        // Prefers the match that leaves the smaller total shift, so that repeated borders do not
        // drift away from the timeline. After a shift of 40, lags of -30 and 50 would leave 10 or
        // 90, and -30 is taken. A match at the very start of the block, where the lag equals
        // -centre, is not accepted.
        const int32_t shift = state.alignmentShift;
        int32_t lag = std::abs (bestBack + shift) < std::abs (bestAhead + shift) && bestBack != -centre ? bestBack : bestAhead;

        // Unvoiced sound has no period to meet: move only when that brings the grid back.
        if (! mainVoice.job.voiced && std::abs (shift) <= std::abs (lag + shift))
            lag = 0;

        return lag;
    }

    void TrackFrameRenderer::addSourceFaded (int32_t start, bool fadeIn)
    {
        const int32_t from = start + hopSize;

        const int32_t length = delayedLength();

        // A stretch that would reach outside the block is not read, and nothing is added.
        if (from < 0 || from + length > blockSize)
            return;

        // One curve serves both directions: it rises over the first length samples and falls over
        // the next.
        const int32_t offset = fadeIn ? 0 : length;
        float* channel0 = mainBuffer->getWritePointer (0);
        float* channel1 = mainBuffer->getWritePointer (1);

        for (int32_t k = 0; k < length; ++k)
        {
            const float w = hannFadeValue (offset + k, length);
            channel0[k] += input.left[from + k] * w;
            channel1[k] += input.right[from + k] * w;
        }
    }

    // Runs only when global is false, so the frame length equals the hop and one hop of source is
    // the whole frame. Samples the engine left in the buffer are overwritten.
    void TrackFrameRenderer::passThrough()
    {
        const auto offset = hopSize + hopSize / 2;
        juce::FloatVectorOperations::copy (mainBuffer->getWritePointer (0), input.left + offset, hopSize);
        juce::FloatVectorOperations::copy (mainBuffer->getWritePointer (1), input.right + offset, hopSize);
        produced = hopSize;
        passedThrough = true;
    }

    //==============================================================================================
    void TrackFrameRenderer::applyLevelVolumePan()
    {
        // The output lags the analysed frame: the level of six and five frames back applies.
        if (frame < levelDelayFrames || mainBuffer->hasBeenCleared() || produced <= 0)
            return;

        // For frame 10 the gain moves from the level of frame 4 to that of frame 5, where frame 11
        // starts, so consecutive frames join without a step.
        const float g1 = levelGain (*source, frame - levelDelayFrames);
        const float g2 = levelGain (*source, std::min (frame - levelDelayFrames + 1, frameCount - 1));
        const auto sides = sideGains (sliders.volume / percent, sliders.pan / percent);

        for (int channel = 0; channel < 2; ++channel)
        {
            const float side = sides[static_cast<size_t> (channel)];
            // The step is the difference divided by the sample count: from 0.5 to 1.0 over 256
            // samples it is about 0.002. The last sample stays one step short of the target, with
            // which the next frame begins.
            applyGainRamp (mainBuffer->getWritePointer (channel), produced, g1 * side, (g2 - g1) * side / static_cast<float> (produced));
        }
    }

    void TrackFrameRenderer::mixHarmonyVoices()
    {
        if (! harmonyJobsStarted)
            return;

        // Waits without a time limit, since the voice buffers may still be written until the jobs
        // have reported.
        resources.harmonyJobsEvent.wait (-1);

        const auto laneIndex = static_cast<size_t> (state.lane);
        // Looks one hop back and one ahead to find the first and last frame of a harmony stretch,
        // which are faded in and out.
        const double before = static_cast<double> (state.position - state.hop) / state.sampleRate;
        const double after = static_cast<double> (state.position + state.hop) / state.sampleRate;
        const bool outsideStart = ! DocumentModel::harmonyRowContains (*timelines, harmonyRow, before);
        const bool outsideEnd = ! DocumentModel::harmonyRowContains (*timelines, harmonyRow, after);
        const auto n = produced;

        for (int32_t i = 0; i < voiceCount; ++i)
        {
            auto& voice = resources.voiceBuffers[laneIndex][static_cast<size_t> (i)];

            // A voice holds delayedLength samples of sound; beyond them it has nothing to add.
            const int32_t count = std::min ({ n, delayedLength(), voice.getNumSamples(), mainBuffer->getNumSamples() });

            if (count <= 0)
                continue;

            if (! voice.hasBeenCleared() && (outsideEnd || outsideStart))
            {
                for (int channel = 0; channel < 2; ++channel)
                {
                    float* samples = voice.getWritePointer (channel);

                    for (int32_t k = 0; k < count; ++k)
                    {
                        // n is above 0 here, because count, which is no larger, has passed the
                        // test above.
                        const float ramp = static_cast<float> (k) / static_cast<float> (n);
                        samples[k] *= outsideEnd ? 1.0f - ramp : ramp;
                    }
                }
            }

            mainBuffer->addFrom (0, 0, voice, 0, 0, count);
            mainBuffer->addFrom (1, 0, voice, 1, 0, count);
        }
    }

    // copyOutput comes first because it sets the count that the limiter runs over.
    void TrackFrameRenderer::writeOutput()
    {
        copyOutput();

        // Whatever the stored data asked for, nothing non-finite or beyond the level a gain can
        // reach leaves the renderer.
        for (int channel = 0; channel < std::min (2, output.getNumChannels()); ++channel)
            limitSamples (output.getWritePointer (channel), *outputCount);
    }

    void TrackFrameRenderer::copyOutput()
    {
        // A synthesised frame is stretched from produced to the delayed frame length: 256 samples
        // may become 300. A frame passed through keeps its hop. The caller's buffer bounds both.
        const int32_t count = std::min (passedThrough ? hopSize : mainVoice.delayedFrameLength, output.getNumSamples());
        const int channels = std::min (2, output.getNumChannels());
        *outputCount = count;
        stretchFrame (*mainBuffer, produced, output, count);

        if (! upperBandExtracted)
            return;

        // Added after the stretch, because the band has a fixed length of its own and is resampled
        // separately. Without enough room for the resampled band it is left out.
        auto& band = resources.upperBandBuffer;
        auto& resampled = resources.upperBandResampled;
        const int32_t bandLength = RenderResources::upperBandLength;

        for (int channel = 0; channel < channels; ++channel)
        {
            if (bandLength == count)
            {
                output.addFrom (channel, 0, band, channel, 0, count);
            }
            else if (count <= resampled.getNumSamples())
            {
                resampleCurveLinear (band.getReadPointer (channel), resampled.getWritePointer (channel), bandLength, count);
                output.addFrom (channel, 0, resampled, channel, 0, count);
            }
        }
    }

    void TrackFrameRenderer::writeSilence()
    {
        // The length comes from the caller, so a negative or too large value is brought into the
        // buffer's range and written back.
        const int32_t count = std::clamp (*outputCount, 0, output.getNumSamples());
        *outputCount = count;

        for (int channel = 0; channel < std::min (2, output.getNumChannels()); ++channel)
            output.clear (channel, 0, count);
    }
}

//==================================================================================================
void renderTrackFrames (const FrameRenderContext& context, juce::AudioBuffer<float>& output, TrackRenderState& state,
                        int32_t clipId, int32_t sourceId, int32_t* outputCount,
                        bool firstAfterJump, bool warmUp, bool realtime)
{
    // The renderer lives for this call only; what a later frame needs is kept in the state and the
    // resources.
    TrackFrameRenderer (context, output, state, outputCount).render (clipId, sourceId, firstAfterJump, warmUp, realtime);
}
