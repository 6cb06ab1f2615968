#pragma once

#include "persistence/MidiImportInfo.h"
#include "resynthesis/RenderParameters.h"
#include "ui/lookandfeel/BrightnessManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

/** The editor's option column. So far only the main-voice values and the background track that
    the renderer reads: the sliders write them into the editor's render parameters on every
    change, and the processing threads read them there, never the widgets themselves. */
class SideBar : public juce::Component
{
public:
    using MainVoiceValues = RenderParameters::MainVoiceValues;

    /** The parameters belong to the editor and outlive the side bar. */
    explicit SideBar (RenderParameters& parametersToWrite) noexcept : parameters (parametersToWrite) {}

    void paint (juce::Graphics& g) override   { g.fillAll (BrightnessManager::scaled (juce::Colour (backgroundColour))); }

    static constexpr juce::uint32 backgroundColour = 0xff3a3a3a;

    /** Any thread. */
    MainVoiceValues mainVoiceValues() const noexcept    { return parameters.mainVoiceValues(); }

    // Message thread: what the sliders report.
    void setMainPitchShift (double semitones) noexcept   { parameters.setMainPitchShift (semitones); }
    void setMainFormantShift (double semitones) noexcept { parameters.setMainFormantShift (semitones); }
    void setMainVolume (double percent) noexcept         { parameters.setMainVolume (percent); }
    void setMainPan (double position) noexcept           { parameters.setMainPan (position); }

    //==============================================================================
    // Background track: the cross-fader, the background pan and the loaded background source.

    /** -100 (voice only) to 100 (background only). */
    void setCrossFader (double value) noexcept           { parameters.setCrossFader (value); }
    double getCrossFader() const noexcept                { return parameters.getCrossFader(); }

    /** -100 (left) to 100 (right). */
    void setBackgroundPan (double position) noexcept     { parameters.setBackgroundPan (position); }
    double getBackgroundPan() const noexcept             { return parameters.getBackgroundPan(); }

    /** Loads a background source (null unloads it) with its channel count. The renderer reads and
        positions it with the editor's renderLockA held; hold that lock while calling this. */
    void setBackgroundSource (std::unique_ptr<juce::PositionableAudioSource> source, int numChannels) noexcept
    {
        parameters.setBackgroundSource (std::move (source), numChannels);
    }

    /** The loaded background source or null (under the editor's renderLockA). */
    juce::PositionableAudioSource* getBackgroundSource() const noexcept   { return parameters.getBackgroundSource(); }
    int getBackgroundChannels() const noexcept                           { return parameters.getBackgroundChannels(); }

    //==============================================================================
    // The side bar's block of the editor state (SideBar.cpp). Until the controls exist, the
    // values they would show are kept here as stored; the main-voice values go to the parameters.

    struct DetectedScale
    {
        int32_t keyNote = 0;
        int32_t scaleIndex = 0;
        float rating = 0.0f;

        bool operator== (const DetectedScale& other) const noexcept
        {
            return keyNote == other.keyNote && scaleIndex == other.scaleIndex && rating == other.rating;
        }
    };

    struct StoredControls
    {
        bool beatsRuler = false;
        bool followHostTempo = false;
        juce::String timeSignatureText { "4/4" };
        juce::String tempoText { "120.00" };
        int32_t gridId = 0;
        bool chromatic = true;
        juce::String referenceText { "440" };
        int32_t keyNoteId = 1;
        int32_t scaleId = 1;
        int32_t detectedNote = -1;
        int32_t detectedScale = -1;
        std::vector<DetectedScale> detectedScales;
        int32_t doubleClickSnapId = 0;
        MidiImportInfo midiReference;      // its path is not stored
        int32_t midiTrackId = 0;
        bool showMidiReference = false;
        double transpose = 0.0;
    };

    StoredControls controls;

    /** The View option "Show Tooltips" (settings key "ShowTooltips", on by default): while it is
        off only components marked "alwaysToolTip" show their tips. */
    bool showTooltips = true;

    void writeState (juce::OutputStream& output) const;

    /** Reads what writeState wrote; false when a count cannot be real (the stream holds less than
        it announces), which only damaged data does. */
    bool readState (juce::InputStream& input);

    SideBar (const SideBar&) = delete;
    SideBar& operator= (const SideBar&) = delete;

private:
    RenderParameters& parameters;
};
