/*
 * Builds the ground for clip-cutting tests: sources go into the session's model, and clips are
 * added together with a render state under the same id. Adding a clip also rebuilds overlaps and
 * then hidden ranges, so a test starts from settled derived data. A clip needs its source added
 * first.
 */
#pragma once

#include "ModelFixtures.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "resynthesis/TrackRenderState.h"
#include "session/EditingSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/** A plain plug-in's session with sources of seven notes, [0, 50), [50, 100) ... [250, 300) and
    [300, 399) of 400 frames (2.32 s at 44.1 kHz), whose clips get render states. */
class ClipCutting : public ::testing::Test
{
protected:
    static constexpr int32_t sourceFrames = 400;

    int32_t addSource (float timeShift = 0.0f)
    {
        /* The last boundary, 399, is also the last frame index, so the seventh note ends there. */
        const auto id = model.addSource (SourceData (&model, 0, makeConstantResult (sourceFrames, 44100.0, 220.0f,
                                                                                    { 0, 50, 100, 150, 200, 250, 300, 399 }),
                                                     440.0f));
        auto& source = *model.findSource (id);
        source.timeShift = timeShift;
        source.timeShiftBackup = timeShift;
        return id;
    }

    int32_t addClip (int32_t sourceId, double start, double end)
    {
        /* Held until the ranges are rebuilt, so that a render pass under these locks never meets a
           clip without its render state. */
        const EditingSession::ScopedRenderLocks locks (&session);
        const auto id = model.addClip (sourceId, start, end, 0.0, end - start, 1.0, "Clip " + juce::String (model.nextClipId() + 1));
        session.trackRenderers[id] = std::make_unique<TrackRenderState>();
        model.rebuildClipOverlaps();
        model.rebuildHiddenRanges (true);
        return id;
    }

    /** The timeline time of every frame of the clip as it plays now. */
    std::vector<float> frameTimesOf (int32_t clipId) const
    {
        const auto& clip = *model.findClip (clipId);
        std::vector<float> times;
        for (int32_t f = 0; f < sourceFrames; ++f)
            times.push_back (clip.timeAtFrame (f));
        return times;
    }

    /* Declared before the reference below, which points into it. */
    EditingSession session;
    DocumentModel& model = session.model;
};
