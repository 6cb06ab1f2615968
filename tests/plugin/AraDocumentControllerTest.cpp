#include "AraDocumentFixture.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "plugin/AraSourceReader.h"
#include "ui/editor/MainComponentManager.h"

#include <optional>

namespace
{
    using AraDocument = AraDocumentFixture;
    using Notice = SimulatedAraHost::Notice;
    using Host = SimulatedAraHost;
}

TEST_F (AraDocument, FirstSequenceAdoptsTheEditorTrackAndTheSecondGetsItsOwn)
{
    auto* waiting = controller().standaloneEditorTrack();
    auto* waitingEditor = &waiting->getEditor();
    waitingEditor->getSession().setProcessingRegions ({ 1.0f, 2.0f });   // an edit made before the host had a track

    EXPECT_EQ (waiting->orderIndex(), -1);
    EXPECT_TRUE (waiting->getTrackName().isEmpty());
    EXPECT_TRUE (controller().ownsEditor (waitingEditor));
    EXPECT_TRUE (controller().sequenceTracksFor (waiting).empty());
    EXPECT_EQ (controller().standaloneEditorTrack(), waiting) << "made once";

    ARA::PlugIn::RegionSequence *first = nullptr, *second = nullptr;
    host.edit ([&] { first = host.addRegionSequence ("Lead", 0); });
    host.edit ([&] { second = host.addRegionSequence ("Harmony", 1); });

    auto* adopted = controller().trackForRegionSequence (first);
    EXPECT_EQ (adopted, waiting);
    EXPECT_EQ (&adopted->getEditor(), waitingEditor) << "the same editor, edits and all";
    EXPECT_EQ (waitingEditor->getSession().processingRegionValues(), (std::vector<float> { 1.0f, 2.0f }));
    EXPECT_EQ (adopted->orderIndex(), 0);
    EXPECT_EQ (adopted->getTrackName(), "Lead");
    EXPECT_EQ (controller().getEditorTrack(), nullptr);
    EXPECT_FALSE (controller().ownsEditor (waitingEditor));

    auto* other = controller().trackForRegionSequence (second);
    ASSERT_NE (other, nullptr);
    EXPECT_NE (&other->getEditor(), waitingEditor);
    EXPECT_EQ (controller().collectTracks().size(), 2u);
    EXPECT_EQ (waitingEditor->ownerId(), static_cast<const ProjectIdentifier*> (&controller()));
    EXPECT_TRUE (waitingEditor->getSession().isAraMode());
}

TEST_F (AraDocument, HostUndoOfATrackRemovalAndItsRedoBringTheStateBack)
{
    const auto track = addAnalysedTrack ("Lead", 0);
    editorOf (track.sequence).getSession().setProcessingRegions ({ 0.5f, 1.5f });
    auto& removed = MainComponentManager::getInstance()->removedTrackStates;

    host.removeTrackForUndo (*track.sequence);

    EXPECT_EQ (controller().trackForRegionSequence (track.sequence), nullptr);
    ASSERT_EQ (removed.count (0), 1u) << "kept under the order index for the redo";
    ASSERT_EQ (RestoredStateRegistry::getInstance()->parkedSources.size(), 1u) << "the source waits under the track key";
    EXPECT_EQ (RestoredStateRegistry::getInstance()->parkedSources[0].trackKey, 0);

    auto* back = host.restoreRemovedTrack();

    ASSERT_NE (back, nullptr);
    auto& editor = editorOf (back);
    EXPECT_EQ (editor.getSession().processingRegionValues(), (std::vector<float> { 0.5f, 1.5f }));
    EXPECT_TRUE (removed.empty()) << "the block is used once";
    EXPECT_EQ (editor.getSession().model.getClips().size(), 1u) << "the region came back as a clip";
}

TEST_F (AraDocument, WithoutUndoDeactivationARemovedTrackStoresNothing)
{
    const auto track = addAnalysedTrack ("Lead", 0);
    editorOf (track.sequence).getSession().setProcessingRegions ({ 0.5f, 1.5f });

    host.removeTrackForUndo (*track.sequence, false);
    EXPECT_TRUE (MainComponentManager::getInstance()->removedTrackStates.empty());

    auto* back = host.restoreRemovedTrack();
    EXPECT_TRUE (editorOf (back).getSession().processingRegionValues().empty());
}

TEST_F (AraDocument, AnOrderIndexChangeAloneTellsTheHostEverythingChanged)
{
    const auto track = addAnalysedTrack ("Lead", 0);
    host.notifyModelUpdates();
    host.notices.clear();

    // A name change alone is no content change.
    host.edit ([&] { host.updateRegionSequence (*track.sequence, [] (auto& s) { s.name = "Lead vocal"; }); });
    host.notifyModelUpdates();
    EXPECT_TRUE (host.notices.empty());
    EXPECT_EQ (controller().trackForRegionSequence (track.sequence)->getTrackName(), "Lead vocal");

    host.edit ([&] { host.updateRegionSequence (*track.sequence, [] (auto& s) { s.orderIndex = 3; }); });
    host.notifyModelUpdates();

    ASSERT_EQ (host.notices.size(), 2u);
    EXPECT_EQ (host.notices[0].kind, Notice::Kind::audioModification);
    EXPECT_EQ (host.notices[0].object, track.modification->getHostRef());
    EXPECT_EQ (host.notices[1].kind, Notice::Kind::playbackRegion);
    EXPECT_EQ (host.notices[1].object, track.region->getHostRef());

    for (const auto& n : host.notices)
        EXPECT_EQ (n.flags, ARA::ARAContentUpdateFlags (ARA::kARAContentUpdateEverythingChanged));
}

// Host text that is no valid UTF-8 counts as none: a sequence so named shows no name, and a source
// given such a persistent ID keeps its analysis under the old one.
TEST_F (AraDocument, HostTextThatIsNoValidUtf8CountsAsNone)
{
    const auto track = addAnalysedTrack ("Lead", 0);
    const std::string invalid ("Lead \xff\xfe vocal");

    host.edit ([&] { host.updateRegionSequence (*track.sequence, [&] (auto& s) { s.name = invalid; }); });
    EXPECT_TRUE (controller().trackForRegionSequence (track.sequence)->getTrackName().isEmpty());

    host.edit ([&] { host.updateAudioSource (*track.source, [&] (auto& s) { s.persistentId = invalid; }); });
    EXPECT_TRUE (hasPitchTrackResult ("source-Lead"));
}

TEST_F (AraDocument, AClonedModificationStartsFromItsTemplatesData)
{
    // Frame counts tell the candidates apart: parked 100, shown by an ARA track 200, shown by any editor 300.
    enum Candidate { parked, araRegistered, plainRegistered };
    struct Case { const char* name; std::vector<Candidate> entries; std::optional<int32_t> copiedFrames; };
    const Case cases[] = {
        { "parked first", { plainRegistered, araRegistered, parked }, 100 },
        { "then an ARA track's", { plainRegistered, araRegistered }, 200 },
        { "then any", { plainRegistered }, 300 },
        { "nothing", {}, std::nullopt },
    };

    const auto track = addAnalysedTrack ("Lead", 0);
    auto* araEditor = static_cast<DocumentOwner*> (&editorOf (track.sequence).getSession());
    MainComponent plainEditor;
    auto& registry = *RestoredStateRegistry::getInstance();
    const auto templateKey = ARATrack::toHostObject (track.modification);
    RestoredStateRegistry::removeFor (templateKey);   // only the entries of each case

    for (const auto& c : cases)
    {
        for (auto candidate : c.entries)
        {
            const int32_t frames = candidate == parked ? 100 : candidate == araRegistered ? 200 : 300;
            auto* data = new SourceData (nullptr, 0, makeConstantResult (frames, 44100.0, 220.0f), 440.0f);
            auto& list = candidate == parked ? registry.parkedSources : registry.registeredSources;
            list.push_back ({ templateKey, candidate == parked ? nullptr : (candidate == araRegistered ? araEditor : &plainEditor.getSession()),
                              data, candidate == parked ? 4 : -1 });
        }

        ARA::PlugIn::AudioModification* clone = nullptr;
        host.edit ([&] { clone = host.cloneModification (*track.modification, "clone"); });
        const auto cloneKey = ARATrack::toHostObject (clone);
        const auto copy = std::find_if (registry.parkedSources.begin(), registry.parkedSources.end(),
                                        [cloneKey] (const auto& e) { return e.modification == cloneKey; });

        if (c.copiedFrames.has_value())
        {
            ASSERT_NE (copy, registry.parkedSources.end()) << c.name;
            EXPECT_EQ (copy->source->frameCount(), *c.copiedFrames) << c.name;
            EXPECT_EQ (copy->editor, nullptr);
            EXPECT_EQ (copy->trackKey, -1);
        }
        else
        {
            EXPECT_EQ (copy, registry.parkedSources.end()) << c.name;
        }

        host.edit ([&] { host.destroyModification (*clone); });
        EXPECT_TRUE (std::none_of (registry.parkedSources.begin(), registry.parkedSources.end(),
                                   [cloneKey] (const auto& e) { return e.modification == cloneKey; }))
            << "a destroyed modification takes its data along";
        RestoredStateRegistry::removeFor (templateKey);
    }

    // A new modification (no template) gets nothing.
    const auto before = registry.parkedSources.size();
    host.edit ([&] { host.addModification (*track.source, "fresh"); });
    EXPECT_EQ (registry.parkedSources.size(), before);
}

TEST_F (AraDocument, GivesTheFixedAnswers)
{
    const auto track = addAnalysedTrack ("Lead", 0);
    auto& c = plugIn();
    const auto source = Host::ref (track.source);
    const auto modification = Host::ref (track.modification);
    const auto region = Host::ref (track.region);

    for (ARA::ARAContentType type : { ARA::kARAContentTypeNotes, ARA::kARAContentTypeTempoEntries })
    {
        EXPECT_EQ (c.getAudioSourceContentGrade (source, type), ARA::kARAContentGradeDetected);
        EXPECT_EQ (c.getAudioModificationContentGrade (modification, type), ARA::kARAContentGradeDetected);
        EXPECT_EQ (c.getPlaybackRegionContentGrade (region, type), ARA::kARAContentGradeDetected);
    }

    double head = -1.0, tail = -1.0;
    c.getPlaybackRegionHeadAndTailTime (region, &head, &tail);
    EXPECT_EQ (head, 0.0);
    EXPECT_EQ (tail, 0.0);
    ASSERT_TRUE (c.supportsIsAudioModificationPreservingAudioSourceSignal());
    EXPECT_FALSE (c.isAudioModificationPreservingAudioSourceSignal (modification));

    ASSERT_TRUE (c.supportsProcessingAlgorithms());
    EXPECT_EQ (c.getProcessingAlgorithmsCount(), 1);
    const auto* algorithm = c.getProcessingAlgorithmProperties (0);
    ASSERT_NE (algorithm, nullptr);
    EXPECT_STREQ (algorithm->persistentID, "Vocals");
    EXPECT_STREQ (algorithm->name, "Vocals");
    EXPECT_EQ (c.getProcessingAlgorithmForAudioSource (source), 0);

    // Notes only, and only what has been analysed or become a clip.
    EXPECT_TRUE (c.isAudioSourceContentAvailable (source, ARA::kARAContentTypeNotes));
    EXPECT_FALSE (c.isAudioSourceContentAnalysisIncomplete (source, ARA::kARAContentTypeNotes));
    EXPECT_TRUE (c.isAudioModificationContentAvailable (modification, ARA::kARAContentTypeNotes));
    EXPECT_TRUE (c.isPlaybackRegionContentAvailable (region, ARA::kARAContentTypeNotes));

    for (ARA::ARAContentType type : { ARA::kARAContentTypeTempoEntries, ARA::kARAContentTypeBarSignatures,
                                      ARA::kARAContentTypeSheetChords })
    {
        EXPECT_FALSE (c.isAudioSourceContentAvailable (source, type));
        EXPECT_FALSE (c.isAudioModificationContentAvailable (modification, type));
        EXPECT_FALSE (c.isPlaybackRegionContentAvailable (region, type));
    }
}

TEST (AraFactoryConfigValues, AreThoseTheHostSees)
{
    const auto& factory = *ARAFactoryConfig::factory();
    EXPECT_EQ (factory.lowestSupportedApiGeneration, ARA::kARAAPIGeneration_2_0_Draft);
    EXPECT_EQ (factory.highestSupportedApiGeneration, ARA::kARAAPIGeneration_2_X_Draft);
    EXPECT_STREQ (factory.factoryID, "com.pelinor.pelinor.arafactory");
    EXPECT_STREQ (factory.plugInName, "Pelinor");
    EXPECT_STREQ (factory.manufacturerName, "Pelinor");
    EXPECT_STREQ (factory.version, "1.0.16");
    EXPECT_STREQ (factory.documentArchiveID, "com.pelinor.pelinor.aradocumentarchive.version1");
    ASSERT_EQ (factory.compatibleDocumentArchiveIDsCount, 1u);
    EXPECT_STREQ (factory.compatibleDocumentArchiveIDs[0], factory.documentArchiveID);
    EXPECT_EQ (factory.supportedPlaybackTransformationFlags,
               ARA::ARAPlaybackTransformationFlags (ARA::kARAPlaybackTransformationTimestretch));
    EXPECT_EQ (factory.supportsStoringAudioFileChunks, ARA::kARAFalse);
    EXPECT_TRUE (juce::String (factory.informationURL).startsWith ("https://"));
    ASSERT_EQ (factory.analyzeableContentTypesCount, 1u) << "no tempo or chord analysis is announced";
    EXPECT_EQ (factory.analyzeableContentTypes[0], ARA::kARAContentTypeNotes);
}

TEST_F (AraDocument, DestroyingAWaitingModificationLeavesEveryTrack)
{
    // Without samples access the modification waits on both tracks. Destroyed in a later edit it
    // has been handed over (with a pending analysis in each editor); destroyed in the edit that
    // added it, it still waits in the tracks' own sets.
    for (const bool sameEdit : { false, true })
    {
        ARA::PlugIn::RegionSequence *a = nullptr, *b = nullptr;
        ARA::PlugIn::AudioModification* modification = nullptr;
        const auto id = juce::String (sameEdit ? "same" : "later");
        const auto destroy = [&] { host.destroyModification (*modification); };

        host.edit ([&]
        {
            a = host.addRegionSequence ("A" + id, 0);
            b = host.addRegionSequence ("B" + id, 1);
            modification = host.addModification (*host.addAudioSource ("unanalysed-" + id, 44100, 1, 44100.0, false), id);
            host.addRegion (*modification, a, 0.0, 1.0);
            host.addRegion (*modification, b, 0.0, 1.0);

            for (auto* sequence : { a, b })
                ASSERT_TRUE (controller().trackForRegionSequence (sequence)->trackModifications.count (modification));

            if (sameEdit)
                destroy();
        });

        if (! sameEdit)
        {
            for (auto* sequence : { a, b })
            {
                auto* track = controller().trackForRegionSequence (sequence);
                ASSERT_TRUE (track->handedOverModifications.count (modification));
                ASSERT_EQ (track->getEditor().getSession().pendingAnalyses.size(), 1u);
                ASSERT_EQ (track->pendingRegions.size(), 1u);
            }

            host.edit (destroy);
        }

        for (auto* sequence : { a, b })
        {
            auto* track = controller().trackForRegionSequence (sequence);
            EXPECT_FALSE (track->holdsModification (modification)) << id;
            EXPECT_TRUE (track->trackModificationIds.empty() && track->handedOverIds.empty()) << id;
            EXPECT_TRUE (track->getEditor().getSession().pendingAnalyses.empty()) << id << ": its pending source went too";
            EXPECT_TRUE (track->pendingRegions.empty()) << id;
        }

        host.edit ([&]
        {
            host.destroyRegionSequence (*a);
            host.destroyRegionSequence (*b);
        });
    }
}

TEST_F (AraDocument, ATrackDeletedOutsideTheRemovalHookLeavesNoSourceNamingItsEditor)
{
    ARA::PlugIn::PlugInExtension instance;
    const SimulatedAraHost::Binding roles (host, instance, SimulatedAraHost::allRoles, ARA::kARAEditorRendererRole);
    ASSERT_TRUE (roles.hasEditorRenderer());
    auto* renderer = instance.getEditorRenderer();
    auto& registry = *RestoredStateRegistry::getInstance();

    const auto registerFor = [&] (MainComponent& editor)
    {
        registry.registeredSources.push_back ({ &registry, &editor.getSession(),
                                                new SourceData (nullptr, 0, makeConstantResult (50, 44100.0, 220.0f), 440.0f), -1 });
        return static_cast<DocumentOwner*> (&editor.getSession());
    };
    const auto named = [&] (const DocumentOwner* editor)
    {
        return std::any_of (registry.registeredSources.begin(), registry.registeredSources.end(),
                            [editor] (const auto& e) { return e.editor == editor; });
    };

    // A sequence's track replaced by the renderer's track when the host gives the renderer that sequence.
    ARA::PlugIn::RegionSequence* sequence = nullptr;
    host.edit ([&] { sequence = host.addRegionSequence ("Lead", 0); });
    const auto* replaced = registerFor (editorOf (sequence));
    auto* rendererTrack = controller().getOrCreateTrackFor (renderer);
    roles.addEditorSequence (*sequence);
    EXPECT_EQ (controller().trackForRegionSequence (sequence), rendererTrack);
    EXPECT_FALSE (named (replaced));

    // A renderer's own track, deleted with the renderer.
    auto second = std::make_unique<ARA::PlugIn::PlugInExtension>();
    ASSERT_TRUE (host.roles (host.bind (*second, SimulatedAraHost::allRoles, ARA::kARAEditorRendererRole)).hasEditorRenderer());
    const auto* ofRenderer = registerFor (controller().getOrCreateTrackFor (second->getEditorRenderer())->getEditor());
    second.reset();   // the host destroys the instance (its renderer was given nothing)
    EXPECT_FALSE (named (ofRenderer));

    RestoredStateRegistry::removeFor (&registry);
}

TEST_F (AraDocument, ARegionWaitsForSamplesAccessAndItsAnalysis)
{
    const auto track = addAnalysedTrack ("Lead", 0, false);
    auto* araTrack = controller().trackForRegionSequence (track.sequence);
    EXPECT_EQ (araTrack->pendingRegions.size(), 1u);
    EXPECT_TRUE (araTrack->getEditor().getSession().model.getClips().empty());

    host.enableSamplesAccess (*track.source, true);

    EXPECT_TRUE (araTrack->pendingRegions.empty());
    EXPECT_TRUE (araTrack->hasAddedRegion (track.region));
    ASSERT_EQ (araTrack->getEditor().getSession().model.getClips().size(), 1u);
    EXPECT_EQ (araTrack->getEditor().getSession().regionToClipId.count (ARATrack::toHostObject (track.region)), 1u);

    // Removing the region takes its clip along.
    host.edit ([&] { host.destroyRegion (*track.region); });
    EXPECT_TRUE (araTrack->getEditor().getSession().model.getClips().empty());
    EXPECT_FALSE (araTrack->holdsRegion (track.region));
}

TEST_F (AraDocument, SourceReadersReadTheHostsSamplesWhileAccessLasts)
{
    ARA::PlugIn::AudioSource* source = nullptr;
    host.edit ([&] { source = host.addAudioSource ("stereo", 1000, 2); });
    storeResult ("stereo");
    const auto& samples = host.sources.back().channels;
    std::unique_ptr<AraSourceReader> reader (controller().findSourceReader (*source).reader);
    ASSERT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 1000);

    struct Case { const char* name; int64_t start; int count; int destChannels; bool access; bool result; };
    const Case cases[] = {
        { "inside", 100, 50, 2, true, true },
        { "past the end", 980, 50, 2, true, true },
        { "one channel wanted", 10, 20, 1, true, true },
        { "before the start", -20, 50, 2, true, true },
        { "wholly before the start", -100, 50, 2, true, true },
        { "beyond the end", 1200, 50, 2, true, true },
        { "access withdrawn", 100, 50, 2, false, false },
    };

    for (const auto& c : cases)
    {
        host.enableSamplesAccess (*source, c.access);
        juce::AudioBuffer<float> buffer (2, c.count);
        buffer.applyGain (0.0f);
        buffer.setSample (0, 0, 9.0f);

        auto* const* channels = reinterpret_cast<int* const*> (buffer.getArrayOfWritePointers());
        EXPECT_EQ (reader->readSamples (channels, c.destChannels, 0, c.start, c.count), c.result) << c.name;

        for (int ch = 0; ch < c.destChannels; ++ch)
            for (int i = 0; i < c.count; ++i)
            {
                const auto at = c.start + i;
                const float expected = c.access && at >= 0 && at < 1000 ? samples[size_t (ch)][size_t (at)] : 0.0f;
                ASSERT_EQ (buffer.getSample (ch, i), expected) << c.name << " channel " << ch << " sample " << i;
            }
    }

    EXPECT_FALSE (reader->hasHostReader());
    host.enableSamplesAccess (*source, true);
    EXPECT_TRUE (reader->hasHostReader()) << "access back: the reader reads again";
}

TEST_F (AraDocument, TempoGridsNeedTwoTempoEntriesAndASignatureAndStopAtTheBeatCap)
{
    struct Case
    {
        const char* name;
        std::vector<ARA::ARAContentTempoEntry> tempo;
        std::vector<ARA::ARAContentBarSignature> bars;
        bool hasBeats;
        double secondsAtQuarter8;
    };
    const Case cases[] = {
        { "one tempo entry", { { 0.0, 0.0 } }, { { 4, 4, 0.0 } }, false, 0.0 },
        { "no signature", { { 0.0, 0.0 }, { 0.5, 1.0 } }, {}, false, 4.0 },
        { "120 in 4/4", { { 0.0, 0.0 }, { 0.5, 1.0 } }, { { 4, 4, 0.0 } }, true, 4.0 },
        { "absurdly fast", { { 0.0, 0.0 }, { 1.0e-9, 1.0 } }, { { 4, 4, 0.0 } }, true, 8.0e-9 },
    };

    for (const auto& c : cases)
    {
        ARA::PlugIn::RegionSequence* sequence = nullptr;
        host.edit ([&]
        {
            auto* context = host.addMusicalContext (c.tempo, c.bars);
            sequence = host.addRegionSequence (c.name, 0, context);
        });
        auto& editor = editorOf (sequence);
        const auto grid = controller().tempoGridFor (&editor);

        EXPECT_FLOAT_EQ (grid.length, 65.0f) << "60 s at least, plus 5 s";
        EXPECT_EQ (grid.tempoEntries.size(), c.tempo.size()) << c.name;
        EXPECT_EQ (! grid.beatTimes.empty(), c.hasBeats) << c.name;
        EXPECT_LE (grid.beatTimes.size(), size_t (AraTempoGrid::maxBeatCount)) << c.name;
        EXPECT_DOUBLE_EQ (controller().timeForQuarter (*controller().trackForRegionSequence (sequence), 8.0),
                          c.secondsAtQuarter8) << c.name;

        if (std::string (c.name) == "120 in 4/4")
        {
            // 65 s at 2 beats a second, one bar beyond: beats 0 to 134.
            EXPECT_EQ (grid.beatTimes.size(), 135u);
            EXPECT_EQ (grid.barTimes.size(), 34u);
            EXPECT_FLOAT_EQ (grid.beatTimes[5], 2.5f);
            EXPECT_TRUE (grid.barStarts[4] && ! grid.barStarts[5]);
        }

        host.edit ([&] { host.destroyRegionSequence (*sequence); });
    }

    EXPECT_EQ (host.contentReadersCreated, host.contentReadersDestroyed);
}

TEST_F (AraDocument, ASourceRenameMovesItsResultAndAColourChangeLeavesTheClip)
{
    const auto track = addAnalysedTrack ("Lead", 0);
    auto& editor = editorOf (track.sequence);
    ASSERT_EQ (editor.getSession().model.getClips().size(), 1u);
    const auto& clip = *editor.getSession().model.getClips().begin()->second;
    struct Placement { double start, end, sourceStart, stretch; juce::String name; };
    const Placement before { clip.start, clip.end, clip.sourceStart, clip.stretch, clip.name };

    host.edit ([&] { host.updateAudioSource (*track.source, [] (auto& s) { s.persistentId = "source-Lead-take2"; }); });
    EXPECT_TRUE (hasPitchTrackResult ("source-Lead-take2"));
    EXPECT_FALSE (hasPitchTrackResult ("source-Lead"));

    host.edit ([&] { host.updateRegion (*track.region, [] (auto& r) { r.colour = ARA::ARAColor { 0.2f, 0.4f, 0.9f }; }); });

    ASSERT_EQ (editor.getSession().model.getClips().size(), 1u);
    const auto& after = *editor.getSession().model.getClips().begin()->second;
    EXPECT_EQ (after.start, before.start);
    EXPECT_EQ (after.end, before.end);
    EXPECT_EQ (after.sourceStart, before.sourceStart);
    EXPECT_EQ (after.stretch, before.stretch);
    EXPECT_EQ (after.name, before.name);
}

// Notes that arrive for a region tell the host that only the notes changed, for the region, its
// modification and its source; a region the document does not hold is skipped; the set empties.
TEST_F (AraDocument, NewNotesOfARegionTellTheHostOnlyTheNotesChanged)
{
    const auto track = addAnalysedTrack ("Lead", 0);
    host.notifyModelUpdates();
    host.notices.clear();

    int stranger = 0;
    std::set<HostObject> regions { ARATrack::toHostObject (track.region), &stranger };
    controller().trackForRegionSequence (track.sequence)->notifyRegionNotesChanged (regions);
    host.notifyModelUpdates();

    EXPECT_TRUE (regions.empty());
    ASSERT_EQ (host.notices.size(), 3u);
    std::set<std::pair<Notice::Kind, const void*>> told;
    for (const auto& n : host.notices)
    {
        told.insert ({ n.kind, n.object });
        EXPECT_EQ (n.flags, ARA::ARAContentUpdateFlags (ARA::ContentUpdateScopes::notesAreAffected()));
    }
    EXPECT_EQ (told, (std::set<std::pair<Notice::Kind, const void*>> { { Notice::Kind::playbackRegion, track.region->getHostRef() },
                                                                       { Notice::Kind::audioModification, track.modification->getHostRef() },
                                                                       { Notice::Kind::audioSource, track.source->getHostRef() } }));
}
