/*
 * Drives plug-in instances through a simulated host and checks what their playback, editor and
 * view roles do: the sound of a block, the track each role finds, and the editor a window shows. A
 * test first builds a document in the fixture, then binds a processor through BoundProcessor,
 * hands regions or selections to its roles, and reads back the audio, the session's atomics or the
 * window's mainComponent. The document must come first, as the roles refer to its regions and
 * sequences. Windows are declared after the processor that made them, so they close before it
 * goes. The last selected sequence and the scroll handler are static and outlive an instance, so
 * the helpers clear them.
 */
#include "AraDocumentFixture.h"

#include "PlaybackPathFixture.h"
#include "model/Clip.h"
#include "model/SourceData.h"
#include "plugin/ARAEditorRenderer.h"
#include "plugin/ARAEditorView.h"
#include "plugin/ARATrack.h"
#include "platform/HostEnvironment.h"
#include "plugin/InstanceUseCounts.h"
#include "plugin/PluginProcessor.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "support/NoteShiftChecks.h"
#include "support/SungVoice.h"
#include "ui/editor/PluginEditor.h"
#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace
{
    using AraRenderers = AraDocumentFixture;

    // The sung voice and the host share this rate, so a position in the played buffer less the
    // region's start is directly a position in the voice, with no resampling in between.
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;

    /** A processor the simulated host binds to the document with the given roles. */
    struct BoundProcessor
    {
        // Binds at once, but does not prepare the processor: a test that renders calls
        // prepareToPlay itself, mostly after the regions are added. A failed binding is not
        // reported here; it shows in bound, or in a missing role object.
        BoundProcessor (SimulatedAraHost& host, SimulatedAraHost::RoleFlags roles)
        {
            // A key left by an earlier document could name a sequence made at the same address.
            ARAEditorView::lastSelectedRegionSequence = nullptr;
            processor.setPlayHead (&playHead);
            // The third argument names all roles whatever the test asks for; the fourth alone
            // varies, and decides which role objects the instance gets.
            binding.emplace (host, processor, SimulatedAraHost::allRoles, roles);
            bound = binding->isBound();
        }

        // Undoes the constructor in reverse: the role objects go while the processor is whole. The
        // play head must be taken away by hand, because it is declared after the processor and so
        // is destroyed before it, which would leave the processor a dangling pointer.
        ~BoundProcessor()
        {
            binding.reset();
            processor.setPlayHead (nullptr);
        }

        /** The host's calls on the instance's roles. */
        const SimulatedAraHost::Roles& roles() const { return *binding; }

        /** One block of the given size at the host sample; returns the output. */
        juce::AudioBuffer<float> process (int64_t hostSample, bool playing, int n = blockSize)
        {
            // The buffer starts silent, so whatever is heard in the result was put there by the
            // processor. A test of what happens to the host's input has to fill its own buffer and
            // call processBlock directly.
            juce::AudioBuffer<float> buffer (2, n);
            buffer.clear();
            juce::MidiBuffer midi;
            // Set before processBlock, which learns the position and the play state from here. The
            // position is counted at the constant rate, even if the processor was prepared with
            // another one.
            playHead.set (hostSample, playing, rate);
            processor.processBlock (buffer, midi);
            return buffer;
        }

        PluginProcessor processor;
        FakePlayHead playHead;
        // Optional so that it can be made after the play head is set and be dropped first in the
        // destructor.
        std::optional<SimulatedAraHost::Binding> binding;
        bool bound = false;
    };

    using Selection = SimulatedAraHost::Roles::Selection;

    // Start and duration are timeline seconds. No region is named, so the view has to find the
    // region that fits the range by itself.
    Selection sequenceWithRange (const ARA::PlugIn::RegionSequence* sequence, double start, double duration)
    {
        Selection s;
        s.sequences = { sequence };
        s.timeRange = ARA::ARAContentTimeRange { start, duration };
        return s;
    }

    /** Records what the view asks the editors to scroll to. */
    struct ScrollRecorder
    {
        // Takes the place of the real scrolling while it lives. The static handler captures this
        // object, so it must outlive the windows and views that may call it, and two recorders at
        // once would replace each other's handler; the tests declare one, before anything else.
        ScrollRecorder()
        {
            ARAEditorView::scrollHandler = [this] (MainComponent& editor, ARA::PlugIn::PlaybackRegion& region)
            {
                scrolled.push_back ({ &editor, &region });
            };
        }

        ~ScrollRecorder()   { ARAEditorView::scrollHandler = nullptr; }

        std::vector<std::pair<MainComponent*, ARA::PlugIn::PlaybackRegion*>> scrolled;
    };
}

// The whole path in one test: host samples, analysis, an edit in the panel, then the edited clip
// rendered back through the playback role. The middle note is sung at 61 and must come out at 63,
// while 57 and 59 stay.
TEST_F (AraRenderers, APlaybackRendererPlaysItsRegionsRenderWithTheShiftedNoteAndSilenceOutsideIt)
{
    const auto voice = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 61.0f, 59.0f }, 0.6, 0.1, rate));
    constexpr double regionStart = 1.0;
    const double voiceSeconds = voice.audio.getNumSamples() / rate;

    ARA::PlugIn::RegionSequence* sequence = nullptr;
    ARA::PlugIn::PlaybackRegion* region = nullptr;
    host.edit ([&]
    {
        sequence = host.addRegionSequence ("Lead", 0);
        auto* source = host.addAudioSource ("sung-voice", voice.audio, rate);
        region = host.addRegion (*host.addModification (*source, "sung-modification"), sequence, regionStart, voiceSeconds);
    });

    // The real analysis reads the host's samples; the editor takes the result in its update.
    auto& editor = editorOf (sequence);
    // Analysis ends on another thread and its result arrives through the message loop, so the loop
    // has to run here; sleeping would never show the clip. The limit is 1200 turns of 50 ms, about
    // 60 s, after which the assertion fails instead of hanging.
    for (int i = 0; i < 1200 && editor.getSession().model.getClips().empty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_EQ (editor.getSession().model.getClips().size(), 1u);

    editor.setSize (1200, 700);
    editor.resized();
    auto& panel = *editor.getTrackPanel();
    // The note is looked up and raised through the panel's items, so the panel is given a size and
    // brought up to date with the new clip first.
    panel.refreshAfterModelChange (false, false, false);

    const auto* clip = editor.getSession().model.getClips().begin()->second.get();
    const auto* source = editor.getSession().model.findSource (clip->sourceId);
    ASSERT_NE (source, nullptr);
    const int item = NoteShiftChecks::itemAtPitch (panel, *source, 61.0f);
    ASSERT_GE (item, 0);
    // A panel item is not a note index: getItemNoteIndices translates one to the other. The
    // element is copied before the edit, so the later comparison does not hang on a reference into
    // the source's notes.
    const auto shifted = source->notes[static_cast<size_t> (panel.getItemNoteIndices()[static_cast<size_t> (item)])];
    NoteShiftChecks::raiseBodyByTwoSemitones (panel, static_cast<size_t> (item));
    ASSERT_EQ (editor.getSession().model.getHistoryIndex(), 0);

    // The host renders offline: every block waits for its ring, so the output is deterministic.
    BoundProcessor bound (host, ARA::kARAPlaybackRendererRole);
    ASSERT_TRUE (bound.bound);
    auto& processor = bound.processor;
    // The renderer finds its track through the regions it was given; without this call
    // trackForPlaybackRenderer gives null and the output is silent.
    bound.roles().addPlaybackRegion (*region);
    EXPECT_EQ (processor.trackForPlaybackRenderer (processor.getPlaybackRenderer()),
               controller().trackForRegionSequence (sequence));
    processor.setNonRealtime (true);
    processor.prepareToPlay (rate, blockSize);

    // Half a second beyond the region's end, so the whole voice fits into the part copied out
    // below.
    const auto total = static_cast<int> ((regionStart + voiceSeconds + 0.5) * rate);
    juce::AudioBuffer<float> played (2, total);
    played.clear();
    for (int at = 0; at < total; at += blockSize)
    {
        // The last block is shorter whenever the total is no multiple of 512, which also covers a
        // block smaller than the prepared size.
        const int n = std::min (blockSize, total - at);
        const auto block = bound.process (at, true, n);
        for (int c = 0; c < 2; ++c)
            played.copyFrom (c, at, block, c, 0, n);
    }

    // Before the region the renderer plays nothing of the host's.
    const int lead = static_cast<int> (regionStart * rate) - 2 * blockSize;
    // Covers samples 0 to 43075, that is 44100 less two blocks of 512. The last two blocks before
    // the region are left out of the check; up to there the silence must be exact.
    EXPECT_EQ (played.getMagnitude (0, lead), 0.0f);

    // The region's render: the shifted note two semitones higher, the others as sung.
    juce::AudioBuffer<float> rendered (1, voice.audio.getNumSamples());
    rendered.copyFrom (0, 0, played, 0, static_cast<int> (regionStart * rate), voice.audio.getNumSamples());
    // Guards the pitch comparison: measured on a silent render it would say nothing about the
    // shift.
    ASSERT_GT (rendered.getMagnitude (0, 0, rendered.getNumSamples()), 0.05f);

    NoteShiftChecks::expectOnlyNoteRaised (voice.audio, rendered, rate, source->notes, shifted, { 57.0f, 59.0f });
}

TEST_F (AraRenderers, APlaybackRendererOutsideItsRegionsOrWithoutATrackGivesSilence)
{
    const auto track = addAnalysedTrack ("Lead", 0);
    BoundProcessor bound (host, ARA::kARAPlaybackRendererRole);
    ASSERT_TRUE (bound.bound);
    bound.processor.prepareToPlay (rate, blockSize);

    // No region given to the renderer: the input is not passed on.
    juce::AudioBuffer<float> buffer (2, blockSize);
    // A constant 0.25 stands for the host's input. Silence afterwards proves that the renderer
    // cleared the buffer, which an empty input could not show.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, blockSize);
    juce::MidiBuffer midi;
    bound.playHead.set (0, true, rate);
    bound.processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);

    // The region plays from 1 s to 3 s: a block at 5 s serves nothing.
    bound.roles().addPlaybackRegion (*track.region);
    EXPECT_EQ (bound.process (static_cast<int64_t> (5.0 * rate), true).getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (InstanceUseCounts::read (&editorOf (track.sequence)), 0) << "the counter is back after a block";
}

TEST_F (AraRenderers, AStoppedSteinbergHostKeepsThePlayStateWhereOtherHostsStopIt)
{
    const auto track = addAnalysedTrack ("Lead", 0);
    auto& editor = editorOf (track.sequence);
    // Sample 66150, half a second into the region that starts at 1 s, so the playing block really
    // serves the track.
    const int64_t inside = static_cast<int64_t> (1.5 * rate);

    struct Case { juce::PluginHostType::HostType host; int playStateAfter; };
    for (const auto& c : { Case { juce::PluginHostType::SteinbergCubase10, 1 }, Case { juce::PluginHostType::UnknownHost, 0 } })
    {
        // Declared before the processor, so the host type holds from the instance's construction
        // until after its destruction, and ends before the next case sets its own.
        const HostEnvironment::ScopedOverride environment ({ c.host, juce::AudioProcessor::wrapperType_VST3 });
        BoundProcessor bound (host, ARA::kARAPlaybackRendererRole);
        bound.roles().addPlaybackRegion (*track.region);
        bound.processor.prepareToPlay (rate, blockSize);
        bound.process (inside, true);
        ASSERT_EQ (editor.getSession().transportState.load(), 1);

        // Both hosts get silence from the stopped block; they differ solely in the state left in
        // the session, 1 under Cubase and 0 elsewhere.
        EXPECT_EQ (bound.process (inside + blockSize, false).getMagnitude (0, blockSize), 0.0f);
        EXPECT_EQ (editor.getSession().transportState.load(), c.playStateAfter) << static_cast<int> (c.host);
    }
}

TEST_F (AraRenderers, UnderAaxOfflineRenderingReachesTheServedTracksEditor)
{
    // In force before the document is built, so the tracks and the processor alike are made under
    // AAX.
    const HostEnvironment::ScopedOverride aax ({ juce::PluginHostType::UnknownHost, juce::AudioProcessor::wrapperType_AAX });
    const auto track = addAnalysedTrack ("Lead", 0);
    auto& editor = editorOf (track.sequence);
    BoundProcessor bound (host, ARA::kARAPlaybackRendererRole);
    // Must come before setNonRealtime: the flag travels from the processor to the editor of the
    // track that the renderer serves, and that track is known by its region. The session stores
    // the opposite sense, so non-realtime true becomes realtimeRendering false.
    bound.roles().addPlaybackRegion (*track.region);

    bound.processor.setNonRealtime (true);
    EXPECT_FALSE (editor.getSession().realtimeRendering.load());
    bound.processor.setNonRealtime (false);
    EXPECT_TRUE (editor.getSession().realtimeRendering.load());
}

//==============================================================================
TEST_F (AraRenderers, TheRoleObjectsFindTheirTracksAndOpenTheirEditors)
{
    const auto lead = addAnalysedTrack ("Lead", 0);
    const auto second = addAnalysedTrack ("Second", 1);
    auto* secondTrack = controller().trackForRegionSequence (second.sequence);

    // Playback only: a window without a track.
    {
        BoundProcessor playback (host, ARA::kARAPlaybackRendererRole);
        EXPECT_EQ (playback.processor.trackForPlaybackRenderer (playback.processor.getPlaybackRenderer()), nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> window (playback.processor.createEditor());
        EXPECT_EQ (dynamic_cast<PluginEditor&> (*window).mainComponent, nullptr);
        EXPECT_EQ (playback.processor.getPluginBase(), nullptr);
    }

    // An editor renderer without sequences gets a track of its own, made once.
    {
        BoundProcessor editing (host, ARA::kARAEditorRendererRole);
        auto* renderer = editing.processor.getEditorRenderer();
        // Asking for the track does not create one. The renderer's own track appears with
        // createEditor, has no region sequence and carries the order index -1.
        EXPECT_EQ (editing.processor.trackForEditorRenderer (renderer), nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> first (editing.processor.createEditor());
        auto* own = controller().trackOfRenderer (renderer);
        ASSERT_NE (own, nullptr);
        EXPECT_EQ (own->getRegionSequence(), nullptr);
        EXPECT_EQ (own->orderIndex(), -1);
        EXPECT_EQ (dynamic_cast<PluginEditor&> (*first).mainComponent, &own->getEditor());
        // Closing the window leaves the track alive, so the second createEditor must find the same
        // one and not add another to the document.
        first.reset();
        std::unique_ptr<juce::AudioProcessorEditor> again (editing.processor.createEditor());
        EXPECT_EQ (controller().trackOfRenderer (renderer), own);

        // A region of the second sequence: that sequence's track; a sequence then comes first.
        editing.roles().addEditorRegion (*second.region);
        EXPECT_EQ (editing.processor.trackForEditorRenderer (renderer), secondTrack);
    }

    // A view: the one selected sequence's track, else the document's first track.
    {
        BoundProcessor viewing (host, ARA::kARAEditorViewRole);
        auto* view = viewing.processor.getEditorView();
        auto* firstTrack = controller().collectTracks().front();
        EXPECT_EQ (viewing.processor.editorTrackForView (view), firstTrack);
        Selection one;
        one.sequences = { second.sequence };
        viewing.roles().notifySelection (one);
        EXPECT_EQ (viewing.processor.editorTrackForView (view), secondTrack);
        Selection both;
        // The second sequence is named first on purpose: with two sequences selected the order
        // does not count, and the view goes back to the document's first track.
        both.sequences = { second.sequence, lead.sequence };
        viewing.roles().notifySelection (both);
        EXPECT_EQ (viewing.processor.editorTrackForView (view), firstTrack);

        std::unique_ptr<juce::AudioProcessorEditor> window (viewing.processor.createEditor());
        EXPECT_NE (dynamic_cast<PluginEditor&> (*window).mainComponent, nullptr);
        EXPECT_EQ (dynamic_cast<ARAEditorView&> (*view).getEditor(), window.get());
        // Deleting the window must clear the view's pointer to it, since a later selection would
        // otherwise reach a destroyed editor.
        window.reset();
        EXPECT_EQ (dynamic_cast<ARAEditorView&> (*view).getEditor(), nullptr) << "the view never keeps a closed window";
    }
}

// An editor renderer that holds only regions mixes the preview of its track's editor only while
// that editor previews the clip of one of those regions.
TEST_F (AraRenderers, AnEditorRendererOfRegionsMixesOnlyThePreviewOfItsRegionsClip)
{
    const auto lead = addAnalysedTrack ("Lead", 0);
    auto& editor = editorOf (lead.sequence);
    BoundProcessor editing (host, ARA::kARAEditorRendererRole);
    editing.roles().addEditorRegion (*lead.region);
    editing.processor.prepareToPlay (rate, blockSize);

    // The session keys its clips by the region's host object, not by the plug-in's region pointer,
    // hence the conversion.
    const auto clip = editor.getSession().regionToClipId.find (ARATrack::toHostObject (lead.region));
    ASSERT_NE (clip, editor.getSession().regionToClipId.end());

    // Runs before each case, because processing may use up the ring. Clearing drops what the last
    // case left, and 2048 frames of 0.5 are more than the one block of 512 that is then read.
    const auto fillPreview = [&editor]
    {
        juce::AudioBuffer<float> block (2, 4 * blockSize);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.5f, block.getNumSamples());
        const juce::ScopedLock sl (editor.getSession().previewRingLock);
        editor.getSession().previewRing->clear();
        editor.getSession().previewRing->write (block, 0, block.getNumSamples(), 0);
        editor.getSession().previewActive = true;
    };

    struct Case { int32_t previewed; float heard; };
    // The clip of the held region is heard at 0.5; another id, here one higher, and -1 for no such
    // clip stay silent although the ring is full and the preview active.
    for (const auto& c : { Case { clip->second, 0.5f }, Case { clip->second + 1, 0.0f }, Case { -1, 0.0f } })
    {
        SCOPED_TRACE (c.previewed);
        fillPreview();
        editor.getSession().previewedClipId = c.previewed;
        // The transport is stopped, so no region playback can add to the preview.
        const auto out = editing.process (0, false);
        EXPECT_FLOAT_EQ (out.getSample (0, blockSize / 2), c.heard);
        EXPECT_FLOAT_EQ (out.getSample (1, blockSize / 2), c.heard);
    }
}

// A view's window that loses an editor its document does not own (another document's, or a
// sequence track's) falls back to the document's editor-only track; losing that one offers none.
TEST_F (AraRenderers, AViewWindowFallsBackToItsDocumentsEditorOnlyTrack)
{
    const auto lead = addAnalysedTrack ("Lead", 0);
    BoundProcessor viewing (host, ARA::kARAEditorViewRole);
    std::unique_ptr<juce::AudioProcessorEditor> window (viewing.processor.createEditor());
    auto& pluginWindow = dynamic_cast<PluginEditor&> (*window);
    ASSERT_TRUE (pluginWindow.replacementFor != nullptr);

    // Belongs to no track of this document, so it stands for an editor of another one.
    MainComponent elsewhere;
    auto* replacement = pluginWindow.replacementFor (&elsewhere);
    ASSERT_NE (replacement, nullptr);
    EXPECT_EQ (replacement, &controller().standaloneEditorTrack()->getEditor());
    EXPECT_EQ (pluginWindow.replacementFor (&editorOf (lead.sequence)), replacement);
    // The fallback is itself the editor being lost here; offering it again would hand the window a
    // component that is going away.
    EXPECT_EQ (pluginWindow.replacementFor (replacement), nullptr);
}

TEST_F (AraRenderers, PrepareWithoutATrackChangesOnlyTheProcessor)
{
    const auto lead = addAnalysedTrack ("Lead", 0);
    auto& editor = editorOf (lead.sequence);
    BoundProcessor editing (host, ARA::kARAEditorRendererRole);
    // Both values differ from the 44100 and 512 used elsewhere in these tests, so a setting that
    // was not passed on shows up.
    editing.processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (editing.processor.getPreparedSampleRate(), 48000.0);

    // No role object serves a track: every sequence track takes the host's settings.
    EXPECT_EQ (editor.getSession().outputSampleRate.load(), 48000.0);
    EXPECT_EQ (editor.getSession().hostBlockSize.load(), 256);
}

//==============================================================================
TEST_F (AraRenderers, TheViewScrollsToTheRegionThatASequenceRangeCoversToWithinNinetyFivePercent)
{
    ScrollRecorder recorder;
    ARA::PlugIn::RegionSequence* sequence = nullptr;
    ARA::PlugIn::PlaybackRegion* region = nullptr;
    // Stored under the source's id before the source is added, so its analysis is there without a
    // real run.
    storeResult ("source-long");
    host.edit ([&]
    {
        sequence = host.addRegionSequence ("Lead", 0);
        // Twelve seconds of samples, enough for a region that plays ten; on the timeline that
        // region covers 10 s to 20 s.
        auto* source = host.addAudioSource ("source-long", 12 * 44100);
        region = host.addRegion (*host.addModification (*source, "modification-long"), sequence, 10.0, 10.0);
    });

    BoundProcessor viewing (host, ARA::kARAEditorViewRole);
    ASSERT_NE (viewing.processor.getEditorView(), nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> window (viewing.processor.createEditor());
    auto& shown = *dynamic_cast<PluginEditor&> (*window).mainComponent;

    struct Case { double start, duration; bool scrolls; };
    // The ratio is the shared time over the longer length: 10.2 to 20 shares 9.8 of 10 s and
    // passes the 0.95 limit, while 9 to 21 shares 10 of 12 s and fails. Every row differs from the
    // one before, which matters because the view ignores a selection sent twice.
    const Case cases[] = {
        { 10.0, 10.0, true },    // the region itself
        { 10.2, 9.8, true },     // 0.98
        { 10.0, 11.0, false },   // 10 / 11 = 0.909
        { 9.0, 12.0, false },    // 0.833
        { 10.0, 0.0, false },    // no duration
    };

    for (const auto& c : cases)
    {
        // Emptied for each case, so the size checked below counts this selection's scrolls alone.
        recorder.scrolled.clear();
        viewing.roles().notifySelection (sequenceWithRange (sequence, c.start, c.duration));
        ASSERT_EQ (recorder.scrolled.size(), c.scrolls ? 1u : 0u) << c.start << " + " << c.duration;

        if (c.scrolls)
        {
            EXPECT_EQ (recorder.scrolled.front().first, &shown);
            EXPECT_EQ (recorder.scrolled.front().second, region);
        }
    }

    EXPECT_NEAR (ARAEditorView::overlapRatio (*region, { 10.2, 9.8 }), 0.98, 1e-12);
    EXPECT_NEAR (ARAEditorView::overlapRatio (*region, { 10.0, 11.0 }), 10.0 / 11.0, 1e-12);
    // The range 25 to 26 s begins after the region's end at 20 s; the result must be exactly 0 and
    // not a negative overlap.
    EXPECT_EQ (ARAEditorView::overlapRatio (*region, { 25.0, 1.0 }), 0.0);
}

TEST_F (AraRenderers, ASelectedRegionSwitchesTheWindowToItsTrackAndScrollsThere)
{
    ScrollRecorder recorder;
    const auto lead = addAnalysedTrack ("Lead", 0);
    const auto second = addAnalysedTrack ("Second", 1);

    BoundProcessor viewing (host, ARA::kARAEditorViewRole);
    ASSERT_NE (viewing.processor.getEditorView(), nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> window (viewing.processor.createEditor());
    auto& pluginWindow = dynamic_cast<PluginEditor&> (*window);
    pluginWindow.viewEmbeddedInHost = true;   // the host swaps the view's track itself
    EXPECT_EQ (pluginWindow.mainComponent, &controller().collectTracks().front()->getEditor()) << "the document's first track";

    Selection region;
    // No sequence is named: the view takes the track from the region, and also remembers that
    // region's sequence for later empty selections.
    region.regions = { second.region };
    viewing.roles().notifySelection (region);
    EXPECT_EQ (pluginWindow.mainComponent, &editorOf (second.sequence));
    ASSERT_EQ (recorder.scrolled.size(), 1u);
    EXPECT_EQ (recorder.scrolled.front().first, &editorOf (second.sequence));
    EXPECT_EQ (ARAEditorView::lastSelectedRegionSequence, second.sequence);

    // An empty selection shows the last selected sequence again.
    pluginWindow.setMainComponent (&editorOf (lead.sequence), true);
    viewing.roles().notifySelection ({});
    EXPECT_EQ (pluginWindow.mainComponent, &editorOf (second.sequence));
}

TEST_F (AraRenderers, UnderAaxTheWindowKeepsItsTrackWithinPointFourSecondsOfAPlayStateChange)
{
    const HostEnvironment::ScopedOverride aax ({ juce::PluginHostType::UnknownHost, juce::AudioProcessor::wrapperType_AAX });
    const auto lead = addAnalysedTrack ("Lead", 0);

    // With both roles, createEditor shows the editor renderer's own track, which gives the window
    // something other than the lead track to hold on to.
    BoundProcessor both (host, ARA::kARAEditorRendererRole | ARA::kARAEditorViewRole);
    ASSERT_NE (both.processor.getEditorView(), nullptr);
    auto* renderer = both.processor.getEditorRenderer();
    std::unique_ptr<juce::AudioProcessorEditor> window (both.processor.createEditor());
    auto& pluginWindow = dynamic_cast<PluginEditor&> (*window);
    auto* rendererTrack = controller().trackOfRenderer (renderer);
    ASSERT_NE (rendererTrack, nullptr);
    ASSERT_EQ (pluginWindow.mainComponent, &rendererTrack->getEditor());

    // The lead track's play state just changed: the window stays, and so does the track it shows.
    auto& leadEditor = editorOf (lead.sequence);
    // Marks the change as happening now, in high resolution ticks, so the selection that follows
    // falls within the 0.4 s.
    leadEditor.getSession().playStateTime = juce::Time::getHighResolutionTicks();
    Selection select;
    select.regions = { lead.region };
    both.roles().notifySelection (select);
    EXPECT_EQ (pluginWindow.mainComponent, &rendererTrack->getEditor());
    EXPECT_EQ (controller().trackOfRenderer (renderer), rendererTrack) << "a refused switch keeps the renderer's track";

    // Half a second later the same selection is a repeat the host sends: handled once, so a new one.
    leadEditor.getSession().playStateTime -= juce::Time::secondsToHighResolutionTicks (0.5);
    both.roles().notifySelection (select);
    EXPECT_EQ (pluginWindow.mainComponent, &rendererTrack->getEditor());

    // Adding a range makes the selection a new one, and now the switch goes through. The
    // renderer's own track is removed with it, so rendererTrack must not be used from here on.
    select.timeRange = ARA::ARAContentTimeRange { 1.0, 2.0 };
    both.roles().notifySelection (select);
    EXPECT_EQ (pluginWindow.mainComponent, &leadEditor);
    EXPECT_EQ (controller().trackOfRenderer (renderer), nullptr) << "the window's renderer track went";
}
