#pragma once

#include <atomic>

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

    SideBar (const SideBar&) = delete;
    SideBar& operator= (const SideBar&) = delete;

private:
    std::atomic<double> pitchShift { 0.0 };
    std::atomic<double> formantShift { 0.0 };
    std::atomic<double> volume { 100.0 };
    std::atomic<double> pan { 0.0 };
};
