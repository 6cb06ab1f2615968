/*
 * Imitates the document reads of a render pass, once or repeatedly on a thread of its own, while a
 * test edits the session. Each pass adds the values to a sink and checks the edit counters; the
 * loop publishes both through atomics that the test may read at any time.
 */
#include "RendererReadThread.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "session/EditingSession.h"

bool readLikeARenderer (EditingSession& session, float& sink)
{
    // Held until the function returns, so the harmony timelines are read under it too.
    const juce::ScopedLock pass (session.renderLockA);
    bool countersValid = true;

    for (const auto& entry : session.model.getClips())
    {
        const auto& clip = *entry.second;
        const auto* source = clip.source();

        if (source == nullptr)
            continue;

        for (int32_t f = 0; f < source->frameCount(); ++f)
        {
            const auto i = static_cast<size_t> (f);
            countersValid = countersValid && source->frameEditCounts[i] >= 0;

            // Frames that need no render skip the curves, but their counters and overtones are
            // still read.
            if (source->frameNeedsRender (f))
                sink += source->pitch[i] - source->originalPitch[i] + source->level[i] * source->gain[i]
                      + source->formantShift[i] + source->frameTimes[i] + static_cast<float> (source->frameHops[i]);

            for (const auto& overtone : source->overtoneMagnitudes)
                sink += overtone[i];
        }

        sink += clip.timeAtFrame (7) + static_cast<float> (clip.frameAtTime (0.2f)) + clip.timeOffset()
              + static_cast<float> (clip.end) + source->timeShift.load();
    }

    for (const auto& timeline : *session.model.harmonyTimelinesForRendering())
        for (const auto& range : timeline)
            sink += range.end - range.start;

    return countersValid;
}

//==============================================================================
RendererReadThread::RendererReadThread (EditingSession& sessionToRead, ExtraRead extra)
    : session (sessionToRead), extraRead (std::move (extra)), thread ([this] { run(); })
{
}

RendererReadThread::~RendererReadThread()
{
    stop();
}

void RendererReadThread::stop()
{
    stopping.store (true);

    // False after an earlier stop(), which lets the destructor call it again.
    if (thread.joinable())
        thread.join();
}

// The thread is the last member declared, so the flags and counter used here are initialised
// before it starts.
void RendererReadThread::run()
{
    float sink = 0.0f;

    while (! stopping.load())
    {
        // Only ever lowered: one bad pass marks the whole run.
        if (! readLikeARenderer (session, sink))
            countersValid.store (false);

        // Render lock A has been released by now.
        if (extraRead)
            sink += extraRead (session);

        sinkOut.store (sink);
        // Counted last, once the pass has stored its results.
        passCount.increment();
    }
}
