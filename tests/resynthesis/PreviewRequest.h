#pragma once

#include "model/DocumentModel.h"
#include "resynthesis/PreviewRendering.h"

#include "support/TrackRenderFixture.h"

/** A preview of the fixture's clip over frames first to last, at the given output rate. */
inline PreviewRendering::Request previewRequestFor (TrackRenderFixture& fixture, int32_t first, int32_t last,
                                                    double outputRate = 44100.0)
{
    PreviewRendering::Request request;
    request.trackState = &fixture.state();
    request.clip = fixture.editor.model.findClip (fixture.clipId);
    request.source = &fixture.source();
    request.startFrame = first;
    request.endFrame = last;
    request.outputSampleRate = outputRate;
    return request;
}
