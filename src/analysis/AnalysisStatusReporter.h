#pragma once

#include <atomic>

/** The codes of a host audio source's analysis status value. While an analysis runs the value is
    one of the running bases plus the progress (0 to 1); runs alternate between the two run bases,
    so that the host side can tell a new run from the one before. The value itself stays a float,
    which is what the host side reads. */
enum class AnalysisStatus
{
    unknown = 0,       // no analysis known
    finished = 1,
    running = 2,       // a run whose start the job did not mark
    runBase = 4,
    nextRunBase = 6
};

constexpr float toStatusValue (AnalysisStatus status) noexcept { return static_cast<float> (status); }

/** What an analysis job needs of whoever shows a host audio source's analysis state to the host.

    The analysis side owns this interface; the host integration implements it. The status value
    holds an AnalysisStatus code, plus the progress while a run goes on; the job changes it only
    by compare-and-swap, since the host side reads it concurrently. Every member is called from
    the job's pool thread.
*/
class AnalysisStatusReporter
{
public:
    virtual ~AnalysisStatusReporter() = default;

    /** Whether the host asks to be told of model updates (only then does the status value change). */
    virtual bool providesModelUpdateNotifications() const = 0;

    /** The status value of the audio source; never null for a source the reporter knows. */
    virtual std::atomic<float>& analysisStatusOf (void* audioSource) = 0;

    /** Tells the host side that the status values changed since it last synchronised. */
    virtual void markAnalysisProgressUnsynced() = 0;

    /** The progress last published for the source; false when none is recorded. */
    virtual bool getReportedAnalysisProgress (void* audioSource, float& progress) const = 0;
    virtual void setReportedAnalysisProgress (void* audioSource, float progress) = 0;
};
