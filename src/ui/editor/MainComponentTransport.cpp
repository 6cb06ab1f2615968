// The editor's transport: play, stop, rewind and seeks in the three run modes, the block callback's
// host settings, the processing-region edge drags and the host-transfer switch.

#include "MainComponent.h"

#include "analysis/GlobalThreadPool.h"
#include "model/EditRecord.h"
#include "model/EngineGeometry.h"
#include "model/HostTempoMap.h"
#include "model/NearestIndex.h"
#include "persistence/TransferRecorder.h"
#include "platform/HostEnvironment.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/ControlBar.h"
#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float shortestProcessingRegion = 0.1f;   // seconds
    constexpr double rewindLead = 0.01;                // a position on a bar line goes to the bar before
    constexpr size_t recordedTempoCapacity = 4096;     // reserved up front: the audio thread never grows it

    int32_t toOutputSample (double seconds, double outputRate)
    {
        return static_cast<int32_t> (std::max (0.0, std::round (seconds * outputRate)));
    }

    /** The bar line before the position (seconds), from the bar times of the key's grid. */
    float previousBarTime (const std::vector<float>& bars, double position)
    {
        if (bars.empty())
            return 0.0f;

        if (position < bars.front())
            return bars.front();

        const auto after = std::upper_bound (bars.begin(), bars.end(), static_cast<float> (position));
        return *(after - 1);
    }
}

void MainComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (session.isStandalone())
        info.clearActiveBufferRegion();

    session.fillOutputBlock (info, -1);
}

void MainComponent::setScrubState (int state)
{
    if (state == 1)
    {
        session.transportState = 1;

        // Stopping the preview waits for its thread: never on the audio thread, which only
        // stops mixing it.
        if (juce::MessageManager::existsAndIsCurrentThread())
            resetTransientState();
        else
            session.previewActive = false;

        session.renderActive = true;
        requestProcessing (session);
    }
    else
    {
        session.transportState = 0;
        session.renderActive = false;
    }

    if (session.isStandalone())
        session.realtimeRendering = true;

    session.playStateTime = juce::Time::getHighResolutionTicks();
}

bool MainComponent::togglePlayback()
{
    // The host's transport: a plain plug-in can only follow it, an ARA track asks the host.
    if (session.pluginAttached)
    {
        if (araTrack == nullptr)
            return false;

        // Logic and GarageBand report their play state late: the button shows what the user last asked.
        requestHostTransport (getHostEnvironment().isLogicOrGarageBand() ? ! controlBar->isPlayButtonOn()
                                                                           : session.transportState.load() == 0);
        return true;
    }

    if (session.transportState.load() == 0 && ! session.trackRenderers.empty())
    {
        session.transportState = 1;
        resetTransientState();
        session.renderActive = true;
        requestProcessing (session);
    }
    else
    {
        session.transportState = 0;
        session.renderActive = false;
    }

    session.realtimeRendering = true;
    session.playStateTime = juce::Time::getHighResolutionTicks();
    return true;
}

bool MainComponent::stopPlayback()
{
    if (session.pluginAttached)
    {
        if (araTrack == nullptr)
            return false;

        requestHostTransport (false);
        requestHostPlaybackPosition (0.0f);
        return true;
    }

    session.realtimeRendering = true;
    session.transportState = 0;
    session.renderActive = false;
    session.playStateTime = juce::Time::getHighResolutionTicks();
    session.seekTracks (nullptr, -1, 0, true, true, true);
    session.currentPlayTime = 0.0f;
    return true;
}

void MainComponent::setPlayPositionFromRatio (float seconds, bool fadeOut, bool /*toHost*/, bool updateDisplay)
{
    // Host requests belong to the ARA track; a plain plug-in only follows its host.
    const double rate = session.outputSampleRate.load();
    session.seekTracks (nullptr, -1, toOutputSample (seconds, rate), fadeOut, fadeOut, updateDisplay);

    if (updateDisplay)
        session.currentPlayTime = seconds;
}

void MainComponent::rewindToPreviousGridPosition()
{
    const double position = (session.pluginAttached ? hostPlayPosition : session.currentPlayTime.load()) - rewindLead;
    float bar = 0.0f;

    {
        const juce::ScopedReadLock lock (hostTempoMapLock);

        if (const auto* map = HostTempoMap::find (ownerId()))
            bar = previousBarTime (map->barTimes, position);
    }

    if (session.pluginAttached)
        return;

    const double target = std::max (0.0f, bar);
    session.seekTracks (nullptr, -1, toOutputSample (target, session.outputSampleRate.load()), true, true, true);
    session.currentPlayTime = static_cast<float> (target);
}

void MainComponent::setHostPosition (int blockSize, double sampleRate, bool stereo)
{
    session.hostBlockSize = blockSize;
    session.stereoOutput = stereo;

    if (sampleRate != session.outputSampleRate.load())
    {
        session.outputSampleRate = sampleRate;
        session.updateResamplingRatios();
    }
}

void MainComponent::reportUnsupportedOutputRate()
{
    const double rate = session.outputSampleRate.load();

    if (EngineGeometry::isSupportedRate (rate) || rate == reportedUnsupportedRate || ! isShowingForMessages())
        return;

    reportedUnsupportedRate = rate;
    showMessage ({ EditorMessage::warning, "Unsupported Sample Rate",
                   "The host runs at " + juce::String (rate, 0) + " Hz, which Pelinor cannot play (" + EngineGeometry::rateRangeInHertz() + "). "
                   "The input passes through unchanged until the host uses another sample rate.", false, {} });
}

void MainComponent::onPluginBaseAttached()
{
    if (session.isStandalone())
        session.realtimeRendering = true;

    session.transportState = 0;
    session.renderActive = false;
    session.playStateTime = juce::Time::getHighResolutionTicks();
    session.pluginAttached = true;

    // A plain plug-in cannot steer its host's transport.
    controlBar->setTransportButtonsEnabled (araTrack != nullptr);
    repaint();
}

void MainComponent::moveProcessingRegionEdge (int index, bool isStart, float seconds, bool final)
{
    const float documentLength = trackPanel->getDocumentLength();
    const float c = seconds < 0.0f ? 0.0f : std::min (seconds, documentLength);
    auto working = session.processingRegions.committed();

    // An undo during a drag may have shortened the list under the ruler.
    if (index < 0 || static_cast<size_t> (index) >= working.size())
        return;

    const auto before = session.processingRegionValues();
    auto& region = working[static_cast<size_t> (index)];

    if (isStart)
        region.start = region.end - c > shortestProcessingRegion ? c : region.end - shortestProcessingRegion;
    else
        region.end = c - region.start > shortestProcessingRegion ? c : region.start + shortestProcessingRegion;

    session.processingRegions.setWorking (std::move (working));
    session.processingRegions.merge();

    if (final)
    {
        std::vector<float> after;

        for (const auto& r : session.processingRegions.working())
        {
            after.push_back (r.start);
            after.push_back (r.end);
        }

        session.processingRegions.set (after);

        auto step = EditRecord::processingRegion ({ c, c }, before);
        step.newValues = session.processingRegionValues();
        session.model.pushHistory ({ step }, -1);
    }

    trackPanel->repaint();
}

void MainComponent::setHostTransferActive (bool on)
{
    session.transferRecording = on;

    if (on)
    {
        session.lastRecordedTempoPoint = { -1.0, -1.0, -1.0, -1, -1, false };
        session.recordedTempoPoints.clear();
        session.recordedTempoPoints.reserve (recordedTempoCapacity);
        session.lastRecordedHostSample = 0;
        session.startTransferRecording (2, getHostEnvironment().isLogicOrGarageBand());
    }
    else
    {
        session.disarmTransferRecording();
    }
}
