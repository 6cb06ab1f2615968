#include "EditorServiceFakes.h"

#include "persistence/GlobalPropertiesFile.h"

#include <algorithm>

FakeTrackPanel::FakeTrackPanel (MainComponent& editor)
    : TrackPanel (&editor, &editor.getSession().model, &editor.trackViewport, GlobalPropertiesFile::getInstance())
{
}

void FakeTrackPanel::replaceTrackPanel (MainComponent& editor, std::unique_ptr<TrackPanel> panel)
{
    // The viewport lets go of the old panel before the assignment replaces it. Both calls pass
    // false because the editor's trackPanel owns the panel, not the viewport; resized() then lays
    // out the new one.
    editor.trackViewport.setViewedComponent (nullptr, false);
    editor.trackPanel = std::move (panel);
    editor.trackViewport.setViewedComponent (editor.trackPanel.get(), false);
    editor.resized();
}

// Only the editor's calls are recorded, not those the panel makes of itself meanwhile.
FakeTrackPanel::Outermost::Outermost (FakeTrackPanel& p, std::string name) : panel (p)
{
    // The test reads the depth before it is raised: the first guard sees 0 and is outermost, one
    // made during its base call sees 1 and records nothing. The guards are named locals so that
    // they last until the base call returns.
    outermost = panel.depth++ == 0;
    if (outermost)
        panel.calls.push_back (std::move (name));
}

void FakeTrackPanel::forgetCalls()
{
    // Clears the records only; depth and buttonShown keep their values, so this can be called
    // between steps of a test.
    calls.clear();
    refreshes.clear();
    scrolledTo.clear();
    scrolledToTimes.clear();
}

int FakeTrackPanel::count (const std::string& name) const
{
    return static_cast<int> (std::count (calls.begin(), calls.end(), name));
}

void FakeTrackPanel::setViewOrderButtonVisible (bool shown)
{
    const Outermost outer (*this, "setViewOrderButtonVisible");
    buttonShown = shown;
    TrackPanel::setViewOrderButtonVisible (shown);
}

void FakeTrackPanel::refreshAfterModelChange (bool keepZoom, bool autoAmplitudeZoom, bool keepSelection)
{
    const Outermost outer (*this, "refreshAfterModelChange");
    // The arguments are kept under the same condition as the name, so refreshes has one entry for
    // each "refreshAfterModelChange" in calls.
    if (outer.outermost)
        refreshes.push_back ({ keepZoom, autoAmplitudeZoom, keepSelection });
    TrackPanel::refreshAfterModelChange (keepZoom, autoAmplitudeZoom, keepSelection);
}

bool FakeTrackPanel::undo (bool last)
{
    // The two forms are recorded under different names, so count ("undo") does not include calls
    // made with last set.
    const Outermost outer (*this, last ? "undo last" : "undo");
    return TrackPanel::undo (last);
}

bool FakeTrackPanel::redo (bool last)
{
    const Outermost outer (*this, last ? "redo last" : "redo");
    return TrackPanel::redo (last);
}

void FakeTrackPanel::scrollToShow (const UndoFocus& focus, bool withPitch)
{
    // Every range the panel is asked to show counts, also those its own undo step asks for.
    scrolledTo.push_back (focus);
    // The guard comes after the push above, so scrolledTo can hold more entries than count
    // ("scrollToShow") reports.
    const Outermost outer (*this, "scrollToShow");
    TrackPanel::scrollToShow (focus, withPitch);
}

void FakeTrackPanel::scrollToTime (double time, bool centrePitch)
{
    const Outermost outer (*this, "scrollToTime");
    if (outer.outermost)
        scrolledToTimes.push_back (time);
    TrackPanel::scrollToTime (time, centrePitch);
}

void FakeTrackPanel::validateCurrentClip()  { const Outermost outer (*this, "validateCurrentClip");  TrackPanel::validateCurrentClip(); }
void FakeTrackPanel::cancelPendingEdit()    { const Outermost outer (*this, "cancelPendingEdit");    TrackPanel::cancelPendingEdit(); }
void FakeTrackPanel::updateDocumentLength() { const Outermost outer (*this, "updateDocumentLength"); TrackPanel::updateDocumentLength(); }
void FakeTrackPanel::updateSize()           { const Outermost outer (*this, "updateSize");           TrackPanel::updateSize(); }
void FakeTrackPanel::rebuildDisplayLists()  { const Outermost outer (*this, "rebuildDisplayLists");  TrackPanel::rebuildDisplayLists(); }
void FakeTrackPanel::clearNoteSelection()   { const Outermost outer (*this, "clearNoteSelection");   TrackPanel::clearNoteSelection(); }
void FakeTrackPanel::repaintPanel()         { const Outermost outer (*this, "repaintPanel");         TrackPanel::repaintPanel(); }
void FakeTrackPanel::repaintTimeBar()       { const Outermost outer (*this, "repaintTimeBar");       TrackPanel::repaintTimeBar(); }

//==============================================================================
void FakeSidePanels::applyHarmonyVoiceEdit (const EditRecord& record)
{
    voiceEditsApplied.push_back (record);
    calls.push_back ("applyHarmonyVoiceEdit");
}

void FakeSidePanels::removeLastHarmonyVoice()
{
    // pop_back on an empty vector is undefined, hence the check; the call is recorded either way.
    if (! voices.empty())
        voices.pop_back();

    calls.push_back ("removeLastHarmonyVoice");
}

VoiceSettings FakeSidePanels::harmonyVoiceValues (int32_t row) const
{
    // A row outside the list, negative ones included, answers with default settings.
    return row >= 0 && size_t (row) < voices.size() ? voices[size_t (row)] : VoiceSettings {};
}

void FakeSidePanels::setHarmonyVoiceValues (int32_t row, const VoiceSettings& settings)
{
    // A row outside the list changes nothing and adds no voice, yet the call is still recorded, so
    // a test of the effect has to look at the values too.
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
    // An object without an entry counts as no copy and gives null; find leaves the map as it was,
    // where operator[] would insert.
    const auto found = copies.find (m);
    return found != copies.end() ? found->second : nullptr;
}
