#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

/** What the engine lanes ask of the plug-in side of an ARA track: the plug-in format the
    deliverable runs as, and how many of the host's playback renderers play the track. Under AAX
    the host may keep several renderers of one track, each needing a lane of its own. The ARA
    track implements it and registers with its editor (MainComponent::playbackRendererServices);
    an editor without it starts its lane count from 0. */
class PlaybackRendererServices
{
public:
    virtual ~PlaybackRendererServices() = default;

    virtual juce::AudioProcessor::WrapperType wrapperType() const = 0;

    /** The ARA document controller's playback renderers that hold at least one playback region
        of the track's region sequence. Message thread. */
    virtual int32_t countTrackPlaybackRenderers() const = 0;
};
