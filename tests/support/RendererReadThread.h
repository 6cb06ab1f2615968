#pragma once

#include "support/PassCounter.h"

#include <atomic>
#include <functional>
#include <thread>

class EditingSession;

/** What a render pass reads of the document while edits run, as the processing threads read it:
    under render lock A, every curve through relaxed loads, the counters and dirty range through
    frameNeedsRender, the clip times and the published harmony timelines. Adds what it read to the sink and
    returns false when it saw a negative edit counter. */
bool readLikeARenderer (EditingSession& session, float& sink);

/** A processing thread that reads the session's document pass after pass (readLikeARenderer, then
    whatever else a test asks for) from construction until stop() or destruction, and keeps what
    it saw: the passes made, whether every edit counter stayed at 0 or above, and the sum of what
    it read, which stays finite while the curves hold numbers. */
class RendererReadThread
{
public:
    /** Returns what it read, added to the sink; runs under nothing but the locks it takes itself. */
    using ExtraRead = std::function<float (EditingSession&)>;

    explicit RendererReadThread (EditingSession& session, ExtraRead extraRead = {});
    ~RendererReadThread();

    /** Waits until the thread has made the given number of passes; false when it seems stuck. */
    bool waitForPasses (int64_t count) const    { return passCount.waitFor (count); }

    /** Ends the passes and joins the thread; what it saw is final afterwards. */
    void stop();

    int64_t passes() const                      { return passCount.get(); }
    bool countersStayedValid() const            { return countersValid.load(); }
    float sink() const                          { return sinkOut.load(); }

private:
    void run();

    EditingSession& session;
    const ExtraRead extraRead;
    PassCounter passCount;
    std::atomic<bool> stopping { false };
    std::atomic<bool> countersValid { true };
    std::atomic<float> sinkOut { 0.0f };
    std::thread thread;
};
