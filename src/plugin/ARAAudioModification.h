#pragma once

#include "platform/ara/ModelObjects.h"

/** The host's audio modification with the modification it was cloned from, so that a copy starts
    from its template's analysis and edits. The link is cleared once the copy joins a track. */
class ARAAudioModification : public ara::AudioModification
{
public:
    ARAAudioModification (ara::AudioSource& s, ara::HostRef ref, const ara::AudioModificationProperties& p,
                          ara::AudioModification* clonedFromModification)
        : ara::AudioModification (s, ref, p), clonedFrom (clonedFromModification)
    {
    }

    ara::AudioModification* clonedFrom = nullptr;
};
