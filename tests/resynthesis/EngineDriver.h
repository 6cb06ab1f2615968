#pragma once

#include "resynthesis/ResynthesisEngine.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <vector>

/** Runs an engine over a whole signal the way the track renderer does: per frame the phase
    vocoder, the band analysis and the synthesis, with the lengths of the frames in flight kept in
    a queue that starts with five one-hop frames. Frame lengths are powers of two here, so the
    synthesised blocks need no resampling. Output sample n then stands for input sample
    n + latency() while frames keep one hop. */
struct EngineDriver
{
    struct Frame
    {
        float fundamentalBin = 20.0f;   // cycles per analysis block
        float pitchFactor = 1.0f;
        float formantFactor = 1.0f;
        bool voiced = true;
        bool highVoice = false;
        float phaseOffset = 0.0f;
        int32_t frameLength = 0;        // output samples of this frame; 0 keeps the source hop
        const std::vector<float>* overtoneGains = nullptr;
    };

    explicit EngineDriver (ResynthesisEngine& engineToUse) : engine (engineToUse) {}

    /** The analysis block starts at frame x hop; the played slot is five frames behind the middle
        of the three analysed frames. Double blocks run at twice the rate. */
    int latency (bool doubleBlock = false) const
    {
        const int hop = engine.getHopSize();
        const int single = engine.getBlockSize() / 2 - (engine.getSlotCount() / 2 + 2) * hop - hop / 2;
        return doubleBlock ? 2 * single : single;
    }

    std::vector<float> run (const std::vector<float>& input, const std::function<Frame (int)>& frameAt,
                            bool doubleBlock = false, float rateFactor = 1.0f)
    {
        const int hop = engine.getHopSize();
        const int blockSamples = doubleBlock ? 2 * engine.getBlockSize() : engine.getBlockSize();
        const int sourceHop = doubleBlock ? 2 * hop : hop;
        std::vector<float> output;
        std::vector<float> frameOutput (static_cast<size_t> (4 * engine.getBlockSize()));
        std::deque<int32_t> lengths (5, sourceHop);

        for (int frame = 0; frame * sourceHop + blockSamples <= static_cast<int> (input.size()); ++frame)
        {
            const auto settings = frameAt (frame);
            const int32_t frameLength = settings.frameLength > 0 ? settings.frameLength : sourceHop;
            const float timeRatio = static_cast<float> (frameLength) / static_cast<float> (sourceHop);
            const int32_t blockLength = std::max (sourceHop, frameLength);

            const float* block = input.data() + frame * sourceHop;
            const float* track = engine.phaseVocoderFrame (block, settings.fundamentalBin, settings.pitchFactor, timeRatio,
                                                           blockLength, frame == 0, doubleBlock);
            engine.multiResolutionFrame (block, settings.fundamentalBin, doubleBlock);

            const int32_t delayedLength = lengths.front();
            lengths.pop_front();
            lengths.push_back (blockLength);

            engine.synthesiseFrame (frameOutput.data(), settings.fundamentalBin * settings.pitchFactor, settings.pitchFactor,
                                    settings.formantFactor, blockLength, timeRatio, settings.highVoice, settings.voiced,
                                    rateFactor, delayedLength, track, settings.phaseOffset, settings.overtoneGains);
            output.insert (output.end(), frameOutput.begin(), frameOutput.begin() + delayedLength);
        }

        return output;
    }

    ResynthesisEngine& engine;
};
