#pragma once

#include <juce_core/juce_core.h>

/** Text the ARA host hands over (UTF-8, possibly null) as a string; null gives an empty one. */
inline juce::String araText (const char* text)
{
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}

/** The persistent ID of an ARA audio source or modification. */
template <typename Object>
juce::String persistentIdOf (const Object& object)
{
    return juce::String::fromUTF8 (object.getPersistentID().c_str());
}
