/*
 * Times the forward transform on seeded noise for a range of sizes; the transform and its buffers
 * are made before the timed loop, so only the transform itself is measured.
 */
#include "analysis/ComplexFft.h"

#include "support/SeededRandom.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    void forwardTransform (benchmark::State& state)
    {
        const auto size = static_cast<int32_t> (state.range (0));
        // A power of two shares no bit with its predecessor: 256 & 255 is 0, while 5120 & 5119 is
        // 4096, so 5120 gets the discrete transform.
        const bool fast = (size & (size - 1)) == 0;
        const ComplexFft fft (size, fast);

        SeededRandom random (7);
        std::vector<float> re (static_cast<size_t> (size)), im (re.size()), outRe (re.size()), outIm (re.size());
        for (auto& v : re)
            v = static_cast<float> (random.uniform (-1.0, 1.0));

        for (auto _ : state)
        {
            fft.forward (re.data(), im.data(), outRe.data(), outIm.data());
            benchmark::DoNotOptimize (outRe.data());
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * size);
        state.SetLabel (fast ? "fast" : "discrete");
    }
}

// Every power of two from 256 to 16384, and the discrete sizes of the analysis.
BENCHMARK (forwardTransform)->RangeMultiplier (2)->Range (256, 16384);
BENCHMARK (forwardTransform)->Arg (5120)->Arg (10240);
