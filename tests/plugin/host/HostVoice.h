#pragma once

#include "support/SungVoice.h"

/** The sung voice of the host tests: three notes of 0.6 s with 0.1 s gaps, mono. The host plays
    it through the bundle, and the project writer saves it as a document's audio. */
inline SungVoiceSettings hostVoiceSettings (double sampleRate)
{
    return SungVoiceSettings::melody ({ 57.0f, 60.0f, 64.0f }, 0.6, 0.1, sampleRate);
}
