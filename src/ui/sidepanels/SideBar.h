#pragma once

#include "model/DefaultTempo.h"
#include "persistence/MidiImportInfo.h"
#include "resynthesis/RenderParameters.h"
#include "session/VoiceStateValues.h"
#include "ui/lookandfeel/ComboBoxLookAndFeel.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PopupMenuLookAndFeel.h"
#include "ui/lookandfeel/SideBarButtonLookAndFeel.h"
#include "ui/lookandfeel/SideBarSliderLookAndFeel.h"
#include "ui/lookandfeel/VoiceButtons.h"
#include "analysis/ScaleDetection.h"
#include "ui/sidepanels/BackgroundTrackControls.h"
#include "ui/sidepanels/DetectedScalesChooser.h"
#include "ui/sidepanels/MidiReferenceControls.h"
#include "ui/sidepanels/PreviewAutoCycleChooser.h"
#include "ui/sidepanels/ScaleComboBox.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class GlobalPropertiesFile;
class MidiReference;
class MainComponent;
class ShortcutsPanel;
class TrackPanel;

/** The editor's option column: the musical frame, the pitch display and scale, the main voice,
    the interface brightness, the view toggles and the MIDI reference (the background track in the
    standalone program). Per-user options live in the settings file, per-document ones in the
    editor state and, in the plug-ins, in the project's shared properties.

    The main-voice sliders show the editor's render parameters, which hold the values: a slider
    writes there on every change and follows every change made there (undo, a restored state).
    The processing threads read only the parameters, never the widgets. Everything else: message
    thread. */
class SideBar : public juce::Component,
                public juce::ApplicationCommandTarget,
                public juce::ChangeListener,
                public PreviewAutoCycleChooser::Target,
                private RenderParameters::Listener
{
public:
    using MainVoiceValues = RenderParameters::MainVoiceValues;

    /** The editor (with its track panel already built) and its parameters outlive the side bar;
        settings may be null. */
    SideBar (MainComponent& owningEditor, RenderParameters& parametersToWrite, GlobalPropertiesFile* settingsFile);
    ~SideBar() override;

    /** The editor's run mode was set: the run-mode controls, the project and the layout follow. */
    void runModeChanged();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The background gradient, top to bottom. */
    static constexpr juce::uint32 topColour = Palette::grey35, bottomColour = Palette::grey31;

    /** The height the controls need in the current run mode. */
    int contentHeight() const;

    //==============================================================================
    void setGuiBrightness (bool store);

    static juce::String panTextFromValue (double value);
    static juce::String brightnessTextFromValue (double value);

    //==============================================================================
    // Background track: the cross-fader, the background pan and the loaded background source.

    /** -100 (voice only) to 100 (background only). */
    void setCrossFader (double value) noexcept           { parameters.setCrossFader (value); }
    double getCrossFader() const noexcept                { return parameters.getCrossFader(); }

    /** -100 (left) to 100 (right). */
    void setBackgroundPan (double position) noexcept     { parameters.setBackgroundPan (position); }
    double getBackgroundPan() const noexcept             { return parameters.getBackgroundPan(); }

    juce::PositionableAudioSource* getBackgroundSource() const noexcept   { return parameters.getBackgroundSource(); }
    int getBackgroundChannels() const noexcept                           { return parameters.getBackgroundChannels(); }

    //==============================================================================
    // Settings and view toggles (SideBarSettings.cpp).
    void loadGlobalSettings();
    void sibilantsEditingChanged (bool store);
    void showFormantsChanged (bool store);
    void followCursorChanged (bool store, bool scroll);
    void showTrackNameChanged (bool store);
    void showPitchLinesChanged (bool store);
    void snapToSemitonesChanged (bool store);

    /** Copies the options the shortcut list shows into its inputs. */
    void passShortcutOptions (ShortcutsPanel& shortcuts) const;

    /** Whether tooltips show (the tooltip window asks). */
    bool showsTooltips() const       { return showTooltipsToggle.getToggleState(); }

    /** The view options the editor, the track panel and the host hand-over follow. */
    bool showsPitchLines() const         { return showPitchLinesToggle.getToggleState(); }
    bool showsTrackName() const          { return showTrackNameToggle.getToggleState(); }
    bool followsHostZoom() const         { return followDawZoomToggle.getToggleState(); }
    bool followsHostSelection() const    { return scrollToDawSelectionToggle.getToggleState(); }
    bool focusesOnMouseEnter() const     { return keyboardFocusToggle.getToggleState(); }

    /** The F key: flips "Follow Cursor" as a click would. */
    void toggleFollowCursor();

    /** The choices the editor's view state keeps; ids of 0 mean none chosen. */
    struct ViewChoices
    {
        bool beats = false, scale = false;
        int gridId = 0, doubleClickSnapId = 0;
    };

    ViewChoices viewChoices() const;

    /** Applies the choices through the controls, as clicks would; ids of 0 leave their box. */
    void applyViewChoices (const ViewChoices& choices);

    ApplicationCommandTarget* getNextCommandTarget() override   { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    enum CommandIds
    {
        showTimeCommand = 22, showBeatsCommand, showChromaticCommand, showScaleCommand, showScaleColorsCommand,
        showFormantsCommand, showTooltipsCommand, showPitchLinesCommand, showMidiReferenceCommand, showTrackNameCommand
    };

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // Tempo, grid, time signature and reference frequency (SideBarTempo.cpp).
    void applyTempoAndGrid (bool refresh, bool store);
    void updateTempoControlsEnabled (bool refresh, bool store);
    void setTempoText (double bpm);
    void snapCycleChanged (bool store);
    void applyReferenceFrequency (bool store);
    void showTimeSignatureMenu();
    void showReferenceFrequencyMenu();
    void applyProjectProperties (bool refresh);

    /** The editor's periodic update saw new host values: follow them when the toggle asks. */
    void setHostTempo (double bpm, int numerator, int denominator);

    /** Joins the shared properties of the editor's project (plug-ins) and adopts them. */
    void joinProject (bool refresh);

    /** Typed text made usable: numerator and denominator 1..64, the denominator a power of two. */
    static std::pair<int, int> normaliseTimeSignature (const juce::String& text);

    /** Typed text made usable: below 0.1 (or unreadable) 120, at most 999.99. */
    static double normaliseTempo (const juce::String& text);

    /** Digits only, clamped to 400..500 Hz. */
    static float normaliseReferenceFrequency (const juce::String& text);

    juce::String timeSignatureText() const    { return beatValueLabel.getText(); }

    //==============================================================================
    // Scale choice (SideBarScale.cpp).

    /** (key note 0..11, scale index 0..22) from the two combo boxes, or (-1, -1). */
    std::pair<int, int> selectedScale() const;
    void setScale (int note, int scale, bool switchScaleOn);
    void previewScale (int note, int scale);
    void restoreChosenScaleDisplay();
    void applyScaleSettings (bool refresh, bool store);
    void showDetectedScalesChooser();

    /** The detected-scales popup closed (applying its choice or not). */
    void detectedScalesChooserClosed (bool apply);

    /** Switches the scale display on, as a click on "Scale" would. */
    void switchScaleOn();
    void updateDoubleClickSnapChoices();

    /** The detection found these candidates, best first: stored and offered in the chooser. */
    void setDetectedScales (std::vector<ScaleCandidate> candidates);

    /** The detection's candidates, best first, and the key it found (note, scale index). */
    const std::vector<ScaleCandidate>& detectedScaleCandidates() const   { return detectedScales; }
    std::pair<int, int> detectedKey() const                              { return { detectedNote, detectedScale }; }

    /** 1 pitch centre, 2 scale, 3 MIDI reference. */
    int doubleClickSnapChoice() const          { return doubleClickSnapComboBox.getSelectedId(); }

    static juce::String noteNameAt (int index);

    //==============================================================================
    // The side bar's block of the editor state (SideBarState.cpp).
    void writeState (juce::OutputStream& output) const;

    /** Reads what writeState wrote into the controls; false (nothing changed) when the block is
        damaged: truncated, a count the stream cannot hold, an id outside its list, a value that
        is not a number. */
    bool readState (juce::InputStream& input);

    /** The block as values: the controls, the main voice and the MIDI reference. */
    VoiceStateValues voiceStateValues() const;

    /** Shows read values in the controls; the main voice and the reference go to the session. */
    void applyVoiceState (const VoiceStateValues& values);

    /** MIDI reference controls follow the loaded reference. */
    void updateMidiReferenceControls();

    /** "Open" or "Remove" of the MIDI reference, and of the background track (standalone). */
    void midiReferenceButtonClicked();
    void backgroundTrackButtonClicked();

    /** The editor installed a reference read from a file (the open button or a dropped file):
        the track list is refilled, the reference shown and the controls follow. */
    void midiReferenceImported();

    /** The editor's MIDI reference, which the controls show and the track panel paints. */
    MidiReference& midiReference() const;
    const MidiImportInfo& midiReferenceInfo() const;

    //==============================================================================
    // Preview and auto-cycle choices.
    /** The P key: flips previewEditingSound and stores it. */
    void togglePreviewEditingSound();
    bool previewsEditingSound() const   { return previewEditingSound; }

    /** Hands the preview and auto-cycle choices to the track panel, which uses them. */
    void passPreviewSettings();

    /** Opens the preview and auto-cycle popup under its button (the button's click). */
    void showPreviewAutoCycleChooser();

    /** Closes the detected-scales and the preview popups when open, applying nothing. */
    void closeChoosers();

    /** The control of the name, a child or one the run mode leaves out; null when there is none. */
    juce::Component* findControl (juce::StringRef name) const;

    /** The popups and the background group (null outside the standalone program). */
    PreviewAutoCycleChooser& previewChooser() const         { return *previewAutoCycleChooser; }
    DetectedScalesChooser& detectedScalesPopup()            { return detectedScalesChooser; }
    BackgroundTrackControls* backgroundTrack() const        { return backgroundTrackControls.get(); }

    // PreviewAutoCycleChooser::Target
    PreviewAutoCycleChooser::Values previewAutoCycleValues() const override;
    void setPreviewMode (int row) override;
    void setAutoCycleMode (int row) override;
    void setPreviewEditing (bool editingSound, int row) override;
    void setPreviewAutoCycleAdd (int first, int second, bool store, bool refresh) override;

    SideBar (const SideBar&) = delete;
    SideBar& operator= (const SideBar&) = delete;

private:
    //==============================================================================
    // Data and controls, in construction order.
    DetectedScalesChooser detectedScalesChooser { *this };
    int detectedNote = 0, detectedScale = 0;
    std::vector<ScaleCandidate> detectedScales;

    SideBarSliderLookAndFeel sliderLookAndFeel;
    SideBarButtonLookAndFeel buttonLookAndFeel;
    ComboBoxLookAndFeel comboBoxLookAndFeel;
    PopupMenuLookAndFeel popupMenuLookAndFeel;

    juce::Label timeHeading;
    juce::ToggleButton beatsToggle, timeToggle;
    juce::Label beatLabel, beatValueLabel;
    VoicePitchSelectButton beatMenuButton;
    juce::StringArray timeSignatures { "2/4", "3/4", "4/4", "5/4", "2/2", "3/2", "4/2", "6/8", "9/8", "12/8" };
    juce::PopupMenu beatMenu;
    juce::Label tempoValueLabel, tempoLabel;
    juce::ToggleButton useDawTempoToggle;
    juce::Label gridLabel;
    juce::ComboBox gridComboBox;
    juce::ToggleButton snapCycleToggle;

    juce::Label pitchHeading;
    juce::ToggleButton chromaticToggle, scaleToggle;
    juce::Label referenceLabel, referenceValueLabel;
    VoicePitchSelectButton referenceMenuButton;
    juce::PopupMenu referenceMenu;
    ScaleComboBox scaleNoteComboBox, scaleTypeComboBox;
    juce::TextButton showDetectedScalesButton;
    juce::ToggleButton showScaleColorsToggle, snapToSemitonesToggle;
    juce::Label doubleClickSnapLabel;
    juce::ComboBox doubleClickSnapComboBox;

    juce::Label mainVoiceHeading;
    juce::Label mainPitchLabel, mainFormantsLabel, mainVolumeLabel, mainPanLabel;
    juce::Slider mainPitchSlider, mainFormantsSlider, mainVolumeSlider, mainPanSlider;
    juce::Label brightnessLabel;
    juce::Slider brightnessSlider;

    juce::TextButton previewAutoCycleButton;
    juce::ToggleButton sibilantsEditingToggle, showFormantsToggle, followCursorToggle, scrollToDawSelectionToggle,
                       followDawZoomToggle, showTrackNameToggle, showPitchLinesToggle, showTooltipsToggle,
                       keyboardFocusToggle;
    juce::TextButton keyboardShortcutsButton;

    juce::Label backgroundTrackLabel, backgroundFileLabel;
    juce::TextButton backgroundOpenButton;
    juce::Label backgroundPanLabel;
    juce::Slider backgroundPanSlider;

    juce::Label midiReferenceHeading, midiReferenceNameLabel;
    juce::TextButton midiReferenceOpenButton;
    juce::Label midiTrackLabel;
    juce::ComboBox midiTrackComboBox;
    juce::ToggleButton showMidiReferenceToggle;
    juce::Label transposeLabel;
    juce::Slider transposeSlider;
    juce::TextButton applyMidiReferenceTempoButton;

    // Host values, preview settings, popup stamps and committed main-voice values.
    double hostTempo = DefaultTempo::bpm;
    int hostNumerator = 4, hostDenominator = 4;
    int previewMode = 1, autoCycleMode = 0, previewEditingMode = 1;
    int previewAutoCycleAddFirst = 1, previewAutoCycleAddSecond = -2;
    bool previewEditingSound = false;

    juce::int64 detectedScalesChooserClosedMs = 0;


    // What the groups' controls do; built with the side bar (the background one in the standalone
    // program only), declared after the widgets they drive.
    std::unique_ptr<MidiReferenceControls> midiReferenceControls;
    std::unique_ptr<BackgroundTrackControls> backgroundTrackControls;
    std::unique_ptr<PreviewAutoCycleChooser> previewAutoCycleChooser;

    struct ViewCommand;
    static const ViewCommand* viewCommand (juce::CommandID id);

    void buildTimeGroup();
    void buildPitchGroup();
    void buildMainVoiceGroup();
    void buildToggles();
    void buildMidiReferenceAndBackground();
    void connectActions();
    void nameControls();
    std::vector<juce::Component*> runModeControls() const;
    void setUpRunModeControls();

    void setUpToggle (juce::ToggleButton& toggle, const juce::String& text, bool on = false);
    void setUpLabel (juce::Label& label, const juce::String& text, const juce::Font& font,
                     juce::Justification justification = juce::Justification::centredLeft);
    void setUpValueLabel (juce::Label& label, const juce::String& text, const juce::Font& font);
    void setUpSlider (juce::Slider& slider, double low, double high, double interval, const juce::String& suffix,
                      double value);
    void setUpComboBox (juce::ComboBox& box);
    void addRunModeChild (juce::Component& control, bool shown);

    // RenderParameters::Listener: the sliders show the values.
    void mainVoiceChanged() override;

    /** A main-voice slider moved: its value goes to the parameters. */
    void setMainParameter (const juce::Slider& slider, double value);

    /** The end of a drag of one of the four main-voice sliders: one history entry from the value
        at the drag's start to the slider's value. */
    void commitMainParameterEdit (const juce::Slider* slider);

    TrackPanel* panel() const;
    juce::PropertiesFile* liveSettings() const;
    void storeSetting (const juce::String& key, const juce::var& value);
    void repaintPanel();
    void refreshCommandState();
    void followCursorScroll();
    void loadPreviewSettings();
    void loadPreviewChoices();
    void refreshPreviewChooser();
    void refreshShortcutList();
    void storeProject (const juce::String& key, const juce::var& value);
    bool belongsToProject() const;
    bool followsHost() const;
    void paintGroup (juce::Graphics& g, const juce::Component& heading, const juce::Component& last) const;

    MainComponent& owner;
    RenderParameters& parameters;
    GlobalPropertiesFile* settings = nullptr;
    bool constructed = false;
    bool inProject = false;
    float mainDragStartValue = 0.0f;
};
