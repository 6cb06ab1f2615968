/*
 * Turns three sliders and two toggles into one set of correction values and hands it to the track
 * panel. Slider changes and toggle clicks lead to preview(), which reads every control afresh, so
 * no copy of the settings can go stale. ok() makes the same call with a different last argument,
 * and both it and cancel() finish in close(). The panel's visible flag acts as a gate: changes of
 * key, scale or MIDI reference from outside preview only while it is set.
 */
#include "AutoPitchCorrectPanel.h"

#include "model/NoteNames.h"
#include "model/ScaleDefinition.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    constexpr const char* baseTitle = "Automatic Pitch Correction";
    constexpr const char* baseScaleText = "Snap To Scale";
    constexpr juce::uint32 textColour = Palette::greyF0;
    constexpr int returnKey = 13, escapeKey = 27;
}

AutoPitchCorrectPanel::AutoPitchCorrectPanel (TrackPanel& owningPanel) : trackPanel (owningPanel)
{
    setWantsKeyboardFocus (true);

    setUpLabel (titleLabel, baseTitle);
    setUpLabel (notesLabel, "Notes");
    // Notes starts at its maximum and Amount at 0, the same values that open() restores.
    setUpSlider (notesSlider, 100.0, 1.0, 100.0, " %", Palette::paleLavender);
    setUpLabel (amountLabel, "Amount");
    setUpSlider (amountSlider, 100.0, 1.0, 0.0, " %", Palette::greyC8);
    setUpLabel (minNoteLengthLabel, "Min Note Length");
    setUpSlider (minNoteLengthSlider, 1.0, 0.01, 0.0, " sec", Palette::greyC8);

    for (auto* toggle : { &snapToScaleToggle, &snapToMidiToggle })
    {
        toggle->setLookAndFeel (&buttonLookAndFeel);
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colour (textColour));
        toggle->setMouseClickGrabsKeyboardFocus (false);
        // A focused JUCE button takes the Return key as a click. Refusing focus leaves Return to
        // keyPressed().
        toggle->setWantsKeyboardFocus (false);
        addAndMakeVisible (*toggle);
    }

    // Stays off until setSnapToMidiEnabled (true) is called.
    snapToMidiToggle.setEnabled (false);
    snapToScaleToggle.onClick = [this] { snapToggled (&snapToScaleToggle); };
    snapToMidiToggle.onClick = [this] { snapToggled (&snapToMidiToggle); };

    cancelButton.setButtonText ("Cancel");
    okButton.setButtonText ("OK");
    cancelButton.onClick = [this] { cancel(); };
    okButton.onClick = [this] { ok(); };
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (okButton);

    // Calls resized() at once, so it comes after the children have been set up.
    setSize (panelWidth, panelHeight);
}

AutoPitchCorrectPanel::~AutoPitchCorrectPanel()
{
    // Widgets must let go of a look before it is destroyed. The looks are also declared ahead of
    // the widgets in the class, so they are destroyed after them.
    for (auto* slider : { &notesSlider, &amountSlider, &minNoteLengthSlider })
        slider->setLookAndFeel (nullptr);
    for (auto* toggle : { &snapToScaleToggle, &snapToMidiToggle })
        toggle->setLookAndFeel (nullptr);
}

void AutoPitchCorrectPanel::setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (PelinorFonts::arial (12.0f, 0.04f));
    label.setColour (juce::Label::textColourId, juce::Colour (textColour));
    addAndMakeVisible (label);
}

void AutoPitchCorrectPanel::setUpSlider (juce::Slider& slider, double high, double step, double initial,
                                         const juce::String& suffix, juce::uint32 thumbColour)
{
    constexpr int textBoxWidth = 50, textBoxHeight = 22;
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setLookAndFeel (&sliderLookAndFeel);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, textBoxHeight);
    // The range comes before the value because setValue limits the value to the current range.
    slider.setRange (0.0, high, step);
    slider.setValue (initial, juce::dontSendNotification);
    slider.setTextValueSuffix (suffix);
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (thumbColour));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (Palette::grey23));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (Palette::grey23));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (textColour));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (Palette::grey24));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (Palette::grey26));
    slider.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (Palette::grey78));
    slider.setColour (juce::CaretComponent::caretColourId, juce::Colour (textColour));
    // Assigned after the range and value are set, so construction does not call into the track
    // panel.
    slider.onValueChange = [this] { preview(); };
    addAndMakeVisible (slider);
}

//==============================================================================
void AutoPitchCorrectPanel::open (int selectedCount)
{
    juce::String title (baseTitle);

    // A count of 0 leaves the bare title; 1 has its own text for the singular.
    if (selectedCount == 1)
        title << " - (1 Selected Note)";
    else if (selectedCount > 1)
        title << juce::String::formatted (" - (%i Selected Notes)", selectedCount);

    titleLabel.setText (title, juce::dontSendNotification);
    // The sliders are reset silently, so old settings are not applied to a new selection. The
    // toggles are not reset here and keep their state from the last opening.
    amountSlider.setValue (0.0, juce::dontSendNotification);
    notesSlider.setValue (100.0, juce::dontSendNotification);
    minNoteLengthSlider.setValue (0.0, juce::dontSendNotification);
    // This previews if the panel is already visible, so call open() before showing it.
    updateSnapToScaleText();
}

AutoPitchCorrectPanel::CorrectionValues AutoPitchCorrectPanel::correctionValues() const
{
    // Converted to float first, then divided in double, as the values always were.
    CorrectionValues values;
    // More notes means a lower threshold: 100 % gives 0.0, 50 % gives 0.25 and 0 % gives 0.5.
    values.threshold = static_cast<float> (0.5 - static_cast<double> (static_cast<float> (notesSlider.getValue())) / 200.0);
    values.minimumLength = static_cast<float> (minNoteLengthSlider.getValue());
    // Percent to fraction: 35 % becomes 0.35.
    values.amount = static_cast<float> (static_cast<double> (static_cast<float> (amountSlider.getValue())) / 100.0);
    values.snapToScale = snapToScaleToggle.getToggleState();
    values.snapToMidi = snapToMidiToggle.getToggleState();
    return values;
}

void AutoPitchCorrectPanel::preview()
{
    const auto v = correctionValues();
    // The final false marks a preview; ok() passes true there and is otherwise identical.
    trackPanel.applyAutoPitchCorrection (v.threshold, v.minimumLength, v.amount, true, v.snapToScale, v.snapToMidi, -1, false);
}

void AutoPitchCorrectPanel::ok()
{
    // Reads the controls again instead of relying on an earlier preview, so OK also works when
    // nothing was moved.
    const auto v = correctionValues();
    trackPanel.applyAutoPitchCorrection (v.threshold, v.minimumLength, v.amount, true, v.snapToScale, v.snapToMidi, -1, true);
    close();
}

void AutoPitchCorrectPanel::cancel()
{
    // The notes are restored before the panel goes away.
    trackPanel.cancelAutoPitchCorrection();
    close();
}

void AutoPitchCorrectPanel::close()
{
    // Fetched first because removeChildComponent clears it.
    auto* parent = getParentComponent();
    // Hiding matters besides the removal: updateSnapToScaleText() and setSnapToMidiEnabled() test
    // this flag, so a closed panel does not alter notes. Without a parent this is all that
    // happens.
    setVisible (false);

    if (parent != nullptr)
    {
        parent->removeChildComponent (this);
        parent->repaint();
    }
}

void AutoPitchCorrectPanel::updateSnapToScaleText()
{
    const auto [note, scale] = trackPanel.selectedScaleChoice();

    // Both numbers are checked before they index the tables: the note must be 0 to 11 and the
    // scale a valid index. The -1 for no choice fails here too.
    if (note < 0 || scale < 0 || note >= 12 || ! isValidScaleIndex (scale))
    {
        snapToScaleToggle.setButtonText (baseScaleText);
        snapToScaleToggle.setEnabled (false);
        // Switched off as well as disabled, since correctionValues() reads the state of a disabled
        // toggle too. A later valid choice enables it again but does not switch it back on.
        snapToScaleToggle.setToggleState (false, juce::dontSendNotification);
    }
    else
    {
        // Note 0 gives "Snap To Scale (C - " followed by the scale's name and a closing bracket.
        snapToScaleToggle.setButtonText (juce::String (baseScaleText) + " (" + noteNameTable()[static_cast<size_t> (note)] + " - "
                                         + juce::String (scaleDefinitions()[static_cast<size_t> (scale)].name) + ")");
        snapToScaleToggle.setEnabled (true);
    }

    // A new key or scale changes the result of an open panel, so it is applied at once.
    if (isVisible())
        preview();
}

void AutoPitchCorrectPanel::setSnapToMidiEnabled (bool enabled)
{
    snapToMidiToggle.setEnabled (enabled);

    if (! enabled)
        snapToMidiToggle.setToggleState (false, juce::dontSendNotification);

    if (isVisible())
        preview();
}

void AutoPitchCorrectPanel::snapToggled (juce::Button* clicked)
{
    // onClick runs after the toggle has flipped, so this asks for the new state. Switching one
    // option on switches the other off, but both may be off. The silent change avoids a second
    // preview.
    if (clicked == &snapToScaleToggle && snapToScaleToggle.getToggleState())
        snapToMidiToggle.setToggleState (false, juce::dontSendNotification);
    else if (clicked == &snapToMidiToggle && snapToMidiToggle.getToggleState())
        snapToScaleToggle.setToggleState (false, juce::dontSendNotification);

    preview();
}

bool AutoPitchCorrectPanel::keyPressed (const juce::KeyPress& key)
{
    // The first test looks at the key code alone, so Return counts even with a modifier held; the
    // second covers platforms whose returnKey has another value but accepts no modifiers. Escape
    // below works the same way.
    if (key.getKeyCode() == returnKey || key == juce::KeyPress::returnKey)
    {
        ok();
        return true;
    }

    if (key.getKeyCode() == escapeKey || key == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    // Other keys are left to the parent components.
    return false;
}

//==============================================================================
void AutoPitchCorrectPanel::paint (juce::Graphics& g)
{
    constexpr float corner = 4.0f;
    const auto area = getLocalBounds().toFloat();
    // Fills the corners that the rounded rectangle leaves uncovered.
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey30)));
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey2C)));
    g.fillRoundedRectangle (area, corner);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey29)));
    g.drawRoundedRectangle (area, corner, 0.8f);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey26)));
    g.drawRect (getLocalBounds(), 1);
}

void AutoPitchCorrectPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    titleLabel.setBounds (9, 7, w - 18, 18);

    const std::pair<juce::Label*, juce::Slider*> rows[] = { { &notesLabel, &notesSlider }, { &amountLabel, &amountSlider },
                                                            { &minNoteLengthLabel, &minNoteLengthSlider } };
    // Rows are 40 pixels apart, so the sliders sit at y 47, 87 and 127. The last ends at 145, just
    // above the first toggle at 153.
    for (int i = 0; i < 3; ++i)
    {
        rows[i].first->setBounds (19, 31 + 40 * i, 150, 18);
        rows[i].second->setBounds (18, 47 + 40 * i, w - 40, 18);
    }

    snapToScaleToggle.setBounds (18, 153, w - 38, 18);
    snapToMidiToggle.setBounds (18, 176, w - 38, 18);
    // Placed from the bottom right corner: at the default 290 by 235, OK starts at x 218 and
    // Cancel at 148, both at y 207.
    okButton.setBounds (w - 72, h - 28, 60, 20);
    cancelButton.setBounds (w - 142, h - 28, 60, 20);
}
