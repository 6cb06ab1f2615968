// The processor's side of an ARA binding: the tracks its role objects serve, the editor it
// opens for them, and the ARA paths of the audio callback.

#include "PluginProcessor.h"

#include "plugin/ARADocumentController.h"
#include "plugin/ARAEditorRenderer.h"
#include "plugin/ARAEditorView.h"
#include "plugin/ARAPlaybackRenderer.h"
#include "plugin/ARATrack.h"
#include "plugin/InstanceUseCounts.h"
#include "plugin/PluginBase.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginEditor.h"

#include <algorithm>
#include <limits>

namespace
{
    // Only the upper end is limited: a position past the int32_t range stays at 2147483647, which
    // at 48 kHz is reached after about 12.4 hours.
    int32_t hostSampleOf (const HostPosition& position)
    {
        return static_cast<int32_t> (std::min<int64_t> (position.samplePosition, std::numeric_limits<int32_t>::max()));
    }

    /** The block's range after a pre-roll: the part before the timeline start stays silent. */
    juce::AudioSourceChannelInfo rangeAfterPreRoll (juce::AudioBuffer<float>& buffer, int n, const HostPosition& position)
    {
        // At signed position -100 a block of 512 samples gives preRoll 100 and a range of 412
        // samples from index 100. At -1000 the clamp gives 512 and an empty range; from position 0
        // on, the range is the whole block.
        const auto preRoll = static_cast<int> (std::clamp<int64_t> (-position.signedSamplePosition, 0, n));
        return { &buffer, preRoll, n - preRoll };
    }

    /** Whether one of the renderer's regions on the sequence plays the clip the editor previews. */
    bool rendersPreviewedClip (const ARA::PlugIn::EditorRenderer& renderer, const ARA::PlugIn::RegionSequence& sequence, MainComponent& editor)
    {
        const auto previewed = editor.getSession().previewedClipId.load();

        // A negative id means that no clip is being previewed, so the lock is not even tried.
        if (previewed < 0)
            return false;

        // The clip map changes under the render locks; while the message thread holds them this
        // block goes without the preview rather than wait.
        const juce::ScopedTryLock lockB (editor.getSession().renderLockB);

        if (! lockB.isLocked())
            return false;

        // Regions on other sequences are passed over, so a preview is heard only through the
        // editor of the sequence that holds the clip. The lookup uses find because operator[]
        // would insert an entry into the shared map.
        for (auto* region : renderer.getPlaybackRegions())
            if (region->getRegionSequence() == &sequence)
                if (const auto found = editor.getSession().regionToClipId.find (ARATrack::toHostObject (region));
                    found != editor.getSession().regionToClipId.end() && found->second == previewed)
                    return true;

        return false;
    }
}

ARADocumentController* PluginProcessor::araController() const noexcept
{
    // The cast gives null while no controller is bound or when it is of another type, so callers
    // test the result before they use it.
    return dynamic_cast<ARADocumentController*> (getDocumentController());
}

void PluginProcessor::didBindToARA() noexcept
{
    juce::AudioProcessorARAExtension::didBindToARA();

    // The host binds on its own thread; the tracks and editors it reaches live on the message thread.
    const ARAModelCallLock onMessageThread;
    // The lock above is held until this returns, so the hook runs with the message thread
    // excluded.
    createPluginBaseFromExtension();
}

ARATrack* PluginProcessor::trackForEditorRenderer (const ARA::PlugIn::EditorRenderer* renderer) const
{
    auto* document = araController();

    if (document == nullptr || renderer == nullptr)
        return nullptr;

    // Sequences assigned to the renderer take precedence; its regions are asked only when it has
    // none.
    if (! renderer->getRegionSequences().empty())
        return document->trackForRegionSequence (renderer->getRegionSequences().front());

    if (! renderer->getPlaybackRegions().empty())
        return document->trackForRegionSequence (renderer->getPlaybackRegions().front()->getRegionSequence());

    return nullptr;
}

ARATrack* PluginProcessor::trackForPlaybackRenderer (const ARA::PlugIn::PlaybackRenderer* renderer) const
{
    auto* document = araController();

    // The emptiness test has to come before front(), which is undefined on an empty list.
    if (document == nullptr || renderer == nullptr || renderer->getPlaybackRegions().empty())
        return nullptr;

    return document->trackForRegionSequence (renderer->getPlaybackRegions().front()->getRegionSequence());
}

ARATrack* PluginProcessor::editorTrackForView (const ARA::PlugIn::EditorView* view) const
{
    auto* document = araController();

    if (document == nullptr || view == nullptr)
        return nullptr;

    const auto& sequences = view->getViewSelection().getRegionSequences();

    // With no sequence selected, or with several, the selection names no single track and the
    // document's first one is taken instead.
    if (sequences.size() == 1)
        return document->trackForRegionSequence (sequences.front());

    const auto tracks = document->collectTracks();
    return tracks.empty() ? nullptr : tracks.front();
}

// A playback renderer decides alone: if it has no region yet the answer is null, even when an
// editor renderer with sequences exists. prepareAraTracks takes null as a reason to prepare every
// track.
ARATrack* PluginProcessor::servedTrack() const
{
    if (auto* renderer = getPlaybackRenderer())
        return trackForPlaybackRenderer (renderer);

    if (auto* renderer = getEditorRenderer())
        return trackForEditorRenderer (renderer);

    return nullptr;
}

void PluginProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    // The base class keeps its own flag on every host; only the editor's copy below is limited to
    // AAX.
    juce::AudioProcessor::setNonRealtime (isNonRealtime);

    if (! environment.isAax())
        return;

    MainComponent* editor = nullptr;

    if (isBound())
    {
        // The editor renderer's track first here, unlike prepareToPlay.
        auto* track = trackForEditorRenderer (getEditorRenderer());

        // Covers an instance without an editor renderer, and one whose renderer has neither
        // sequences nor regions.
        if (track == nullptr)
            track = trackForPlaybackRenderer (getPlaybackRenderer());

        editor = track != nullptr ? &track->getEditor() : nullptr;
    }
    else if (pluginBase != nullptr)
    {
        editor = &pluginBase->getEditor();
    }

    // With no track and no plug-in base there is no editor to tell, and only the base class flag
    // has changed.
    if (editor != nullptr)
        editor->getSession().realtimeRendering = ! isNonRealtime;
}

//==============================================================================
void PluginProcessor::prepareAraTracks (double newSampleRate, int newBlockSize)
{
    auto* document = araController();

    if (document == nullptr)
        return;

    std::vector<ARATrack*> tracks;

    if (auto* track = servedTrack())
        tracks.push_back (track);
    else
        tracks = document->collectTracks();

    for (auto* track : tracks)
        track->getEditor().setHostPosition (newBlockSize, newSampleRate, getTotalNumOutputChannels() > 1);

    // The audio thread finds the entries and the group buffers made: it allocates nothing for them.
    for (auto* track : document->collectTracks())
        transportEntries[&track->getEditor()].regions.reserve (maxRegionsPerBlock);

    // The serve methods use the capacity of these vectors as their limit, so this call sets how
    // much a block can serve as well as preventing allocation. Without the reservation they would
    // find no room and serve nothing.
    blockRegions.reserve (maxRegionsPerBlock);
    blockSequences.reserve (maxRegionsPerBlock);
}

// The role objects decide what the window shows: an editor renderer's track comes first, then the
// track chosen for the view, and with neither role the window has no track. The view is passed
// along with the renderer when both exist.
juce::AudioProcessorEditor* PluginProcessor::createAraEditor()
{
    auto* document = araController();
    auto* view = dynamic_cast<ARAEditorView*> (getEditorView());
    PluginEditor* window = nullptr;

    if (auto* renderer = dynamic_cast<ARAEditorRenderer*> (getEditorRenderer()))
    {
        auto* track = trackForEditorRenderer (renderer);

        if (track == nullptr)
            track = document->getOrCreateTrackFor (renderer);

        window = new PluginEditor (this, &track->getEditor(), view, renderer);
    }
    else if (view != nullptr)
    {
        auto* track = editorTrackForView (view);

        // Reached when the document has no tracks at all; the window then shows the document's
        // editor-only track.
        if (track == nullptr)
            track = document->standaloneEditorTrack();

        window = new PluginEditor (this, &track->getEditor(), view, nullptr);
    }
    else
    {
        // Bound as playback renderer only: a window without a track.
        return new PluginEditor (this, nullptr, nullptr, nullptr);
    }

    if (view != nullptr)
    {
        // An editor the document does not own (another document's, a sequence track's) that leaves
        // the window hands it to the document's editor-only track.
        window->replacementFor = [this] (MainComponent* leaving) -> MainComponent*
        {
            // The controller is looked up at each call rather than captured, so the callback
            // answers null when there is none at that moment.
            auto* ara = araController();

            if (ara == nullptr || ara->ownsEditor (leaving))
                return nullptr;

            auto* track = ara->standaloneEditorTrack();
            return track != nullptr ? &track->getEditor() : nullptr;
        };

        // The view must know its window before the selection is applied. The host may have
        // selected something before the window existed, so the current selection is applied here
        // once.
        view->setEditor (window);
        view->applyHostSelection (view->getViewSelection(), false);
    }

    return window;
}

//==============================================================================
void PluginProcessor::processAraBlock (juce::AudioBuffer<float>& buffer, const HostPosition& position)
{
    auto* document = araController();

    if (document == nullptr)
        return;

    // Roles and tracks change on the message thread; the tracks the block serves stay while it does.
    const juce::ScopedReadLock tracks (document->getTrackListLock());

    // The playback renderer has to come first because it clears the buffer. In the other order it
    // would wipe out the preview that the editor renderer mixes in.
    if (auto* renderer = getPlaybackRenderer())
        servePlaybackRenderer (*document, *renderer, buffer, position);

    if (auto* renderer = getEditorRenderer())
        serveEditorRenderer (*document, *renderer, buffer, position);
}

void PluginProcessor::servePlaybackRenderer (ARADocumentController& document, const ARA::PlugIn::PlaybackRenderer& renderer,
                                             juce::AudioBuffer<float>& buffer, const HostPosition& position)
{
    const int n = buffer.getNumSamples();
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : preparedSampleRate;
    // The block's length in seconds: 480 samples at 48000 Hz give 0.01.
    const double d = n / rate;
    const double t = position.seconds;
    // Cleared before any region is looked at, so a block in which nothing plays is silent and does
    // not pass its input through.
    buffer.clear();

    const auto& regions = renderer.getPlaybackRegions();
    const auto playsNow = [d, t] (const ARA::PlugIn::PlaybackRegion& r)
    {
        // A region counts as soon as the block can reach its start, and its end is exclusive. With
        // d = 0.01 a region from 2.0 to 4.0 s is served from about t = 1.99 up to, but not
        // including, 4.0.
        return r.getStartInPlaybackTime() - d <= t && t < r.getEndInPlaybackTime();
    };

    // The groups in the order of their sequences; past the reserved room a block serves no more.
    blockSequences.clear();

    // Collects each sequence once, however many of its regions play. The capacity test keeps
    // push_back from reallocating on the audio thread.
    for (auto* region : regions)
        if (playsNow (*region) && blockSequences.size() < blockSequences.capacity()
            && std::find (blockSequences.begin(), blockSequences.end(), region->getRegionSequence()) == blockSequences.end())
            blockSequences.push_back (region->getRegionSequence());

    // Sorted by address, so the order of the groups does not depend on the order of the renderer's
    // regions.
    std::sort (blockSequences.begin(), blockSequences.end());

    for (const auto* sequence : blockSequences)
    {
        auto* track = document.trackForRegionSequence (sequence);

        if (track == nullptr || ! track->getEditor().getSession().pluginAttached)
            continue;

        // Refilled for each sequence. servePlaybackGroup hands out a pointer to this member, so it
        // must not change until that call returns.
        blockRegions.clear();

        for (auto* region : regions)
            if (region->getRegionSequence() == sequence && playsNow (*region) && blockRegions.size() < blockRegions.capacity())
                blockRegions.push_back (ARATrack::toHostObject (region));

        servePlaybackGroup (*track, buffer, position);
    }
}

void PluginProcessor::servePlaybackGroup (ARATrack& track, juce::AudioBuffer<float>& buffer, const HostPosition& position)
{
    auto& editor = track.getEditor();
    const int n = buffer.getNumSamples();
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : preparedSampleRate;

    // The prepared block size is passed rather than n, so a shorter block does not alter the size
    // the editor is given.
    editor.setHostPosition (preparedBlockSize, rate, getTotalNumOutputChannels() > 1);
    // The count is raised only while this group renders. serveEditorRenderer reads it to leave the
    // play state alone while the host stands, so every path out of this method must reach the
    // decrement at the end.
    InstanceUseCounts::increment (&editor);

    // A stopped Cubase or Nuendo keeps the editor's play state and hears nothing.
    const bool follows = position.playing || ! environment.isSteinbergHost();

    if (follows)
    {
        auto& entry = transportStateFor (&editor);

        // The editor is called only when its state differs from the host's; any transportState
        // other than 1 counts as not playing.
        if ((editor.getSession().transportState.load() == 1) != position.playing)
            editor.setScrubState (position.playing ? 1 : 0);

        // serveEditorRenderer compares against this same entry, so a change already taken over
        // here does not look new to it.
        entry.lastPlaying = position.playing;
    }

    // Runs even when the output is skipped below, and with the full block length, pre-roll
    // included.
    handleHostPosition (n, position, editor, &blockRegions);

    const auto range = rangeAfterPreRoll (buffer, n, position);

    // A block that lies wholly in the pre-roll has an empty range and stays silent, since the
    // caller has cleared the buffer.
    if (range.numSamples > 0 && follows)
        editor.getSession().fillOutputBlock (range, hostSampleOf (position), &blockRegions);

    InstanceUseCounts::decrement (&editor);
}

void PluginProcessor::serveEditorRenderer (ARADocumentController& document, const ARA::PlugIn::EditorRenderer& renderer,
                                           juce::AudioBuffer<float>& buffer, const HostPosition& position)
{
    const int n = buffer.getNumSamples();
    const double latency = outputLatencySeconds.load();
    const juce::AudioSourceChannelInfo range (&buffer, 0, n);

    // The playback pass is finished by now, so its scratch vector can be reused.
    blockSequences.clear();
    const auto addSequence = [this] (const ARA::PlugIn::RegionSequence* sequence)
    {
        if (sequence != nullptr && blockSequences.size() < blockSequences.capacity()
            && std::find (blockSequences.begin(), blockSequences.end(), sequence) == blockSequences.end())
            blockSequences.push_back (sequence);
    };

    for (auto* sequence : renderer.getRegionSequences())
        addSequence (sequence);

    // Adds the sequences reached only through a region; addSequence drops nulls and those already
    // listed.
    for (auto* region : renderer.getPlaybackRegions())
        addSequence (region->getRegionSequence());

    std::sort (blockSequences.begin(), blockSequences.end());

    for (const auto* sequence : blockSequences)
    {
        auto* track = document.trackForRegionSequence (sequence);

        if (track == nullptr)
            continue;

        auto& editor = track->getEditor();
        // While playing, the position is set back by the output latency so that it matches what is
        // heard: 10.0 s with 0.05 s latency gives 9.95, and 0.02 s gives 0. A stopped position is
        // taken as it is.
        const double played = position.playing ? std::max (0.0, position.seconds - latency) : position.seconds;
        editor.getSession().hostTransport.playPosition = static_cast<float> (played);
        track->setHostLoop (position.loopStart, position.loopEnd, position.looping);

        // A playback renderer that uses the track while the host stands owns its play state.
        if (position.playing || InstanceUseCounts::read (&editor) < 1)
        {
            auto& entry = transportStateFor (&editor);

            // Outside AAX the host's state is taken over only when it has changed since the last
            // block. If the editor plays (state 1) while the host has been standing, it keeps
            // playing; under AAX the same block sets it to 0.
            if ((editor.getSession().transportState.load() == 1) != position.playing
                && (entry.lastPlaying != position.playing || environment.isAax()))
                editor.setScrubState (position.playing ? 1 : 0);

            // Stored even when setScrubState was not called, so the next block compares with the
            // host's latest state.
            entry.lastPlaying = position.playing;
        }

        // A renderer with assigned sequences mixes the preview of each track it serves. One that
        // has only regions does so just for the track whose region plays the previewed clip.
        if (! renderer.getRegionSequences().empty() || rendersPreviewedClip (renderer, *sequence, editor))
            editor.getSession().mixPreviewSound (range);
    }
}
