#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

class DocumentModel;
class SourceData;

/** One placement of an analysed source on the timeline: where it starts and ends, which stretch of
    the source it plays, how much that is stretched, and which source frames it covers. Every
    conversion between timeline times and source frames goes through it.

    The effective end is hostEnd in ARA mode and end otherwise. The stretch enters every computation
    rounded to single precision. */
class Clip
{
public:
    using FrameRange = std::pair<int32_t, int32_t>;   // inclusive (first, last)

    Clip (DocumentModel* owningModel, int32_t sourceId, double start, double end, double sourceStart,
          double sourceEnd, double stretch, const juce::String& name);
    ~Clip();

    /** Timeline time of a source frame (clamped into the frame table). */
    float timeAtFrame (int32_t frame) const;

    /** Nearest source frame of a timeline time; -1 when the source has no frames. */
    int32_t frameAtTime (float time) const;

    /** Timeline time of the clip's last frame. */
    float endTime() const;

    void updateEnd();
    void updateEndFrame();
    void updateStartFrame();

    /** In ARA mode the frame of hostEnd, computed afresh; otherwise lastFrame. */
    int32_t effectiveLastFrame() const;

    double effectiveEnd() const;

    /** Timeline time of the source position sourceStart once the source's time shift applies. */
    double contentStart() const;

    /** stretch x the source's time shift: the silent lead-in before the voice starts. */
    float timeOffset() const;

    /** The clip's source, or null when its id is not in the model. */
    const SourceData* source() const;

    DocumentModel* owner = nullptr;
    int32_t sourceId = 0;
    double start = 0.0;
    double end = 0.0;
    double hostEnd = 0.0;
    double sourceStart = 0.0;
    double sourceEnd = 0.0;
    double stretch = 1.0;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    juce::String name;
    std::vector<FrameRange> hiddenRanges;        // frames that clips nearer the front hide, by first frame
    std::vector<FrameRange> savedHiddenRanges;   // the published copy

    /** Whether clips nearer the front hide the frame, or any frame from first to last. */
    bool hidesFrame (int32_t frame) const noexcept       { return hidesAnyOf (frame, frame); }
    bool hidesAnyOf (int32_t first, int32_t last) const noexcept;

    /** The stretch at single precision, as the time conversions use it. */
    double singleStretch() const noexcept { return static_cast<double> (static_cast<float> (stretch)); }

    /** The single-precision stretch where it can scale and divide lengths; 1 for what a host or
        stored data gave that cannot (not finite, not positive, beyond single precision). */
    double usableStretch() const noexcept { return usableStretch (singleStretch()); }
    static double usableStretch (double singleStretchValue) noexcept
    {
        return std::isfinite (singleStretchValue) && singleStretchValue > 0.0 ? singleStretchValue : 1.0;
    }

private:
    bool isAraMode() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Clip)
};
