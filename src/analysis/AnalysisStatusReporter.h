#pragma once

#include <atomic>

/** What an analysis job needs of whoever shows a host audio source's analysis state to the host.

    The analysis side owns this interface; the host integration implements it. The status value is
    0 while no analysis is known, 1 when one has finished, and while one runs a base of 2, 4 or 6
    plus the progress; the job changes it only by compare-and-swap, since the host side reads it
    concurrently. Every member is called from the job's pool thread.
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
