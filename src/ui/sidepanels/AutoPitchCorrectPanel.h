#pragma once

#include "ui/lookandfeel/LabelButton.h"
#include "ui/lookandfeel/SideBarButtonLookAndFeel.h"
#include "ui/lookandfeel/SideBarSliderLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

class TrackPanel;

/** The automatic pitch correction panel over the track panel. Every control change previews the
    correction of the selected notes (all notes without a selection) without an undo record; OK
    keeps the last preview as one "Auto Pitch Correct" step, Cancel restores the notes. The track
    panel owns it, shows it and hides it. Message thread. */
class AutoPitchCorrectPanel : public juce::Component
{
public:
    /** The key note (0 = C) and scale number the panel's scale option snaps to; -1 for none. */
    using ScaleChoice = std::pair<int, int>;

    explicit AutoPitchCorrectPanel (TrackPanel& owningPanel);
    ~AutoPitchCorrectPanel() override;

    /** Titles the panel with the selection count and resets the sliders, without previewing. */
    void open (int selectedCount);

    void preview();
    void ok();
    void cancel();
    void close();

    /** Follows the side bar's key and scale: the scale option's text, and whether it can be on. */
    void updateSnapToScaleText();

    /** The MIDI reference became usable or not: disabling also switches the option off. */
    void setSnapToMidiEnabled (bool enabled);

    /** The arguments handed to the track panel's correction, from the controls. */
    struct CorrectionValues
    {
        float threshold = 0.0f;
        float minimumLength = 0.0f;
        float amount = 0.0f;
        bool snapToScale = false;
        bool snapToMidi = false;
    };

    CorrectionValues correctionValues() const;

    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int panelWidth = 290, panelHeight = 235;

    SideBarSliderLookAndFeel sliderLookAndFeel;
    SideBarButtonLookAndFeel buttonLookAndFeel { true };
    juce::Label titleLabel, notesLabel;
    juce::Slider notesSlider;
    juce::Label amountLabel;
    juce::Slider amountSlider;
    juce::Label minNoteLengthLabel;
    juce::Slider minNoteLengthSlider;
    juce::ToggleButton snapToScaleToggle { "Snap To Scale" };
    juce::ToggleButton snapToMidiToggle { "Snap To Midi Reference" };
    LabelButton cancelButton { 1 };
    LabelButton okButton { 1 };

private:
    void snapToggled (juce::Button* clicked);
    void setUpLabel (juce::Label& label, const juce::String& text);
    void setUpSlider (juce::Slider& slider, double high, double step, double initial, const juce::String& suffix,
                      juce::uint32 thumbColour);

    TrackPanel& trackPanel;

    JUCE_DECLARE_NON_COPYABLE (AutoPitchCorrectPanel)
};
