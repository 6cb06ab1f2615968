/*
 * Stands between the editor and its real track panel, and in place of its side panels and ARA
 * track, so that tests can read back what the editor asked for. Each track panel override opens an
 * Outermost guard, which raises a shared depth count and logs the name if the count was zero, then
 * forwards to the real panel. Calls that come back through the fake meanwhile find a higher depth
 * and go unlogged. The side panel and ARA fakes forward nothing and answer from their own
 * containers.
 */
#include "EditorServiceFakes.h"

#include <algorithm>

// The real panel is fetched before this object is installed, so forwarded calls reach it instead
// of coming back here. The editor must already have a panel, as the pointer is dereferenced at
// once.
FakeTrackPanel::FakeTrackPanel (MainComponent& e) : editor (e), real (*e.getTrackPanel())
{
    editor.setTrackPanelServices (this);
}

FakeTrackPanel::~FakeTrackPanel()
{
    editor.setTrackPanelServices (nullptr);
}

// Only the editor's calls are recorded, not those it makes of the panel while one runs.
FakeTrackPanel::Outermost::Outermost (FakeTrackPanel& p, std::string name) : panel (p)
{
    // The old depth is compared and then raised: the first guard sees 0 and logs, one opened while
    // it lives sees 1 and stays silent.
    outermost = panel.depth++ == 0;
    if (outermost)
        panel.calls.push_back (std::move (name));
}

void FakeTrackPanel::forgetCalls()
{
    calls.clear();
    refreshes.clear();
    scrolledTo.clear();
    scrolledToTimes.clear();
}

int FakeTrackPanel::count (const std::string& name) const
{
    // Names match exactly, so counting "undo" leaves out the calls logged as "undo last".
    return static_cast<int> (std::count (calls.begin(), calls.end(), name));
}

void FakeTrackPanel::setViewOrderButtonVisible (bool shown)
{
    const Outermost outer (*this, "setViewOrderButtonVisible");
    // Set for nested calls too, so it holds the latest state even where the log has no entry.
    buttonShown = shown;
    real.setViewOrderButtonVisible (shown);
}

void FakeTrackPanel::refreshAfterModelChange (bool keepZoom, bool autoAmplitudeZoom, bool keepSelection)
{
    const Outermost outer (*this, "refreshAfterModelChange");
    if (outer.outermost)
        refreshes.push_back ({ keepZoom, autoAmplitudeZoom, keepSelection });
    real.refreshAfterModelChange (keepZoom, autoAmplitudeZoom, keepSelection);
}

TrackPanelServices::HistoryStep FakeTrackPanel::undo (bool last)
{
    // The guard is a named local so that it lives until the real panel has returned; whatever the
    // panel asks for during the undo then counts as nested.
    const Outermost outer (*this, last ? "undo last" : "undo");
    return real.undo (last);
}

TrackPanelServices::HistoryStep FakeTrackPanel::redo (bool last)
{
    const Outermost outer (*this, last ? "redo last" : "redo");
    return real.redo (last);
}

void FakeTrackPanel::scrollToShow (const UndoFocus& focus, bool withPitch)
{
    // Every range the panel is asked to show counts, also those asked for while another call runs.
    scrolledTo.push_back (focus);
    const Outermost outer (*this, "scrollToShow");
    real.scrollToShow (focus, withPitch);
}

void FakeTrackPanel::scrollToTime (double time, bool centrePitch)
{
    const Outermost outer (*this, "scrollToTime");
    // Unlike the ranges in scrollToShow, a time asked for inside another call is dropped.
    if (outer.outermost)
        scrolledToTimes.push_back (time);
    real.scrollToTime (time, centrePitch);
}

void FakeTrackPanel::validateCurrentClip()  { const Outermost outer (*this, "validateCurrentClip");  real.validateCurrentClip(); }
void FakeTrackPanel::cancelPendingEdit()    { const Outermost outer (*this, "cancelPendingEdit");    real.cancelPendingEdit(); }
void FakeTrackPanel::updateDocumentLength() { const Outermost outer (*this, "updateDocumentLength"); real.updateDocumentLength(); }
void FakeTrackPanel::updateSize()           { const Outermost outer (*this, "updateSize");           real.updateSize(); }
void FakeTrackPanel::rebuildDisplayLists()  { const Outermost outer (*this, "rebuildDisplayLists");  real.rebuildDisplayLists(); }
void FakeTrackPanel::clearNoteSelection()   { const Outermost outer (*this, "clearNoteSelection");   real.clearNoteSelection(); }
void FakeTrackPanel::repaintPanel()         { const Outermost outer (*this, "repaintPanel");         real.repaintPanel(); }
void FakeTrackPanel::repaintTimeBar()       { const Outermost outer (*this, "repaintTimeBar");       real.repaintTimeBar(); }

//==============================================================================
void FakeSidePanels::applyHarmonyVoiceEdit (const EditRecord& record)
{
    voiceEditsApplied.push_back (record);
    calls.push_back ("applyHarmonyVoiceEdit");
}

void FakeSidePanels::removeLastHarmonyVoice()
{
    if (! voices.empty())
        voices.pop_back();

    calls.push_back ("removeLastHarmonyVoice");
}

VoiceSettings FakeSidePanels::harmonyVoiceValues (int32_t row) const
{
    // With two voices, rows 0 and 1 read the list, while -1 or 2 gives default settings.
    return row >= 0 && size_t (row) < voices.size() ? voices[size_t (row)] : VoiceSettings {};
}

void FakeSidePanels::setHarmonyVoiceValues (int32_t row, const VoiceSettings& settings)
{
    if (row >= 0 && size_t (row) < voices.size())
        voices[size_t (row)] = settings;

    calls.push_back ("setHarmonyVoiceValues");
}

//==============================================================================
juce::String FakeAraTrack::persistentIdOf (HostObject m) const
{
    const auto found = ids.find (m);
    return found != ids.end() ? found->second : juce::String();
}

HostObject FakeAraTrack::copiedFrom (HostObject m) const
{
    const auto found = copies.find (m);
    return found != copies.end() ? found->second : nullptr;
}
