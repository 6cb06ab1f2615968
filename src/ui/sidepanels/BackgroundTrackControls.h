#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** What the side bar's "Background Track" group does in the standalone program: opening an audio
    file that loops along with the voice, its pan, and removing it. The side bar owns and lays out
    the widgets. Message thread. */
class BackgroundTrackControls
{
public:
    struct Widgets
    {
        juce::Label& fileLabel;
        juce::Button& openButton;
        juce::Slider& panSlider;
    };

    static constexpr const char* readErrorTitle = "Error";
    static constexpr const char* readErrorText = "Could not read audio file...";
    static constexpr const char* filePatterns = "*.aif;*.aiff;*.caf;*.m4a;*.flac;*.wav;*.ogg;*.mp3";

    /** The editor and the widgets outlive the controls. */
    BackgroundTrackControls (MainComponent& editor, Widgets widgets);
    ~BackgroundTrackControls();

    /** "Open": a file chooser, then open; "Remove": remove. */
    void openButtonClicked();

    /** Loops the file along with the voice from the play position; false, with the message and
        nothing loaded, when no reader can be made. */
    bool open (const juce::File& file);

    /** Stops playback and drops the background source. */
    void remove();

    bool isLoaded() const;

private:
    void relayOutPanel();

    MainComponent& editor;
    Widgets w;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::FileChooser> chooser;
};
