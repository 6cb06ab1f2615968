/*
 * Runs a document model against an owner that only records, and checks what the model asks of it
 * under four run modes. For each mode the test builds a fresh owner, adds a source, transfers a
 * clip onto it and pushes one source-less step. The model calls back through the owner interface,
 * so the recorded regions, notices and counters show which requests it made. The expected regions
 * are the only result that depends on the mode.
 */
#include "EditFixtures.h"

#include "model/DocumentModel.h"
#include "model/DocumentOwner.h"
#include "model/RenderLocks.h"
#include "model/SourceData.h"
#include "support/AnalysisResultFixtures.h"

#include <gtest/gtest.h>

namespace
{
    /** An owner with no editor behind it: records what the document asks of it. */
    class RecordingOwner : public DocumentOwner
    {
    public:
        explicit RecordingOwner (RunMode modeToReport) : mode (modeToReport) {}

        RunMode getRunMode() const noexcept override     { return mode; }
        RenderLocks& getRenderLocks() noexcept override  { return locks; }
        DocumentModel& getDocument() noexcept override   { return model; }

        void deleteClip (int32_t clipId) override                  { model.deleteClip (clipId); }
        void syncTrackRenderers() override                         { ++syncs; }
        void cloneTrackRenderer (int32_t, int32_t) override        {}
        void updateRendererForClip (int32_t) override              {}
        void notifyContentChanged (int32_t sourceId, bool) override { notices.push_back (sourceId); }
        void commandStatusChanged() override                       { ++commandRefreshes; }

        std::vector<float> processingRegionValues() const override { return regions; }
        void setProcessingRegions (const std::vector<float>& flat) override { regions = flat; }
        void removeProcessingRegion (float, float, bool) override  {}
        // Appends to the flat start, end list, while setProcessingRegions replaces it whole, so
        // one added region from 1 to 2 s reads back as { 1, 2 }.
        void addProcessingRegion (float start, float end) override { regions.insert (regions.end(), { start, end }); }

        const MidiReferenceServices* getMidiReference() const noexcept override { return nullptr; }
        AraTrackServices* getAraTrack() const noexcept override                 { return nullptr; }

        const RunMode mode;
        RenderLocks locks;
        std::vector<float> regions;
        std::vector<int32_t> notices;
        int syncs = 0, commandRefreshes = 0;
        // Declared last, so the locks and recording fields exist before the model receives the
        // owner pointer and outlive it on destruction. Moving it up would let the model call into
        // members not yet built.
        DocumentModel model { this };
    };
}

TEST (DocumentOwner, TheRunModeDecidesWhetherAClipAddsItsProcessingRegion)
{
    const struct { RunMode mode; bool addsRegion; } cases[] {
        { RunMode::unattached, true }, { RunMode::plugin, true }, { RunMode::standalone, false }, { RunMode::ara, false },
    };

    for (const auto& c : cases)
    {
        RecordingOwner owner (c.mode);
        auto& model = owner.model;
        EXPECT_EQ (model.isAraMode(), c.mode == RunMode::ara);

        const auto sourceId = model.addSource (SourceData (&model, 0, makeConstantResult (200, 44100.0, 220.0f), 440.0f));
        juce::String name;
        model.addTransferredClip (sourceId, 1.0, 2.0, 0.0, 1.0, 1.0, name, false);

        const std::vector<float> expectedRegions = c.addsRegion ? std::vector<float> { 1.0f, 2.0f } : std::vector<float> {};
        EXPECT_EQ (owner.regions, expectedRegions) << int (c.mode);
        EXPECT_EQ (owner.syncs, 1) << "the owner's render states follow the new clip";
        EXPECT_EQ (name, "Clip 1");

        // A step without a source re-announces everything and refreshes the owner's menus.
        model.pushHistory ({ makeRecord (EditKind::mainVolume, 0, 0, 0) }, -1);
        EXPECT_EQ (owner.commandRefreshes, 1);
        // Exactly one notice is expected, so adding the source and transferring the clip must not
        // have announced anything themselves.
        EXPECT_EQ (owner.notices, std::vector<int32_t> { DocumentOwner::allSources });

        // In ARA mode the model never frees a source; here the test is the ARA side.
        if (c.mode == RunMode::ara)
        {
            EXPECT_NE (model.releaseSource (sourceId), nullptr);
        }
    }
}
