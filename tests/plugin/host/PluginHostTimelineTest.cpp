#include "HostTransferFixture.h"

#include <cmath>

namespace
{
    // Skip the edges of the clip: its fades and the renderers' start.
    constexpr int edgeSamples = 8 * 512;
    constexpr int widestLag = 4096;

    /** The lag (output later than the voice: positive) at which the output's channel 0 matches the
        voice best, over [from, to) of the voice. */
    int correlationPeakLag (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& voice, int from, int to)
    {
        const auto* out = output.getReadPointer (0);
        const auto* in = voice.getReadPointer (0);
        int best = 0;
        double bestValue = -1.0;

        for (int lag = -widestLag; lag <= widestLag; ++lag)
        {
            double sum = 0.0;
            for (int i = from; i < to; ++i)
                if (i + lag >= 0 && i + lag < output.getNumSamples())
                    sum += (double) in[i] * out[i + lag];

            if (sum > bestValue)
            {
                bestValue = sum;
                best = lag;
            }
        }

        return best;
    }
}

class PluginHostTimeline : public HostTransferFixture {};

// A host that compensates latency starts a roll early by its pre-roll and hands the plug-in
// timeline positions less its playback latency; the VST3 wrapper reports every position before
// the timeline start as 0. The recorded voice must still lie where the host played it, so that
// its render replaces the input sample for sample.
TEST_F (PluginHostTimeline, AVoiceRecordedUnderLatencyAndPreRollPlaysBackAtLagZero)
{
    struct Case { const char* name; int blockSize; int preRoll; int latency; bool split; };
    const Case cases[] = {
        { "buffer 1024, pre-roll 2048, latency 272, cycle split at the start", 1024, 2048, 272, true },
        { "buffer 256, pre-roll 512, latency 80, cycle split at the start", 256, 512, 80, true },
        { "buffer 512, a block across the start", 512, 300, 0, false },
        { "no pre-roll", 512, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const HostRoll roll { c.blockSize, -(int64_t) (c.preRoll - c.latency), c.split };

        juce::String failure;
        auto instance = recordVoice (failure, roll);
        ASSERT_NE (instance, nullptr) << failure;

        const auto output = playTone (*instance, roll);
        const auto& sung = voice();
        const int from = edgeSamples, to = sung.getNumSamples() - edgeSamples;

        EXPECT_EQ (correlationPeakLag (output, sung, from, to), 0);

        const auto difference = differenceEnergy (output, [&] (int i) { return sung.getSample (0, i); }, from, to);
        const auto level = voiceEnergy (from, to);
        ASSERT_GT (level, 0.0);
        EXPECT_LT (10.0 * std::log10 (std::max (difference, 1.0e-30) / level), -90.0) << "the render equals the voice";
    }
}
