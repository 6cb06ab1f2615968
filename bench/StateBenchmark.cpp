// Writing and reading the stored state of one long source through the container: time per
// round, the container's size and the heap's peak above its level before the step.

#include "support/AnalysisResultFixtures.h"

#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "persistence/SerializationInputStream.h"
#include "persistence/SerializationOutputStream.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>

namespace
{
    // Atomic because allocations come from several threads. Both counters are
    // constant-initialised, so allocations made before main already find them ready.
    std::atomic<int64_t> heapInUse { 0 };
    std::atomic<int64_t> heapPeak { 0 };

    // Counts the usable size of the block, not the size asked for, because that is what free can
    // look up and subtract again. A failed exchange reloads peak, so the loop ends as soon as
    // another thread has stored a higher value.
    void noteAllocation (void* block)
    {
        if (block == nullptr)
            return;
        const auto now = heapInUse += static_cast<int64_t> (malloc_usable_size (block));
        auto peak = heapPeak.load();
        while (now > peak && ! heapPeak.compare_exchange_weak (peak, now)) {}
    }

    /** Resets the peak to the current level and answers how far the heap rose above it. */
    class PeakHeap
    {
    public:
        // The peak is one global value, so only one measurement can run at a time. With 50 MB in
        // use at the start and a highest level of 80 MB, rise() answers 30 MB, even if the heap
        // has since shrunk.
        PeakHeap() : base (heapInUse.load()) { heapPeak = base; }
        int64_t rise() const { return heapPeak.load() - base; }

    private:
        int64_t base;
    };

    constexpr double hopSeconds = 256.0 / 44100.0;

    struct Document
    {
        DocumentModel model { nullptr };

        explicit Document (int minutes)
        {
            model.initTables();
            // One frame per hop, rounded down: 10 minutes give 600 * 44100 / 256 = 103359 frames.
            const auto frames = static_cast<int32_t> (minutes * 60.0 / hopSeconds);
            const auto id = model.addSource (SourceData (nullptr, 1, makeRandomResult (7, frames), 440.0f));
            model.addClip (id, 0.0, minutes * 60.0, 0.0, minutes * 60.0, 1.0, "Take");
        }
    };

    juce::MemoryBlock containerOf (const DocumentModel& model)
    {
        juce::MemoryOutputStream target;
        {
            // The inner scope destroys the stream before the block is taken, so anything its
            // destructor writes is included.
            SerializationOutputStream out (&target);
            model.write (out, false);
        }
        return target.getMemoryBlock();
    }

    void writeState (benchmark::State& state)
    {
        const Document document (static_cast<int> (state.range (0)));
        int64_t bytes = 0, peak = 0;

        for (auto _ : state)
        {
            // Made after the document, whose own memory is thus left out of the rise. The finished
            // container is still counted.
            const PeakHeap heap;
            const auto block = containerOf (document.model);
            bytes = static_cast<int64_t> (block.getSize());
            peak = std::max (peak, heap.rise());
        }

        state.counters["container MB"] = static_cast<double> (bytes) / 1.0e6;
        state.counters["peak heap MB"] = static_cast<double> (peak) / 1.0e6;
    }

    void readState (benchmark::State& state)
    {
        const Document document (static_cast<int> (state.range (0)));
        const auto block = containerOf (document.model);
        int64_t peak = 0;

        for (auto _ : state)
        {
            const PeakHeap heap;
            // Reads the block in place without a copy, which would otherwise add the container's
            // size to the peak.
            juce::MemoryInputStream source (block, false);
            SerializationInputStream in (source);
            DocumentModel model (nullptr);
            benchmark::DoNotOptimize (model.read (in, 1, {}));
            peak = std::max (peak, heap.rise());
        }

        state.counters["peak heap MB"] = static_cast<double> (peak) / 1.0e6;
    }
}

// Every allocation goes through malloc (operator new and the framework's blocks alike): counting
// here sees them all.
extern "C"
{
    // The C library's own entry points. The replacements below have to call these, since calling
    // malloc from malloc would recurse.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        void* block = __libc_malloc (size);
        noteAllocation (block);
        return block;
    }

    void* calloc (size_t count, size_t size)
    {
        void* block = __libc_calloc (count, size);
        noteAllocation (block);
        return block;
    }

    void* realloc (void* old, size_t size)
    {
        // The old size has to be read first, as the block may be gone after the call.
        const auto before = old != nullptr ? static_cast<int64_t> (malloc_usable_size (old)) : 0;
        void* block = __libc_realloc (old, size);

        // A failed realloc leaves the old block allocated, so its size stays counted. A size of 0
        // frees the block and may return null, so there it is subtracted.
        if (block != nullptr || size == 0)
            heapInUse -= before;

        noteAllocation (block);
        return block;
    }

    // The size is looked up while the block is still valid, before it is released.
    void free (void* block)
    {
        if (block != nullptr)
            heapInUse -= static_cast<int64_t> (malloc_usable_size (block));
        __libc_free (block);
    }
}

// Minutes of source.
BENCHMARK (writeState)->Arg (10)->Arg (60)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (readState)->Arg (10)->Arg (60)->Unit (benchmark::kMillisecond)->Iterations (3);
