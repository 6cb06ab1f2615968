// The editor's analysis intake: finished and restored analyses become sources and queued clips of
// its document, and the editor's side of the analysis queue (open sources, progress overlay).

#include "ui/editor/MainComponent.h"

#include "analysis/PitchTrackTask.h"
#include "analysis/ScaleDetection.h"
#include "model/AraTrackServices.h"
#include "model/RestoredStateRegistry.h"
#include "model/SourceData.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/ProgressPanel.h"
#include "ui/editor/SidePanelServices.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/TrackPanel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

//==============================================================================
void MainComponent::addFinishedAnalyses()
{
    if (! isAraMode())
    {
        for (size_t i = pendingAnalyses.size(); i-- > 0;)
        {
            if (! hasPitchTrackResult (pendingAnalyses[i].sourceKey))
                continue;

            const auto pending = pendingAnalyses[i];
            pendingAnalyses.erase (pendingAnalyses.begin() + static_cast<std::ptrdiff_t> (i));
            takeOverResult (pending);
        }
    }
    else
    {
        const auto trackKey = araTrackServices != nullptr ? araTrackServices->regionSequenceIndex() : -1;

        // Loading restored data removes every entry of its modification, so the index is re-checked.
        for (size_t i = pendingAnalyses.size(); i-- > 0;)
            if (i < pendingAnalyses.size())
                takeOverAraEntry (i, trackKey);
    }

    commandStatusChanged();
}

void MainComponent::takeOverResult (const PendingAnalysis& pending)
{
    auto result = *getPitchTrackResult (pending.sourceKey);
    auto reader = readerForResult (result);
    const bool isTransfer = result.isTransfer;
    const auto transferPath = result.transferPath;
    const auto analysisRate = result.sampleRate;

    const auto sourceId = addSourceFromResult (std::move (result), nullptr, {}, {}, true);
    const auto* source = model.findSource (sourceId);
    const double lastFrameTime = source != nullptr && source->frameTimes.size() > 0
                                     ? double (source->frameTimes[source->frameTimes.size() - 1])
                                     : 0.0;

    double start = 0.0;
    double end = lastFrameTime;

    if (isTransfer)
    {
        // A transfer recording lies where it was recorded; without its reader, at its analysed length.
        const double rate = reader != nullptr && reader->sampleRate > 0.0 ? reader->sampleRate : analysisRate;
        start = rate > 0.0 ? double (transferStartSample.load()) / rate : 0.0;
        end = reader != nullptr && rate > 0.0 ? double (reader->lengthInSamples) / rate + start : start + lastFrameTime;
    }

    addPendingClip (nullptr, nullptr, start, end, 0.0, lastFrameTime, 1.0, isTransfer, isTransfer, std::move (reader),
                    isTransfer, transferPath, sourceId, {});
}

void MainComponent::takeOverAraEntry (size_t index, int32_t trackKey)
{
    const auto pending = pendingAnalyses[index];
    const auto block = RestoredStateRegistry::indexOfDataBlock (pending.modification, trackKey);

    if (block < 0)
    {
        if (! hasPitchTrackResult (pending.sourceKey))
            return;

        if (modificationSourceIds.count (pending.modification) == 0)
            addSourceFromResult (*getPitchTrackResult (pending.sourceKey), pending.modification, pending.modificationId,
                                 pending.sourceKey, true);

        pendingAnalyses.erase (pendingAnalyses.begin() + static_cast<std::ptrdiff_t> (index));
    }
    else
    {
        auto* registry = RestoredStateRegistry::getInstance();
        auto& blocks = registry->restoredBlocks;
        {
            juce::MemoryInputStream stream (blocks[size_t (block)].data, false);
            loadSourceData (pending.modification, pending.modificationId, stream, registry->archiveVersion);
        }
        blocks.erase (blocks.begin() + block);
    }

    if (araTrackServices != nullptr)
        araTrackServices->clearPendingModification (pending.modification, pending.modificationId);
}

//==============================================================================
int32_t MainComponent::addSourceFromResult (PitchTrackResult result, HostObject modification,
                                            const juce::String& modificationName, const juce::String& sourceKey,
                                            bool refresh)
{
    if (result.endPadding >= 0)
        endPaddingSamples = result.endPadding;

    float referenceFrequency = model.getReferenceFrequency();

    if (sidePanelServices != nullptr)
    {
        const auto entered = sidePanelServices->referenceFrequencyText().getFloatValue();

        if (std::isfinite (entered) && entered > 0.0f)
            referenceFrequency = entered;
    }

    const auto id = model.nextSourceId();
    auto* source = model.insertSource (std::make_unique<SourceData> (&model, id, result, referenceFrequency));

    if (modification != nullptr)
        RestoredStateRegistry::registerSource (modification, this, source);

    recordModification (modification, id, modificationName);

    // A file has no key of its own here: it is known by its path, the result's identifier.
    sourceKeyIds.emplace (sourceKey.isNotEmpty() ? sourceKey : result.sourceId, id);

    if (refresh)
    {
        refreshAfterAnalysisLoad (true);

        if (sidePanelServices != nullptr)
            sidePanelServices->setTempoText (model.getTempo());
    }

    if (trackPanel != nullptr)
        getTrackPanelServices()->updateSize();

    return id;
}

void MainComponent::loadSourceData (HostObject modification, const juce::String& name, juce::InputStream& stream,
                                    int32_t archiveVersion)
{
    pendingAnalyses.erase (std::remove_if (pendingAnalyses.begin(), pendingAnalyses.end(),
                                           [modification] (const PendingAnalysis& p) { return p.modification == modification; }),
                           pendingAnalyses.end());

    // Read and check before anything is replaced: damaged data leaves the old source in place.
    auto loaded = SourceData::readChecked (&model, stream, archiveVersion);

    if (loaded == nullptr)
        return;

    {
        // Renderers may be playing the source that is replaced.
        const ScopedRenderLocks locks (this);
        std::vector<std::unique_ptr<juce::ScopedLock>> stateLocks;

        for (auto& entry : trackRenderers)
            stateLocks.push_back (std::make_unique<juce::ScopedLock> (entry.second->lock));

        int32_t id = model.nextSourceId();

        if (const auto known = modificationSourceIds.find (modification); known != modificationSourceIds.end())
        {
            id = known->second;

            // Out of the model first, then freed once: by the registry when it lists it, else here.
            if (auto old = model.releaseSource (id); old != nullptr && RestoredStateRegistry::destroyRegisteredSource (old.get()))
                old.release();
        }

        loaded->id = id;
        auto* source = model.insertSource (std::move (loaded));

        if (modification != nullptr)
        {
            RestoredStateRegistry::registerSource (modification, this, source);
            recordModification (modification, id, name);
        }

        if (trackPanel != nullptr)
            getTrackPanelServices()->refreshAfterModelChange (true, false, false);
    }

    refreshAfterAnalysisLoad (modificationSourceIds.size() == 1);

    if (trackPanel != nullptr)
        getTrackPanelServices()->updateSize();
}

int32_t MainComponent::linkSourceData (HostObject lookup, HostObject fallback, HostObject modification,
                                       const juce::String& name)
{
    const bool anyTrack = araTrackServices != nullptr && araTrackServices->runsAsAax();
    const SourceData* found = RestoredStateRegistry::findSource (lookup, anyTrack);

    if (found == nullptr && fallback != nullptr)
        found = RestoredStateRegistry::findFallbackSource (fallback);

    if (found == nullptr)
        return -1;

    const auto id = model.addSource (*found);

    if (modification != nullptr)
    {
        RestoredStateRegistry::registerSource (modification, this, model.findSource (id));
        recordModification (modification, id, name);
    }

    refreshAfterAnalysisLoad (modificationSourceIds.size() == 1);
    commandStatusChanged();
    notifyContentChanged (id, true);

    if (trackPanel != nullptr)
        getTrackPanelServices()->updateSize();

    return id;
}

void MainComponent::attachRegisteredSource (HostObject modification)
{
    if (araTrackServices == nullptr)
        return;

    auto& track = *araTrackServices;
    const auto trackKey = track.regionSequenceIndex();
    const bool restored = trackKey != -1 && RestoredStateRegistry::indexOfDataBlock (modification, trackKey) != -1;
    const bool registered = RestoredStateRegistry::findSource (modification, track.runsAsAax()) != nullptr;
    const auto copiedFrom = track.copiedFrom (modification);
    const auto persistentId = track.persistentIdOf (modification);

    if (restored || (copiedFrom == nullptr && ! registered))
    {
        if (! track.isLinkedModification (modification))
            track.addWaitingModification (modification, persistentId);
    }
    else
    {
        const auto lookup = copiedFrom != nullptr ? copiedFrom : modification;
        const auto fallback = copiedFrom != nullptr ? track.copiedFrom (copiedFrom) : nullptr;

        if (linkSourceData (lookup, fallback, modification, persistentId) != -1)
            track.addLinkedModification (modification, persistentId);
        else
            track.addWaitingModification (modification, persistentId);
    }

    track.clearCopiedFrom (modification);
}

void MainComponent::refreshAfterAnalysisLoad (bool applyScale)
{
    const auto scales = detectScales (model.voicedPitchValues());

    if (scales.empty())
        return;

    detectedTonic = scales.front().tonic;
    detectedScale = scales.front().scaleIndex;

    if (sidePanelServices != nullptr)
        sidePanelServices->showDetectedScale (detectedTonic, detectedScale, applyScale);

    // The detected key fills the side bar's choice only while none is made.
    const bool noScaleChosen = sideBar->selectedScale().first < 0;
    sideBar->setDetectedScales (scales);
    if (applyScale && noScaleChosen)
        sideBar->setScale (detectedTonic, detectedScale, false);
}

//==============================================================================
void MainComponent::refreshAfterPitchTracking()
{
    closeUndoRedoHistory();

    addFinishedAnalyses();

    std::set<HostObject> appliedRegions;
    applyPendingClips (appliedRegions, false);

    if (isAraMode() && araTrackServices != nullptr)
        araTrackServices->notifyRegionNotesChanged (appliedRegions);

    repaint();

    // The notes are there to be edited: the keys go to them.
    if (isShowing())
        grabKeyboardFocus();
}

void MainComponent::showAnalysisProgress (const juce::String& title, const juce::String& text, double progress,
                                          bool takeFocus)
{
    analysisOverlay.shown = true;
    analysisOverlay.title = title;
    analysisOverlay.text = text;
    analysisOverlay.progress = progress;

    if (analysisProgressPanel == nullptr)
    {
        analysisInputBlocker = std::make_unique<juce::Component>();
        analysisProgressPanel = std::make_unique<ProgressPanel> (analysisOverlay.progress, title, text);
        addAndMakeVisible (*analysisInputBlocker);
        addAndMakeVisible (*analysisProgressPanel);
    }

    analysisProgressPanel->setTitle (title);
    analysisProgressPanel->setBusyText (text);
    analysisProgressPanel->pullProgress();
    layOutAnalysisOverlay();

    if (takeFocus)
    {
        analysisInputBlocker->toFront (false);
        analysisProgressPanel->toFront (false);
    }
}

void MainComponent::hideAnalysisProgress()
{
    analysisOverlay.shown = false;
    analysisProgressPanel.reset();
    analysisInputBlocker.reset();
}

void MainComponent::layOutAnalysisOverlay()
{
    if (analysisProgressPanel == nullptr)
        return;

    analysisInputBlocker->setBounds (getLocalBounds());
    analysisProgressPanel->setCentrePosition (getLocalBounds().getCentre());
}

bool MainComponent::isOnScreen() const
{
    if (isShowing())
        return true;

    if (auto* peer = getPeer(); peer != nullptr && isOnDesktop())
        return isVisible() && ! peer->isMinimised();

    return false;
}
