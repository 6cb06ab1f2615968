#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The host's audio modification with the modification it was cloned from, so that a copy starts
    from its template's analysis and edits. The link is cleared once the copy joins a track. */
class ARAAudioModification : public ARA::PlugIn::AudioModification
{
public:
    ARAAudioModification (ARA::PlugIn::AudioSource* source, ARA::ARAAudioModificationHostRef ref,
                          const ARA::PlugIn::AudioModification* clonedFromModification)
        : ARA::PlugIn::AudioModification (source, ref, clonedFromModification), clonedFrom (clonedFromModification)
    {
    }

    const ARA::PlugIn::AudioModification* clonedFrom = nullptr;
};
