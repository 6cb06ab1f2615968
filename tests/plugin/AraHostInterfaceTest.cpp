/*
 * Drives the plug-in as a host would and compares what comes back with tables of expected results.
 * Most tests make objects in an edit cycle, bind an extension to the document to get its roles,
 * and then destroy or change something and look at both the host's and the plug-in's side. Content
 * notices reach the host only through notifyModelUpdates, so tests that expect one must call it
 * first. The last test needs no document: it feeds tempo and bar entries straight to the tempo
 * grid.
 */
#include "AraDocumentFixture.h"

#include "plugin/AraTempoGrid.h"

#include <algorithm>
#include <map>
#include <optional>

// What a host sees of the plug-in through ARA's C interface: the API generation agreed at
// initialisation, the roles an instance gets, content notices merged until the host's model
// update call, and the lifetimes of instances and documents.

namespace
{
    using AraHostInterface = AraDocumentFixture;
    using Roles = SimulatedAraHost::RoleFlags;
    constexpr Roles playback = ARA::kARAPlaybackRendererRole, editing = ARA::kARAEditorRendererRole,
                    view = ARA::kARAEditorViewRole, all = SimulatedAraHost::allRoles;
}

// The expected value is the top of the overlap of both ranges. A host with 1 to 5 meets 3 to 5 and
// gets 5, one with 3 to 4 gets 4, and one with 5 to 9 gets 5. Ranges 1 to 2 and 6 to 7 miss the
// plug-in's range on either side, so nothing is chosen.
TEST (AraHostInterfaceGenerations, TheHostAgreesOnTheHighestGenerationBothSpeak)
{
    // The plug-in speaks 2.0 draft (3) to 2.x draft (5).
    TemporaryHome home;
    // A plain TEST has no fixture, so the home and JUCE are set up here. Both are declared ahead
    // of the hosts in the loop and therefore outlive them.
    juce::ScopedJuceInitialiser_GUI juce;
    struct Case { ARA::ARAAPIGeneration hostLow, hostHigh; std::optional<ARA::ARAAPIGeneration> chosen; };
    const Case cases[] = {
        { 1, 2, std::nullopt }, { 1, 5, 5 }, { 3, 4, 4 }, { 1, 3, 3 }, { 5, 9, 5 }, { 6, 7, std::nullopt },
        { 5, 3, std::nullopt },   // a host range that is no range
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hostLow) + ".." + juce::String (c.hostHigh));
        EXPECT_EQ (SimulatedAraHost::negotiate (c.hostLow, c.hostHigh, *ARAFactoryConfig::factory()), c.chosen);
        // The same choice is checked twice: by the negotiation alone, and by a host that goes
        // through initialisation with this range.
        SimulatedAraHost host (ARAFactoryConfig::factory(), c.hostLow, c.hostHigh);
        EXPECT_EQ (host.apiGeneration(), c.chosen);
        EXPECT_EQ (host.createDocument() != nullptr, c.chosen.has_value()) << "no controller without a generation";
    }
}

TEST_F (AraHostInterface, AnInstanceGetsTheAssignedRolesAndThoseTheHostDoesNotKnow)
{
    // The roles created are those assigned plus those the host does not know of. With playback and
    // editing known and editing assigned, the view is unknown and is added, giving editing and
    // view. With nothing known, all three are created although none was assigned.
    struct Case { Roles known, assigned, created; };
    const Case cases[] = {
        { all, all, all },
        { all, playback, playback },
        { all, 0, 0 },
        { playback | editing, editing, editing | view },   // an older host's unknown view gets one
        { 0, 0, all },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.known) + "/" + juce::String (c.assigned));
        // A new extension for each case, since an instance can be bound only once.
        ARA::PlugIn::PlugInExtension extension;
        const auto* instance = host.bind (extension, c.known, c.assigned);
        ASSERT_NE (instance, nullptr);
        const SimulatedAraHost::Roles roles (host, instance);
        // Each role is checked from both sides: first as the host sees it in the returned
        // instance, then as the extension holds it.
        EXPECT_EQ (roles.hasPlaybackRenderer(), (c.created & playback) != 0);
        EXPECT_EQ (roles.hasEditorRenderer(), (c.created & editing) != 0);
        EXPECT_EQ (roles.hasEditorView(), (c.created & view) != 0);
        EXPECT_EQ (extension.getPlaybackRenderer() != nullptr, (c.created & playback) != 0);
        EXPECT_EQ (extension.getEditorRenderer() != nullptr, (c.created & editing) != 0);
        EXPECT_EQ (extension.getEditorView() != nullptr, (c.created & view) != 0);
        EXPECT_EQ (host.bind (extension, all, all), nullptr) << "one binding per instance";
    }

    // The extensions of the loop are out of scope by now, so the controller's lists must be empty
    // again.
    EXPECT_TRUE (controller().getPlaybackRenderers().empty() && controller().getEditorRenderers().empty()
                 && controller().getEditorViews().empty()) << "every destroyed instance took its roles along";
}

// An instance may go before its document or after it; the controller lives until both are gone.
TEST_F (AraHostInterface, EitherTheInstanceOrTheDocumentMayGoFirst)
{
    ARA::PlugIn::PlaybackRegion* region = nullptr;
    host.edit ([&]
    {
        auto* sequence = host.addRegionSequence ("Lead", 0);
        region = host.addRegion (*host.addModification (*host.addAudioSource ("src", 100), "mod"), sequence, 0.0, 1.0);
    });

    // Both instances are held by pointer so that each can be destroyed at a chosen point, one
    // before the document and one after it.
    auto early = std::make_unique<ARA::PlugIn::PlugInExtension>();
    auto late = std::make_unique<ARA::PlugIn::PlugInExtension>();
    // Optional, so that this binding can end in the middle of the test, just before its instance.
    std::optional<SimulatedAraHost::Binding> earlyBinding (std::in_place, host, *early, all, all);
    // The host knows all roles but assigns only the editor renderer, so this instance has no
    // playback renderer and no view.
    SimulatedAraHost::Binding lateBinding (host, *late, all, editing);
    lateBinding.addEditorRegion (*region);
    lateBinding.addEditorSequence (*region->getRegionSequence());
    earlyBinding->notifySelection ({ { region }, {}, {} });
    const auto* lateRenderer = late->getEditorRenderer();
    // Both renderers get a track of their own, so that the early one has a track to lose.
    ASSERT_NE (controller().getOrCreateTrackFor (lateRenderer), nullptr);
    ASSERT_NE (controller().getOrCreateTrackFor (early->getEditorRenderer()), nullptr);

    // The instance goes before the document: its roles go through the controller.
    const auto* earlyRenderer = early->getEditorRenderer();
    // The renderer's address had to be taken before this point, as the extension cannot be asked
    // for it afterwards.
    earlyBinding.reset();
    early.reset();
    // The early instance had all three roles and the late one only an editor renderer, so one
    // editor renderer is what remains.
    EXPECT_EQ (controller().getPlaybackRenderers().size(), 0u);
    EXPECT_EQ (controller().getEditorRenderers().size(), 1u);
    EXPECT_EQ (controller().getEditorViews().size(), 0u);
    EXPECT_EQ (controller().trackOfRenderer (earlyRenderer), nullptr) << "the renderer's own track went with it";

    // The document goes before the instance: the renderer is emptied, the controller lives on
    // until the instance goes too.
    host.destroyDocument();
    EXPECT_TRUE (late->getEditorRenderer()->getPlaybackRegions().empty());
    EXPECT_TRUE (late->getEditorRenderer()->getRegionSequences().empty());
    // The late instance still holds the controller, and the controller holds the shared objects.
    // The count may drop to zero only after the reset below.
    EXPECT_GT (SharedObjects::referenceCount(), 0);
    late.reset();
    EXPECT_EQ (SharedObjects::referenceCount(), 0);

    // The fixture's destructor destroys a document, so one is made for it again.
    host.createDocument();
}

TEST_F (AraHostInterface, RenderersAndViewsLoseTheObjectsTheHostDestroys)
{
    const auto track = addAnalysedTrack ("Lead", 0);
    ARA::PlugIn::PlugInExtension extension;
    // Declared after the extension, so the binding ends before the instance it was made from.
    const SimulatedAraHost::Binding roles (host, extension, all, all);
    roles.addPlaybackRegion (*track.region);
    roles.addEditorRegion (*track.region);
    roles.addEditorSequence (*track.sequence);
    // The region and its sequence are both selected, so the selection has two lists to clean up.
    roles.notifySelection ({ { track.region }, { track.sequence }, ARA::ARAContentTimeRange { 1.0, 2.0 } });
    // Shows that the selection arrived; otherwise the emptiness checked at the end would prove
    // nothing.
    ASSERT_EQ (extension.getEditorView()->getViewSelection().getPlaybackRegions().size(), 1u);

    host.edit ([&]
    {
        // The region goes before the sequence it lies on, children first as ARA asks of a host.
        host.destroyRegion (*track.region);
        host.destroyRegionSequence (*track.sequence);
    });

    EXPECT_TRUE (extension.getPlaybackRenderer()->getPlaybackRegions().empty());
    EXPECT_TRUE (extension.getEditorRenderer()->getPlaybackRegions().empty());
    EXPECT_TRUE (extension.getEditorRenderer()->getRegionSequences().empty());
    EXPECT_TRUE (extension.getEditorView()->getViewSelection().getPlaybackRegions().empty());
    EXPECT_TRUE (extension.getEditorView()->getViewSelection().getRegionSequences().empty());
}

TEST_F (AraHostInterface, ASelectionsSequencesComeFromItsSequencesElseFromItsRegions)
{
    // Two regions lie on A and one on B, so a selection of all three names A twice.
    ARA::PlugIn::RegionSequence *a = nullptr, *b = nullptr;
    ARA::PlugIn::PlaybackRegion *onA = nullptr, *onB = nullptr, *alsoOnA = nullptr;
    host.edit ([&]
    {
        a = host.addRegionSequence ("A", 0);
        b = host.addRegionSequence ("B", 1);
        auto* modification = host.addModification (*host.addAudioSource ("s", 100), "m");
        onA = host.addRegion (*modification, a, 0.0, 1.0);
        onB = host.addRegion (*modification, b, 0.0, 1.0);
        alsoOnA = host.addRegion (*modification, a, 2.0, 1.0);
    });

    ARA::PlugIn::PlugInExtension extension;
    const SimulatedAraHost::Binding roles (host, extension, all, view);
    using Sequences = std::vector<ARA::PlugIn::RegionSequence*>;
    struct Case { SimulatedAraHost::Roles::Selection selection; Sequences effective; };
    // Without selected sequences, those of the regions count, each once and in the order of first
    // appearance: onB, onA, alsoOnA gives B, A. A selected sequence wins over the regions, so onB
    // together with A gives A alone. An empty selection gives an empty list.
    const Case cases[] = {
        { { { onB, onA, alsoOnA }, {}, {} }, { b, a } },
        { { { onB }, { a }, {} }, { a } },
        { {}, {} },
    };

    for (const auto& c : cases)
    {
        // All cases go through the same view, so each selection must replace the one before; the
        // empty case would show leftovers.
        roles.notifySelection (c.selection);
        EXPECT_EQ (extension.getEditorView()->getViewSelection().getEffectiveRegionSequences(), c.effective);
    }
}

// The plug-in's notices wait for the host's model-update call; several for one object arrive as
// one whose unchanged scopes are those that no notice changed; a destroyed object's is dropped.
TEST_F (AraHostInterface, ContentNoticesMergePerObjectAndWaitForTheHost)
{
    const auto track = addAnalysedTrack ("Lead", 0);
    // Delivers whatever adding the track has caused and then forgets it, so that only the notices
    // sent below are counted.
    host.notifyModelUpdates();
    host.notices.clear();
    auto& c = controller();
    using Scopes = ARA::ContentUpdateScopes;

    // The two notices for the modification have one for the region between them, so merging has to
    // go by object and not only join neighbours.
    c.notifyAudioModificationContentChanged (track.modification, Scopes::samplesAreAffected() + Scopes::harmoniesAreAffected());
    c.notifyPlaybackRegionContentChanged (track.region, Scopes::nothingIsAffected());
    c.notifyAudioModificationContentChanged (track.modification, Scopes::notesAreAffected() + Scopes::tuningIsAffected());
    EXPECT_TRUE (host.notices.empty()) << "notices wait for the host's model-update call";

    host.notifyModelUpdates();

    std::map<const void*, ARA::ARAContentUpdateFlags> told;
    // emplace reports false when the object is already in the map, which makes a second notice for
    // the same object fail here.
    for (const auto& n : host.notices)
        EXPECT_TRUE (told.emplace (n.object, n.flags).second) << "one notice per object";
    // Must hold before the lookups below, because operator[] would quietly add an entry with zero
    // flags for an object that got no notice.
    ASSERT_EQ (told.size(), 2u);
    // The flags name what stays unchanged. The first notice touched samples and harmonies, the
    // second notes and tuning, so timing is the one scope left.
    EXPECT_EQ (told[track.modification->getHostRef()], ARA::ARAContentUpdateFlags (ARA::kARAContentUpdateTimingScopeRemainsUnchanged))
        << "only the scope that no notice changed stays unchanged";
    // A notice that affects nothing is still delivered, with every scope marked as unchanged.
    EXPECT_EQ (told[track.region->getHostRef()], ARA::ARAContentUpdateFlags (Scopes::nothingIsAffected()));

    // Delivered once; a destroyed object's notice is dropped with it.
    host.notices.clear();
    // This notice is still pending when its region is destroyed in the next step; the model update
    // after that must not deliver it.
    c.notifyPlaybackRegionContentChanged (track.region, Scopes::everythingIsAffected());
    host.edit ([&] { host.destroyRegion (*track.region); });
    host.notifyModelUpdates();
    EXPECT_TRUE (host.notices.empty());
}

// A host without content access has no tempo to give: the grid stays empty and nothing is read.
TEST_F (AraHostInterface, WithoutTheHostsContentAccessTheTempoGridIsEmpty)
{
    // Both runs build the same document with the same tempo and bars; only the host's content
    // access differs.
    for (const bool contentAccess : { true, false })
    {
        SCOPED_TRACE (contentAccess);
        SimulatedAraHost::Interfaces interfaces;
        interfaces.contentAccess = contentAccess;
        ASSERT_NE (host.createDocument (interfaces), nullptr);
        // Counted before the musical context exists, so readers opened while it is added count as
        // well as those of the grid.
        const auto readersBefore = host.contentReadersCreated;
        ARA::PlugIn::RegionSequence* sequence = nullptr;
        host.edit ([&]
        {
            auto* context = host.addMusicalContext ({ { 0.0, 0.0 }, { 0.5, 1.0 } }, { { 4, 4, 0.0 } });
            sequence = host.addRegionSequence ("Lead", 0, context);
        });

        const auto grid = controller().tempoGridFor (&editorOf (sequence));
        EXPECT_EQ (grid.beatTimes.empty(), ! contentAccess);
        // With access the count must have grown; without it not a single reader may have been
        // opened.
        EXPECT_EQ (host.contentReadersCreated > readersBefore, contentAccess);
        // Whatever was opened has been closed again by the time the grid is returned.
        EXPECT_EQ (host.contentReadersCreated, host.contentReadersDestroyed);
    }
}

// A host requests the analysis of a source it gave access to and polls the model updates: it
// learns of the notes through a content notice of the source, then reads them.
TEST_F (AraHostInterface, AHostLearnsOfARequestedAnalysisThroughItsModelUpdates)
{
    // No result is stored for this source and it arrives without sample access, so its analysis
    // has yet to be done.
    ARA::PlugIn::AudioSource* source = nullptr;
    host.edit ([&]
    {
        auto* sequence = host.addRegionSequence ("Lead", 0);
        source = host.addAudioSource ("voice-requested", 2 * 44100, 1, 44100.0, false);
        host.addRegion (*host.addModification (*source, "modification-requested"), sequence, 0.0, 2.0);
    });
    const auto ref = SimulatedAraHost::ref (source);
    constexpr auto notes = ARA::kARAContentTypeNotes;
    EXPECT_TRUE (plugIn().isAudioSourceContentAnalysisIncomplete (ref, notes));
    EXPECT_FALSE (plugIn().isAudioSourceContentAvailable (ref, notes));

    // Access is given before the request, since an analysis has to read the samples.
    host.enableSamplesAccess (*source, true);
    host.requestNotesAnalysis (*source);

    // A set flag means that the scope is unchanged, so the notes have changed when the note flag
    // is clear. The object is compared as well, because notices for other objects arrive in the
    // same list.
    const auto toldNotesChanged = [&]
    {
        return std::any_of (host.notices.begin(), host.notices.end(), [&] (const auto& n)
        {
            return n.kind == SimulatedAraHost::Notice::Kind::audioSource && n.object == source->getHostRef()
                && (n.flags & ARA::kARAContentUpdateNoteScopeRemainsUnchanged) == 0;
        });
    };

    // At most 1200 rounds of 50 ms, about 60 s of waiting; the loop ends as soon as the notice is
    // there.
    for (int i = 0; i < 1200 && ! toldNotesChanged(); ++i)
    {
        // The message loop has to run so that work posted to the message thread gets its turn. The
        // model update then hands over the notices that are waiting, and without it none would
        // reach the host.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        host.notifyModelUpdates();
    }

    ASSERT_TRUE (toldNotesChanged());
    EXPECT_FALSE (plugIn().isAudioSourceContentAnalysisIncomplete (ref, notes));
    ASSERT_TRUE (plugIn().isAudioSourceContentAvailable (ref, notes));
    EXPECT_FALSE (host.readNotes (plugIn().createAudioSourceContentReader (ref, notes, nullptr)).empty());

    // Progress is optional; when it is told, it starts and completes.
    std::vector<ARA::ARAAnalysisProgressState> states;
    for (const auto& p : host.analysisProgress)
        if (p.source == source->getHostRef())
            states.push_back (p.state);
    // Also guards front and back, which must not be called on an empty vector. The states in
    // between are not checked.
    if (! states.empty())
    {
        EXPECT_EQ (states.front(), ARA::kARAAnalysisProgressStarted);
        EXPECT_EQ (states.back(), ARA::kARAAnalysisProgressCompleted);
    }
}

//==============================================================================
// The grid of a musical context uses the ARA library's tempo and bar-signature converters; they
// need enough valid content, which the grid checks first.
TEST (AraTempoGridConverters, NeedEnoughValidContent)
{
    using Tempo = std::vector<ARA::ARAContentTempoEntry>;
    using Bars = std::vector<ARA::ARAContentBarSignature>;
    // Valid bars for all tempo cases, so that the tempo entries alone decide whether a grid comes
    // out.
    const Bars fourFour { { 4, 4, 0.0 } };

    struct TempoCase { const char* name; Tempo entries; bool usable; };
    // Entries are pairs of seconds and quarters. The flat case puts quarters 0 and 1 both at 0 s,
    // which leaves no time to divide by. In the last case four quarters take 2 s, which is 120
    // BPM, and the next two take another 2 s, which is 60 BPM.
    const TempoCase tempoCases[] = {
        { "none", {}, false },
        { "single", { { 0.0, 0.0 } }, false },
        { "flat (would divide by zero)", { { 0.0, 0.0 }, { 0.0, 1.0 } }, false },
        { "120 then 60 BPM", { { 0.0, 0.0 }, { 2.0, 4.0 }, { 4.0, 6.0 } }, true },
    };

    for (const auto& c : tempoCases)
    {
        EXPECT_EQ (AraTempoGrid::isUsable (c.entries), c.usable) << c.name;
        const auto grid = AraTempoGrid::build (c.entries, fourFour, 10.0);
        EXPECT_EQ (! grid.beatTimes.empty(), c.usable) << c.name;
        EXPECT_EQ (grid.tempoEntries.size(), c.entries.size()) << c.name << ": kept as the host gave them";

        if (! c.usable)
        {
            // Without a usable tempo a quarter maps to time zero, so callers get a finite number.
            EXPECT_EQ (grid.timeForQuarter (4.0), 0.0) << c.name;
        }
    }

    // 120 BPM, then 60 BPM from quarter 4 (2 s): linear inside, extrapolated outside.
    const auto tempo = AraTempoGrid::build (tempoCases[3].entries, fourFour, 10.0);
    struct Case { double quarter, seconds; };
    // Quarter 5 lies one quarter after the change: 2 s + 1 s = 3 s. Quarter 8 is two past the last
    // entry at 4 s and keeps its 60 BPM: 6 s. Quarter -2 goes back at the first tempo, 2 times 0.5
    // s, to -1 s.
    for (const auto& c : { Case { 0.0, 0.0 }, Case { 2.0, 1.0 }, Case { 5.0, 3.0 }, Case { 8.0, 6.0 }, Case { -2.0, -1.0 } })
        EXPECT_DOUBLE_EQ (tempo.timeForQuarter (c.quarter), c.seconds) << c.quarter;

    struct BarCase { const char* name; Bars signatures; bool usable; };
    // The third number is the position in quarters. Two signatures at quarter 4 contradict each
    // other, and a beat of denominator 0 has no length.
    const BarCase barCases[] = {
        { "none", {}, false },
        { "denominator 0", { { 4, 0, 0.0 } }, false },
        { "two at one position", { { 4, 4, 4.0 }, { 3, 4, 4.0 } }, false },
        { "4/4 then 6/8", { { 4, 4, 0.0 }, { 6, 8, 8.0 } }, true },
    };

    for (const auto& c : barCases)
    {
        EXPECT_EQ (AraTempoGrid::isUsable (c.signatures), c.usable) << c.name;
        // The tempo is the usable one from above, so here the bars alone decide.
        EXPECT_EQ (! AraTempoGrid::build (tempoCases[3].entries, c.signatures, 10.0).beatTimes.empty(), c.usable) << c.name;
    }

    // 4/4 for two bars (quarters 0 to 8, 0 s to 6 s), then 6/8 in eighth-note beats of 0.5 s at 60 BPM.
    const auto bars = AraTempoGrid::build (tempoCases[3].entries, barCases[3].signatures, 12.0);
    // Bars start at quarters 0, 4, 8 and 11, because a 6/8 bar is three quarters long. Through the
    // tempo these become 0, 2, 6 and 9 s.
    ASSERT_GE (bars.barTimes.size(), 4u);
    EXPECT_FLOAT_EQ (bars.barTimes[0], 0.0f);
    EXPECT_FLOAT_EQ (bars.barTimes[1], 2.0f);
    EXPECT_FLOAT_EQ (bars.barTimes[2], 6.0f);
    EXPECT_FLOAT_EQ (bars.barTimes[3], 9.0f) << "the 6/8 bar after the first one";
    // The two 4/4 bars take up beats 0 to 7, so beat 8 opens the 6/8 part at 6 s and beat 9
    // follows half a second later. Six eighths on, beat 14 starts the next bar, which is why at
    // least 15 beats are needed.
    ASSERT_GE (bars.beatTimes.size(), 15u);
    EXPECT_FLOAT_EQ (bars.beatTimes[8], 6.0f);
    EXPECT_FLOAT_EQ (bars.beatTimes[9], 6.5f);
    // barStarts runs parallel to beatTimes, with one flag for each beat.
    EXPECT_TRUE (bars.barStarts[8] && ! bars.barStarts[9] && bars.barStarts[14]);
}
