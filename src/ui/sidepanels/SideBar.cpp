// The side bar's controls, their run-mode variants, layout and painting, and the main voice.

#include "SideBar.h"

#include "model/EditRecord.h"
#include "model/NoteNames.h"
#include "model/ScaleDefinition.h"
#include "persistence/GlobalPropertiesFile.h"
#include "persistence/MidiReference.h"
#include "persistence/ProjectProperties.h"
#include "platform/HostEnvironment.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    constexpr juce::uint32 textColour = Palette::greyF0;
    // The time and pitch toggles are children of the same side bar, so separate group ids keep the
    // two pairs independent.
    constexpr int timeRadioGroup = 2001, pitchRadioGroup = 2002;

    juce::Font headingFont()  { return juce::Font ("Arial", 13.0f, juce::Font::plain).withExtraKerningFactor (0.04f); }
    juce::Font smallFont()    { return juce::Font ("Arial", 12.5f, juce::Font::plain).withExtraKerningFactor (0.04f); }
    juce::Font valueFont()    { return juce::Font ("Arial", 13.0f, juce::Font::plain); }

    // The limits of the reference menu in Hz, both included, which gives 21 items. They bound the
    // menu alone; the text field beside it is restricted by characters, not by these values.
    constexpr int lowestReferenceItem = 430, highestReferenceItem = 450;
}

// Builds the controls with silent defaults first, then attaches their callbacks, then loads the
// stored values. The constructed flag stays false until the end, so refreshCommandState does not
// call into an editor that is still being built.
SideBar::SideBar (MainComponent& owningEditor, RenderParameters& parametersToWrite, GlobalPropertiesFile* settingsFile)
    : scaleNoteComboBox (*this), scaleTypeComboBox (*this),
      owner (owningEditor), parameters (parametersToWrite), settings (settingsFile)
{
    // Created before the rest because nameControls and the closing time set below dereference it.
    previewAutoCycleChooser = std::make_unique<PreviewAutoCycleChooser> (*this, &owner);

    buildTimeGroup();
    buildPitchGroup();
    buildMainVoiceGroup();
    buildToggles();
    buildMidiReferenceAndBackground();
    connectActions();
    setUpRunModeControls();
    nameControls();
    // The listener hears later changes only, so mainVoiceChanged is called once by hand to bring
    // the sliders to the current values.
    parameters.addListener (this);
    mainVoiceChanged();

    if (auto* file = liveSettings())
        file->addChangeListener (this);
    loadGlobalSettings();

    const auto now = juce::Time::currentTimeMillis();
    // Both choosers count as closed just now. For the preview chooser this means that showBelow
    // ignores clicks during the first 300 ms.
    detectedScalesChooserClosedMs = now;
    previewAutoCycleChooser->closedMs = now;
    // Both calls pass false first: applying values that were just loaded is not an edit to save.
    applyScaleSettings (false, false);
    applyTempoAndGrid (false, false);
    constructed = true;
}

SideBar::~SideBar()
{
    // The parameters and the settings file can outlive the side bar, so it has to leave both
    // listener lists before its members go.
    parameters.removeListener (this);

    if (auto* file = liveSettings())
        file->removeChangeListener (this);

    // The release belongs to a completed join, so it is skipped when the side bar is not in a
    // project.
    if (inProject)
        releaseProjectProperties (this);

    // Controls that do not fit the run mode have no parent and are missing from getChildren, so
    // they are cleared in a second loop. A control found in both loops is merely cleared twice.
    // The two popup menus are not components and need their own calls.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
    for (auto* hidden : runModeControls())
        hidden->setLookAndFeel (nullptr);
    beatMenu.setLookAndFeel (nullptr);
    referenceMenu.setLookAndFeel (nullptr);
}

void SideBar::nameControls()
{
    // Each control is known by its name, which a test looks it up by.
    const std::pair<juce::Component*, const char*> controls[] = {
        { &timeHeading, "timeHeading" },
        { &beatsToggle, "beatsToggle" },
        { &timeToggle, "timeToggle" },
        { &beatLabel, "beatLabel" },
        { &beatValueLabel, "beatValueLabel" },
        { &beatMenuButton, "beatMenuButton" },
        { &tempoValueLabel, "tempoValueLabel" },
        { &tempoLabel, "tempoLabel" },
        { &useDawTempoToggle, "useDawTempoToggle" },
        { &gridLabel, "gridLabel" },
        { &gridComboBox, "gridComboBox" },
        { &snapCycleToggle, "snapCycleToggle" },
        { &pitchHeading, "pitchHeading" },
        { &chromaticToggle, "chromaticToggle" },
        { &scaleToggle, "scaleToggle" },
        { &referenceLabel, "referenceLabel" },
        { &referenceValueLabel, "referenceValueLabel" },
        { &referenceMenuButton, "referenceMenuButton" },
        { &scaleNoteComboBox, "scaleNoteComboBox" },
        { &scaleTypeComboBox, "scaleTypeComboBox" },
        { &showDetectedScalesButton, "showDetectedScalesButton" },
        { &showScaleColorsToggle, "showScaleColorsToggle" },
        { &snapToSemitonesToggle, "snapToSemitonesToggle" },
        { &doubleClickSnapLabel, "doubleClickSnapLabel" },
        { &doubleClickSnapComboBox, "doubleClickSnapComboBox" },
        { &mainVoiceHeading, "mainVoiceHeading" },
        { &mainPitchLabel, "mainPitchLabel" },
        { &mainFormantsLabel, "mainFormantsLabel" },
        { &mainVolumeLabel, "mainVolumeLabel" },
        { &mainPanLabel, "mainPanLabel" },
        { &mainPitchSlider, "mainPitchSlider" },
        { &mainFormantsSlider, "mainFormantsSlider" },
        { &mainVolumeSlider, "mainVolumeSlider" },
        { &mainPanSlider, "mainPanSlider" },
        { &brightnessLabel, "brightnessLabel" },
        { &brightnessSlider, "brightnessSlider" },
        { &previewAutoCycleButton, "previewAutoCycleButton" },
        { &keyboardShortcutsButton, "keyboardShortcutsButton" },
        { &backgroundTrackLabel, "backgroundTrackLabel" },
        { &backgroundFileLabel, "backgroundFileLabel" },
        { &backgroundOpenButton, "backgroundOpenButton" },
        { &backgroundPanLabel, "backgroundPanLabel" },
        { &backgroundPanSlider, "backgroundPanSlider" },
        { &midiReferenceHeading, "midiReferenceHeading" },
        { &midiReferenceNameLabel, "midiReferenceNameLabel" },
        { &midiReferenceOpenButton, "midiReferenceOpenButton" },
        { &midiTrackLabel, "midiTrackLabel" },
        { &midiTrackComboBox, "midiTrackComboBox" },
        { &showMidiReferenceToggle, "showMidiReferenceToggle" },
        { &transposeLabel, "transposeLabel" },
        { &transposeSlider, "transposeSlider" },
        { &applyMidiReferenceTempoButton, "applyMidiReferenceTempoButton" },
        { &sibilantsEditingToggle, "sibilantsEditingToggle" },
        { &showFormantsToggle, "showFormantsToggle" },
        { &followCursorToggle, "followCursorToggle" },
        { &scrollToDawSelectionToggle, "scrollToDawSelectionToggle" },
        { &followDawZoomToggle, "followDawZoomToggle" },
        { &showTrackNameToggle, "showTrackNameToggle" },
        { &showPitchLinesToggle, "showPitchLinesToggle" },
        { &showTooltipsToggle, "showTooltipsToggle" },
        { &keyboardFocusToggle, "keyboardFocusToggle" },
        { &detectedScalesChooser, "detectedScalesChooser" },
    };
    // findControl compares against these names, so they must be unique. The preview chooser is
    // named separately because it is held by pointer and not as a direct member.
    for (const auto& [control, name] : controls)
        control->setName (name);
    previewAutoCycleChooser->setName ("previewAutoCycleChooser");
}

// Lists the controls that addRunModeChild adds or removes. A new control of that kind belongs here
// too, or the destructor and findControl would miss it while it is detached. The const_cast lets
// const methods hand out pointers that can be changed.
std::vector<juce::Component*> SideBar::runModeControls() const
{
    auto& self = const_cast<SideBar&> (*this);
    return { &self.useDawTempoToggle, &self.scrollToDawSelectionToggle, &self.followDawZoomToggle,
             &self.showTrackNameToggle, &self.keyboardFocusToggle, &self.backgroundTrackLabel,
             &self.backgroundFileLabel, &self.backgroundOpenButton, &self.backgroundPanLabel,
             &self.backgroundPanSlider };
}

// Searches the children first and then the controls that may be detached, so a control is found
// even in a run mode that does not show it. The result is null for an unknown name; the caller
// checks getParentComponent to learn whether the control is on display.
juce::Component* SideBar::findControl (juce::StringRef name) const
{
    for (auto* control : getChildren())
        if (control->getName() == name)
            return control;
    for (auto* control : runModeControls())
        if (control->getName() == name)
            return control;
    return nullptr;
}

//==============================================================================
void SideBar::setUpToggle (juce::ToggleButton& toggle, const juce::String& text, bool on)
{
    toggle.setButtonText (text);
    toggle.setLookAndFeel (&buttonLookAndFeel);
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colour (textColour));
    // Silent, so setting up a toggle does not run its click handler. A repeated setup also puts
    // the state back to this default, which is why runModeChanged loads the settings after
    // setUpRunModeControls.
    toggle.setToggleState (on, juce::dontSendNotification);
    toggle.setWantsKeyboardFocus (false);
    // Clicking a toggle leaves the keyboard focus where it was, so shortcuts keep going to the
    // component that had it.
    toggle.setMouseClickGrabsKeyboardFocus (false);
}

void SideBar::setUpLabel (juce::Label& label, const juce::String& text, const juce::Font& font,
                          juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, juce::Colour (textColour));
    label.setBorderSize ({ 1, 2, 1, 2 });
}

void SideBar::setUpValueLabel (juce::Label& label, const juce::String& text, const juce::Font& font)
{
    setUpLabel (label, text, font, juce::Justification::centred);
    label.setLookAndFeel (&popupMenuLookAndFeel);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (Palette::grey26));
    label.setColour (juce::Label::outlineColourId, juce::Colour (Palette::grey24));
    label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (Palette::grey64));
    label.setColour (juce::TextEditor::highlightColourId, juce::Colour (Palette::grey78));
    label.setColour (juce::TextEditor::textColourId, juce::Colour (textColour));
    label.setColour (juce::CaretComponent::caretColourId, juce::Colour (textColour));
    // A single click opens the editor, and losing the focus keeps the typed text instead of
    // discarding it. So a click elsewhere counts as confirming the entry.
    label.setEditable (true, false, false);
}

void SideBar::setUpSlider (juce::Slider& slider, double low, double high, double interval, const juce::String& suffix,
                           double value)
{
    constexpr int textBoxWidth = 50, textBoxHeight = 22;
    slider.setLookAndFeel (&sliderLookAndFeel);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, textBoxHeight);
    // A wheel turn over a slider is left to the parent, so scrolling past it does not change its
    // value.
    slider.setScrollWheelEnabled (false);
    // The range has to be set before the value at the end, because a slider limits its value to
    // the range it has at that moment.
    slider.setRange (low, high, interval);
    slider.setTextValueSuffix (suffix);
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (Palette::greyC8));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (Palette::grey23));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (Palette::grey23));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (textColour));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (Palette::grey24));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (Palette::grey26));
    slider.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (Palette::grey78));
    slider.setColour (juce::CaretComponent::caretColourId, juce::Colour (textColour));
    slider.setValue (value, juce::dontSendNotification);
}

void SideBar::setUpComboBox (juce::ComboBox& box)
{
    box.setLookAndFeel (&comboBoxLookAndFeel);
    box.setWantsKeyboardFocus (false);
}

void SideBar::buildTimeGroup()
{
    setUpLabel (timeHeading, "Time", headingFont());
    setUpToggle (beatsToggle, "Beats", true);
    setUpToggle (timeToggle, "Time");
    beatsToggle.setRadioGroupId (timeRadioGroup);
    timeToggle.setRadioGroupId (timeRadioGroup);
    setUpToggle (useDawTempoToggle, "Use DAW Tempo / Beat", true);
    setUpLabel (beatLabel, "Beat", headingFont());
    setUpValueLabel (beatValueLabel, "4/4", valueFont());

    // Ids start at 1 because a popup menu returns 0 when it is dismissed. The chosen id minus 1 is
    // therefore the index into timeSignatures.
    for (int i = 0; i < timeSignatures.size(); ++i)
        beatMenu.addItem (i + 1, timeSignatures[i]);
    beatMenu.setLookAndFeel (&popupMenuLookAndFeel);

    setUpValueLabel (tempoValueLabel, juce::String (DefaultTempo::bpm, 2), valueFont());
    setUpLabel (tempoLabel, "Tempo", headingFont());
    setUpLabel (gridLabel, "Grid", headingFont());
    setUpComboBox (gridComboBox);
    gridComboBox.addItemList ({ "1/4", "1/8", "1/16", "1/32", "1/64" }, 1);
    gridComboBox.setSelectedId (1, juce::dontSendNotification);
    setUpToggle (snapCycleToggle, "Snap Cycle");

    // useDawTempoToggle is set up above but not added here, since addRunModeChild decides whether
    // it is shown.
    for (auto* c : std::initializer_list<juce::Component*> { &timeHeading, &beatsToggle, &timeToggle, &beatLabel,
                                                             &beatValueLabel, &beatMenuButton, &tempoValueLabel,
                                                             &tempoLabel, &gridLabel, &gridComboBox, &snapCycleToggle })
        addAndMakeVisible (*c);
}

void SideBar::buildPitchGroup()
{
    setUpLabel (pitchHeading, "Pitch", headingFont());
    setUpToggle (chromaticToggle, "Chromatic", true);
    setUpToggle (scaleToggle, "Scale");
    chromaticToggle.setRadioGroupId (pitchRadioGroup);
    scaleToggle.setRadioGroupId (pitchRadioGroup);
    setUpLabel (referenceLabel, "Reference (A4)", headingFont());
    setUpValueLabel (referenceValueLabel, "440", headingFont());

    // The item id is the frequency itself, so a result of 442 means 442 Hz without a lookup, and 0
    // still stands for a dismissal.
    for (int frequency = lowestReferenceItem; frequency <= highestReferenceItem; ++frequency)
        referenceMenu.addItem (frequency, juce::String (frequency));
    referenceMenu.setLookAndFeel (&popupMenuLookAndFeel);

    juce::StringArray notes, scales;
    for (int i = 0; i < 12; ++i)
        notes.add (noteNameAt (i));
    for (const auto& scale : scaleDefinitions())
        scales.add (juce::String (scale.name));

    setUpComboBox (scaleNoteComboBox);
    setUpComboBox (scaleTypeComboBox);
    // fill puts "-" at id 1, so note index 0 gets id 2 and index 11 gets id 13. The scale types
    // are numbered the same way in the order of scaleDefinitions, so a change in that order
    // changes what an id means.
    scaleNoteComboBox.fill (notes, true);
    scaleTypeComboBox.fill (scales, false);

    showDetectedScalesButton.setButtonText ("Show Detected Scales");
    showDetectedScalesButton.setLookAndFeel (&buttonLookAndFeel);
    showDetectedScalesButton.setEnabled (false);
    showDetectedScalesButton.setWantsKeyboardFocus (false);
    setUpToggle (showScaleColorsToggle, "Show Scale Colors");
    showScaleColorsToggle.setEnabled (false);
    setUpToggle (snapToSemitonesToggle, "Snap To Semitones");
    setUpLabel (doubleClickSnapLabel, "Double Click Snap", smallFont());
    setUpComboBox (doubleClickSnapComboBox);

    for (auto* c : std::initializer_list<juce::Component*> { &pitchHeading, &chromaticToggle, &scaleToggle,
                                                             &referenceLabel, &referenceValueLabel, &referenceMenuButton,
                                                             &scaleNoteComboBox, &scaleTypeComboBox,
                                                             &showDetectedScalesButton, &showScaleColorsToggle,
                                                             &snapToSemitonesToggle, &doubleClickSnapLabel,
                                                             &doubleClickSnapComboBox })
        addAndMakeVisible (*c);

    // Runs after the box has been set up. The MIDI reference controls do not exist yet; they call
    // the same method again through onControlsUpdated.
    updateDoubleClickSnapChoices();
}

void SideBar::buildMainVoiceGroup()
{
    setUpLabel (mainVoiceHeading, "Main Voice", headingFont());
    setUpLabel (mainPitchLabel, "Pitch", smallFont());
    setUpLabel (mainFormantsLabel, "Formants", smallFont());
    setUpLabel (mainVolumeLabel, "Volume", smallFont());
    setUpLabel (mainPanLabel, "Pan", smallFont());
    // The limits come from RenderParameters, so a slider cannot offer a value outside the range of
    // its parameter. The starting value of 0 holds until the constructor calls mainVoiceChanged.
    const auto setUpMainSlider = [this] (juce::Slider& slider, const juce::NormalisableRange<double>& range,
                                         const juce::String& suffix)
    {
        setUpSlider (slider, range.start, range.end, range.interval, suffix, 0.0);
    };
    setUpMainSlider (mainPitchSlider, RenderParameters::mainPitchRange(), " st");
    setUpMainSlider (mainFormantsSlider, RenderParameters::mainFormantRange(), " st");
    setUpMainSlider (mainVolumeSlider, RenderParameters::mainVolumeRange(), " %");
    setUpMainSlider (mainPanSlider, RenderParameters::mainPanRange(), {});
    mainPanSlider.textFromValueFunction = panTextFromValue;
    // setUpSlider has already written the text with the default formatting, and assigning the
    // function does not redo it. updateText makes the zero appear in the new form.
    mainPanSlider.updateText();

    setUpLabel (brightnessLabel, "UI Brightness", headingFont());
    setUpSlider (brightnessSlider, -50.0, 50.0, 1.0, " %", 0.0);
    brightnessSlider.textFromValueFunction = brightnessTextFromValue;
    brightnessSlider.updateText();

    for (auto* c : std::initializer_list<juce::Component*> { &mainVoiceHeading, &mainPitchLabel, &mainPitchSlider,
                                                             &mainFormantsLabel, &mainFormantsSlider, &mainVolumeLabel,
                                                             &mainVolumeSlider, &mainPanLabel, &mainPanSlider,
                                                             &brightnessLabel, &brightnessSlider })
        addAndMakeVisible (*c);
}

void SideBar::buildToggles()
{
    previewAutoCycleButton.setButtonText ("Set Preview-Sound / Auto-Cycle");
    setUpToggle (sibilantsEditingToggle, "Sibilants Editing");
    sibilantsEditingToggle.setTooltip ("Switches the Amplitude Control to edit the sibilants only (shift reverses the behavior)");
    setUpToggle (showFormantsToggle, "Show Formants");
    setUpToggle (followCursorToggle, "Follow Cursor");
    setUpToggle (scrollToDawSelectionToggle, "Scroll To DAW Clip Selection");
    setUpToggle (followDawZoomToggle, "Follow DAW Zoom");
    setUpToggle (showPitchLinesToggle, "Show Pitch Lines");
    setUpToggle (showTooltipsToggle, "Show Tooltips", true);
    keyboardShortcutsButton.setButtonText ("Keyboard Shortcuts");

    for (auto* button : { &previewAutoCycleButton, &keyboardShortcutsButton })
    {
        button->setLookAndFeel (&buttonLookAndFeel);
        button->setWantsKeyboardFocus (false);
    }

    for (auto* c : std::initializer_list<juce::Component*> { &previewAutoCycleButton, &sibilantsEditingToggle,
                                                             &showFormantsToggle, &followCursorToggle,
                                                             &showPitchLinesToggle, &showTooltipsToggle,
                                                             &keyboardShortcutsButton })
        addAndMakeVisible (*c);
}

void SideBar::buildMidiReferenceAndBackground()
{
    setUpLabel (midiReferenceHeading, "Midi Reference", headingFont());
    setUpLabel (midiReferenceNameLabel, "-", headingFont());
    midiReferenceNameLabel.setComponentID ("alwaysToolTip");
    midiReferenceOpenButton.setButtonText ("Open");
    setUpLabel (midiTrackLabel, "Track", smallFont());
    setUpComboBox (midiTrackComboBox);
    setUpToggle (showMidiReferenceToggle, "Show Midi Reference");
    setUpLabel (transposeLabel, "Transpose", headingFont());
    setUpSlider (transposeSlider, -24.0, 24.0, 1.0, " st", 0.0);
    applyMidiReferenceTempoButton.setButtonText ("-");

    // The background button is styled here in every run mode, while setUpRunModeControls later
    // sets or clears its text.
    for (auto* button : { &midiReferenceOpenButton, &applyMidiReferenceTempoButton, &backgroundOpenButton })
    {
        button->setLookAndFeel (&buttonLookAndFeel);
        button->setWantsKeyboardFocus (false);
    }

    for (auto* c : std::initializer_list<juce::Component*> { &midiReferenceHeading, &midiReferenceNameLabel,
                                                             &midiReferenceOpenButton, &midiTrackLabel,
                                                             &midiTrackComboBox, &showMidiReferenceToggle,
                                                             &transposeLabel, &transposeSlider,
                                                             &applyMidiReferenceTempoButton })
        addAndMakeVisible (*c);

    MidiReferenceControls::Widgets widgets { midiReferenceNameLabel, midiReferenceOpenButton, midiTrackLabel,
                                             midiTrackComboBox, showMidiReferenceToggle, transposeLabel,
                                             transposeSlider, applyMidiReferenceTempoButton };
    midiReferenceControls = std::make_unique<MidiReferenceControls> (owner, widgets,
                                                                     [this] (double tempo, const juce::String& signature)
    {
        // The tempo goes in first. The signature is then set with a synchronous notification, so a
        // changed text runs the handler of beatValueLabel, once connected, and that handler
        // already finds the new tempo.
        setTempoText (tempo);
        beatValueLabel.setText (signature, juce::sendNotificationSync);
    });
    // Both hooks are in place before updateMidiReferenceControls below, so that first update can
    // already use them.
    midiReferenceControls->usesDawTempo = [this] { return followsHost(); };
    midiReferenceControls->onControlsUpdated = [this] { updateDoubleClickSnapChoices(); };
    updateMidiReferenceControls();
}

void SideBar::connectActions()
{
    // Shared by the grid, the beat and the tempo: each is an edit of the document, so the first
    // argument asks for it to be saved.
    const auto tempoGridChanged = [this] { applyTempoAndGrid (true, true); };
    gridComboBox.onChange = tempoGridChanged;
    // Time or beats is how the ruler reads, not what the document holds: nothing to save or undo.
    const auto rulerChanged = [this] { applyTempoAndGrid (false, true); };
    beatsToggle.onClick = rulerChanged;
    timeToggle.onClick = rulerChanged;
    beatValueLabel.onTextChange = tempoGridChanged;
    tempoValueLabel.onTextChange = tempoGridChanged;
    useDawTempoToggle.onClick = [this] { updateTempoControlsEnabled (true, true); };
    snapCycleToggle.onClick = [this] { snapCycleChanged (true); };
    referenceValueLabel.onTextChange = [this] { applyReferenceFrequency (true); };
    beatMenuButton.onClick = [this] { showTimeSignatureMenu(); };
    referenceMenuButton.onClick = [this] { showReferenceFrequencyMenu(); };

    // A label creates its text editor anew for each edit, so the restriction has to be applied
    // when the editor appears. The 0 means no limit on length. It filters single characters only,
    // so a text such as "4/" can still reach the change handler.
    const auto restrictEditor = [] (juce::Label& label, const char* allowed)
    {
        label.onEditorShow = [&label, allowed]
        {
            if (auto* editor = label.getCurrentTextEditor())
                editor->setInputRestrictions (0, allowed);
        };
    };
    restrictEditor (tempoValueLabel, "0123456789.");
    restrictEditor (beatValueLabel, "0123456789/");
    restrictEditor (referenceValueLabel, "0123456789");

    chromaticToggle.onClick = [this] { applyScaleSettings (true, true); };
    scaleToggle.onClick = [this] { applyScaleSettings (true, true); };
    showScaleColorsToggle.onClick = [this]
    {
        // The switch is kept as a setting of its own. The scale is then applied again with false,
        // because the colours change how the scale looks and not what was chosen.
        storeSetting ("ShowScaleColors", showScaleColorsToggle.getToggleState());
        applyScaleSettings (false, false);
    };
    showDetectedScalesButton.onClick = [this] { showDetectedScalesChooser(); };

    for (auto* slider : { &mainPitchSlider, &mainFormantsSlider, &mainVolumeSlider, &mainPanSlider })
    {
        // The parameter follows the slider during the whole drag, while the history gets one entry
        // at the end. Dragging the pitch from 0 to 3.5 writes many parameter values but leaves a
        // single record from 0 to 3.5.
        slider->onValueChange = [this, slider] { setMainParameter (*slider, slider->getValue()); };
        slider->onDragStart = [this, slider] { mainDragStartValue = static_cast<float> (slider->getValue()); };
        slider->onDragEnd = [this, slider] { commitMainParameterEdit (slider); };
    }
    brightnessSlider.onValueChange = [this] { setGuiBrightness (true); };

    previewAutoCycleButton.onClick = [this] { showPreviewAutoCycleChooser(); };
    sibilantsEditingToggle.onClick = [this] { sibilantsEditingChanged (true); };
    showFormantsToggle.onClick = [this] { showFormantsChanged (true); };
    followCursorToggle.onClick = [this] { followCursorChanged (true, true); };
    scrollToDawSelectionToggle.onClick = [this] { storeSetting ("FollowHostSelection", scrollToDawSelectionToggle.getToggleState()); };
    followDawZoomToggle.onClick = [this] { storeSetting ("FollowHostZoom", followDawZoomToggle.getToggleState()); };
    showTrackNameToggle.onClick = [this] { showTrackNameChanged (true); };
    showPitchLinesToggle.onClick = [this] { showPitchLinesChanged (true); };
    showTooltipsToggle.onClick = [this]
    {
        storeSetting ("ShowTooltips", showTooltipsToggle.getToggleState());
        refreshCommandState();
    };
    keyboardFocusToggle.onClick = [this] { storeSetting ("MouseEnterKeyboardFocus", keyboardFocusToggle.getToggleState()); };
    snapToSemitonesToggle.onClick = [this] { snapToSemitonesChanged (true); };
    keyboardShortcutsButton.onClick = [this] { owner.showShortcutsPanel(); };
}

//==============================================================================
void SideBar::addRunModeChild (juce::Component& control, bool shown)
{
    if (shown)
        addAndMakeVisible (control);
    else
        removeChildComponent (&control);
}

// Can run again after the run mode changed, so both branches write the texts and the controls'
// state anew rather than relying on what the constructor left behind. It changes which controls
// are children but moves none of them; the caller has to lay them out.
void SideBar::setUpRunModeControls()
{
    const auto mode = owner.getSession().getRunMode();
    const bool standalone = mode == RunMode::standalone;
    const bool ara = mode == RunMode::ara;
    const auto& host = owner.getHostEnvironment();

    // Set up only in their run mode; elsewhere hidden, without text and off.
    if (standalone)
    {
        setUpToggle (showTrackNameToggle, {});
        setUpToggle (keyboardFocusToggle, {});
        setUpLabel (backgroundTrackLabel, "Background Track", headingFont());
        setUpLabel (backgroundFileLabel, "-", headingFont());
        backgroundFileLabel.setComponentID ("alwaysToolTip");
        backgroundOpenButton.setButtonText ("Open");
        setUpLabel (backgroundPanLabel, "Pan", smallFont());
        // Starts from the current background pan and not from a fixed default, so setting up again
        // does not move the slider away from it.
        setUpSlider (backgroundPanSlider, -100.0, 100.0, 1.0, {}, getBackgroundPan());
        backgroundPanSlider.textFromValueFunction = panTextFromValue;
        backgroundPanSlider.updateText();

        // Created once and kept when the setup is repeated in standalone mode, so the existing
        // object goes on serving the same three widgets.
        if (backgroundTrackControls == nullptr)
            backgroundTrackControls = std::make_unique<BackgroundTrackControls> (
                owner, BackgroundTrackControls::Widgets { backgroundFileLabel, backgroundOpenButton, backgroundPanSlider });
    }
    else
    {
        setUpToggle (showTrackNameToggle, "Show Track Name", true);
        setUpToggle (keyboardFocusToggle, "Keyboard Focus On Mouse Enter");
        keyboardFocusToggle.setTooltip ("Let Pelinor take the keyboard focus when the mouse enters the Pelinor window");
        // The object that works on the background widgets goes first; then their texts are cleared
        // without it.
        backgroundTrackControls.reset();
        backgroundTrackLabel.setText ({}, juce::dontSendNotification);
        backgroundFileLabel.setText ({}, juce::dontSendNotification);
        backgroundOpenButton.setButtonText ({});
    }

    if (host.isLogicOrGarageBand())
    {
        scrollToDawSelectionToggle.setEnabled (false);
        scrollToDawSelectionToggle.setTooltip ("Not available in Logic Pro");
        scrollToDawSelectionToggle.setComponentID ("alwaysToolTip");
    }

    addRunModeChild (useDawTempoToggle, ! standalone);
    addRunModeChild (showTrackNameToggle, ! standalone);
    addRunModeChild (keyboardFocusToggle, ! standalone);
    addRunModeChild (scrollToDawSelectionToggle, ara);
    // Needs ARA together with one of these two hosts; in other ARA hosts the toggle stays without
    // a parent, and resized leaves no gap for it.
    addRunModeChild (followDawZoomToggle, ara && (host.isAax() || host.isLuna()));

    for (auto* c : std::initializer_list<juce::Component*> { &backgroundTrackLabel, &backgroundFileLabel,
                                                             &backgroundOpenButton, &backgroundPanLabel,
                                                             &backgroundPanSlider })
        addRunModeChild (*c, standalone);

    // The host owns tempo and signature in an ARA document.
    beatValueLabel.setEditable (! ara, false, false);
    tempoValueLabel.setEditable (! ara, false, false);
}

// The order matters: setting up the controls puts toggles back to their defaults, so the settings
// are loaded after it, and tempo and scale are applied once those values are in. resized is called
// directly because the side bar's own size may not have changed, although the rows have moved.
void SideBar::runModeChanged()
{
    setUpRunModeControls();
    loadGlobalSettings();
    joinProject (false);
    updateTempoControlsEnabled (false, false);
    applyScaleSettings (false, false);
    resized();
    repaint();
}

//==============================================================================
int SideBar::contentHeight() const
{
    return owner.sideBarContentMinimumHeight();
}

void SideBar::resized()
{
    const int w = getWidth();
    const bool standalone = owner.getSession().isStandalone();
    const bool plugin = ! standalone;
    // The plug-in modes have an extra row for the DAW tempo toggle at y 72, so everything below
    // starts 34 px lower. The beat label, for example, sits at 72 + 35 = 107 there and at 38 + 35
    // = 73 in standalone mode.
    const int b = plugin ? 72 : 38;

    timeHeading.setBounds (10, 10, 120, 18);
    beatsToggle.setBounds (20, 38, 65, 18);
    timeToggle.setBounds (90, 38, 65, 18);
    useDawTempoToggle.setBounds (20, 72, 170, 18);
    beatLabel.setBounds (20, b + 35, 38, 18);
    beatValueLabel.setBounds (58, b + 34, 38, 18);
    beatMenuButton.setBounds (100, b + 34, 18, 18);
    tempoLabel.setBounds (128, b + 35, 48, 18);
    tempoValueLabel.setBounds (176, b + 34, 44, 18);
    gridLabel.setBounds (20, b + 68, 38, 18);
    gridComboBox.setBounds (58, b + 68, 60, 18);
    snapCycleToggle.setBounds (128, b + 68, w - 144, 18);

    pitchHeading.setBounds (10, b + 114, 120, 18);
    chromaticToggle.setBounds (20, b + 142, 90, 18);
    scaleToggle.setBounds (115, b + 142, 65, 18);
    referenceLabel.setBounds (20, b + 176, 100, 18);
    referenceValueLabel.setBounds (w - 92, b + 177, 50, 18);
    referenceMenuButton.setBounds (w - 38, b + 177, 18, 18);
    scaleNoteComboBox.setBounds (22, b + 210, 54, 18);
    scaleTypeComboBox.setBounds (w - 150, b + 210, 130, 18);
    showDetectedScalesButton.setBounds (22, b + 242, w - 42, 20);
    showScaleColorsToggle.setBounds (20, b + 274, 150, 20);
    snapToSemitonesToggle.setBounds (20, b + 302, 150, 20);
    doubleClickSnapLabel.setBounds (19, b + 332, 100, 20);
    doubleClickSnapComboBox.setBounds (122, b + 332, w - 142, 20);

    mainVoiceHeading.setBounds (10, b + 378, 120, 18);
    juce::Label* labels[] = { &mainPitchLabel, &mainFormantsLabel, &mainVolumeLabel, &mainPanLabel };
    juce::Slider* sliders[] = { &mainPitchSlider, &mainFormantsSlider, &mainVolumeSlider, &mainPanSlider };
    // A label and its slider form a block of 36 px, with the slider 16 px below the label's top.
    // The fourth slider thus starts at b + 424 + 108 = b + 532, well above the brightness label at
    // b + 574.
    for (int i = 0; i < 4; ++i)
    {
        labels[i]->setBounds (20, b + 408 + 36 * i, 150, 18);
        sliders[i]->setBounds (20, b + 424 + 36 * i, w - 40, 18);
    }
    brightnessLabel.setBounds (12, b + 574, 150, 18);
    brightnessSlider.setBounds (14, b + 592, w - 34, 18);
    previewAutoCycleButton.setBounds (17, b + 630, w - 37, 18);
    sibilantsEditingToggle.setBounds (14, b + 664, 130, 18);
    showFormantsToggle.setBounds (14, b + 690, 125, 18);
    followCursorToggle.setBounds (14, b + 716, 115, 18);

    // Optional toggles: each one present moves the rest down a row.
    constexpr int row = 26;
    // c is the y of the next optional row. A plug-in without ARA starts at 72 + 742 = 814 with the
    // track name, so the pitch lines come at 840. In standalone mode c is 38 + 742 = 780 and the
    // pitch lines take that place themselves.
    int c = b + 742;
    if (owner.getSession().isAraMode())
    {
        scrollToDawSelectionToggle.setBounds (14, c, 185, 18);
        // The zoom toggle takes the row below the scroll toggle, and c moves to that row. The step
        // after this block then leads to the first free one: with b = 72 the two sit at 814 and
        // 840, and the track name follows at 866.
        if (followDawZoomToggle.getParentComponent() == this)
        {
            followDawZoomToggle.setBounds (14, b + 768, 185, 18);
            c = b + 768;
        }
        c += row;
    }
    if (plugin)
    {
        showTrackNameToggle.setBounds (14, c, 135, 18);
        c += row;
    }
    showPitchLinesToggle.setBounds (14, c, 135, 18);
    // d is the y of the last toggle, and all that follows is placed relative to it. In a plug-in
    // the keyboard focus toggle adds a row and moves d down with it, so the controls below need no
    // cases of their own.
    int d = c + row;
    showTooltipsToggle.setBounds (14, d, 115, 18);
    if (plugin)
    {
        d = c + 2 * row;
        keyboardFocusToggle.setBounds (14, d, 200, 18);
    }

    keyboardShortcutsButton.setBounds (17, d + 32, w - 37, 18);
    midiReferenceHeading.setBounds (10, d + 64, 150, 18);
    midiReferenceNameLabel.setBounds (18, d + 92, 150, 18);
    midiReferenceOpenButton.setBounds (w - 72, d + 92, 52, 18);
    midiTrackLabel.setBounds (18, d + 119, 50, 18);
    midiTrackComboBox.setBounds (70, d + 119, w - 90, 18);
    showMidiReferenceToggle.setBounds (18, d + 146, 160, 18);
    transposeLabel.setBounds (18, d + 173, 60, 18);
    transposeSlider.setBounds (20, d + 189, w - 42, 18);
    applyMidiReferenceTempoButton.setBounds (20, d + 219, w - 40, 18);
    // The background controls are given bounds in every run mode. Where they have no parent this
    // has no visible effect, and it saves a condition.
    backgroundTrackLabel.setBounds (10, d + 265, 150, 18);
    backgroundFileLabel.setBounds (20, d + 293, 150, 18);
    backgroundOpenButton.setBounds (w - 72, d + 293, 52, 18);
    backgroundPanLabel.setBounds (20, d + 321, 150, 18);
    backgroundPanSlider.setBounds (20, d + 337, w - 40, 18);
}

// Takes its extent from the laid-out controls, so a frame follows whatever resized decides. In
// standalone mode the time heading ends at 28 and the grid box at 124, which puts the frame
// between 30 and 132. The last argument must be the lowest control of its group, or the frame
// would cut through the ones below.
void SideBar::paintGroup (juce::Graphics& g, const juce::Component& heading, const juce::Component& last) const
{
    constexpr float x = 13.0f, corner = 4.0f, outline = 0.8f;
    const auto top = static_cast<float> (heading.getBottom() + 2);
    const auto bottom = static_cast<float> (last.getBottom() + 8);
    const juce::Rectangle<float> area (x, top, static_cast<float> (getWidth()) - 26.0f, bottom - top);

    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey2F)));
    g.fillRoundedRectangle (area, corner);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey2C)));
    g.drawRoundedRectangle (area, corner, outline);
}

void SideBar::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    constexpr float corner = 5.0f;

    g.setGradientFill (juce::ColourGradient::vertical (BrightnessManager::scaled (juce::Colour (topColour)), 0.0f,
                                                       BrightnessManager::scaled (juce::Colour (bottomColour)),
                                                       bounds.getHeight()));
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey20)));
    g.drawRoundedRectangle (bounds.reduced (0.5f), corner, 1.0f);

    // The frames are painted beneath the child controls. The main voice frame ends at the pan
    // slider, which leaves the brightness slider outside it.
    paintGroup (g, timeHeading, gridComboBox);
    paintGroup (g, pitchHeading, doubleClickSnapComboBox);
    paintGroup (g, mainVoiceHeading, mainPanSlider);
    paintGroup (g, midiReferenceHeading, applyMidiReferenceTempoButton);

    // In the other run modes the background controls are not shown, and a frame would surround an
    // empty area.
    if (owner.getSession().isStandalone())
        paintGroup (g, backgroundTrackLabel, backgroundPanSlider);
}

//==============================================================================
TrackPanel* SideBar::panel() const
{
    return owner.getTrackPanel();
}

juce::PropertiesFile* SideBar::liveSettings() const
{
    // The process-wide objects can go before an editor.
    return settings != nullptr && settings == GlobalPropertiesFile::getInstance() ? &settings->getProperties() : nullptr;
}

void SideBar::storeSetting (const juce::String& key, const juce::var& value)
{
    // Without a live settings file the value is dropped silently, and the control keeps its new
    // state all the same.
    if (auto* file = liveSettings())
        file->setValue (key, value);
}

void SideBar::repaintPanel()
{
    // There may be no track panel, in which case there is nothing to repaint.
    if (auto* p = panel())
        p->repaint();
}

void SideBar::refreshCommandState()
{
    // The editor builds its menus once it is constructed.
    if (constructed)
        owner.commandStatusChanged();
}

juce::String SideBar::noteNameAt (int index)
{
    // An index outside 0 to 11 is clamped and not wrapped: 12 gives the last name of the table,
    // not the first.
    return noteNameTable()[static_cast<size_t> (juce::jlimit (0, 11, index))];
}

//==============================================================================
// Main voice.

juce::String SideBar::panTextFromValue (double value)
{
    // Zero is handled first because the centre has no side. Otherwise the sign becomes a letter:
    // -25 reads "L 25" and 25 reads "25 R".
    if (value == 0.0)
        return "0";
    if (value < 0.0)
        return "L " + juce::String (-value, 0);
    return juce::String (value, 0) + " R";
}

juce::String SideBar::brightnessTextFromValue (double value)
{
    if (value == 0.0)
        return "0";
    // The sign is written by hand and the number taken as an absolute value, so a raised
    // brightness shows its plus: 10 reads "+10" and -10 reads "-10".
    return (value < 0.0 ? "-" : "+") + juce::String (std::abs (value), 0);
}

// Copies the parameters to the sliders without notifications. With them, onValueChange would write
// the slider's value back to the parameter that had just changed.
void SideBar::mainVoiceChanged()
{
    const auto values = parameters.mainVoiceValues();
    mainPitchSlider.setValue (values.pitchShift, juce::dontSendNotification);
    mainFormantsSlider.setValue (values.formantShift, juce::dontSendNotification);
    mainVolumeSlider.setValue (values.volume, juce::dontSendNotification);
    mainPanSlider.setValue (values.pan, juce::dontSendNotification);
}

void SideBar::setMainParameter (const juce::Slider& slider, double value)
{
    // The slider is recognised by its address, and one that matches none of the three counts as
    // pitch. commitMainParameterEdit makes the same choice, so a further slider needs a branch in
    // both.
    if (&slider == &mainFormantsSlider)    parameters.setMainFormantShift (value);
    else if (&slider == &mainVolumeSlider) parameters.setMainVolume (value);
    else if (&slider == &mainPanSlider)    parameters.setMainPan (value);
    else                                   parameters.setMainPitchShift (value);
}

void SideBar::commitMainParameterEdit (const juce::Slider* slider)
{
    EditKind kind = EditKind::mainPitchShift;
    if (slider == &mainFormantsSlider)    kind = EditKind::mainFormantShift;
    else if (slider == &mainVolumeSlider) kind = EditKind::mainVolume;
    else if (slider == &mainPanSlider)    kind = EditKind::mainPan;

    // Every change a user makes is one drag (a press, the wheel, typed text), so the value at its
    // start is the one the history holds.
    EditRecord record;
    // For these kinds of edit the range fields carry the old and the new value, not a stretch of
    // time. The old value is the one that onDragStart saved, because by now the parameter already
    // holds the new one.
    record.kind = kind;
    record.rangeStart = mainDragStartValue;
    record.rangeEnd = static_cast<float> (slider->getValue());
    owner.getSession().model.pushHistory ({ record }, -1);
}

void SideBar::setGuiBrightness (bool store)
{
    const auto value = brightnessSlider.getValue();

    // The slider's percentage is stored, not the factor computed below, so a loaded value can go
    // straight back into the slider. This happens even when there is no manager to apply it.
    if (store)
        storeSetting ("GuiBrightness", value);

    auto* manager = BrightnessManager::getInstance();
    if (manager == nullptr)
        return;

    // The slider's range of -50 to 50 becomes a factor of 0.5 to 1.5, with 0 giving 1. An
    // unchanged factor ends the method, so the manager is not told about a brightness it already
    // has.
    const auto factor = static_cast<float> (1.0 + value / 100.0);
    if (factor == manager->getBrightness())
        return;

    manager->setBrightness (factor);
}
