#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

/** The editor's option column. So far only the main-voice values that the renderer reads: the
    pitch shift, formant shift, volume and pan sliders write them here on every change, and the
    processing threads read them while a frame renders, never the widgets themselves. */
class SideBar
{
public:
    /** The main voice's slider values at one moment. */
    struct MainVoiceValues
    {
        double pitchShift = 0.0;     // semitones
        double formantShift = 0.0;   // semitones
        double volume = 100.0;       // percent, 0 to 100
        double pan = 0.0;            // -100 (left) to 100 (right)
    };

    SideBar() = default;

    /** Any thread. */
    MainVoiceValues mainVoiceValues() const noexcept;

    // Message thread: what the sliders report.
    void setMainPitchShift (double semitones) noexcept   { pitchShift.store (semitones); }
    void setMainFormantShift (double semitones) noexcept { formantShift.store (semitones); }
    void setMainVolume (double percent) noexcept         { volume.store (percent); }
    void setMainPan (double position) noexcept           { pan.store (position); }

    //==============================================================================
    // Background track: the cross-fader and the background pan (atomics the renderer reads on the
    // processing thread) and the loaded background source.

    /** -100 (voice only) to 100 (background only). */
    void setCrossFader (double value) noexcept           { crossFader.store (value); }
    double getCrossFader() const noexcept                { return crossFader.load(); }

    /** -100 (left) to 100 (right). */
    void setBackgroundPan (double position) noexcept     { backgroundPan.store (position); }
    double getBackgroundPan() const noexcept             { return backgroundPan.load(); }

    /** Loads a background source (null unloads it) with its channel count. The renderer reads and
        positions it with the editor's renderLockA held; hold that lock while calling this. */
    void setBackgroundSource (std::unique_ptr<juce::PositionableAudioSource> source, int numChannels) noexcept
    {
        backgroundSource = std::move (source);
        backgroundChannels = backgroundSource != nullptr ? juce::jlimit (1, 2, numChannels) : 0;
    }

    /** The loaded background source or null (under the editor's renderLockA). */
    juce::PositionableAudioSource* getBackgroundSource() const noexcept   { return backgroundSource.get(); }
    int getBackgroundChannels() const noexcept                           { return backgroundChannels; }

    SideBar (const SideBar&) = delete;
    SideBar& operator= (const SideBar&) = delete;

private:
    std::atomic<double> pitchShift { 0.0 };
    std::atomic<double> formantShift { 0.0 };
    std::atomic<double> volume { 100.0 };
    std::atomic<double> pan { 0.0 };

    // Background track.
    std::atomic<double> crossFader { 0.0 };
    std::atomic<double> backgroundPan { 0.0 };
    std::unique_ptr<juce::PositionableAudioSource> backgroundSource;
    int backgroundChannels = 0;
};
