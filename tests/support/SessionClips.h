#pragma once

#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "resynthesis/TrackRenderState.h"
#include "session/EditingSession.h"
#include "support/AnalysisResultFixtures.h"

#include <memory>

/** A source of 200 constant frames (220 Hz at 44.1 kHz) that belongs to no clip yet. */
inline int32_t addConstantSource (EditingSession& session)
{
    return session.model.addSource (SourceData (nullptr, 0, makeConstantResult (200, 44100.0, 220.0f), 440.0f));
}

/** A clip of the source over [start, end) with an empty render state, as the intake leaves it:
    added under the render locks, overlaps and hidden ranges rebuilt. */
inline int32_t addClipWithRenderState (EditingSession& session, int32_t sourceId, double start, double end)
{
    const EditingSession::ScopedRenderLocks locks (&session);
    const auto id = session.model.addClip (sourceId, start, end, 0.0, 0.0, 1.0, {});
    session.trackRenderers[id] = std::make_unique<TrackRenderState>();
    session.model.rebuildClipOverlaps();
    session.model.rebuildHiddenRanges (true);
    return id;
}
