/*
 * Builds, lays out and paints the editor's top bar and turns its clicks into calls on the editor,
 * its session or the track panel. A mode change runs from a button through setEditMode to the
 * toggles, then the panel, then refreshMode; showTrackPanelState carries the panel's own state
 * back to the toggles. Toggles are written with dontSendNotification, so neither direction sets
 * off the other. lastRegularMode and notesKeyHeld tie the Notes +/- click and key together, while
 * isPlugin and showsBurger decide which controls exist and where they sit. The editor pointer may
 * be null, and the code that uses it checks for that or is not wired.
 */
#include "ui/editor/ControlBar.h"

#include "persistence/GlobalPropertiesFile.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>
#include <array>

namespace
{
    constexpr int viewRadioGroup = 1001;
    constexpr int windowDragZone = 50;   // pixels from the top where a press may move the window

    const juce::String unavailableTransportTip = "Transport controls not available without ARA";
    const juce::String alwaysShownTipId = "alwaysToolTip";
}

ControlBar::ControlBar (MainComponent* owner, TrackPanel* ownersPanel, bool plugin, bool burger)
    : mainComponent (owner), trackPanel (ownersPanel), isPlugin (plugin), showsBurger (burger)
{
    burgerMenu.setLookAndFeel (&popupMenuLookAndFeel);

    // A click does not flip these buttons; their lit state shows what the bar or panel decided. A
    // change refused by setEditMode thus leaves the old button lit, and modeButtonClicked can read
    // the state from before the click.
    for (auto* toggle : std::initializer_list<juce::Button*> { &burgerButton, &pitchAmplitudeButton, &timingButton,
                                                               &pitchDrawingButton, &temporaryNoteButton, &harmonyButton,
                                                               &notesPlusMinusButton, &historyButton })
        toggle->setClickingTogglesState (false);

    // These flip before onClick runs, so their handlers read the new state from the button.
    for (auto* toggle : std::initializer_list<juce::Button*> { &sideBarButton, &cycleButton, &hostTransferButton,
                                                               &noteViewButton, &pitchTrackViewButton })
        toggle->setClickingTogglesState (true);

    // A radio group acts among siblings, so it takes effect once addChildren has put both buttons
    // in the bar.
    noteViewButton.setRadioGroupId (viewRadioGroup);
    pitchTrackViewButton.setRadioGroupId (viewRadioGroup);
    noteViewButton.setToggleState (true, juce::dontSendNotification);
    pitchAmplitudeButton.setToggleState (true, juce::dontSendNotification);

    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // An interval of 0.0 makes the slider continuous. The start value of 1.0 lies below the 1.2
    // maximum, which leaves room to boost.
    volumeSlider.setRange (0.0, maximumVolume, 0.0);
    volumeSlider.setValue (1.0, juce::dontSendNotification);
    volumeSlider.segmentCount = meterSegments;

    // The slider must hold its start value by now, because wireClickHandlers pushes that value
    // into the session.
    setUpLabels();
    wireClickHandlers();
    addChildren();
    // Without an editor the test stops at the null check and the buttons get the unavailable tip.
    // ARA is not considered here; runModeChanged sets the tips again with it.
    setTransportTooltips (mainComponent != nullptr && mainComponent->getSession().isStandalone());
    setTooltips();
}

ControlBar::~ControlBar()
{
    // Detaches the menu while the look-and-feel member still exists.
    burgerMenu.setLookAndFeel (nullptr);
}

void ControlBar::setUpLabels()
{
    constexpr float labelHeight = 10.5f;
    constexpr float labelKerning = 0.07f;
    constexpr juce::uint32 labelColour = Palette::greyD2;

    const std::array<std::pair<juce::Label*, const char*>, 4> labels { { { &viewLabel, "View" }, { &modeLabel, "Mode" },
                                                                         { &notesLabel, "Notes" }, { &editLabel, "Edit" } } };
    for (const auto& [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (PelinorFonts::arial (labelHeight, labelKerning));
        label->setColour (juce::Label::textColourId, juce::Colour (labelColour));
        // Right-aligned text without a border ends next to the button it names: "View" spans m +
        // 410 to m + 442 in resized, and noteViewButton starts at m + 442.
        label->setJustificationType (juce::Justification::centredRight);
        label->setBorderSize ({});
        // Presses on a label fall through to the bar, so the window can be dragged there too.
        label->setInterceptsMouseClicks (false, false);
    }
}

// The handlers set first go to methods that cope with a missing editor. The later ones use
// mainComponent directly, so they are wired after the null check.
void ControlBar::wireClickHandlers()
{
    sideBarButton.onClick = [this] { saveSidebarToggle(); };
    cycleButton.onClick = [this] { toggleCycle(); };
    // Both view buttons share one handler, which reads the toggles and does not need to know the
    // sender.
    noteViewButton.onClick = [this] { noteViewToggled(); };
    pitchTrackViewButton.onClick = [this] { noteViewToggled(); };
    historyButton.onClick = [this] { showUndoRedoHistory(); };

    // The button pointer is captured by value, because the loop variable is gone when the click
    // comes.
    for (auto* modeButton : std::initializer_list<juce::Button*> { &pitchAmplitudeButton, &timingButton, &pitchDrawingButton,
                                                                   &temporaryNoteButton, &harmonyButton, &notesPlusMinusButton })
        modeButton->onClick = [this, modeButton] { modeButtonClicked (modeButton); };

    if (mainComponent == nullptr)
        return;

    burgerButton.onClick = [this] { mainComponent->showBurgerMenu (*this); };
    playButton.onClick = [this] { mainComponent->togglePlayback(); };
    stopButton.onClick = [this] { mainComponent->stopPlayback(); };
    rewindButton.onClick = [this] { mainComponent->rewindToPreviousGridPosition(); };
    forwardButton.onClick = [this] { mainComponent->jumpToNearestGridPoint(); };
    hostTransferButton.onClick = [this] { mainComponent->setHostTransferActive (hostTransferButton.getToggleState()); };
    // The volume is kept twice in the session, as a float in outputVolume and in stateValues; both
    // must be written together or they drift apart.
    volumeSlider.onValueChange = [this]
    {
        mainComponent->getSession().outputVolume = static_cast<float> (volumeSlider.getValue());
        mainComponent->getSession().stateValues.outputVolume = volumeSlider.getValue();
    };
    // Called once by hand so that the session starts with the slider's 1.0 and does not wait for
    // the first move.
    volumeSlider.onValueChange();
}

void ControlBar::addChildren()
{
    // Emptying the bar first lets runModeChanged call this again with other flags. The controls
    // are members, so removing them as children does not delete them.
    removeAllChildren();

    addAndMakeVisible (sideBarButton);
    if (showsBurger)
        addAndMakeVisible (burgerButton);

    // Later children lie on top, so playButton comes last: it spans a + 85 to a + 122 and overlaps
    // rewind, which ends at a + 94, and forward, which starts at a + 116.
    for (auto* c : std::initializer_list<juce::Component*> { &stopButton, &rewindButton, &forwardButton, &cycleButton, &playButton })
        addAndMakeVisible (c);

    if (isPlainPlugin())
        addAndMakeVisible (hostTransferButton);

    for (auto* c : std::initializer_list<juce::Component*> { &noteViewButton, &pitchTrackViewButton, &viewLabel,
                                                              &pitchAmplitudeButton, &timingButton, &pitchDrawingButton,
                                                              &temporaryNoteButton, &harmonyButton, &modeLabel,
                                                              &notesPlusMinusButton, &notesLabel, &editLabel, &historyButton })
        addAndMakeVisible (c);

    if (! isPlugin)
        addAndMakeVisible (volumeSlider);
}

// The five transport buttons are left out because their tips depend on the run mode and come from
// setTransportTooltips.
void ControlBar::setTooltips()
{
    sideBarButton.setTooltip ("Show SideBar (Options, Shortcut: 0)");
    hostTransferButton.setTooltip ("Host Transfer");
    noteViewButton.setTooltip ("Note View");
    pitchTrackViewButton.setTooltip ("Pitch Track View");
    pitchAmplitudeButton.setTooltip ("Pitch / Amplitude Mode (Shortcut: 1)");
    timingButton.setTooltip ("Timing Mode (Shortcut: 2)");
    pitchDrawingButton.setTooltip ("Pitch Drawing Mode (Shortcut: 3)");
    temporaryNoteButton.setTooltip ("Temporary Note Mode (Shortcut: 4)");
    harmonyButton.setTooltip ("Harmony Mode (Shortcut: 5)");
    notesPlusMinusButton.setTooltip ("Notes +/- Mode (Shortcut: 9 or temporary N)");
    historyButton.setTooltip ("Undo/Redo History (Shortcut: E)");
    volumeSlider.setTooltip ("Volume Meter/Control");
}

void ControlBar::runModeChanged()
{
    if (mainComponent == nullptr)
        return;

    // Only the standalone program has its own menu bar; every editor a plug-in embeds uses the burger.
    isPlugin = ! mainComponent->getSession().isStandalone();
    showsBurger = ! mainComponent->getSession().isStandalone();

    // Both flags must be set before this point: addChildren picks the controls by them, and
    // resized and paint take their offsets from them.
    addChildren();
    // ARA counts as available here, while a plain plug-in gets the unavailable tip.
    setTransportTooltips (mainComponent->getSession().isStandalone() || mainComponent->getSession().isAraMode());
    // Called directly because the bar's own size has not changed, so JUCE would not ask for a new
    // layout.
    resized();
    repaint();
}

// Worked out on each call from the current ARA track, so the answer can change while the bar
// lives. A plug-in bar without an editor counts as plain.
bool ControlBar::isPlainPlugin() const noexcept
{
    return isPlugin && (mainComponent == nullptr || mainComponent->getAraTrack() == nullptr);
}

//==============================================================================
TrackPanel* ControlBar::panel() const noexcept
{
    // The editor's own pointer: tests and the editor may replace the panel after the bar was built.
    return mainComponent != nullptr ? mainComponent->getTrackPanel() : trackPanel;
}

// Passing true also counts a press on one of the panel's child components. With no panel the
// answer is false and mode changes go through.
bool ControlBar::isMouseDownOnTrackPanel() const
{
    return panel() != nullptr && panel()->isMouseButtonDown (true);
}

// Writes all six buttons in one pass, so at most one stays lit; a mode that matches none of them
// turns all six off.
void ControlBar::setModeToggles (int mode)
{
    const std::array<std::pair<juce::Button*, int>, 6> toggles { { { &pitchAmplitudeButton, TrackPanel::pitchAmplitudeMode },
                                                                   { &timingButton, TrackPanel::timingMode },
                                                                   { &pitchDrawingButton, TrackPanel::pitchDrawingMode },
                                                                   { &temporaryNoteButton, TrackPanel::temporaryNoteMode },
                                                                   { &harmonyButton, TrackPanel::harmonyMode },
                                                                   { &notesPlusMinusButton, TrackPanel::notesPlusMinusMode } } };
    for (const auto& [button, buttonMode] : toggles)
        button->setToggleState (mode == buttonMode, juce::dontSendNotification);
}

// Notes +/- is not stored as a regular mode. Coming from timing, a click on it leaves
// lastRegularMode at timing, and the next click on it returns there. A regular mode chosen while
// the N key is held is stored, so releasing the key applies that mode and not the one before it.
void ControlBar::setEditMode (int mode)
{
    if (isMouseDownOnTrackPanel())
        return;

    setModeToggles (mode);

    bool temporary = false;
    if (mode != TrackPanel::notesPlusMinusMode)
        lastRegularMode = mode;
    else
        temporary = notesKeyHeld && lastRegularMode == TrackPanel::pitchAmplitudeMode;

    if (auto* p = panel())
        p->setEditMode (mode, temporary);

    refreshMode (mode == TrackPanel::harmonyMode);
}

// Reads from the panel and writes to the bar and the session, without calling a setter on the
// panel, so the panel can call it from within a change without starting a loop.
void ControlBar::showTrackPanelState()
{
    auto* p = panel();

    if (p == nullptr)
        return;

    const int mode = p->getEditMode();
    setModeToggles (mode);

    if (mode != TrackPanel::notesPlusMinusMode)
        lastRegularMode = mode;

    // Both buttons are written because a radio group switches the others off when one goes on, but
    // switches none on when one goes off.
    noteViewButton.setToggleState (! p->showsPitchTrack(), juce::dontSendNotification);
    pitchTrackViewButton.setToggleState (p->showsPitchTrack(), juce::dontSendNotification);

    if (mainComponent != nullptr)
        mainComponent->getSession().stateValues.noteView = ! p->showsPitchTrack();
}

void ControlBar::refreshMode (bool harmonyPanelShown)
{
    if (mainComponent == nullptr)
        return;

    // The horizontal scroll bar is hidden while the overview is shown; the last two arguments keep
    // scrolling possible without a visible bar.
    mainComponent->getTrackViewport().setScrollBarsShown (true, ! mainComponent->isOverviewShown(), true, true);
    mainComponent->resized();
    mainComponent->setHarmonizerPanelShown (harmonyPanelShown);
    // Laid out a second time because the harmonizer panel was shown or hidden after the first
    // pass.
    mainComponent->resized();
    mainComponent->commandStatusChanged();
}

void ControlBar::modeButtonClicked (juce::Button* button)
{
    if (button == &notesPlusMinusButton)
    {
        // The toggle still holds the state from before the click: lit means leave for
        // lastRegularMode, unlit means enter Notes +/-.
        setEditMode (notesPlusMinusButton.getToggleState() ? lastRegularMode : TrackPanel::notesPlusMinusMode);
        return;
    }

    const std::array<std::pair<juce::Button*, int>, 5> modes { { { &pitchAmplitudeButton, TrackPanel::pitchAmplitudeMode },
                                                                 { &timingButton, TrackPanel::timingMode },
                                                                 { &pitchDrawingButton, TrackPanel::pitchDrawingMode },
                                                                 { &temporaryNoteButton, TrackPanel::temporaryNoteMode },
                                                                 { &harmonyButton, TrackPanel::harmonyMode } } };
    // A click on the mode that is already lit applies it again, and a button outside the table
    // does nothing.
    for (const auto& [modeButton, mode] : modes)
        if (modeButton == button)
            setEditMode (mode);
}

// Goes to the panel directly and not through setEditMode, since the held key is what must undo the
// change. From harmony, a press hides the harmonizer panel and a release brings harmony and its
// panel back.
void ControlBar::toggleNotesTemporary (bool pressed)
{
    if (isMouseDownOnTrackPanel())
        return;

    // notesKeyHeld lets the first press through and ignores the repeats a held key sends. A
    // release without an accepted press is ignored too.
    if (pressed && ! notesKeyHeld)
    {
        // Notes +/- chosen by a click stays; its key then neither enters nor leaves it.
        if (notesPlusMinusButton.getToggleState())
            return;

        notesKeyHeld = true;
        setModeToggles (TrackPanel::notesPlusMinusMode);
        if (auto* p = panel())
            p->setEditMode (TrackPanel::notesPlusMinusMode, lastRegularMode == TrackPanel::pitchAmplitudeMode);
        refreshMode (false);
    }
    else if (! pressed && notesKeyHeld)
    {
        notesKeyHeld = false;
        setModeToggles (lastRegularMode);
        if (auto* p = panel())
            p->setEditMode (lastRegularMode, false);
        refreshMode (lastRegularMode == TrackPanel::harmonyMode);
    }
}

void ControlBar::noteViewToggled()
{
    // Hands the panel its own colour setting back, so that a view change leaves the colouring as
    // it was.
    if (auto* p = panel())
        p->setViewStyle (pitchTrackViewButton.getToggleState(), p->coloursRelativeToNote());

    if (mainComponent != nullptr)
    {
        mainComponent->getSession().stateValues.noteView = noteViewButton.getToggleState();
        mainComponent->commandStatusChanged();
    }
}

bool ControlBar::isColourRelativeToNote() const
{
    // Without a panel, colours count as relative to the note.
    return panel() == nullptr || panel()->coloursRelativeToNote();
}

// Leaves the view toggles alone; they follow when the panel calls showTrackPanelState.
void ControlBar::setViewStyle (bool pitchTrackView, bool colourRelativeToNote)
{
    if (auto* p = panel())
        p->setViewStyle (pitchTrackView, colourRelativeToNote);
}

void ControlBar::commandStatusChanged()
{
    if (mainComponent != nullptr)
        mainComponent->commandStatusChanged();
}

void ControlBar::showUndoRedoHistory()
{
    constexpr int rightMargin = 10;

    // This opens the history and does not close it. The click that closes the panel can land on
    // this same button, which is then already off; historyClosedByClick stops that click from
    // opening the panel again.
    if (! historyButton.getToggleState() && ! historyClosedByClick && history != nullptr && mainComponent != nullptr)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (history);
        historyButton.setToggleState (true, juce::dontSendNotification);
        // Must run before the position is worked out, because it may change the panel's width.
        if (prepareHistory != nullptr)
            prepareHistory();

        // Left-aligned with the button, but never closer than the margin to the editor's right edge.
        const auto buttonX = historyButton.getX();
        // With an 800 pixel editor and the button at 645, room is 145. A panel 200 wide then moves
        // left by 55 to 590 and ends at 790, 10 short of the edge.
        const auto room = mainComponent->getWidth() - buttonX - rightMargin;
        mainComponent->addAndMakeVisible (history);
        history->setTopLeftPosition (buttonX - std::max (0, history->getWidth() - room), historyButton.getBottom());
        // A component must be showing to take the focus, so this follows addAndMakeVisible.
        history->grabKeyboardFocus();
    }

    // Cleared on each call, opened or not, so one closing click suppresses one opening at most.
    historyClosedByClick = false;
}

void ControlBar::setTransportTooltips (bool available)
{
    const std::array<std::pair<juce::Button*, const char*>, 5> tips { { { &stopButton, "Stop" },
                                                                        { &rewindButton, "Rewind" },
                                                                        { &playButton, "Play/Pause" },
                                                                        { &forwardButton, "Forward" },
                                                                        { &cycleButton, "Cycle On/Off (Shortcut: C)" } } };
    for (const auto& [button, tip] : tips)
    {
        button->setTooltip (available ? juce::String (tip) : unavailableTransportTip);
        // The ID is written in both cases, so a bar that becomes available loses the mark again.
        button->setComponentID (available ? juce::String() : alwaysShownTipId);
    }
}

void ControlBar::setTransportButtonsEnabled (bool enabled)
{
    // areTransportButtonsEnabled asks playButton alone, so the five have to change together.
    for (auto* button : std::initializer_list<juce::Button*> { &rewindButton, &stopButton, &playButton, &forwardButton, &cycleButton })
        button->setEnabled (enabled);
}

// Moves the meter and leaves the volume value as it is. An unchanged level, such as lasting
// silence, returns early.
void ControlBar::setSliderValue (float level)
{
    if (level == lastLevel)
        return;

    // The slider keeps the clamped value and repaints only when the lit segment count changes.
    volumeSlider.setLevel (level);
    // The level is kept as it came in, before the slider's clamping, so getLastLevel can lie
    // outside the meter's range.
    lastLevel = level;
}

// Copies the button's state and does not flip it; a click has already done so. A caller other than
// the button must set the toggle first.
void ControlBar::toggleCycle()
{
    if (mainComponent == nullptr)
        return;

    const auto on = cycleButton.getToggleState();
    auto& ruler = mainComponent->getTimeBar();
    ruler.cycleOn = on;
    mainComponent->getSession().cycleEnabled = on;
    // Change messages are delivered later, so listeners find both the ruler and the session
    // updated.
    ruler.sendChangeMessage();
    ruler.repaint();
}

void ControlBar::saveSidebarToggle()
{
    if (mainComponent == nullptr)
        return;

    const auto shown = sideBarButton.getToggleState();
    mainComponent->setSideBarShown (shown);

    auto& settings = mainComponent->getDialogSettings();
    settings.setValue ("ShowSidebar", shown);
    // The layout follows the change, so that it sees the side bar's new state.
    mainComponent->resized();
}

//==============================================================================
void ControlBar::mouseDown (const juce::MouseEvent& e)
{
    if (isPlugin)
        return;

    // Only a bar inside the program's own window moves it; anything else is left where it is.
    auto* window = findParentComponentOfClass<juce::DocumentWindow>();
    if (window != nullptr)
        windowDragStart = window->getPosition();

    // Worked out anew on each press: y = 49 arms the drag and y = 50 does not. Presses on a button
    // go to the button and do not arrive here.
    windowDragArmed = window != nullptr && e.y < windowDragZone;
}

void ControlBar::mouseDrag (const juce::MouseEvent& e)
{
    if (isPlugin || ! windowDragArmed)
        return;

    // The whole offset since the press is added to the stored start, so rounding cannot build up:
    // from (100, 100), a move of 40 right and 30 down gives (140, 130). A bar that is itself the
    // top-level component is not moved.
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
    {
        // Screen offsets: the bar moves with the window, so its own coordinates would feed back.
        top->setTopLeftPosition (windowDragStart + (e.getScreenPosition() - e.getMouseDownScreenPosition()));
        top->repaint();
    }
}

void ControlBar::mouseUp (const juce::MouseEvent& e)
{
    // A second click switches full screen on release, at any height in the bar and not just in the
    // drag zone.
    if (isPlugin || e.getNumberOfClicks() < 2)
        return;

    if (auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent()))
    {
        window->setFullScreen (! window->isFullScreen());
        window->repaint();
    }
}

void ControlBar::paint (juce::Graphics& g)
{
    constexpr float groupTop = 12.0f, groupHeight = 28.0f, corner = 6.0f;

    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const juce::ColourGradient fill (BrightnessManager::scaled (juce::Colour (Palette::grey37)), 0.0f, 0.0f,
                                     BrightnessManager::scaled (juce::Colour (Palette::grey2D)), 0.0f, height, false);
    g.setGradientFill (fill);
    g.fillAll();
    g.drawLine (0.0f, height, width, height);

    const auto plain = isPlainPlugin();
    const auto a = showsBurger ? 30.0f : 12.0f;
    // This equals m + 40 from resized, so the two methods must change together. The mode group
    // starts at l + 200 = m + 240 and ends at m + 384, leaving 2 pixels on either side of buttons
    // that span m + 242 to m + 382.
    const auto l = (plain ? 70.0f : 40.0f) + a;
    const std::array<juce::Rectangle<float>, 5> groups { { { a + 26.0f, groupTop, plain ? 186.0f : 156.0f, groupHeight },
                                                           { l + 200.0f, groupTop, 144.0f, groupHeight },
                                                           { l + 400.0f, groupTop, 60.0f, groupHeight },
                                                           { l + 516.0f, groupTop, 28.0f, groupHeight },
                                                           { l + 592.0f, groupTop, 28.0f, groupHeight } } };
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey2E)));
    for (const auto& group : groups)
        g.fillRoundedRectangle (group, corner);
}

void ControlBar::resized()
{
    constexpr int buttonTop = 14, labelTop = 15, buttonHeight = 24, modeWidth = 28, labelWidth = 32;

    // The burger button takes 12 to 36, so with it the row moves right by 18: stop starts at 60
    // and not at 42.
    const auto a = showsBurger ? 30 : 12;
    const auto m = a + (isPlainPlugin() ? 30 : 0);   // the host transfer button widens the transport group
    const auto w = getWidth();

    // Bounds are also set for controls that addChildren left out; they have no effect until the
    // control is added.
    burgerButton.setBounds (12, buttonTop, 24, 24);
    stopButton.setBounds (a + 30, buttonTop, 30, buttonHeight);
    rewindButton.setBounds (a + 59, buttonTop, 35, buttonHeight);
    // Taller than its neighbours and so started higher, which keeps the centres within a pixel of
    // each other.
    playButton.setBounds (a + 85, 9, 37, 35);
    forwardButton.setBounds (a + 116, buttonTop, 37, buttonHeight);
    cycleButton.setBounds (a + 147, buttonTop, 30, buttonHeight);
    hostTransferButton.setBounds (a + 178, buttonTop, 30, buttonHeight);

    modeLabel.setBounds (m + 210, labelTop, labelWidth, buttonHeight);
    pitchAmplitudeButton.setBounds (m + 242, buttonTop, modeWidth, buttonHeight);
    timingButton.setBounds (m + 270, buttonTop, modeWidth, buttonHeight);
    pitchDrawingButton.setBounds (m + 298, buttonTop, modeWidth, buttonHeight);
    temporaryNoteButton.setBounds (m + 326, buttonTop, modeWidth, buttonHeight);
    harmonyButton.setBounds (m + 354, buttonTop, modeWidth, buttonHeight);
    viewLabel.setBounds (m + 410, labelTop, labelWidth, buttonHeight);
    noteViewButton.setBounds (m + 442, buttonTop, modeWidth, buttonHeight);
    pitchTrackViewButton.setBounds (m + 470, buttonTop, modeWidth, buttonHeight);
    notesLabel.setBounds (m + 522, labelTop, 36, buttonHeight);
    notesPlusMinusButton.setBounds (m + 556, buttonTop, 27, buttonHeight);
    editLabel.setBounds (m + 602, labelTop, labelWidth, buttonHeight);
    historyButton.setBounds (m + 633, 13, 26, buttonHeight);

    // The right-hand group never slides over the left one: a narrower bar clips it instead.
    const auto right = std::max (w, historyButton.getRight() + 192);
    // With m = 12 the history button ends at 671, so right is at least 863 and the slider starts
    // no further left than 683. In a bar 800 wide the slider runs to 803 and the side bar button,
    // from 825, lies past the edge.
    volumeSlider.setBounds (right - 180, 19, 120, 14);
    sideBarButton.setBounds (right - 38, 13, 26, 26);
}
