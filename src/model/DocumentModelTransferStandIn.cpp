// Stand-in until the note-deletion branch lands with the real transferred-clip operations.

#include "model/DocumentModel.h"

#include "model/Clip.h"
#include "ui/editor/MainComponent.h"

int32_t DocumentModel::addTransferredClip (int32_t sourceId, double start, double end, double sourceStart,
                                           double sourceEnd, double stretch, juce::String& name, bool)
{
    // Held until the return, so adding the clip and both rebuilds happen under one lock scope.
    const MainComponent::ScopedRenderLocks locks (owner);
    const auto clipId = nextClipId();

    // name is an in-out parameter: an empty one is filled for the caller too, so id 4 yields "Clip
    // 5".
    if (name.isEmpty())
        name = "Clip " + juce::String (clipId + 1);

    addClip (sourceId, start, end, sourceStart, sourceEnd, stretch, name);
    rebuildClipOverlaps();
    rebuildHiddenRanges (true);
    return clipId;
}

void DocumentModel::setClipTimes (int32_t clipId, double start, double hostEnd, double sourceStart, double sourceEnd,
                                  double stretch, const juce::String& name)
{
    auto* clip = findClip (clipId);

    if (clip == nullptr)
        return;

    clip->start = start;
    // The one hostEnd argument sets both end fields.
    clip->end = hostEnd;
    clip->hostEnd = hostEnd;
    clip->sourceStart = sourceStart;
    clip->sourceEnd = sourceEnd;
    clip->stretch = stretch;
    clip->name = name;
    clip->updateStartFrame();
    clip->updateEndFrame();
    // Must follow the assignments, since the sweep reads the clip's times, and precede the hidden
    // ranges, which read its intervals.
    rebuildClipOverlaps();
    rebuildHiddenRanges (true);
}
