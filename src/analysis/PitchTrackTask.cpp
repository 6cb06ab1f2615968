/*
 * Queues pitch analyses, runs them as jobs on the global thread pool, shows their progress in the
 * registered editors and keeps the finished results by source id. Requests wait in pendingRequests
 * until startPendingPitchTrackJobs() turns them into jobs; a timer then calls updateProgress(),
 * which refreshes the overlays and deletes jobs that have left the pool. jobLock guards requests,
 * jobs and overlays, while resultLock guards results and their readers, so storing or reading a
 * result does not wait for job handling. Code that needs both takes jobLock first.
 */
#include "PitchTrackTask.h"

#include "analysis/GlobalThreadPool.h"
#include "analysis/PitchTrackEditor.h"
#include "analysis/PitchTrackThreadJob.h"

#include <algorithm>

std::atomic<PitchTrackTask*> PitchTrackTask::instance { nullptr };

namespace
{
    const char* const overlayTitle = "Detecting Notes...";
    const char* const overlayText = "Waiting...";

    int64_t lengthOf (const PitchTrackThreadJob& job)
    {
        return job.getSourceLength();
    }
}

PitchTrackTask::PitchTrackTask() = default;

PitchTrackTask::~PitchTrackTask()
{
    // Stopped before anything is torn down, so that no timer callback reaches a partly destroyed
    // object.
    stopTimer();
    const juce::ScopedLock sl (jobLock);

    pendingRequests.clear();

    // The pool does not own these jobs, so each one has to leave it before clear() destroys the
    // object.
    for (auto& job : runningJobs)
        removeJobFromGlobalThreadPool (job.get());

    runningJobs.clear();

    for (auto& [editor, overlay] : progressOverlays)
        editor->hideAnalysisProgress();

    progressOverlays.clear();
}

PitchTrackTask* PitchTrackTask::createInstance()
{
    if (instance.load() == nullptr)
        instance = new PitchTrackTask();
    return instance.load();
}

void PitchTrackTask::deleteInstance()
{
    // The pointer is swapped out before the destructor runs, so getInstance() already returns null
    // while the jobs are being removed. Without an instance this deletes null, which does nothing.
    delete instance.exchange (nullptr);
}

PitchTrackTask* PitchTrackTask::getInstance() noexcept
{
    return instance.load();
}

PitchTrackTask::ResultPointer PitchTrackTask::emptyResult()
{
    // One shared object stands for "no result", so callers can dereference what
    // getPitchTrackResult() returns without a null check.
    static const ResultPointer empty = std::make_shared<const PitchTrackResult>();
    return empty;
}

//==============================================================================
void PitchTrackTask::addEditor (PitchTrackEditor& editor)
{
    const juce::ScopedLock sl (jobLock);
    // Adding an editor that is already registered leaves its overlay state untouched.
    progressOverlays.emplace (&editor, Overlay {});
}

void PitchTrackTask::removeEditor (PitchTrackEditor& editor)
{
    const juce::ScopedLock sl (jobLock);

    if (progressOverlays.erase (&editor) > 0)
        editor.hideAnalysisProgress();
}

void PitchTrackTask::queuePitchTrackRequest (const PitchTrackResult& request, AnalysisStatusReporter* status)
{
    const juce::ScopedLock sl (jobLock);
    pendingRequests.push_back ({ request, nullptr, status });
}

void PitchTrackTask::queuePitchTrackRequest (const PitchTrackResult& request,
                                             std::unique_ptr<juce::AudioFormatReader> readerToOwn,
                                             AnalysisStatusReporter* status)
{
    auto owned = request;
    // The request carries the plain pointer while the queue entry owns the reader. Moving the
    // unique_ptr does not move the reader, so the pointer stays valid for as long as that owner
    // lives.
    owned.reader = readerToOwn.get();

    const juce::ScopedLock sl (jobLock);
    pendingRequests.push_back ({ std::move (owned), std::move (readerToOwn), status });
}

void PitchTrackTask::startPendingPitchTrackJobs()
{
    const juce::ScopedLock sl (jobLock);

    if (pendingRequests.empty())
    {
        // With nothing to analyse no timer is started and no job will report back, so the editors
        // are told at once to pick up results that already exist.
        for (auto& [editor, overlay] : progressOverlays)
            editor->refreshAfterPitchTracking();
        return;
    }

    for (auto& pending : pendingRequests)
    {
        // A request that came with its reader passes the ownership on to the job; the entry left
        // in pendingRequests is an empty shell until the clear() below.
        runningJobs.push_back (pending.ownedReader != nullptr
                                   ? std::make_unique<PitchTrackThreadJob> (this, pending.request,
                                                                            std::move (pending.ownedReader), pending.status)
                                   : std::make_unique<PitchTrackThreadJob> (this, pending.request, pending.status));
        addJobOwnedByCallerToGlobalThreadPool (*runningJobs.back(), true);
    }

    pendingRequests.clear();

    // Timer callbacks arrive through the message loop, so none is started without a
    // MessageManager. Finished jobs then stay in runningJobs until updateProgress(), a
    // cancellation or the destructor removes them.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (timerPeriodMs);
}

void PitchTrackTask::addResult (const PitchTrackResult& result)
{
    addResult (result, nullptr);
}

void PitchTrackTask::addResult (const PitchTrackResult& result, std::unique_ptr<juce::AudioFormatReader> readerToHandOver)
{
    // The copy is made before the lock is taken, which keeps the locked part down to moving
    // pointers.
    auto stored = std::make_shared<PitchTrackResult> (result);

    // A host source's reader belongs to the job that read it; one to hand over is named by no
    // stored result, so that no copy of one outlives it.
    if (stored->audioSource != nullptr || readerToHandOver != nullptr)
        stored->reader = nullptr;

    // Declared outside the locked block so that they outlive it. Destroying an old result or
    // closing a reader may take time, and other threads should not wait for that.
    ResultPointer previous;
    std::unique_ptr<juce::AudioFormatReader> previousReader;
    {
        const juce::ScopedLock sl (resultLock);
        auto& slot = results[stored->sourceId];
        previous = std::move (slot);
        slot = std::move (stored);

        // The old reader goes even when no new one is handed over; otherwise takeResultReader()
        // could return a reader that belongs to the replaced result.
        if (const auto known = resultReaders.find (result.sourceId); known != resultReaders.end())
        {
            previousReader = std::move (known->second);
            resultReaders.erase (known);
        }

        if (readerToHandOver != nullptr)
            resultReaders[result.sourceId] = std::move (readerToHandOver);
    }
    // previous and previousReader are released here, outside the lock.
}

bool PitchTrackTask::hasPitchTrackResult (const juce::String& sourceId) const
{
    const juce::ScopedLock sl (resultLock);
    return results.find (sourceId) != results.end();
}

PitchTrackTask::ResultPointer PitchTrackTask::getPitchTrackResult (const juce::String& sourceId) const
{
    const juce::ScopedLock sl (resultLock);
    const auto found = results.find (sourceId);
    // The caller shares ownership, so the result it receives stays valid if addResult() replaces
    // the entry later.
    return found != results.end() ? found->second : emptyResult();
}

std::unique_ptr<juce::AudioFormatReader> PitchTrackTask::takeResultReader (const juce::String& sourceId)
{
    const juce::ScopedLock sl (resultLock);
    const auto found = resultReaders.find (sourceId);

    if (found == resultReaders.end())
        return nullptr;

    // Ownership leaves with the first call; a second call for the same source gets null until
    // another reader is handed over. The stored result itself remains.
    auto reader = std::move (found->second);
    resultReaders.erase (found);
    return reader;
}

// The caller must hold jobLock and pass a valid index. The job leaves the list first, then the
// pool, and is destroyed last, because the pool refers to it without owning it. Later jobs move
// down by one index, which matters to loops that delete.
void PitchTrackTask::deleteJob (size_t index)
{
    auto job = std::move (runningJobs[index]);
    runningJobs.erase (runningJobs.begin() + static_cast<std::ptrdiff_t> (index));
    removeJobFromGlobalThreadPool (job.get());
    job.reset();
}

bool PitchTrackTask::cancelPitchTrackJob (const juce::String& sourceId, HostObject documentController)
{
    const juce::ScopedLock sl (jobLock);
    const auto matches = [&] (const PitchTrackResult& request)
    {
        return request.sourceId == sourceId && request.documentController == documentController;
    };

    const auto queued = std::remove_if (pendingRequests.begin(), pendingRequests.end(),
                                        [&] (const PendingRequest& p) { return matches (p.request); });
    // Has to be worked out before the erase, which invalidates the iterator.
    bool withdrawn = queued != pendingRequests.end();
    pendingRequests.erase (queued, pendingRequests.end());

    for (size_t i = 0; i < runningJobs.size(); ++i)
    {
        // A source can be queued again while an earlier job for it still runs, so running jobs are
        // checked even if a request was withdrawn. The loop returns after its first deletion and
        // therefore never uses a shifted index.
        if (matches (runningJobs[i]->getResult()))
        {
            deleteJob (i);
            return true;
        }
    }

    return withdrawn;
}

void PitchTrackTask::cancelJobsOfController (HostObject documentController)
{
    const juce::ScopedLock sl (jobLock);

    pendingRequests.erase (std::remove_if (pendingRequests.begin(), pendingRequests.end(),
                                           [documentController] (const PendingRequest& p)
                                           { return p.request.documentController == documentController; }),
                           pendingRequests.end());

    // Runs backwards so that a deletion shifts only jobs already visited. With three jobs, i takes
    // the values 2, 1 and 0; with none, the body is not entered.
    for (size_t i = runningJobs.size(); i-- > 0;)
        if (runningJobs[i]->getResult().documentController == documentController)
            deleteJob (i);
}

void PitchTrackTask::renameAnalysisSource (const juce::String& oldId, const juce::String& newId,
                                   HostObject documentController)
{
    // Both locks are held here, jobLock outermost. Any other code that needs both must keep this
    // order, or two threads could wait for each other.
    const juce::ScopedLock jobs (jobLock);
    {
        const juce::ScopedLock sl (resultLock);
        const auto old = results.find (oldId);

        // A result already stored under the new id wins; the old one then stays under its old id.
        if (old != results.end() && results.count (newId) == 0)
        {
            // Stored results are shared as constant objects, so the id is changed in a copy.
            // Anyone still holding the old pointer continues to see the old id.
            auto renamed = std::make_shared<PitchTrackResult> (*old->second);
            renamed->sourceId = newId;
            results.erase (old);
            results.emplace (newId, std::move (renamed));
        }
    }

    for (auto& pending : pendingRequests)
        if (pending.request.documentController == documentController && pending.request.sourceId == oldId)
            pending.request.sourceId = newId;
}

void PitchTrackTask::cancelJobsOfOwner (const DocumentOwner* owner)
{
    const juce::ScopedLock sl (jobLock);

    for (size_t i = runningJobs.size(); i-- > 0;)
        if (runningJobs[i]->getResult().owner == owner)
            deleteJob (i);
}

int PitchTrackTask::getNumRunningJobs() const
{
    const juce::ScopedLock sl (jobLock);
    return static_cast<int> (runningJobs.size());
}

int PitchTrackTask::getNumPendingRequests() const
{
    const juce::ScopedLock sl (jobLock);
    return static_cast<int> (pendingRequests.size());
}

double PitchTrackTask::getOverlayProgress (const PitchTrackEditor& editor) const
{
    const juce::ScopedLock sl (jobLock);
    // The cast only matches the map's key type; the editor is looked up, not changed.
    const auto found = progressOverlays.find (const_cast<PitchTrackEditor*> (&editor));
    return found != progressOverlays.end() ? found->second.progress : -1.0;
}

// Weights each job's progress by its source length. With 100 already done and one job of length
// 300 at 0.5, the total is 400 and the result 0.25 + 0.75 * 0.5 = 0.625. An empty total and a
// progress of exactly 0 both give -1, which the overlay shows as the indeterminate bar.
double PitchTrackTask::weightedProgress (int64_t doneLength, const std::vector<std::pair<int64_t, double>>& running)
{
    int64_t total = doneLength;

    for (const auto& entry : running)
        total += entry.first;

    if (total <= 0)
        return -1.0;

    double progress = double (doneLength) / double (total);

    for (const auto& [length, jobProgress] : running)
        progress += double (length) / double (total) * jobProgress;

    return progress == 0.0 ? -1.0 : progress;
}

//==============================================================================
void PitchTrackTask::timerCallback()
{
    updateProgress();
}

void PitchTrackTask::refreshEditor (PitchTrackEditor& editor, Overlay& overlay)
{
    editor.hideAnalysisProgress();
    editor.refreshAfterPitchTracking();
    // Progress starts from zero for the next batch, and its overlay may take the focus again.
    overlay.doneLength = 0;
    overlay.shown = false;
}

void PitchTrackTask::updateProgress()
{
    const juce::ScopedLock sl (jobLock);

    // The editors are called with jobLock held and while the map is being iterated, so an editor
    // must not unregister itself from inside these calls.
    for (auto& [editor, overlay] : progressOverlays)
    {
        std::vector<std::pair<int64_t, double>> running;

        for (const auto& job : runningJobs)
        {
            if (! editor->isSourceOpen (job->getResult().sourceId))
                continue;

            const auto length = lengthOf (*job);

            if (isJobInGlobalThreadPool (job.get()))
            {
                running.emplace_back (length, job->getProgress());
            }
            else
            {
                // Each finished job is added once per editor, because the loop further down
                // deletes it in this same pass. If it stayed in the list, its length would be
                // added again at every tick.
                overlay.doneLength += length;
            }
        }

        const double progress = weightedProgress (overlay.doneLength, running);

        // This also holds for an editor that shows none of the sources being analysed, so such an
        // editor is refreshed at every tick while other jobs run.
        if (running.empty())
        {
            refreshEditor (*editor, overlay);
            continue;
        }

        overlay.progress = progress;
        // shown is set only once the editor was on screen, so an overlay first displayed while
        // hidden still takes the focus when the editor appears.
        const bool takeFocus = ! overlay.shown && editor->isOnScreen();
        editor->showAnalysisProgress (overlayTitle, overlayText, progress, takeFocus);

        if (takeFocus)
            overlay.shown = true;
    }

    // Comes after the editor loop, which still needs the finished jobs for their source ids and
    // lengths.
    for (size_t i = runningJobs.size(); i-- > 0;)
        if (! isJobInGlobalThreadPool (runningJobs[i].get()))   // left the pool only after its run returned
            deleteJob (i);

    // A job may leave the pool between the two loops and so have been shown as running above. This
    // last refresh hides its overlay and delivers its result before the timer stops;
    // startPendingPitchTrackJobs() starts the timer again.
    if (runningJobs.empty())
    {
        for (auto& [editor, overlay] : progressOverlays)
            refreshEditor (*editor, overlay);

        stopTimer();
    }
}

//==============================================================================
PitchTrackTask::ResultPointer getPitchTrackResult (const juce::String& sourceId)
{
    // These free functions also work before createInstance() and after deleteInstance(): without a
    // task they answer with the empty result, false or null.
    if (auto* task = PitchTrackTask::getInstance())
        return task->getPitchTrackResult (sourceId);
    return PitchTrackTask::emptyResult();
}

bool hasPitchTrackResult (const juce::String& sourceId)
{
    if (auto* task = PitchTrackTask::getInstance())
        return task->hasPitchTrackResult (sourceId);
    return false;
}

std::unique_ptr<juce::AudioFormatReader> takePitchTrackResultReader (const juce::String& sourceId)
{
    if (auto* task = PitchTrackTask::getInstance())
        return task->takeResultReader (sourceId);
    return nullptr;
}
