#pragma once

#include "analysis/PitchTrackTask.h"
#include "model/RestoredStateRegistry.h"
#include "plugin/ARADocumentController.h"
#include "plugin/ARAFactoryConfig.h"
#include "plugin/ARATrack.h"
#include "plugin/SharedObjects.h"
#include "support/AnalysisResultFixtures.h"
#include "support/SimulatedAraHost.h"
#include "support/TemporaryHome.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

/** A document of the plug-in's own controller, made by the simulated host through the plug-in's
    ARA factory (its C interface). Analysis results can be stored before sources arrive, so that no analysis runs. */
class AraDocumentFixture : public ::testing::Test
{
protected:
    AraDocumentFixture()
    {
        host.createDocument();
    }

    ~AraDocumentFixture() override
    {
        host.destroyDocument();
        EXPECT_EQ (host.liveAudioReaders(), 0) << "every host reader went with its reader";
        EXPECT_EQ (SharedObjects::referenceCount(), 0);
    }

    ARADocumentController& controller() { return host.as<ARADocumentController>(); }
    /** The plug-in's C tables, as the host calls them. */
    ARA::Host::DocumentController& plugIn() { return host.dispatch(); }


public:
    /** An analysis result as if the source had been analysed already. */
    static void storeResult (const juce::String& sourceId, int32_t frames = 400)
    {
        auto result = makeConstantResult (frames, 44100.0, 220.0f, { 0, frames / 2, frames - 1 });
        result.sourceId = sourceId;
        PitchTrackTask::getInstance()->addResult (result);
    }

protected:
    struct Track
    {
        ARA::PlugIn::RegionSequence* sequence = nullptr;
        ARA::PlugIn::AudioSource* source = nullptr;
        ARA::PlugIn::AudioModification* modification = nullptr;
        ARA::PlugIn::PlaybackRegion* region = nullptr;
    };

    /** A sequence with one region of its own analysed source, in one edit cycle. */
    Track addAnalysedTrack (const juce::String& name, int32_t orderIndex, bool sampleAccess = true)
    {
        Track t;
        storeResult ("source-" + name);
        host.edit ([&]
        {
            t.sequence = host.addRegionSequence (name, orderIndex);
            t.source = host.addAudioSource ("source-" + name, 4 * 44100, 1, 44100.0, sampleAccess);
            t.modification = host.addModification (*t.source, "modification-" + name);
            t.region = host.addRegion (*t.modification, t.sequence, 1.0, 2.0);
        });
        return t;
    }

    MainComponent& editorOf (const ARA::PlugIn::RegionSequence* sequence)
    {
        return controller().trackForRegionSequence (sequence)->getEditor();
    }

    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    SimulatedAraHost host { ARAFactoryConfig::factory() };
};
