// The editor's side of the preview sound: the posted start the track panel schedules and the range
// a running preview follows while the user draws.

#include "ui/editor/MainComponent.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "resynthesis/PreviewRendering.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>

void MainComponent::connectPreviewSound()
{
    if (trackPanel == nullptr)
        return;

    trackPanel->setStartPreviewSound ([this] (int clipId, int startFrame, int endFrame)
    {
        previewClipWithVoiceSettings (clipId, startFrame, endFrame);
    });

    trackPanel->setMovePreviewRange ([this] (int startFrame, int endFrame)
    {
        if (session.previewActive.load() && session.previewRendering != nullptr)
            session.previewRendering->setFrameRange (std::max (0, startFrame), std::max (0, endFrame));
    });
}

void MainComponent::previewClipWithVoiceSettings (int clipId, int startFrame, int endFrame)
{
    if (session.transportState.load() == 1 || session.previewRendering == nullptr)
        return;

    const auto* clip = session.model.findClip (clipId);
    const auto* source = clip != nullptr ? clip->source() : nullptr;
    const auto state = session.trackRenderers.find (clipId);

    if (source == nullptr || source->frameTimes.empty() || state == session.trackRenderers.end() || state->second == nullptr)
        return;

    // One preview at a time: a new start replaces the one that plays.
    resetTransientState();

    // The frames stay inside the clip, whatever the panel computed from an older layout.
    const auto lastFrame = std::max (clip->firstFrame, clip->effectiveLastFrame());
    const auto first = std::clamp (startFrame, clip->firstFrame, lastFrame);
    const auto last = std::clamp (endFrame, first, lastFrame);

    // The output stage applies no volume of its own to the preview: the bar's volume is here.
    constexpr double percent = 100.0;
    const auto voice = session.renderParameters.mainVoiceValues();

    PreviewRendering::Request request;
    request.trackState = state->second.get();
    request.clip = clip;
    request.source = source;
    request.startFrame = first;
    request.endFrame = last;
    request.volume = static_cast<float> (voice.volume * session.outputVolume.load() / percent);
    request.mainPitchShift = static_cast<float> (voice.pitchShift);
    request.mainFormantShift = static_cast<float> (voice.formantShift);
    request.pan = static_cast<float> (voice.pan / percent);
    request.outputSampleRate = session.outputSampleRate.load();

    // Another editor's preview may hold the shared engines: then this one stays silent.
    if (! MainComponentManager::runWithSharedEngines (*session.previewRendering, request))
        return;

    session.previewPlayTime = -1.0f;
    session.previewedClipId = clipId;
    session.previewActive = true;
}

//==================================================================================================
void MainComponent::resetTransientState()
{
    // Only the preview that borrowed the shared engines gives them back: another editor's preview
    // may be playing with them.
    if (session.previewRendering != nullptr && session.previewRendering->stop())
        MainComponentManager::releaseSharedEngines();

    session.previewActive = false;
    session.previewPlayTime = -1.0f;
    session.previewedClipId = -1;

    // A start the panel posted and that has not run yet never will.
    if (trackPanel != nullptr)
        trackPanel->cancelPendingPreview();
}
