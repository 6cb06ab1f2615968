#pragma once

#include "model/PitchTrackResult.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <vector>

class AnalysisStatusReporter;
class PitchTrackEditor;
class PitchTrackThreadJob;

/** The process-wide queue of pitch analyses and the store of their results.

    Requests become PitchTrackThreadJobs on the GlobalThreadPool (as limited jobs the task owns);
    a timer on the message thread shows each editor the weighted progress of the analyses of the
    sources it has open, deletes finished jobs (which admits waiting ones) and tells editors when
    their analyses are done.

    Results are shared, immutable records: one handed out stays valid while another analysis of the
    same source replaces it in the map. Locks: jobLock (jobs, requests, overlays) may be held while
    resultLock is taken, never the other way round; a finishing job takes only resultLock.
*/
class PitchTrackTask : private juce::Timer
{
public:
    using ResultPointer = std::shared_ptr<const PitchTrackResult>;

    PitchTrackTask();
    ~PitchTrackTask() override;

    static PitchTrackTask* createInstance();
    static void deleteInstance();
    static PitchTrackTask* getInstance() noexcept;

    /** One overlay per editor, from its construction to its destruction (message thread). */
    void addEditor (PitchTrackEditor& editor);
    void removeEditor (PitchTrackEditor& editor);

    /** Queues a copy of the request (reader, audioSource, sourceId, documentController and owner
        set); its reader belongs to the caller and outlives the analysis. status is the host side's
        analysis state, null without a host. */
    void queuePitchTrackRequest (const PitchTrackResult& request, AnalysisStatusReporter* status = nullptr);

    /** The same for a reader that the analysis owns from now on (it becomes the request's reader). */
    void queuePitchTrackRequest (const PitchTrackResult& request, std::unique_ptr<juce::AudioFormatReader> readerToOwn,
                                 AnalysisStatusReporter* status = nullptr);

    /** Turns every queued request into a job on the pool; with none, refreshes every editor. */
    void startPendingPitchTrackJobs();

    /** Stores a finished analysis under its source identifier, replacing an earlier one (any thread). */
    void addResult (const PitchTrackResult& result);

    /** The same with the reader the analysis read, kept for takeResultReader; the stored result
        itself then names no reader. */
    void addResult (const PitchTrackResult& result, std::unique_ptr<juce::AudioFormatReader> readerToHandOver);

    bool hasPitchTrackResult (const juce::String& sourceId) const;

    /** The stored result, or the empty result; never null. */
    ResultPointer getPitchTrackResult (const juce::String& sourceId) const;

    /** Hands over the reader kept with a stored file result once: the first caller receives it
        and owns it, later callers get null (they open their own). Null as well for a result
        stored without a reader to hand over. */
    std::unique_ptr<juce::AudioFormatReader> takeResultReader (const juce::String& sourceId);

    /** Withdraws the queued requests of the source and controller, and removes (waiting for it
        when it runs) and deletes their first job; whether anything was withdrawn. */
    bool cancelPitchTrackJob (const juce::String& sourceId, HostObject documentController);

    /** Withdraws every request and job of the controller, waiting for running ones to stop (its
        destruction: the readers they use go next). */
    void cancelJobsOfController (HostObject documentController);

    /** The host renamed a source: a result stored under the old identifier moves to the new one
        unless that has one already; queued requests of the controller follow. */
    void renameAnalysisSource (const juce::String& oldId, const juce::String& newId, HostObject documentController);

    /** Deletes every job whose request names the editor as its owner (from the editor's destructor). */
    void cancelJobsOfOwner (const DocumentOwner* owner);

    /** One timer step; public so that it can run without a message loop. */
    void updateProgress();

    int getNumRunningJobs() const;
    int getNumPendingRequests() const;

    /** The progress an editor's overlay shows now (-1 for the indeterminate bar). */
    double getOverlayProgress (const PitchTrackEditor& editor) const;

    static ResultPointer emptyResult();

    /** The bar of an editor: finished length plus each running length weighted by its progress,
        over the total; -1 (the indeterminate bar) for nothing at all or for exactly 0. */
    static double weightedProgress (int64_t doneLength, const std::vector<std::pair<int64_t, double>>& running);

    static constexpr int timerPeriodMs = 100;

private:
    struct PendingRequest
    {
        PitchTrackResult request;
        std::unique_ptr<juce::AudioFormatReader> ownedReader;   // null when the caller keeps it
        AnalysisStatusReporter* status = nullptr;
    };

    struct Overlay
    {
        double progress = -1.0;
        int64_t doneLength = 0;
        bool shown = false;
    };

    void timerCallback() override;
    void refreshEditor (PitchTrackEditor& editor, Overlay& overlay);
    void deleteJob (size_t index);

    std::map<PitchTrackEditor*, Overlay> progressOverlays;
    std::vector<std::unique_ptr<PitchTrackThreadJob>> runningJobs;
    juce::CriticalSection resultLock;
    juce::CriticalSection jobLock;
    std::vector<PendingRequest> pendingRequests;
    std::map<juce::String, ResultPointer> results;
    std::map<juce::String, std::unique_ptr<juce::AudioFormatReader>> resultReaders;   // resultLock, until taken

    static std::atomic<PitchTrackTask*> instance;

    JUCE_DECLARE_NON_COPYABLE (PitchTrackTask)
};

/** The process-wide task's result for the source, or the empty result without a task. */
PitchTrackTask::ResultPointer getPitchTrackResult (const juce::String& sourceId);
bool hasPitchTrackResult (const juce::String& sourceId);

/** The process-wide task's reader hand-over (PitchTrackTask::takeResultReader); null without a task. */
std::unique_ptr<juce::AudioFormatReader> takePitchTrackResultReader (const juce::String& sourceId);
