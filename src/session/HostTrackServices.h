#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

namespace juce { class Component; }

/** What the editor asks of the host track it belongs to: the track's name, colour and place, the
    host's tempo and, for a track of an ARA document, the document's other editors, its beat grid
    and the host's transport. The plug-in side (the ARA track, or the plug-in object without ARA)
    implements it and is given to its editor (MainComponent::setAraTrack, or the Links it is made with);
    the standalone program has none. Message thread, except where said. */
class HostTrackServices
{
public:
    virtual ~HostTrackServices() = default;

    /** The host's name and colour (ARGB) of the track, and its order among the host's tracks
        (the region sequence's index, the host's track index; -1 for none). */
    struct TrackIdentity
    {
        juce::String name;
        juce::uint32 colour = 0;
        int32_t order = -1;
    };

    /** Any thread: the name is read under its own lock. */
    virtual TrackIdentity trackIdentity() const = 0;

    /** The host's tempo and signature as the audio callback last gave them. */
    struct HostTempo
    {
        double bpm = 0.0;
        int32_t numerator = 4, denominator = 4;
    };

    /** True when the tempo or signature changed since the previous call; the tempo as it is now.
        An ARA track's tempo comes with its document's beat grid instead. */
    virtual bool hostTempoChanged()          { return false; }
    virtual HostTempo currentHostTempo() const { return {}; }

    //==============================================================================
    // A track of an ARA document; a track outside a document answers as if alone.

    /** Whether the track belongs to an ARA document. */
    virtual bool isInHostDocument() const { return false; }

    /** The editors of the document's other sequence tracks, in the document's order; none for a
        track that stands for no sequence. */
    virtual std::vector<juce::Component*> otherTrackEditors() const { return {}; }

    /** Every other track of the document repaints its track panel. */
    virtual void refreshOtherTracks() {}

    /** The beat grid of the track's musical context (the document's first without one): beat and
        bar times in seconds, a bar-start flag per beat; empty outside a document. */
    struct HostBeatGrid
    {
        std::vector<float> beatTimes, barTimes;
        std::vector<bool> barStarts;
    };

    virtual HostBeatGrid documentBeatGrid() const { return {}; }

    /** The host's transport controller (the ARA library's), null when the host offers none. */
    virtual ARA::PlugIn::HostPlaybackController* hostPlaybackController() const { return nullptr; }
};
