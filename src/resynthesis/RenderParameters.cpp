/*
 * Snaps and stores the main voice's values, tells the listeners, and takes ownership of the
 * background source.
 */
#include "RenderParameters.h"

RenderParameters::MainVoiceValues RenderParameters::mainVoiceValues() const noexcept
{
    return { pitchShift.load(), formantShift.load(), volume.load(), pan.load() };
}

void RenderParameters::setMainValue (std::atomic<double>& value, const juce::NormalisableRange<double>& range,
                                     double newValue)
{
    // Stored before the listeners are called, so one that reads back sees the snapped value: a
    // pitch of 3.14 becomes 3.1, and 15 becomes 12. Setting an unchanged value still notifies.
    value.store (range.snapToLegalValue (newValue));
    listeners.call ([] (Listener& l) { l.mainVoiceChanged(); });
}

void RenderParameters::setMainPitchShift (double semitones)  { setMainValue (pitchShift, mainPitchRange(), semitones); }
void RenderParameters::setMainFormantShift (double semitones) { setMainValue (formantShift, mainFormantRange(), semitones); }
void RenderParameters::setMainVolume (double percent)         { setMainValue (volume, mainVolumeRange(), percent); }
void RenderParameters::setMainPan (double position)           { setMainValue (pan, mainPanRange(), position); }

void RenderParameters::setBackgroundSource (std::unique_ptr<juce::PositionableAudioSource> source, int numChannels) noexcept
{
    backgroundSource = std::move (source);
    // Tests the member, since source is empty after the move. Six channels count as 2, zero as 1,
    // and no source gives 0.
    backgroundChannels = backgroundSource != nullptr ? juce::jlimit (1, 2, numChannels) : 0;
}
