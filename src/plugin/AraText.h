#pragma once

#include <juce_core/juce_core.h>

#include <limits>

/** Text the ARA host hands over (UTF-8, possibly null) as a string. Null, and bytes that are no
    valid UTF-8, give an empty one: the check must see the host's bytes, since a converted string
    is always valid. */
inline juce::String araText (const char* text)
{
    return text != nullptr && juce::CharPointer_UTF8::isValidString (text, std::numeric_limits<int>::max())
               ? juce::String::fromUTF8 (text)
               : juce::String();
}

/** The persistent ID of an ARA audio source or modification. */
template <typename Object>
juce::String persistentIdOf (const Object& object)
{
    return juce::String::fromUTF8 (object.getPersistentID().c_str());
}
