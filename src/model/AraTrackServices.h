#pragma once

#include "model/HostObject.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

/** What the analysis intake asks of the ARA track an editor belongs to: its key, its sets of
    waiting and linked audio modifications, and what it knows of a modification. The plug-in core's
    ARA track implements it and registers with its editor (MainComponent::araTrackServices).
    Message thread. */
class AraTrackServices
{
public:
    virtual ~AraTrackServices() = default;

    /** The order index of the track's region sequence, -1 without one. */
    virtual int32_t regionSequenceIndex() const = 0;

    /** Takes the modification out of the waiting set and its identifier out of the waiting ids. */
    virtual void clearPendingModification (HostObject modification, const juce::String& persistentId) = 0;

    virtual void addWaitingModification (HostObject modification, const juce::String& persistentId) = 0;
    virtual void addLinkedModification (HostObject modification, const juce::String& persistentId) = 0;
    virtual bool isLinkedModification (HostObject modification) const = 0;

    virtual juce::String persistentIdOf (HostObject modification) const = 0;

    /** The modification this one was copied from by the host, or null; and forgetting that link. */
    virtual HostObject copiedFrom (HostObject modification) const = 0;
    virtual void clearCopiedFrom (HostObject modification) = 0;

    /** Whether the plug-in runs in the AAX format (in ARA mode the process-wide wrapper type). */
    virtual bool runsAsAax() const = 0;

    /** The host regions whose clips the last intake applied: the host hears that only their notes
        changed, the track takes the regions still waiting, and the set is emptied. */
    virtual void notifyRegionNotesChanged (std::set<HostObject>& regions) = 0;
};
