#include "EditorServiceFakes.h"

#include <algorithm>

int FakeTrackPanel::count (const std::string& name) const
{
    return static_cast<int> (std::count (calls.begin(), calls.end(), name));
}

void FakeTrackPanel::setViewOrderButtonVisible (bool shown)
{
    buttonShown = shown;
    calls.push_back ("setViewOrderButtonVisible");
}

void FakeTrackPanel::refreshAfterModelChange (bool keepZoom, bool autoAmplitudeZoom, bool keepSelection)
{
    refreshes.push_back ({ keepZoom, autoAmplitudeZoom, keepSelection });
    calls.push_back ("refreshAfterModelChange");
}

bool FakeTrackPanel::undo (bool last)
{
    calls.push_back (last ? "undo last" : "undo");
    step (last, true);
    return false;
}

bool FakeTrackPanel::redo (bool last)
{
    calls.push_back (last ? "redo last" : "redo");
    step (last, false);
    return false;
}

void FakeTrackPanel::step (bool last, bool backwards)
{
    if (model == nullptr)
        return;

    const auto focus = backwards ? model->undoStep (last) : model->redoStep (last);

    if (last && focus.startTime >= 0.0f)
        scrollToShow (focus, focus.withPitch);
}

void FakeTrackPanel::scrollToShow (const UndoFocus& focus, bool)
{
    scrolledTo.push_back (focus);
    calls.push_back ("scrollToShow");
}

void FakeTrackPanel::scrollToTime (double time, bool)
{
    scrolledToTimes.push_back (time);
    calls.push_back ("scrollToTime");
}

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
