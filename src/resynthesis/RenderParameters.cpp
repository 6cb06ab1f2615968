#include "RenderParameters.h"

RenderParameters::MainVoiceValues RenderParameters::mainVoiceValues() const noexcept
{
    return { pitchShift.load(), formantShift.load(), volume.load(), pan.load() };
}

void RenderParameters::setBackgroundSource (std::unique_ptr<juce::PositionableAudioSource> source, int numChannels) noexcept
{
    backgroundSource = std::move (source);
    backgroundChannels = backgroundSource != nullptr ? juce::jlimit (1, 2, numChannels) : 0;
}
