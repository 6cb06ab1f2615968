/*
 * Makes the plugin window follow what is selected in the host. A selection arrives under the model
 * call lock, is dropped on AAX if it repeats the last one, and then goes through two steps in a
 * fixed order: first the window is switched to the track of the selected sequence, then that
 * track's editor is scrolled and, in some hosts, zoomed. The second step relies on the first,
 * since it works on whatever main component the window shows by then.
 */
#include "plugin/ARAEditorView.h"

#include "model/RestoredStateRegistry.h"
#include "plugin/ARADocumentController.h"
#include "plugin/ARAEditorRenderer.h"
#include "plugin/ARATrack.h"
#include "platform/HostEnvironment.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginEditor.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>

ARAEditorView::ScrollHandler ARAEditorView::scrollHandler;
// Shared by all views, so a selection without a sequence can fall back on one chosen through
// another view.
const ARA::PlugIn::RegionSequence* ARAEditorView::lastSelectedRegionSequence = nullptr;

ARAEditorView::ARAEditorView (ARADocumentController& documentController)
    : juce::ARAEditorView (&documentController), owner (documentController)
{
}

void ARAEditorView::notifySelection (ARA::SizedStructPtr<ARA::ARAViewSelection> selection) noexcept
{
    withModelCallLock ([&] { juce::ARAEditorView::notifySelection (selection); });
}

void ARAEditorView::notifyHideRegionSequences (ARA::ARASize count, const ARA::ARARegionSequenceRef sequences[]) noexcept
{
    withModelCallLock ([&] { juce::ARAEditorView::notifyHideRegionSequences (count, sequences); });
}

void ARAEditorView::setEditor (PluginEditor* newWindow)
{
    window = newWindow;
    editorWindow = newWindow;
}

PluginEditor* ARAEditorView::getEditor() const noexcept
{
    // The window member serves only as the test: once it is null, the plain pointer beside it is
    // no longer handed out.
    return window != nullptr ? editorWindow : nullptr;
}

//==============================================================================
void ARAEditorView::doNotifySelection (const ARA::PlugIn::ViewSelection* selection) noexcept
{
    juce::ARAEditorView::doNotifySelection (selection);
    const auto& chosen = *selection;

    // AAX hosts repeat a selection: it is handled once.
    if (HostEnvironment::current().isAax() && getEditor() != nullptr)
    {
        // The key is compared and remembered only while a window is open, so a selection that
        // arrived without one is still handled when the host repeats it afterwards.
        const auto key = selectionKey (chosen);

        if (key == lastSelectionKey)
            return;

        lastSelectionKey = key;
    }

    // Forcing allows the fallback to the last selected sequence on AAX too.
    applyHostSelection (chosen, true);
    applySelection (chosen);
}

juce::String ARAEditorView::selectionKey (const ARA::PlugIn::ViewSelection& chosen)
{
    juce::String key;

    for (auto* region : chosen.getPlaybackRegions())
        key << juce::String::formatted ("%p", static_cast<const void*> (region));

    for (auto* sequence : chosen.getRegionSequences())
        key << juce::String::formatted ("%p", static_cast<const void*> (sequence));

    if (const ARA::ARAContentTimeRange* range = chosen.getTimeRange())
        key << juce::String::formatted ("%.4f%.4f", range->start, range->duration);

    return key;
}

void ARAEditorView::applyHostSelection (const ARA::PlugIn::ViewSelection& chosen, bool force)
{
    const auto sequences = chosen.getEffectiveRegionSequences();

    if (getEditor() != nullptr)
    {
        ARA::PlugIn::RegionSequence* shown = nullptr;

        // The first selected region decides which sequence is shown; without one it is the last of
        // the effective sequences.
        if (const auto& regions = chosen.getPlaybackRegions(); ! regions.empty() && regions.front() != nullptr)
            shown = regions.front()->getRegionSequence();
        else if (! sequences.empty())
            shown = sequences.back();

        if (shown != nullptr)
        {
            showRegionSequence (shown);
            lastSelectedRegionSequence = shown;
        }
        else if (lastSelectedRegionSequence != nullptr && (force || ! HostEnvironment::current().isAax()))
        {
            // Only a key: the sequence is looked up among the live ones, never dereferenced.
            for (auto* track : owner.collectTracks())
                if (track->getRegionSequence() == lastSelectedRegionSequence)
                    showRegionSequence (track->getRegionSequence());
        }
    }

    // This is done without a window too, and it takes the first effective sequence, while the
    // window falls back on the last.
    if (! sequences.empty())
        if (auto* registry = RestoredStateRegistry::getInstance())
            registry->currentTrackKey = sequences.front()->getOrderIndex();
}

bool ARAEditorView::withinPlayStateGuard (const MainComponent& editor) const
{
    if (! HostEnvironment::current().isAax())
        return false;

    // playStateTime is a high-resolution tick count, so the difference must be converted before it
    // is compared with the guard's length in seconds.
    const auto elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - editor.getSession().playStateTime);
    return elapsed < playStateGuardSeconds;
}

void ARAEditorView::showRegionSequence (ARA::PlugIn::RegionSequence* sequence)
{
    auto* track = owner.trackForRegionSequence (sequence);
    auto* shownIn = getEditor();

    // The guard comes before the window lets go of its renderer's track: a switch it refuses
    // must leave the window with a track to show.
    if (track == nullptr || withinPlayStateGuard (track->getEditor()))
        return;

    // The renderer's track is looked up before the switch but deleted only after it, so the window
    // has already moved to another editor when that track goes. If the sequence's track is the
    // renderer's own, it is kept.
    const bool hostSwapsView = shownIn != nullptr && (shownIn->viewEmbeddedInHost || HostEnvironment::current().isAax());
    auto* rendererTrack = hostSwapsView ? owner.trackOfRenderer (shownIn->editorRenderer) : nullptr;

    if (shownIn != nullptr)
        shownIn->setMainComponent (&track->getEditor(), false);

    // The window shows the sequence's track now; the track made for its renderer goes.
    if (rendererTrack != nullptr && rendererTrack != track)
        owner.deleteRendererTrack (shownIn->editorRenderer);
}

void ARAEditorView::applySelection (const ARA::PlugIn::ViewSelection& chosen)
{
    const ARA::ARAContentTimeRange* timeRange = chosen.getTimeRange();

    if (! chosen.getPlaybackRegions().empty())
    {
        if (auto* region = chosen.getPlaybackRegions().front())
            if (auto* track = owner.trackForRegionSequence (region->getRegionSequence()))
                scrollTo (track->getEditor(), *region);

        // Selected regions without a range only scroll; with a range the zoom below follows.
        if (timeRange == nullptr)
            return;
    }
    else if (chosen.getRegionSequences().size() == 1)
    {
        if (timeRange == nullptr)
            return;

        auto* shownIn = getEditor();

        // An empty range covers nothing and is not used to look for a region. Otherwise the editor
        // scrolls only if a region of the single selected sequence roughly matches the range.
        if (timeRange->duration > 0.0 && shownIn != nullptr && shownIn->mainComponent != nullptr)
            if (auto* region = regionCoveredBy (*chosen.getRegionSequences().front(), *timeRange))
                scrollTo (*shownIn->mainComponent, *region);
    }
    else if (timeRange == nullptr)
    {
        return;
    }

    auto* shownIn = getEditor();
    // Each branch above has returned on a null range, so it can be dereferenced here.
    const auto& range = *timeRange;
    const auto host = HostEnvironment::current();

    if (shownIn == nullptr || shownIn->mainComponent == nullptr || range.start < 0.0 || ! (host.isAax() || host.isLuna()))
        return;

    auto& editor = *shownIn->mainComponent;

    if (editor.getSideBar() != nullptr && editor.getSideBar()->followsHostZoom() && editor.getTrackPanel() != nullptr)
        editor.getTrackPanel()->zoomToTimeRange (static_cast<float> (range.start), static_cast<float> (range.start + range.duration));
}

void ARAEditorView::scrollTo (MainComponent& editor, ARA::PlugIn::PlaybackRegion& region) const
{
    // An installed handler replaces the editor's own scrolling and does not add to it.
    if (scrollHandler)
        scrollHandler (editor, region);
    else
        editor.scrollToHostSelection (ARATrack::toHostObject (&region));
}

//==============================================================================
double ARAEditorView::overlapRatio (const ARA::PlugIn::PlaybackRegion& region, const ARA::ARAContentTimeRange& range)
{
    const double start = region.getStartInPlaybackTime();
    const double end = region.getEndInPlaybackTime();
    const double rangeEnd = range.start + range.duration;
    // For a region from 0 to 10 and a range from 2 to 10 the overlap is 8 and the span 10, giving
    // 0.8. For 0 to 4 against 6 to 8 the overlap is -2, which counts as 0. A range much longer
    // than the region lowers the ratio just as a much shorter one does.
    const double overlap = std::min (end, rangeEnd) - std::max (start, range.start);
    const double span = std::max (end, rangeEnd) - std::min (start, range.start);

    return overlap > 0.0 && span > 0.0 ? overlap / span : 0.0;
}

ARA::PlugIn::PlaybackRegion* ARAEditorView::regionCoveredBy (const ARA::PlugIn::RegionSequence& sequence, const ARA::ARAContentTimeRange& range)
{
    // The first region strictly above the ratio is taken, even if a later one fits better. Null
    // means none matched, and the caller then does not scroll.
    for (auto* region : sequence.getPlaybackRegions())
        if (region != nullptr && overlapRatio (*region, range) > coveringRatio)
            return region;

    return nullptr;
}
