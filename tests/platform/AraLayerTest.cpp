/*
 * Drives the ARA layer through SimulatedAraHost and checks what comes of it: hook order, refusals,
 * notices, role binding, version negotiation, time conversion and archives. A config object feeds
 * a factory, the factory serves the host, and the host creates a controller for a document;
 * host.edit wraps changes in an edit cycle. The AraLayer fixture collects the hook names that its
 * controller reports, and tests compare that list with the expected one. Config, factory and host
 * are each built on the one before, so they are declared in that order and torn down in reverse.
 */
#include "platform/ara/Factory.h"
#include "platform/ara/PlugInExtension.h"
#include "platform/ara/TempoConverters.h"
#include "support/SimulatedAraHost.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
    /** A plug-in that gives the plain base controller over a configurable generation range. */
    class PlainConfig : public ara::FactoryConfig
    {
    public:
        ara::ApiGeneration getLowestSupportedApiGeneration() const override  { return 3; }
        ara::ApiGeneration getHighestSupportedApiGeneration() const override { return 5; }
        std::unique_ptr<ara::DocumentControllerBase> createDocumentController (const ara::HostInstance& h) const override
        {
            return std::make_unique<ara::DocumentControllerBase> (h);
        }
        juce::String getFactoryId() const override          { return "test.factory"; }
        juce::String getPlugInName() const override         { return "Test"; }
        juce::String getManufacturerName() const override   { return "Test"; }
        juce::String getInformationUrl() const override     { return {}; }
        juce::String getVersion() const override            { return "1"; }
        juce::String getDocumentArchiveId() const override  { return "test.archive.2"; }
        int32_t getCompatibleDocumentArchiveIdsCount() const override { return 1; }
        juce::String getCompatibleDocumentArchiveId (int32_t) const override { return "test.archive.1"; }
        // With a count of 0 no index is valid, so the type returned below is only there to satisfy
        // the interface.
        int32_t getAnalyzeableContentTypesCount() const override { return 0; }
        ara::ContentType getAnalyzeableContentType (int32_t) const override { return ara::ContentType::notes; }
        ara::PlaybackTransformationFlags getSupportedPlaybackTransformationFlags() const override { return 0; }
        bool supportsStoringAudioFileChunks() const override { return false; }
    };

    class AraLayer : public ::testing::Test
    {
    protected:
        // The trace is attached once the document exists, so hooks that run while it is being
        // created are not in the list.
        AraLayer()
        {
            host.createDocument();
            controller().hookTrace = [this] (const char* hook) { hooks.push_back (hook); };
        }

        ara::DocumentControllerBase& controller() { return host.controller(); }

        /** One source with one modification and a region on one sequence, made in one edit. */
        void buildTrack()
        {
            host.edit ([this]
            {
                sequence = host.addRegionSequence ("Lead", 0);
                source = host.addAudioSource ("src", 44100);
                modification = host.addModification (*source, "mod");
                region = host.addRegion (*modification, sequence, 1.0, 2.0);
            });
            hooks.clear();
        }

        std::vector<std::string> hooks;   // declared first: the host's teardown still reports to it
        PlainConfig config;
        ara::Factory factory { config };
        SimulatedAraHost host { factory };
        ara::RegionSequence* sequence = nullptr;
        ara::AudioSource* source = nullptr;
        ara::AudioModification* modification = nullptr;
        ara::PlaybackRegion* region = nullptr;
    };

    using Hooks = std::vector<std::string>;
}

TEST_F (AraLayer, EntryPointsRunTheirHooksInAFixedOrder)
{
    // Builds the track by hand because buildTrack() would clear the very hooks this test compares.
    host.edit ([this]
    {
        sequence = host.addRegionSequence ("Lead", 0);
        source = host.addAudioSource ("src", 44100, 1, 44100.0, false);
        modification = host.addModification (*source, "mod");
        region = host.addRegion (*modification, sequence, 1.0, 2.0);
    });

    // Each object is created before it is added to its parent, and the region joins its
    // modification before its sequence.
    EXPECT_EQ (hooks, (Hooks { "willBeginEditing", "doCreateRegionSequence", "didAddRegionSequenceToDocument",
                               "doCreateAudioSource", "didAddAudioSourceToDocument", "doCreateAudioModification",
                               "didAddAudioModificationToAudioSource", "doCreatePlaybackRegion",
                               "didAddPlaybackRegionToAudioModification", "didAddPlaybackRegionToRegionSequence",
                               "didEndEditing" }));

    // Moving a region to another sequence: it leaves the old one before its properties change.
    ara::RegionSequence* other = nullptr;
    host.edit ([&] { other = host.addRegionSequence ("Harmony", 1); });
    hooks.clear();
    // An update hands over a full set of properties, so the test copies the current ones and
    // changes one field; a fresh struct would carry defaults for the rest.
    auto moved = region->properties;
    moved.regionSequence = other;
    host.edit ([&] { controller().updatePlaybackRegionProperties (*region, moved); });

    EXPECT_EQ (hooks, (Hooks { "willBeginEditing", "willUpdatePlaybackRegionProperties",
                               "willRemovePlaybackRegionFromRegionSequence", "didAddPlaybackRegionToRegionSequence",
                               "didUpdatePlaybackRegionProperties", "didEndEditing" }));
    EXPECT_TRUE (sequence->playbackRegions.empty());
    EXPECT_EQ (other->playbackRegions, std::vector<ara::PlaybackRegion*> { region });

    // Destroying a source that still has children destroys them first, leaves first.
    hooks.clear();
    host.edit ([&] { controller().destroyAudioSource (*source); });

    // Detaching undoes attaching in reverse: the region leaves its sequence first, then its
    // modification, and only then is destroyed. The modification and the source follow in the same
    // way.
    EXPECT_EQ (hooks, (Hooks { "willBeginEditing", "willRemovePlaybackRegionFromRegionSequence",
                               "willRemovePlaybackRegionFromAudioModification", "willDestroyPlaybackRegion",
                               "willRemoveAudioModificationFromAudioSource", "willDestroyAudioModification",
                               "willRemoveAudioSourceFromDocument", "willDestroyAudioSource", "didEndEditing" }));
    EXPECT_TRUE (other->playbackRegions.empty());
    EXPECT_TRUE (controller().getDocument().audioSources.empty());
}

TEST_F (AraLayer, SampleAccessAndUndoDeactivationReportTheirState)
{
    buildTrack();

    // Sample access must be on after buildTrack(), or this first call would be no change either
    // and run no hooks.
    controller().enableAudioSourceSamplesAccess (*source, false);
    controller().enableAudioSourceSamplesAccess (*source, false);   // no change, no hooks
    host.edit ([this] { controller().deactivateAudioModificationForUndoHistory (*modification, true); });

    EXPECT_EQ (hooks, (Hooks { "willEnableAudioSourceSamplesAccess", "didEnableAudioSourceSamplesAccess",
                               "willBeginEditing", "willDeactivateAudioModificationForUndoHistory",
                               "didDeactivateAudioModificationForUndoHistory", "didEndEditing" }));
    EXPECT_FALSE (source->isSampleAccessEnabled());
    EXPECT_TRUE (modification->isDeactivatedForUndoHistory());
}

TEST_F (AraLayer, RefusesEditsOutsideAnEditCycleAndObjectsOfOtherDocuments)
{
    buildTrack();

    // Outside an edit cycle nothing changes and no hook runs.
    EXPECT_EQ (host.addRegionSequence ("Late", 3), nullptr);
    EXPECT_FALSE (controller().destroyPlaybackRegion (*region));
    EXPECT_FALSE (controller().endEditing());
    EXPECT_TRUE (hooks.empty());

    // Archives: restored inside an edit cycle, stored outside one.
    EXPECT_GE (host.storeArchive(), 0);
    // Opened by hand rather than with host.edit, so that the refused calls can be tried while the
    // cycle is open.
    controller().beginEditing();
    EXPECT_FALSE (controller().beginEditing()) << "edit cycles do not nest";
    EXPECT_FALSE (controller().storeObjectsToArchive (nullptr, nullptr));

    // An object of another document is not this controller's.
    SimulatedAraHost otherHost { factory };
    otherHost.createDocument();
    otherHost.edit ([&] { otherHost.addRegionSequence ("Foreign", 0); });
    auto& foreign = *otherHost.controller().getDocument().regionSequences.front();
    EXPECT_FALSE (controller().destroyRegionSequence (foreign));
    ara::PlaybackRegionProperties onForeign;
    // The modification is this controller's own, so the foreign sequence inside the properties has
    // to be enough to refuse the region.
    onForeign.regionSequence = &foreign;
    EXPECT_EQ (controller().createPlaybackRegion (*modification, nullptr, onForeign), nullptr);
    controller().endEditing();

    EXPECT_EQ (controller().getDocument().regionSequences.size(), 1u);
    EXPECT_EQ (modification->playbackRegions.size(), 1u);
}

TEST_F (AraLayer, ContentNoticesCombinePerObjectAndWaitForTheHost)
{
    buildTrack();
    using namespace ara::ContentUpdate;

    // Flags name what stayed the same, so notices for one object combine by keeping the bits they
    // share: timing, tuning and notes in this call, timing and harmonic in the third, which leaves
    // timing alone.
    controller().notifyAudioModificationContentChanged (*modification, timingUnchanged | tuningUnchanged | notesUnchanged);
    controller().notifyPlaybackRegionContentChanged (*region, allUnchanged);
    controller().notifyAudioModificationContentChanged (*modification, timingUnchanged | harmonicUnchanged);
    controller().notifyDocumentDataChanged();
    EXPECT_TRUE (host.notices.empty()) << "notices wait for the host's model-update call";

    controller().notifyModelUpdates();

    // Three content calls give two notices: the third merges into the first and does not move
    // behind the region's.
    ASSERT_EQ (host.notices.size(), 2u);
    EXPECT_EQ (host.notices[0].object, modification->getHostRef()) << "first notice keeps its place";
    EXPECT_EQ (host.notices[0].flags, timingUnchanged) << "only scopes no notice changed stay unchanged";
    EXPECT_EQ (host.notices[1].object, region->getHostRef());
    EXPECT_EQ (host.notices[1].flags, allUnchanged);
    EXPECT_EQ (host.documentDataChangedCount, 1);

    // Delivered once; a destroyed object's notice is dropped with it.
    host.notices.clear();
    // Still queued when the region is destroyed, so the destruction has to remove it and the next
    // notifyModelUpdates() has nothing to send. The document count stays at 1, as that notice
    // already went out.
    controller().notifyPlaybackRegionContentChanged (*region, everythingChanged);
    host.edit ([this] { controller().destroyPlaybackRegion (*region); });
    controller().notifyModelUpdates();
    EXPECT_TRUE (host.notices.empty());
    EXPECT_EQ (host.documentDataChangedCount, 1);
}

TEST (AraLayerBinding, RolesFollowWhatTheHostKnowsAndAssigns)
{
    using namespace ara::Role;
    // A binding needs every assigned role to be known and every known role to exist. The roles
    // created are the assigned ones plus those the host does not know, since it cannot assign
    // them. A host that knows none thus gets all of them, while one that knows all and assigns
    // none gets none.
    struct Case { ara::RoleBits known, assigned; bool binds; ara::RoleBits created; };
    const Case cases[] = {
        { all, all, true, all },
        { all, playbackRenderer, true, playbackRenderer },
        { all, 0, true, 0 },
        { playbackRenderer | editorRenderer, editorRenderer, true, editorRenderer | editorView },   // unknown view gets one
        { 0, 0, true, all },
        { playbackRenderer, editorView, false, 0 },   // assigned but not known
        { all | 8, all, false, 0 },                   // a role that does not exist
    };

    PlainConfig config;
    ara::Factory factory { config };
    SimulatedAraHost host { factory };
    auto& controller = *host.createDocument();

    for (const auto& c : cases)
    {
        ara::PlugInExtension extension;
        EXPECT_EQ (extension.bindToDocumentController (controller, c.known, c.assigned), c.binds) << c.known << "/" << c.assigned;
        EXPECT_EQ (extension.getCreatedRoles(), c.created);
        EXPECT_EQ (extension.getPlaybackRenderer() != nullptr, (c.created & playbackRenderer) != 0);
        EXPECT_EQ (extension.getEditorRenderer() != nullptr, (c.created & editorRenderer) != 0);
        EXPECT_EQ (extension.getEditorView() != nullptr, (c.created & editorView) != 0);
        // A refused binding leaves the instance free to try again with valid roles. A successful
        // one is final, even when it created no role at all, as in the third case.
        EXPECT_EQ (extension.bindToDocumentController (controller, all, all), ! c.binds) << "one binding per instance";
    }

    EXPECT_TRUE (controller.getPlaybackRenderers().empty() && controller.getEditorRenderers().empty()
                 && controller.getEditorViews().empty()) << "every destroyed extension took its roles along";
}

TEST (AraLayerBinding, EitherSideMayGoFirst)
{
    PlainConfig config;
    ara::Factory factory { config };
    std::vector<std::string> hooks;
    SimulatedAraHost host { factory };
    auto* controller = host.createDocument();
    controller->hookTrace = [&hooks] (const char* hook) { hooks.push_back (hook); };

    ara::PlaybackRegion* region = nullptr;
    host.edit ([&]
    {
        auto* sequence = host.addRegionSequence ("Lead", 0);
        auto* source = host.addAudioSource ("src", 100);
        region = host.addRegion (*host.addModification (*source, "mod"), sequence, 0.0, 1.0);
    });

    // Held by pointer so that the test can destroy it while the document is alive; the other
    // extension outlives the document.
    auto early = std::make_unique<ara::PlugInExtension>();
    ara::PlugInExtension late;
    ASSERT_TRUE (early->bindToDocumentController (*controller, ara::Role::all, ara::Role::all));
    ASSERT_TRUE (late.bindToDocumentController (*controller, ara::Role::all, ara::Role::editorRenderer));
    late.getEditorRenderer()->addPlaybackRegion (*region);
    late.getEditorRenderer()->addRegionSequence (*region->getRegionSequence());
    early->getEditorView()->notifySelection ({ { region }, {}, {} });

    // The instance goes before the document: its roles go through the controller's hooks.
    hooks.clear();
    early.reset();
    EXPECT_EQ (hooks, (Hooks { "doDestroyPlaybackRenderer", "doDestroyEditorRenderer", "doDestroyEditorView" }));

    // The document goes before the instance: the instance is left unbound, nothing dangles.
    host.destroyDocument();
    // The extension object itself is still alive here, but its renderer went with the document.
    // Code that kept a renderer pointer across this point would hold a stale one, so it has to ask
    // again.
    EXPECT_FALSE (late.isBound());
    EXPECT_EQ (late.getEditorRenderer(), nullptr);
    EXPECT_EQ (factory.liveControllerCount(), 0u);
}

TEST_F (AraLayer, RenderersAndViewsLoseDestroyedObjects)
{
    buildTrack();
    ara::PlugInExtension extension;
    ASSERT_TRUE (extension.bindToDocumentController (controller(), ara::Role::all, ara::Role::all));
    // The region goes into a playback renderer, an editor renderer and a view selection, the
    // sequence into the last two. They hold pointers to objects that the document destroys, so
    // each list has to be pruned.
    extension.getPlaybackRenderer()->addPlaybackRegion (*region);
    extension.getEditorRenderer()->addPlaybackRegion (*region);
    extension.getEditorRenderer()->addRegionSequence (*sequence);
    extension.getEditorView()->notifySelection ({ { region }, { sequence }, ara::ContentTimeRange { 1.0, 2.0 } });

    host.edit ([this]
    {
        controller().destroyPlaybackRegion (*region);
        controller().destroyRegionSequence (*sequence);
    });

    EXPECT_TRUE (extension.getPlaybackRenderer()->getPlaybackRegions().empty());
    EXPECT_TRUE (extension.getEditorRenderer()->getPlaybackRegions().empty());
    EXPECT_TRUE (extension.getEditorRenderer()->getRegionSequences().empty());
    EXPECT_TRUE (extension.getEditorView()->getViewSelection().playbackRegions.empty());
    EXPECT_TRUE (extension.getEditorView()->getViewSelection().regionSequences.empty());
}

TEST (AraLayerSelection, EffectiveSequencesComeFromSequencesElseFromRegions)
{
    PlainConfig config;
    ara::Factory factory { config };
    SimulatedAraHost host { factory };
    host.createDocument();
    ara::RegionSequence *a = nullptr, *b = nullptr;
    ara::PlaybackRegion *onA = nullptr, *onB = nullptr, *alsoOnA = nullptr;
    host.edit ([&]
    {
        a = host.addRegionSequence ("A", 0);
        b = host.addRegionSequence ("B", 1);
        auto* modification = host.addModification (*host.addAudioSource ("s", 100), "m");
        onA = host.addRegion (*modification, a, 0.0, 1.0);
        onB = host.addRegion (*modification, b, 0.0, 1.0);
        alsoOnA = host.addRegion (*modification, a, 2.0, 1.0);
    });

    using Sequences = std::vector<ara::RegionSequence*>;
    // Sequences come in the order in which the selected regions first name them, each once: onB
    // gives b, onA gives a, and alsoOnA adds nothing.
    EXPECT_EQ ((ara::ViewSelection { { onB, onA, alsoOnA }, {}, {} }.effectiveRegionSequences()), (Sequences { b, a }));
    // A selected sequence wins outright: b is left out although a region on it is selected.
    EXPECT_EQ ((ara::ViewSelection { { onB }, { a }, {} }.effectiveRegionSequences()), (Sequences { a }));
    EXPECT_TRUE ((ara::ViewSelection {}.effectiveRegionSequences().empty()));
}

TEST (AraLayerFactory, NegotiatesTheHighestCommonGeneration)
{
    // The choice is the lower of the two upper ends, provided it is not below the higher of the
    // two lower ends. Against the plug-in's 3 to 5, a host with 3 to 4 gives 4. For 6 to 7 the
    // lower upper end is 5, which is below 6, so nothing is chosen.
    struct Case { ara::ApiGeneration hostLow, hostHigh; std::optional<ara::ApiGeneration> chosen; };
    const Case cases[] = {
        { 1, 2, std::nullopt }, { 1, 5, 5 }, { 3, 4, 4 }, { 1, 3, 3 }, { 5, 9, 5 }, { 6, 7, std::nullopt },
        { 5, 3, std::nullopt },   // a host range that is no range
    };

    PlainConfig config;

    for (const auto& c : cases)
    {
        // The factory keeps the chosen generation, so each case needs a new one.
        ara::Factory factory { config };
        EXPECT_EQ (factory.initialise (c.hostLow, c.hostHigh), c.chosen.has_value()) << c.hostLow << ".." << c.hostHigh;
        EXPECT_EQ (factory.getApiGeneration(), c.chosen);
        SimulatedAraHost host { factory, c.hostLow, c.hostHigh };
        EXPECT_EQ (host.createDocument() != nullptr, c.chosen.has_value()) << "no controller without a generation";
    }
}

TEST (AraLayerFactory, AcceptsItsOwnAndItsCompatibleArchives)
{
    PlainConfig config;
    ara::Factory factory { config };
    EXPECT_TRUE (factory.isCompatibleDocumentArchiveId ("test.archive.2"));
    EXPECT_TRUE (factory.isCompatibleDocumentArchiveId ("test.archive.1"));
    EXPECT_FALSE (factory.isCompatibleDocumentArchiveId ("test.archive.3"));
    EXPECT_FALSE (factory.isCompatibleDocumentArchiveId ({}));
}

TEST (AraLayerTempo, ConvertersNeedEnoughValidContent)
{
    // Each entry pairs seconds with quarters. A slope needs two entries at different times, which
    // none of these three lists has.
    const ara::TempoConverter none ({});
    const ara::TempoConverter single ({ { 0.0, 0.0 } });
    const ara::TempoConverter flat ({ { 0.0, 0.0 }, { 0.0, 1.0 } });   // would divide by zero
    EXPECT_FALSE (none.isValid() || single.isValid() || flat.isValid());
    // An invalid converter answers 0 here, so callers need isValid() to tell that from a real 0.
    EXPECT_EQ (single.getTimeForQuarter (4.0), 0.0);

    // 120 BPM, then 60 BPM from quarter 4 (2 s): linear inside, extrapolated outside.
    const ara::TempoConverter tempo ({ { 0.0, 0.0 }, { 2.0, 4.0 }, { 4.0, 6.0 } });
    ASSERT_TRUE (tempo.isValid());
    struct Case { double quarter, seconds; };
    // Quarter 5 is halfway between 4 and 6, so it falls halfway between 2 s and 4 s, at 3 s.
    // Quarter 8 goes on from 4 s at 1 s per quarter to 6 s, and quarter -2 runs back from 0 at 0.5
    // s per quarter to -1 s. Each pair is checked both ways.
    for (const auto& c : { Case { 0.0, 0.0 }, Case { 2.0, 1.0 }, Case { 5.0, 3.0 }, Case { 8.0, 6.0 }, Case { -2.0, -1.0 } })
    {
        EXPECT_DOUBLE_EQ (tempo.getTimeForQuarter (c.quarter), c.seconds) << c.quarter;
        EXPECT_DOUBLE_EQ (tempo.getQuarterForTime (c.seconds), c.quarter) << c.seconds;
    }

    EXPECT_FALSE (ara::BarSignaturesConverter ({}).isValid());
    EXPECT_FALSE (ara::BarSignaturesConverter ({ { 4, 0, 0.0 } }).isValid());
    EXPECT_FALSE (ara::BarSignaturesConverter ({ { 4, 4, 4.0 }, { 3, 4, 4.0 } }).isValid());

    // 4/4 for two bars, then 6/8 (eighth-note beats).
    const ara::BarSignaturesConverter bars ({ { 4, 4, 0.0 }, { 6, 8, 8.0 } });
    ASSERT_TRUE (bars.isValid());
    // Beats count on across the change: eight quarters are eight beats, then each quarter is two
    // eighth-note beats. Quarter 9 is beat 8 + 1 * 2 = 10, and beat 14 is quarter 8 + 6 / 2 = 11.
    EXPECT_DOUBLE_EQ (bars.getBeatForQuarter (8.0), 8.0);
    EXPECT_DOUBLE_EQ (bars.getBeatForQuarter (9.0), 10.0);
    EXPECT_DOUBLE_EQ (bars.getQuarterForBeat (14.0), 11.0);
    EXPECT_EQ (bars.getPositionInBar (8.0), 0);
    // The argument is in quarters, the result in beats of the current bar: 1.5 quarters into the
    // 6/8 part are 3 eighths. At quarter 11 six eighths have passed, which wraps to 0.
    EXPECT_EQ (bars.getPositionInBar (9.5), 3);
    EXPECT_EQ (bars.getPositionInBar (11.0), 0) << "the 6/8 bar after the first one";
    // Beat -1 has to wrap up to 3; the plain C++ remainder of -1 and 4 would be -1.
    EXPECT_EQ (bars.getPositionInBar (-1.0), 3) << "before the first signature it still holds";
}

namespace
{
    /** Stores one string and reads it back, as a plug-in's archive payload would. */
    class ArchivingController : public ara::DocumentControllerBase
    {
    public:
        using ara::DocumentControllerBase::DocumentControllerBase;
        juce::String stored { "payload of the document" };
        juce::String restored;

    protected:
        bool doStoreObjectsToArchive (ara::ArchiveWriter& writer, const ara::ArchiveFilter*) override
        {
            return writer.writeString (stored);
        }

        bool doRestoreObjectsFromArchive (ara::ArchiveReader& reader, const ara::ArchiveFilter*) override
        {
            restored = reader.readString();
            // Success is what the reader reports, not whether the text is whole, so the cut
            // archive below still counts as restored.
            return ! reader.hasFailed();
        }
    };

    class ArchivingConfig : public PlainConfig
    {
    public:
        std::unique_ptr<ara::DocumentControllerBase> createDocumentController (const ara::HostInstance& h) const override
        {
            return std::make_unique<ArchivingController> (h);
        }
    };
}

TEST (AraLayerArchive, StoresAndRestoresThroughTheHostsArchive)
{
    ArchivingConfig config;
    ara::Factory factory { config };
    SimulatedAraHost host { factory };

    host.createDocument();
    const auto archive = host.storeArchive();
    ASSERT_GE (archive, 0);
    // The text is 23 bytes long and takes 24 in the archive. It stands at the very front, which is
    // why the cut to 5 bytes below leaves its first five letters.
    EXPECT_EQ (host.archives[size_t (archive)].getSize(), std::strlen ("payload of the document") + 1);

    // A new document brings a new controller whose restored is still empty, so the text checked
    // below has to come from the archive.
    host.createDocument();
    EXPECT_TRUE (host.restoreArchive (archive));
    EXPECT_EQ (host.as<ArchivingController>().restored, "payload of the document");

    // A cut archive ends the reader without reading past it; a host without archiving refuses both.
    host.archives[size_t (archive)].setSize (5);
    EXPECT_TRUE (host.restoreArchive (archive));
    EXPECT_EQ (host.as<ArchivingController>().restored, "paylo");

    host.createDocument (host.instance (true, false));
    // Storing refuses with -1, since 0 is a valid index. The earlier archive is still in the
    // host's list, so the restore below does not fail for want of one.
    EXPECT_EQ (host.storeArchive(), -1);
    EXPECT_FALSE (host.restoreArchive (archive));
}
