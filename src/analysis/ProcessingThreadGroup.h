#pragma once

#include "analysis/ProcessingTarget.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class ProcessingThreadGroup;

/** One registered editor: linked into the due list while it waits, or held by the one thread that
    serves it. */
struct ProcessingClient
{
    ProcessingTarget* owner = nullptr;
    int64_t dueTime = 0;        // milliseconds of the high-resolution counter
    int64_t lastWait = 0;       // what the last service answered
    ProcessingClient* previous = nullptr;
    ProcessingClient* next = nullptr;
    class ProcessingThread* servingThread = nullptr;
};

class ProcessingThread : public juce::Thread
{
public:
    explicit ProcessingThread (ProcessingThreadGroup& owner);
    ~ProcessingThread() override;

    void run() override;
    void wake()     { wakeUp.signal(); }

    /** Asks the thread to exit and waits for it without a time limit. */
    void stop();

    /** Waits for a wake-up or the given time, whichever comes first. */
    void sleepFor (int milliseconds)    { wakeUp.wait (milliseconds); }

private:
    ProcessingThreadGroup& group;
    juce::WaitableEvent wakeUp;
};

/** The process-wide threads that keep every editor's playback rings filled. Each editor is one
    client; min(processors, clients) threads repeatedly serve the client that is due first, and
    sleep when every client has plenty buffered. Any thread may ask for an editor to be served at
    once with requestProcessing. The lock guards only list and map changes, never a service.
*/
class ProcessingThreadGroup
{
public:
    static constexpr int64_t registrationWait = 180;     // ms; also the "well buffered" threshold
    static constexpr int64_t idleWait = 10000;           // ms answered when nothing renders
    static constexpr int shortSleep = 5;                 // ms between passes when all are well buffered
    static constexpr int longSleep = 100;                // ms between passes when nothing renders
    static constexpr auto threadPriority = juce::Thread::Priority::normal;   // the middle of the scale

    /** Runs min(processors, clients) threads; 0 processors runs none (the lists still work). */
    explicit ProcessingThreadGroup (int numLogicalProcessors = juce::SystemStats::getNumCpus());
    virtual ~ProcessingThreadGroup();

    /** Registers an editor (its constructor does) and adjusts the thread count. */
    void addClient (ProcessingTarget& editor);

    /** Unregisters an editor before anything of it is freed: every thread is stopped first, so none
        is inside its render-ahead when its client disappears. Message thread only. */
    void removeClient (ProcessingTarget& editor);

    /** Moves an idle, well-buffered client to the front and wakes every thread. Any thread. */
    void requestProcessing (ProcessingTarget& editor);

    int getNumThreads() const;
    int getNumClients() const;

    /** Order of the due list, head first (for inspection). */
    std::vector<ProcessingTarget*> dueOrder() const;

    /** The client's state (copied under the lock), or a default client when not registered. */
    ProcessingClient clientState (const ProcessingTarget& editor) const;

protected:
    /** The pause between passes; tests override it to watch the sleeps without waiting. */
    virtual void sleepBetweenPasses (ProcessingThread& thread, int milliseconds);

    /** The high-resolution millisecond counter, rounded. */
    virtual int64_t now() const;

    /** One service by the given thread: the head of the due list renders ahead; returns its wait. */
    int64_t serveOne (ProcessingThread& thread);

private:
    friend class ProcessingThread;

    void runPasses (ProcessingThread& thread);
    void updateThreadCount();
    std::vector<ProcessingThread*> currentThreads() const;
    void stopAllThreads();
    void startAllThreads();
    void insertProcessingClient (ProcessingClient& client);
    void removeProcessingClient (ProcessingClient& client);

    const int numProcessors;
    mutable juce::CriticalSection lock;
    std::map<const ProcessingTarget*, std::unique_ptr<ProcessingClient>> clients;
    ProcessingClient* dueList = nullptr;
    std::deque<std::unique_ptr<ProcessingThread>> threads;

    JUCE_DECLARE_NON_COPYABLE (ProcessingThreadGroup)
};
