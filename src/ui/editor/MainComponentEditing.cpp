// The editor's model operations that keep render states, processing regions and views in step with
// the document: undo and redo, pending clips, clip deletion, the document reset, host updates and
// the processing regions.

#include "ui/editor/MainComponent.h"

#include "model/Clip.h"
#include "model/EditRecord.h"
#include "model/SourceData.h"
#include "session/HostContentServices.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/SidePanelServices.h"
#include "ui/trackpanel/TrackPanel.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"

#include <algorithm>
#include <cmath>
#include <optional>

//==============================================================================
void MainComponent::undo (int32_t count)
{
    stepThroughHistory (count, true);
}

void MainComponent::redo (int32_t count)
{
    stepThroughHistory (count, false);
}

// Takes count steps one by one and sends each to the handler for its kind of edit. Work that is
// needed once, however many steps were taken, waits until after the loop: the timing refresh, the
// notice to other instances, the display lists and the command status. A count of 0 or less takes
// no step but still does that closing work, apart from the timing refresh.
void MainComponent::stepThroughHistory (int32_t count, bool backwards)
{
    bool timingStepTaken = false;

    for (int32_t i = 0; i < count; ++i)
    {
        // Handlers get this flag so that a jump over many steps scrolls once, at its end.
        const bool last = i == count - 1;
        const auto& history = session.model.getHistory();
        const auto index = session.model.getHistoryIndex();
        // The index names the step that undo takes back, and -1 means that none is left. With
        // three records and index 2, undo has a step but redo has not, as 2 + 1 < 3 fails; at
        // index -1 only redo has one.
        const bool hasStep = backwards ? index >= 0 : index + 1 < static_cast<int32_t> (history.size());

        if (! hasStep)
        {
            // The track panel may still take back or redo a step of its own drawing history.
            trackPanelStep (last, backwards);
            // Goes on instead of leaving the loop, so the remaining count can still step through
            // the drawing history.
            continue;
        }

        // Read before the step, which moves the history index, and kept as a copy because the
        // handlers use it after the model has stepped.
        const auto record = backwards ? session.model.currentEditRecord() : session.model.nextEditRecord();

        switch (classifyEditKind (record.kind))
        {
            case EditClass::harmonyVoices:      stepHarmonyVoice (record, last, backwards); break;
            case EditClass::mainParameters:     stepMainParameter (record, last, backwards); break;
            // Only undoing an audio transfer drops the pending edit and the note selection;
            // redoing one keeps them, and so does a step over deleted notes in either direction.
            case EditClass::audioTransfer:      stepClipChange (last, backwards, backwards); break;
            case EditClass::deleteNotes:        stepClipChange (last, backwards, false); break;
            case EditClass::processingRegion:   stepProcessingRegion (record, last, backwards); break;
            default:
                trackPanelStep (last, backwards);
                // Only noted here: updating the renderers once after the loop is enough for
                // several timing steps.
                timingStepTaken = timingStepTaken || record.kind == EditKind::timingChange;
                break;
        }
    }

    if (timingStepTaken)
        refreshAfterTimingSteps();

    notifyOtherInstances();

    if (trackPanel != nullptr)
    {
        getTrackPanelServices()->rebuildDisplayLists();
        updateViewOrderButton();
        getTrackPanelServices()->repaintPanel();
    }

    commandStatusChanged();
}

TrackPanelServices* MainComponent::getTrackPanelServices() const noexcept
{
    // The override replaces the services, not the panel: callers here still test trackPanel first,
    // so without a panel they skip the call even when an override is set.
    return trackPanelServicesOverride != nullptr ? trackPanelServicesOverride : trackPanel.get();
}

// Steps the history through the track panel if there is one, otherwise directly in the model.
// Returns true only when the panel reports that the step belonged to its drawing history.
bool MainComponent::trackPanelStep (bool last, bool backwards)
{
    if (trackPanel != nullptr)
    {
        auto& panel = *getTrackPanelServices();
        const auto step = backwards ? panel.undo (last) : panel.redo (last);

        // Only the last step scrolls to what it changed.
        if (last && step.focus.startTime >= 0.0f)
            panel.scrollToShow (step.focus, step.focus.withPitch);

        return step.drawingStep;
    }

    // Without a track panel the model steps alone.
    if (backwards)
        session.model.undoStep (last);
    else
        session.model.redoStep (last);

    return false;
}

// Steps the model directly, passing by the track panel's own undo and redo, for edits that other
// panels show. The panel is only asked to scroll, and without regard to pitch. A negative start
// time means there is nothing to scroll to.
UndoFocus MainComponent::modelStep (bool last, bool backwards)
{
    auto focus = backwards ? session.model.undoStep (last) : session.model.redoStep (last);
    focus.withPitch = false;

    if (last && focus.startTime >= 0.0f && trackPanel != nullptr)
        getTrackPanelServices()->scrollToShow (focus, focus.withPitch);

    return focus;
}

void MainComponent::stepHarmonyVoice (const EditRecord& record, bool last, bool backwards)
{
    modelStep (last, backwards);

    if (backwards)
        harmonizerPanel->applyEdit (record);
    else
        harmonizerPanel->redoEdit (record);
}

// Steps the model, then writes the record's value to the render parameters itself. It ignores the
// focus that the model returns, so these steps never scroll the track panel.
void MainComponent::stepMainParameter (const EditRecord& record, bool last, bool backwards)
{
    if (backwards)
        session.model.undoStep (last);
    else
        session.model.redoStep (last);

    // Undo goes back to the value before the edit, redo to the one after it.
    const double value = backwards ? record.valueBefore() : record.valueAfter();

    // The parameters hold the value; the side bar's slider follows them.
    switch (record.kind)
    {
        case EditKind::mainPitchShift:   session.renderParameters.setMainPitchShift (value); break;
        case EditKind::mainFormantShift: session.renderParameters.setMainFormantShift (value); break;
        case EditKind::mainVolume:       session.renderParameters.setMainVolume (value); break;
        case EditKind::mainPan:          session.renderParameters.setMainPan (value); break;
        default: break;
    }

    if (sidePanelServices != nullptr)
        sidePanelServices->setMainParameterSlider (record.kind, value);
}

// Handles steps that can change which clips exist. The model and the renderers change together
// under the render locks, so that processing never meets a renderer for a clip that the step has
// removed; engines and views follow once the locks are released.
void MainComponent::stepClipChange (bool last, bool backwards, bool dropsPendingEdit)
{
    {
        const ScopedRenderLocks locks (&session);
        trackPanelStep (last, backwards);
        session.syncTrackRenderers();
    }

    // The tracks that play changed; outside the render locks, as building engines takes long.
    session.assignResynthesisEngines();

    if (trackPanel != nullptr)
    {
        // Comes first among the view updates, as the current clip may have gone with the step.
        getTrackPanelServices()->validateCurrentClip();

        if (dropsPendingEdit)
            getTrackPanelServices()->cancelPendingEdit();

        getTrackPanelServices()->updateDocumentLength();

        if (dropsPendingEdit)
            getTrackPanelServices()->clearNoteSelection();

        getTrackPanelServices()->updateSize();
        getTrackPanelServices()->repaintTimeBar();
    }

    refreshOtherInstances();
    notifyOtherInstances();
}

void MainComponent::stepProcessingRegion (const EditRecord& record, bool last, bool backwards)
{
    modelStep (last, backwards);
    // The record holds the complete region values for both directions, so they replace the
    // session's regions as a whole.
    session.setProcessingRegions (backwards ? record.oldValues : record.newValues);

    if (trackPanel != nullptr)
    {
        getTrackPanelServices()->updateDocumentLength();
        getTrackPanelServices()->updateSize();
    }

    refreshOtherInstances();
    repaint();
}

// Brings the renderers' clip ranges up to date after tempo or other timing steps. Standalone this
// means clip 0, in a plug-in without ARA every clip that has a renderer; in ARA mode no range is
// set here and only the views are refreshed.
void MainComponent::refreshAfterTimingSteps()
{
    if (session.isStandalone())
    {
        setClipRange (0);
    }
    else if (! session.isAraMode())
    {
        // The ids are collected first, so the loop below does not walk the renderer map while
        // setClipRange works on the renderers.
        std::vector<int32_t> clipIds;
        for (const auto& entry : session.trackRenderers)
            clipIds.push_back (entry.first);

        for (auto clipId : clipIds)
            setClipRange (clipId);
    }

    if (trackPanel != nullptr)
        getTrackPanelServices()->updateDocumentLength();

    refreshOtherInstances();
}

void MainComponent::updateViewOrderButton()
{
    // The button shows only while the model reports at least one overlap between clips.
    if (trackPanel != nullptr)
        getTrackPanelServices()->setViewOrderButtonVisible (! session.model.getOverlapIntervals().empty());
}

//==============================================================================
void MainComponent::setClipRange (int32_t clipId)
{
    {
        // The inner block ends the locks right after the renderer's update, before the repaint and
        // the engine assignment.
        const ScopedRenderLocks locks (&session);
        session.updateRendererForClip (clipId);
    }

    if (trackPanel != nullptr)
        getTrackPanelServices()->repaintPanel();

    // Outside the render locks: building engines must not hold up the processing threads.
    session.assignResynthesisEngines();
}

//==============================================================================
void MainComponent::pendingClipApplied (bool keepScroll, bool scroll)
{
    updateViewOrderButton();

    if (trackPanel != nullptr)
        getTrackPanelServices()->refreshAfterModelChange (keepScroll, scroll, false);
}

void MainComponent::pendingClipsApplied (std::optional<double> earliestStart, bool suppressScroll)
{
    if (trackPanel != nullptr)
    {
        getTrackPanelServices()->validateCurrentClip ();

        // Without a start time there is no place to scroll to; validating the current clip happens
        // in either case.
        if (earliestStart.has_value() && ! suppressScroll)
            getTrackPanelServices()->scrollToTime (*earliestStart, true);
    }
}

//==============================================================================
void MainComponent::clipWillBeDeleted()
{
    resetTransientState();
}

void MainComponent::clipDeleted()
{
    if (trackPanel == nullptr)
        return;

    updateViewOrderButton();

    // In ARA mode the full refresh waits for refreshAfterDeletedClips, so a run of deletions costs
    // one refresh instead of one per clip. The current clip is still validated at once, since it
    // may be the deleted one.
    if (session.isAraMode())
        clipDeletedInAraMode = true;
    else
        getTrackPanelServices()->refreshAfterModelChange (true, false, false);

    getTrackPanelServices()->validateCurrentClip();
}

void MainComponent::refreshAfterDeletedClips()
{
    // The exchange is evaluated first, so the flag is cleared even without a track panel and a
    // later call does not refresh for an old deletion.
    if (! std::exchange (clipDeletedInAraMode, false) || trackPanel == nullptr)
        return;

    getTrackPanelServices()->refreshAfterModelChange (true, false, false);
}

void MainComponent::documentWillBeReset()
{
    // The history list goes before the records it shows are reset.
    closeUndoRedoHistory();

    // No preview may play a track, clip or source that goes now.
    resetTransientState();
}

void MainComponent::clipsReset()
{
    if (trackPanel != nullptr)
    {
        updateViewOrderButton();
        getTrackPanelServices()->refreshAfterModelChange (true, false, false);
        getTrackPanelServices()->validateCurrentClip ();
    }
}

void MainComponent::updateClipFromHost (HostObject hostRegion, double start, double end, double sourceStart,
                                        double sourceEnd, double stretch, bool fadeIn, bool fadeOut,
                                        const juce::String& name)
{
    session.updateClipFromHost (hostRegion, start, end, sourceStart, sourceEnd, stretch, fadeIn, fadeOut, name);
}

void MainComponent::clipTimesChanged()
{
    if (trackPanel != nullptr)
    {
        updateViewOrderButton();
        getTrackPanelServices()->refreshAfterModelChange (true, false, false);
    }
}
