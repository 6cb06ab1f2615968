#pragma once

#include "resynthesis/VoiceSettings.h"
#include "ui/lookandfeel/PopupMenuLookAndFeel.h"
#include "ui/lookandfeel/SideBarSliderLookAndFeel.h"
#include "ui/lookandfeel/VoiceButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class HarmonizerPanel;

/** One row of the harmony voice list: mute and solo, an interval menu and the five sliders of
    one voice. Every change is handed to the list at once, which publishes the settings the
    renderer reads; the end of a slider drag and an interval choice also become history entries.
    Message thread. */
class VoicePanel : public juce::Component,
                   private juce::Slider::Listener
{
public:
    /** The order of the five values, also the record types of recordVoiceChange. */
    enum ValueType { volumeType = 0, panType = 1, pitchType = 2, formantsType = 3, phaseType = 4 };

    explicit VoicePanel (HarmonizerPanel& ownerList);
    ~VoicePanel() override;

    VoiceSettings values() const;

    /** Sets the sliders (asynchronous notification), the toggles (none) and the recorded values. */
    void setValues (const VoiceSettings& settings);

    /** The interval menu's result: id - 13 semitones; 0 (dismissed) does nothing. */
    void intervalMenuResult (int id);

    /** Solo makes this voice the only one heard; un-soloing unmutes the others. */
    void soloClicked();

    void setMuted (bool shouldMute)   { muteButton.setToggleState (shouldMute, juce::dontSendNotification); }
    void setSoloed (bool shouldSolo)  { soloButton.setToggleState (shouldSolo, juce::dontSendNotification); }

    /** The colour of a value normalised to 0..1: grey at the middle, reddish above, bluish below. */
    static juce::Colour valueColour (double normalised);

    /** The slider's value mapped to 0..1 as valueColour reads it. */
    static double normalisedValue (ValueType type, double value);

    juce::Slider& slider (ValueType type) { return *sliders[static_cast<size_t> (type)]; }

    void resized() override;
    void paint (juce::Graphics& g) override;

    SideBarSliderLookAndFeel sliderLookAndFeel;
    PopupMenuLookAndFeel popupLookAndFeel;
    HarmonizerPanel& owner;
    VoiceMuteSoloButton muteButton { false };
    VoiceMuteSoloButton soloButton { true };
    VoicePitchSelectButton intervalButton;
    juce::Slider volumeSlider, panSlider, pitchSlider, formantsSlider, phaseSlider;
    juce::PopupMenu intervalMenu;
    std::array<float, 5> lastValues { 50.0f, 0.0f, 0.0f, 0.0f, 0.0f };

private:
    void sliderValueChanged (juce::Slider* changed) override;
    void sliderDragEnded (juce::Slider* changed) override;
    void showIntervalMenu();
    void refreshTextColour (juce::Slider& s);
    void setUpSlider (juce::Slider& s, double low, double high, double step, double initial);
    ValueType typeOf (const juce::Slider* s) const;

    const std::array<juce::Slider*, 5> sliders { &volumeSlider, &panSlider, &pitchSlider, &formantsSlider, &phaseSlider };

    JUCE_DECLARE_NON_COPYABLE (VoicePanel)
};
