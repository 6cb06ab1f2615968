#pragma once

#include "resynthesis/ResynthesisEngine.h"

#include <cmath>
#include <functional>
#include <vector>

/** Runs an engine over a whole signal the way the track renderer does for unchanged frame lengths:
    per frame the phase vocoder, the band analysis and the synthesis, one hop of output per call.
    Output sample n then stands for input sample n + latency(). */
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
        const std::vector<float>* overtoneGains = nullptr;
    };

    explicit EngineDriver (ResynthesisEngine& engineToUse) : engine (engineToUse) {}

    /** The analysis block starts at frame x hop; the played slot is five frames behind the middle of
        the three analysed frames. */
    int latency() const
    {
        const int hop = engine.getHopSize();
        return engine.getBlockSize() / 2 - (engine.getSlotCount() / 2 + 2) * hop - hop / 2;
    }

    std::vector<float> run (const std::vector<float>& input, const std::function<Frame (int)>& frameAt,
                            bool doubleBlock = false, float rateFactor = 1.0f)
    {
        const int hop = engine.getHopSize();
        const int blockLength = doubleBlock ? 2 * engine.getBlockSize() : engine.getBlockSize();
        std::vector<float> output;
        std::vector<float> frameOutput (static_cast<size_t> (4 * engine.getBlockSize()));
        const int inputHop = doubleBlock ? 2 * hop : hop;

        for (int frame = 0; frame * inputHop + blockLength <= static_cast<int> (input.size()); ++frame)
        {
            const auto settings = frameAt (frame);
            const float* block = input.data() + frame * inputHop;
            const float* track = engine.phaseVocoderFrame (block, settings.fundamentalBin, settings.pitchFactor, 1.0f, hop,
                                                           frame == 0, doubleBlock);
            engine.multiResolutionFrame (block, settings.fundamentalBin, doubleBlock);
            engine.synthesiseFrame (frameOutput.data(), settings.fundamentalBin * settings.pitchFactor, settings.pitchFactor,
                                    settings.formantFactor, hop, 1.0f, settings.highVoice, settings.voiced, rateFactor, hop,
                                    track, settings.phaseOffset, settings.overtoneGains);
            output.insert (output.end(), frameOutput.begin(), frameOutput.begin() + hop);
        }

        return output;
    }

    ResynthesisEngine& engine;
};
