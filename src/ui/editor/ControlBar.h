#pragma once

#include "ui/lookandfeel/IconToggleButtons.h"
#include "ui/lookandfeel/PopupMenuLookAndFeel.h"
#include "ui/lookandfeel/TransportButtons.h"
#include "ui/lookandfeel/VolumeSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;
class TrackPanel;

/** The editor's top bar: transport, host transfer, edit modes, note view, Notes +/-, the undo
    history, the output volume with its level meter, the side bar and (plug-ins) the burger button.

    It owns these controls and their click handlers and keeps the mode toggles in step with the
    track panel. The editor learns its run mode after it built the bar, so the bar lays itself out
    again from runModeChanged. Message thread. */
class ControlBar : public juce::Component,
                   public juce::ChangeBroadcaster,
                   private LineModeButton::ColourModeTarget
{
public:
    ControlBar (MainComponent* owner, TrackPanel* trackPanel, bool isPlugin, bool showsBurger);
    ~ControlBar() override;

    /** Takes the editor's run mode: plug-in or standalone bar, burger button, host transfer
        button (plain plug-in only), volume meter (standalone only) and the transport tooltips. */
    void runModeChanged();

    /** Sets the mode toggles and the track panel's mode (0, 1, 2, 3, 4 or 6); dropped while a
        mouse button is held on the track panel. */
    void setEditMode (int mode);
    void modeButtonClicked (juce::Button* button);

    /** The one place the mode and view toggles follow the track panel, however its mode or view
        changed; the panel calls it after each change. */
    void showTrackPanelState();

    /** The N key: true while it is held, false on release. */
    void toggleNotesTemporary (bool pressed);

    void noteViewToggled();
    void showUndoRedoHistory();

    /** Tooltips of the five transport buttons: their own, or one that shows even with tooltips off. */
    void setTransportTooltips (bool available);

    /** The output level for the meter. */
    void setSliderValue (float level);

    void toggleCycle();
    void saveSidebarToggle();

    // What the periodic update and the transport set without notifying anyone.
    void setPlayButtonOn (bool on)           { playButton.setToggleState (on, juce::dontSendNotification); }
    void setCycleButtonOn (bool on)          { cycleButton.setToggleState (on, juce::dontSendNotification); }
    void setHostTransferButtonOn (bool on)   { hostTransferButton.setToggleState (on, juce::dontSendNotification); }
    bool isPlayButtonOn() const noexcept     { return playButton.getToggleState(); }

    /** Rewind, stop, play, forward and cycle: off where the editor cannot steer the host. */
    void setTransportButtonsEnabled (bool enabled);
    bool areTransportButtonsEnabled() const noexcept   { return playButton.isEnabled(); }

    float getLastLevel() const noexcept      { return lastLevel; }
    int getLastRegularMode() const noexcept  { return lastRegularMode; }
    bool isNotesKeyHeld() const noexcept     { return notesKeyHeld; }
    bool isPlainPlugin() const noexcept;
    bool showsBurgerButton() const noexcept  { return showsBurger; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    PopupMenuLookAndFeel popupMenuLookAndFeel;
    BurgerButton burgerButton;
    juce::PopupMenu burgerMenu;
    SideBarButton sideBarButton;
    StopButton stopButton;
    RewindButton rewindButton;
    PlayButton playButton;
    ForwardButton forwardButton;
    CycleButton cycleButton;
    LinkPlaybackButton linkPlaybackButton;
    RecordButton hostTransferButton;
    NoteModeButton noteViewButton;
    LineModeButton pitchTrackViewButton { this };
    juce::Label viewLabel;
    PitchShiftButton pitchAmplitudeButton;
    TimeStretchButton timingButton;
    FreeDrawButton pitchDrawingButton;
    FreeSelectionButton temporaryNoteButton;
    HarmonizerButton harmonyButton;
    juce::Label modeLabel;
    NoteSeparationButton notesPlusMinusButton;
    juce::Label notesLabel;
    UndoButton undoButton;
    RedoButton redoButton;
    UndoRedoButton historyButton;
    juce::Label editLabel;

    /** The floating undo-history panel; whoever builds it sets it here. When it closes it switches
        historyButton off and sets historyClosedByClick when a click closed it. */
    juce::Component* history = nullptr;
    bool historyClosedByClick = false;

    /** Sizes the panel for its current rows before it opens; set with history. */
    std::function<void()> prepareHistory;

    /** The panel when the bar owns it (the editor builds it and hands it over). */
    std::unique_ptr<juce::Component> ownedHistory;

    VolumeSlider volumeSlider;

    static constexpr int meterSegments = 28;
    static constexpr double maximumVolume = 1.2;

private:
    // The colour-mode menu of the pitch-track view button.
    bool isColourRelativeToNote() const override;
    void setViewStyle (bool pitchTrackView, bool colourRelativeToNote) override;
    void commandStatusChanged() override;

    TrackPanel* panel() const noexcept;
    bool isMouseDownOnTrackPanel() const;
    void setModeToggles (int mode);
    void refreshMode (bool harmonyPanelShown);
    void wireClickHandlers();
    void setUpLabels();
    void setTooltips();
    void addChildren();

    MainComponent* mainComponent = nullptr;
    TrackPanel* trackPanel = nullptr;   // only for a bar without an owner
    bool isPlugin = true;
    bool showsBurger = true;

    float lastLevel = 0.0f;
    juce::Point<int> windowDragStart;
    bool windowDragArmed = false;
    int lastRegularMode = 0;
    bool notesKeyHeld = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlBar)
};
