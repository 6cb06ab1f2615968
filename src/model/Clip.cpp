/*
 * Maps between timeline seconds and source frames by way of source time, using start, sourceStart,
 * the stretch and the source's time shift. timeAtFrame and frameAtTime are inverses up to the
 * nearest frame, and the update methods use them to keep the frame range and end times in step.
 * The source is looked up by its id on each call, and a missing one gives neutral results such as
 * 0.
 */
#include "Clip.h"

#include "model/DocumentModel.h"
#include "model/NearestIndex.h"
#include "model/SourceData.h"

#include <algorithm>

Clip::Clip (DocumentModel* owningModel, int32_t sourceIdToPlay, double startTime, double endTime_,
            double sourceStartTime, double sourceEndTime, double stretchFactor, const juce::String& clipName)
    : owner (owningModel), sourceId (sourceIdToPlay), start (startTime), end (endTime_), hostEnd (endTime_),
      sourceStart (sourceStartTime), sourceEnd (sourceEndTime), stretch (stretchFactor), name (clipName)
{
    // The order matters: updateEndFrame needs the end that was passed in, and updateEnd then
    // replaces end with a time computed from both frames.
    updateStartFrame();
    updateEndFrame();
    updateEnd();
}

Clip::~Clip() = default;

const SourceData* Clip::source() const
{
    return owner != nullptr ? owner->findSource (sourceId) : nullptr;
}

bool Clip::isAraMode() const
{
    return owner != nullptr && owner->isAraMode();
}

double Clip::effectiveEnd() const
{
    return isAraMode() ? hostEnd : end;
}

float Clip::timeAtFrame (int32_t frame) const
{
    const auto* data = source();

    if (data == nullptr || data->frameTimes.empty())
        return 0.0f;

    const auto last = static_cast<int32_t> (data->frameTimes.size()) - 1;
    const float t = data->frameTimes[static_cast<size_t> (std::clamp (frame, 0, last))] + data->timeShift.load();
    // With start 10, sourceStart 2, stretch 2 and no shift, source time 5 lands at (5 - 2) * 2 +
    // 10 = 16, and frameAtTime turns 16 back into 5.
    return static_cast<float> ((static_cast<double> (t) - sourceStart) * singleStretch() + start);
}

bool Clip::hidesAnyOf (int32_t first, int32_t last) const noexcept
{
    // Both ranges are inclusive, so sharing a single frame counts: 10 to 20 hides part of 20 to
    // 25.
    return std::any_of (hiddenRanges.begin(), hiddenRanges.end(),
                        [first, last] (const FrameRange& r) { return r.first <= last && first <= r.second; });
}

int32_t Clip::frameAtTime (float time) const
{
    const auto* data = source();

    if (data == nullptr)
        return 0;

    const auto s = static_cast<float> ((static_cast<double> (time) - start) / singleStretch() + sourceStart
                                       - static_cast<double> (data->timeShift.load()));
    return nearestFrameIndex (data->frameTimes, s);
}

float Clip::endTime() const
{
    const auto* data = source();

    if (data == nullptr)
        return 0.0f;

    const auto count = static_cast<int32_t> (data->frameTimes.size());

    if (firstFrame < 0 || firstFrame >= count || lastFrame < 0 || lastFrame >= count)
        return 0.0f;

    const float span = (data->frameTimes[static_cast<size_t> (lastFrame)] - data->frameTimes[static_cast<size_t> (firstFrame)]
                        + data->timeShift.load()) * static_cast<float> (stretch);
    return static_cast<float> (static_cast<double> (span) + start);
}

void Clip::updateEnd()
{
    const auto* data = source();
    const double shift = data != nullptr ? static_cast<double> (data->timeShift.load()) : 0.0;

    // Must come before sourceEnd, because outside ARA mode effectiveEnd() returns this new value.
    end = endTime();
    sourceEnd = effectiveEnd() + sourceStart - start - shift;
}

void Clip::updateEndFrame()
{
    const auto x = static_cast<float> (effectiveEnd());
    lastFrame = frameAtTime (x);

    // The nearest frame can lie after the end, so step back one. With frames 0.1 apart from time 0
    // and an end at 0.27, frame 3 is nearest but frame 2 is kept.
    if (lastFrame > 0 && x < timeAtFrame (lastFrame))
        --lastFrame;
}

void Clip::updateStartFrame()
{
    const auto* data = source();
    firstFrame = data != nullptr ? nearestFrameIndex (data->frameTimes, static_cast<float> (sourceStart)) : 0;
}

int32_t Clip::effectiveLastFrame() const
{
    // The ARA branch takes the nearest frame without the step back in updateEndFrame, so it can be
    // one above lastFrame.
    return isAraMode() ? frameAtTime (static_cast<float> (hostEnd)) : lastFrame;
}

double Clip::contentStart() const
{
    const auto* data = source();
    const double shift = data != nullptr ? static_cast<double> (data->timeShift.load()) : 0.0;
    return start + singleStretch() * shift;
}

float Clip::timeOffset() const
{
    const auto* data = source();

    if (data == nullptr || data->frameTimes.empty())
        return 0.0f;

    return static_cast<float> (stretch) * data->timeShift.load();
}
