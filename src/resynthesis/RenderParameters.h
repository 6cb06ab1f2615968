#pragma once

#include "model/AtomicSnapshot.h"
#include "resynthesis/VoiceSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

/** The values the renderers read that the editor's widgets set: the main voice's sliders and the
    background track of the side bar, the harmony voice rows and the cycle range of the time bar.
    The widgets write here on every change and the processing threads read here while a frame
    renders, never the widgets themselves. The main voice's values live here only: the side bar's
    sliders show them and follow every change (a drag, an undo, a restored state).

    Threads: written on the message thread; read on any thread (atomics and an immutable voice
    list), except the background source, which lives under the editor's renderLockA. */
class RenderParameters
{
public:
    RenderParameters() = default;

    //==============================================================================
    // Main voice.

    /** The main voice's slider values at one moment. */
    struct MainVoiceValues
    {
        double pitchShift = 0.0;     // semitones
        double formantShift = 0.0;   // semitones
        double volume = 100.0;       // percent, 0 to 100
        double pan = 0.0;            // -100 (left) to 100 (right)
    };

    MainVoiceValues mainVoiceValues() const noexcept;

    /** The legal values of each: the range and the step a value snaps to. */
    static juce::NormalisableRange<double> mainPitchRange()     { return { -12.0, 12.0, 0.1 }; }
    static juce::NormalisableRange<double> mainFormantRange()   { return { -12.0, 12.0, 0.1 }; }
    static juce::NormalisableRange<double> mainVolumeRange()    { return { 0.0, 100.0, 1.0 }; }
    static juce::NormalisableRange<double> mainPanRange()       { return { -100.0, 100.0, 1.0 }; }

    /** Message thread: each snaps the value to its range and step, then tells the listeners. */
    void setMainPitchShift (double semitones);
    void setMainFormantShift (double semitones);
    void setMainVolume (double percent);
    void setMainPan (double position);

    /** Hears of every change of a main-voice value (message thread). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void mainVoiceChanged() = 0;
    };

    void addListener (Listener* listener)      { listeners.add (listener); }
    void removeListener (Listener* listener)   { listeners.remove (listener); }

    //==============================================================================
    // Background track.

    /** -100 (voice only) to 100 (background only). */
    void setCrossFader (double value) noexcept           { crossFader.store (value); }
    double getCrossFader() const noexcept                { return crossFader.load(); }

    /** -100 (left) to 100 (right). */
    void setBackgroundPan (double position) noexcept     { backgroundPan.store (position); }
    double getBackgroundPan() const noexcept             { return backgroundPan.load(); }

    /** Loads a background source (null unloads it) with its channel count. The renderer reads and
        positions it with the editor's renderLockA held; hold that lock while calling this. */
    void setBackgroundSource (std::unique_ptr<juce::PositionableAudioSource> source, int numChannels) noexcept;

    /** The loaded background source or null (under the editor's renderLockA). */
    juce::PositionableAudioSource* getBackgroundSource() const noexcept   { return backgroundSource.get(); }
    int getBackgroundChannels() const noexcept                           { return backgroundChannels; }

    //==============================================================================
    // Harmony voices.

    using VoiceSettingsList = std::vector<VoiceSettings>;

    /** One entry per voice row, in row order, as last published. Never null. A processing thread
        takes the list once per frame and keeps it until the frame is finished. */
    std::shared_ptr<const VoiceSettingsList> voiceSettings() const   { return publishedVoices.load(); }

    void publishVoiceSettings (VoiceSettingsList settings)           { publishedVoices.store (std::move (settings)); }

    //==============================================================================
    // Cycle range: seconds, a negative start meaning no cycle.

    void setCycle (float startSeconds, float endSeconds) noexcept
    {
        cycleEnd.store (endSeconds);
        cycleStart.store (startSeconds);
    }

    float getCycleStart() const noexcept   { return cycleStart.load(); }
    float getCycleEnd() const noexcept     { return cycleEnd.load(); }

    RenderParameters (const RenderParameters&) = delete;
    RenderParameters& operator= (const RenderParameters&) = delete;

private:
    std::atomic<double> pitchShift { 0.0 };
    std::atomic<double> formantShift { 0.0 };
    std::atomic<double> volume { 100.0 };
    std::atomic<double> pan { 0.0 };
    juce::ListenerList<Listener> listeners;

    void setMainValue (std::atomic<double>& value, const juce::NormalisableRange<double>& range, double newValue);

    std::atomic<double> crossFader { 0.0 };
    std::atomic<double> backgroundPan { 0.0 };
    std::unique_ptr<juce::PositionableAudioSource> backgroundSource;
    int backgroundChannels = 0;

    AtomicSnapshot<VoiceSettingsList> publishedVoices;

    std::atomic<float> cycleStart { -1.0f };
    std::atomic<float> cycleEnd { 0.0f };
};
