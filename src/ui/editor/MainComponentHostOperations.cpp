// The editor's operations that exist because it runs inside a host: the note on what a host
// cannot serve, the forward jump to the next bar line and position requests to an ARA host.

#include "session/HostTrackServices.h"
#include "ui/editor/MainComponent.h"

#include "model/Clip.h"
#include "model/NearestIndex.h"
#include "model/SaturatingInt.h"
#include "platform/HostEnvironment.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/BeatGrid.h"
#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>

namespace
{
    /** The bar line the forward button goes to from the position (seconds); 0 without bars. */
    float nextBarTime (const std::vector<float>& bars, double position)
    {
        if (bars.empty())
            return 0.0f;

        const auto p = static_cast<float> (position);
        auto index = nearestIndexInRange (bars, p);

        if (index < 0)
            return p < bars.front() ? bars.front() : bars.back();

        if (p > bars[static_cast<size_t> (index)] && static_cast<size_t> (index) + 1 < bars.size())
            ++index;

        return bars[static_cast<size_t> (index)];
    }
}

juce::String MainComponent::hostLimitationName() const
{
    using HostType = HostEnvironment::HostType;
    const auto host = getHostEnvironment().hostType;

    if (host == HostType::AppleLogic)
        return session.isStandalone() || session.isAraMode() ? juce::String() : juce::String ("Logic Pro without ARA");

    return host == HostType::AppleGarageBand ? juce::String ("GarageBand") : juce::String();
}

void MainComponent::jumpToNearestGridPoint()
{
    // A position on a bar line goes on to the next one.
    constexpr double forwardLead = 0.01;
    const bool followsHost = araTrack != nullptr && session.pluginAttached;
    const double position = (followsHost ? hostPlayPosition : session.currentPlayTime.load()) + forwardLead;
    auto target = nextBarTime (trackPanel->getBeatGrid().barTimes, position);

    if (araTrack == nullptr)
        target = std::min (target, trackPanel->getDocumentLength());

    if (session.pluginAttached)
    {
        if (araTrack != nullptr)
            requestHostPlaybackPosition (target);
        return;
    }

    target = std::max (0.0f, target);
    const auto sample = saturatingRound (static_cast<double> (target) * session.outputSampleRate.load());
    const bool playing = session.transportState.load() == 1;   // a stopped track has nothing to fade out
    session.seekTracks (nullptr, -1, std::max (0, sample), true, playing, true);
    session.currentPlayTime = target;
}

void MainComponent::requestHostPlaybackPosition (float seconds)
{
    hostPlayPosition = seconds;

    auto* playback = hostPlaybackController();
    if (playback == nullptr)
        return;

    // REAPER ignores a new position while it plays: stop, move, play again.
    const bool restart = getHostEnvironment().hostType == HostEnvironment::HostType::Reaper && session.transportState.load() == 1;

    if (restart)
        playback->requestStopPlayback();

    playback->requestSetPlaybackPosition (seconds);

    if (restart)
        playback->requestStartPlayback();
}

void MainComponent::requestHostTransport (bool start)
{
    if (auto* playback = hostPlaybackController())
    {
        if (start)
            playback->requestStartPlayback();
        else
            playback->requestStopPlayback();
    }
}

ARA::PlugIn::HostPlaybackController* MainComponent::hostPlaybackController() const
{
    return araTrack != nullptr ? araTrack->hostPlaybackController() : nullptr;
}

void MainComponent::scrollToHostSelection (HostObject region)
{
    const auto found = session.regionToClipId.find (region);
    const auto* clip = found != session.regionToClipId.end() ? session.model.findClip (found->second) : nullptr;

    if (clip == nullptr || trackPanel == nullptr || sideBar == nullptr || ! sideBar->followsHostSelection())
        return;

    trackPanel->setTopLeftPosition (-saturatingInt (trackPanel->xOfTime (clip->start)), trackPanel->getY());
    trackPanel->previewClipOrder (found->second, true);
}
