#pragma once

#include "resynthesis/RenderParameters.h"

/** The time ruler above the track panel. So far only the cycle range it holds, which it writes into
    the editor's render parameters for the render-ahead: seconds, a negative start meaning no cycle. */
class TimeBar
{
public:
    /** The parameters belong to the editor and outlive the time bar. */
    explicit TimeBar (RenderParameters& parametersToWrite) noexcept : parameters (parametersToWrite) {}

    /** Message thread. */
    void setCycle (float startSeconds, float endSeconds) noexcept   { parameters.setCycle (startSeconds, endSeconds); }

    /** Any thread. */
    float getCycleStart() const noexcept   { return parameters.getCycleStart(); }
    float getCycleEnd() const noexcept     { return parameters.getCycleEnd(); }

    TimeBar (const TimeBar&) = delete;
    TimeBar& operator= (const TimeBar&) = delete;

private:
    RenderParameters& parameters;
};
