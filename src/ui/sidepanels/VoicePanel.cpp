/*
 * Turns slider moves, menu choices and button clicks into calls on the owner: voiceValuesChanged
 * for new values, soloChanged for solo, and recordVoiceChange when a drag ends or an interval is
 * picked. The sliders array, ValueType and lastValues share one index order, so a slider's
 * position gives both its record type and its previous value. lastValues holds the value at the
 * last recorded point, not the one under the pointer, so it has to be read before it is
 * overwritten. Values set from code notify the listener later, which is why setValues and
 * intervalMenuResult also call the owner themselves.
 */
#include "VoicePanel.h"

#include "HarmonizerPanel.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"

#include <cmath>

namespace
{
    // The offset maps -12..12 to ids 1..25, keeping 0 free for a dismissed menu.
    constexpr int intervalIdOffset = 13;   // menu id n + 13 for n semitones
    constexpr int largestInterval = 12;
    constexpr juce::uint32 neutralValueColour = Palette::greyD2;

    juce::String panText (double value)
    {
        // Without this, -0.4 would round to "L 0"; it shows as a plain centre instead.
        if (std::abs (value) < 0.5)
            return "0";

        return value < 0.0 ? juce::String::formatted ("L %.0f", std::abs (value)) : juce::String::formatted ("%.0f R", value);
    }

    double panValue (const juce::String& text)
    {
        const auto trimmed = text.trim();
        // Only digits and the point survive, so the side is read separately from the start of the
        // text: "L 30" and "-30" give -30, "30 R" and "30" give 30, and text without digits gives
        // 0.
        const auto magnitude = std::abs (trimmed.retainCharacters ("0123456789.").getDoubleValue());

        if (trimmed.startsWithIgnoreCase ("L") || trimmed.startsWithChar ('-'))
            return -magnitude;

        return magnitude;
    }
}

VoicePanel::VoicePanel (HarmonizerPanel& ownerList) : owner (ownerList)
{
    muteButton.setButtonText ("M");
    muteButton.setTooltip ("Mute Voice");
    soloButton.setButtonText ("S");
    soloButton.setTooltip ("Solo Voice");
    muteButton.onClick = [this] { owner.voiceValuesChanged(); };
    soloButton.onClick = [this] { soloClicked(); };
    intervalButton.onClick = [this] { showIntervalMenu(); };

    for (juce::Button* button : std::initializer_list<juce::Button*> { &muteButton, &soloButton, &intervalButton })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    setUpSlider (volumeSlider, 0.0, 100.0, 1.0, 50.0);
    volumeSlider.setTextValueSuffix (" %");
    setUpSlider (panSlider, -100.0, 100.0, 1.0, 0.0);
    panSlider.textFromValueFunction = panText;
    panSlider.valueFromTextFunction = panValue;
    // The text box was filled before panText was installed, so it is formatted again here.
    panSlider.updateText();
    setUpSlider (pitchSlider, -12.0, 12.0, 0.1, 0.0);
    pitchSlider.setTextValueSuffix (" st");
    setUpSlider (formantsSlider, -12.0, 12.0, 0.1, 0.0);
    formantsSlider.setTextValueSuffix (" st");
    setUpSlider (phaseSlider, 0.0, juce::MathConstants<double>::pi, 0.01, 0.0);

    // Counts down so that the highest interval is at the top of the menu.
    for (int n = largestInterval; n >= -largestInterval; --n)
    {
        juce::PopupMenu::Item item (juce::String::formatted ("%+i st", n));
        item.itemID = n + intervalIdOffset;
        // Uses the same scale as the pitch slider's text: +7 gives 19 / 24, about 0.79, and 0
        // gives exactly 0.5, the neutral grey.
        item.colour = valueColour ((n + largestInterval) / (2.0 * largestInterval));
        intervalMenu.addItem (item);
    }

    intervalMenu.setLookAndFeel (&popupLookAndFeel);

    // Colours the initial values at once, ahead of the asynchronous notifications.
    for (auto* s : sliders)
        refreshTextColour (*s);
}

VoicePanel::~VoicePanel()
{
    // JUCE does not own a look-and-feel that is set on a component or menu, so the references are
    // dropped while both member objects still exist.
    intervalMenu.setLookAndFeel (nullptr);
    for (auto* s : sliders)
        s->setLookAndFeel (nullptr);
}

void VoicePanel::setUpSlider (juce::Slider& s, double low, double high, double step, double initial)
{
    constexpr int textBoxWidth = 50, textBoxHeight = 22;
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setLookAndFeel (&sliderLookAndFeel);
    s.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, textBoxHeight);
    s.setTextBoxIsEditable (true);
    s.setScrollWheelEnabled (false);   // the wheel scrolls the list
    s.setRange (low, high, step);
    // The notification is delivered later from the message loop, so the listener added further
    // down still receives it.
    s.setValue (initial, juce::sendNotificationAsync);
    s.setColour (juce::Slider::thumbColourId, juce::Colour (Palette::greyC8));
    s.setColour (juce::Slider::backgroundColourId, juce::Colour (Palette::grey23));
    s.setColour (juce::Slider::trackColourId, juce::Colour (Palette::grey23));
    s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (Palette::greyF0));
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (Palette::grey24));
    s.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (Palette::grey26));
    s.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (Palette::grey78));
    s.setColour (juce::CaretComponent::caretColourId, juce::Colour (Palette::greyF0));
    s.addListener (this);
    addAndMakeVisible (s);
}

VoiceSettings VoicePanel::values() const
{
    VoiceSettings settings;
    settings.volume = static_cast<float> (volumeSlider.getValue());
    settings.pan = static_cast<float> (panSlider.getValue());
    settings.pitch = static_cast<float> (pitchSlider.getValue());
    settings.formants = static_cast<float> (formantsSlider.getValue());
    settings.phase = static_cast<float> (phaseSlider.getValue());
    settings.solo = soloButton.getToggleState();
    settings.mute = muteButton.getToggleState();
    return settings;
}

void VoicePanel::setValues (const VoiceSettings& settings)
{
    // Must stay in ValueType order, because the loop below and lastValues pair the entries by
    // index.
    const std::array<float, 5> given { settings.volume, settings.pan, settings.pitch, settings.formants, settings.phase };

    for (size_t i = 0; i < given.size(); ++i)
        sliders[i]->setValue (given[i], juce::sendNotificationAsync);

    // Both setters are silent, so restoring a solo state does not run soloClicked and leaves the
    // other voices alone.
    setSoloed (settings.solo);
    setMuted (settings.mute);
    // The next history entry starts from these values, so applying settings is not recorded as
    // part of a later drag.
    lastValues = given;

    // The renderer hears the values now, not when the sliders' notifications arrive.
    for (auto* s : sliders)
        refreshTextColour (*s);
    owner.voiceValuesChanged();
}

// Finds the slider by address; its index in sliders is the type. A pointer that is not in the
// array falls back to volumeType.
VoicePanel::ValueType VoicePanel::typeOf (const juce::Slider* s) const
{
    for (size_t i = 0; i < sliders.size(); ++i)
        if (sliders[i] == s)
            return static_cast<ValueType> (i);

    return volumeType;
}

double VoicePanel::normalisedValue (ValueType type, double value)
{
    switch (type)
    {
        case volumeType:   return value / 100.0;
        case panType:      return (value + 100.0) / 200.0;
        case pitchType:
        case formantsType: return (value + 12.0) / 24.0;
        // Phase has no negative side, so it uses only the upper half: 0 gives 0.5 and pi gives 1.
        case phaseType:    return value / juce::MathConstants<double>::pi * 0.5 + 0.5;
    }

    return 0.0;
}

juce::Colour VoicePanel::valueColour (double x)
{
    // The exact comparison works because the resting values (volume 50; pan, pitch, formants and
    // phase 0) all normalise to exactly 0.5.
    if (x == 0.5)
        return juce::Colour (neutralValueColour);

    const auto byte = [] (double component) {
        return static_cast<juce::uint8> (juce::jlimit (0.0, 255.0, component * 255.0));
    };

    // Red stays full while green and blue fall with distance from the middle: 0.8 leaves them at
    // 0.5, byte 127, and 1.0 at 0.3, byte 76. The branch below mirrors this with blue held full.
    if (x > 0.5)
        return juce::Colour (byte (1.0), byte (1.3 - x), byte (1.3 - x));

    return juce::Colour (byte (x + 0.3), byte (x + 0.3), byte (1.0));
}

void VoicePanel::refreshTextColour (juce::Slider& s)
{
    s.setColour (juce::Slider::textBoxTextColourId, valueColour (normalisedValue (typeOf (&s), s.getValue())));
}

// Runs for each step of a drag as well as for values set from code, so it publishes but writes no
// history; sliderDragEnded does that once per drag.
void VoicePanel::sliderValueChanged (juce::Slider* changed)
{
    refreshTextColour (*changed);
    owner.voiceValuesChanged();
}

void VoicePanel::sliderDragEnded (juce::Slider* changed)
{
    const auto type = typeOf (changed);
    const auto value = static_cast<float> (changed->getValue());
    // Moving the recorded value on afterwards chains the entries: drags to 3 and then 5 from 0
    // record 0 to 3 and 3 to 5.
    owner.recordVoiceChange (this, type, lastValues[static_cast<size_t> (type)], value);
    lastValues[static_cast<size_t> (type)] = value;
}

void VoicePanel::showIntervalMenu()
{
    intervalMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&intervalButton),
                                [safeThis = juce::Component::SafePointer<VoicePanel> (this)] (int id) {
                                    if (safeThis != nullptr)
                                        safeThis->intervalMenuResult (id);
                                });
}

void VoicePanel::intervalMenuResult (int id)
{
    if (id == 0)
        return;

    // Id 20 is +7 semitones and id 1 is -12.
    const auto semitones = static_cast<float> (id - intervalIdOffset);
    owner.recordVoiceChange (this, pitchType, lastValues[pitchType], semitones);
    // The slider holds the new value as soon as this returns, and only the notification waits, so
    // the colour and the owner call below already see it.
    pitchSlider.setValue (semitones, juce::sendNotificationAsync);
    lastValues[pitchType] = semitones;
    refreshTextColour (pitchSlider);
    owner.voiceValuesChanged();
}

void VoicePanel::soloClicked()
{
    // A soloed voice must be audible, so the mute is cleared before the owner reacts to the solo
    // state.
    setMuted (false);
    owner.soloChanged (*this, soloButton.getToggleState());
}

void VoicePanel::resized()
{
    const auto w = getWidth();
    // The 84 pixels are the 60 left of the first slider plus 24 that include the interval button.
    // At width 600, s is 456, each slider gets 91 and each gap is 12.
    const auto s = juce::roundToInt (0.9 * w) - 84;
    const auto sliderWidth = juce::roundToInt (s / 5.0);
    const auto gap = juce::roundToInt ((w - s - 84) / 5.0);
    constexpr int sliderY = 10, sliderHeight = 18;

    muteButton.setBounds (8, 8, 20, 20);
    soloButton.setBounds (32, 8, 20, 20);
    volumeSlider.setBounds (60, sliderY, sliderWidth, sliderHeight);
    panSlider.setBounds (60 + sliderWidth + gap, sliderY, sliderWidth, sliderHeight);
    pitchSlider.setBounds (60 + 2 * (sliderWidth + gap), sliderY, sliderWidth, sliderHeight);
    intervalButton.setBounds (pitchSlider.getRight() + 2, sliderY, 18, 18);
    // From here the start is 60 + 18, making room for the interval button: at width 600 pitch ends
    // at 357, the button covers 359 to 377 and formants starts at 387.
    formantsSlider.setBounds (78 + 3 * (sliderWidth + gap), sliderY, sliderWidth, sliderHeight);
    phaseSlider.setBounds (78 + 4 * (sliderWidth + gap), sliderY, sliderWidth, sliderHeight);
}

void VoicePanel::paint (juce::Graphics& g)
{
    constexpr float corner = 5.0f;
    const auto area = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (BrightnessManager::scaled (juce::Colour (Palette::grey34)), 0.0f, 0.0f,
                                             BrightnessManager::scaled (juce::Colour (Palette::grey2B)), 0.0f, area.getHeight(), false));
    g.fillRoundedRectangle (area, corner);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey23)));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}
