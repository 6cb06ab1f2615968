#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;
class MidiReference;

/** What the side bar's "Midi Reference" group does: opening and removing the reference, the track
    choice, showing it, transposing it and handing its tempo and time signature to the editor. The
    side bar owns and lays out the widgets; this keeps them in line with the editor's reference.
    Message thread. */
class MidiReferenceControls
{
public:
    struct Widgets
    {
        juce::Label& nameLabel;
        juce::Button& openButton;
        juce::Label& trackLabel;
        juce::ComboBox& trackComboBox;
        juce::ToggleButton& showToggle;
        juce::Label& transposeLabel;
        juce::Slider& transposeSlider;
        juce::Button& tempoButton;
    };

    /** Applies the reference's tempo text and time signature text (the side bar's tempo fields). */
    using TempoApplier = std::function<void (double tempo, const juce::String& timeSignature)>;

    /** The editor and the widgets outlive the controls. Sets the widgets' ranges and handlers. */
    MidiReferenceControls (MainComponent& editor, Widgets widgets, TempoApplier applyTempo = {});
    ~MidiReferenceControls();

    /** "Open": a file chooser, then importFile; "Remove": removes the reference. */
    void openButtonClicked();

    /** Reads the file as the reference; a file that cannot be read keeps the current one (the
        editor shows "Could not read the midi file..."). */
    bool importFile (const juce::String& path);

    /** A new reference is installed: the track list refilled, the reference shown, the widgets
        in line. */
    void referenceInstalled();

    void removeReference();

    /** Every widget in line with the reference, the toggle and whether the DAW's tempo rules. */
    void update();

    void transposeChanged();
    void tempoButtonClicked();

    /** The track combo box holds the reference's tracks and shows the chosen one. */
    void refillTracks();

    /** Whether the editor follows the DAW's tempo (a plug-in with "Use DAW Tempo / Beat" on). */
    std::function<bool()> usesDawTempo;

    /** Runs once the widgets follow the reference, before the track panel and the commands hear
        of it (the side bar's double-click snap choices depend on the reference). */
    std::function<void()> onControlsUpdated;

    static constexpr const char* dawTempoTooltip = "Disabled because of using DAW Beat/Tempo";

private:
    MidiReference& reference() const;
    bool loaded() const;
    void referenceChanged();

    MainComponent& editor;
    Widgets w;
    TempoApplier tempoApplier;
    std::unique_ptr<juce::FileChooser> chooser;
};
