#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ARADocumentController;

/** The playback-renderer role: a region it gains refreshes the host state of the region's track.
    The host's region calls run under the model call lock. */
class ARAPlaybackRenderer : public juce::ARAPlaybackRenderer
{
public:
    explicit ARAPlaybackRenderer (ARADocumentController& controller);

    void addPlaybackRegion (ARA::ARAPlaybackRegionRef region) noexcept override;
    void removePlaybackRegion (ARA::ARAPlaybackRegionRef region) noexcept override;

protected:
    void didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;

private:
    ARADocumentController& owner;
};
