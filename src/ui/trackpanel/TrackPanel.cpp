// The track panel's frame: construction, overlay controls and their layout, timers and the
// settings listener.

#include "TrackPanel.h"

#include "ui/lookandfeel/Palette.h"
#include "ui/sidepanels/AutoPitchCorrectPanel.h"
#include "ui/sidepanels/HarmonizerControlBar.h"

#include "dsp/SignalProcessing.h"
#include "model/DocumentModel.h"
#include "persistence/GlobalPropertiesFile.h"
#include "platform/HostEnvironment.h"
#include "ui/sidepanels/TrackChoosersByOwner.h"
#include "ui/editor/EditControlBar.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginEditor.h"

namespace
{
    // Property key that onOverviewButton writes the overview state under.
    constexpr auto overviewKey = "ShowOverview";

    // Index-parallel to autoZoomOptionButtons and to the AutoZoomTrigger values: entry 3, "Follow
    // Cursor", belongs to followCursorTrigger. The setting is stored as indices, so a new order
    // here would also change what stored settings mean.
    const char* const autoZoomOptionTexts[] = { "Overview", "TrackSwitcher", "Switch Tracks Via Key", "Follow Cursor",
                                                "Follow Host Zoom", "Left/Right Keys", "Resize Window", "Shift + Scroll" };
}

// Keeps the pointers it is given without owning them; owner, model, viewport and settings may each
// be null, and the methods below check before use. The setup steps depend on their order: the
// sliders need their ranges before runModeChanged gives them values.
TrackPanel::TrackPanel (MainComponent* owningEditor, DocumentModel* document, juce::Viewport* showingViewport,
                        GlobalPropertiesFile* settingsFile)
    : owner (owningEditor), model (document), viewport (showingViewport), settings (settingsFile)
{
    magZoomSliderLookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colour (Palette::greyB4));
    magZoomSliderLookAndFeel.setColour (juce::Slider::backgroundColourId, juce::Colour (Palette::grey1E));
    magZoomSliderLookAndFeel.setColour (juce::Slider::trackColourId, juce::Colour (Palette::grey1E));
    overtoneMagSliderLookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colour (Palette::greyAA));
    overtoneMagSliderLookAndFeel.setColour (juce::Slider::backgroundColourId, juce::Colour (Palette::grey14));
    overtoneMagSliderLookAndFeel.setColour (juce::Slider::trackColourId, juce::Colour (Palette::warmBlack));
    crossFaderLookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colour (Palette::greyAA));
    crossFaderLookAndFeel.setColour (juce::Slider::backgroundColourId, juce::Colour (Palette::grey14));

    // An opaque component has nothing painted behind it by JUCE, so the panel's own painting has
    // to cover its whole area.
    setOpaque (true);
    // Must come before runModeChanged: a slider clamps a value to its current range, and a start
    // zoom such as 450 does not fit the default range of a new slider.
    setupSliders();
    addOverlayChildren();
    runModeChanged();

    lasso.setLookAndFeel (&lassoLookAndFeel);
    lasso.setColour (juce::LassoComponent<int>::lassoFillColourId, juce::Colour (Palette::grey32).withAlpha (0.2f));
    lasso.setColour (juce::LassoComponent<int>::lassoOutlineColourId, juce::Colour (Palette::greyE6));

    hann48 = makeHannWindow (48, false);
    readoutFont = juce::Font ("Arial", 13.5f, juce::Font::plain).withExtraKerningFactor (0.04f);
    updateSize();

    // Added hidden; the button is shown further down only if the document has overlapping clips.
    addChildComponent (viewOrderButton);
    editControlBar = std::make_unique<EditControlBar> (*this);
    addChildComponent (*editControlBar);
    clipOrderMenu.setLookAndFeel (&popupMenuLookAndFeel);

    setTooltips();
    setupAutoZoomOptions();
    createSidePanelOverlays();

    showTrackSwitcherButton();
    viewOrderButton.setVisible (model != nullptr && ! model->getOverlapClipSets().empty());

    // The property set itself announces every change of a key.
    if (liveSettings() != nullptr)
        liveSettings()->getProperties().addChangeListener (this);
    // The listener hears only later changes, so the stored setting is taken over once here.
    updateVerticalAutoZoomSetting();
}

// Compares the stored pointer with the current instance before anyone dereferences it, and gives
// null when that instance is gone or is a different one. Callers ask again at each use and do not
// keep the result.
GlobalPropertiesFile* TrackPanel::liveSettings() const noexcept
{
    return settings != nullptr && settings == GlobalPropertiesFile::getInstance() ? settings : nullptr;
}

TrackPanel::~TrackPanel()
{
    // A listener left registered would be called after the panel is gone, since the property set
    // is not owned by the panel.
    if (liveSettings() != nullptr)
        liveSettings()->getProperties().removeChangeListener (this);

    // Stopped while the members that timerCallback reads still exist.
    stopTimer (delayedClickTimer);
    stopTimer (autoCycleHoverTimer);
    stopTimer (previewHoverTimer);
    stopTimer (keyZoomTimer);
    // JUCE requires that no component refers to a look-and-feel when it is destroyed, so the panel
    // detaches its own before its members go.
    lasso.setLookAndFeel (nullptr);
    clipOrderMenu.setLookAndFeel (nullptr);

    for (auto* slider : { &verticalZoomSlider, &horizontalZoomSlider, &amplitudeZoomSlider, &overtoneMagSlider, &crossFaderSlider })
        slider->setLookAndFeel (nullptr);
    for (auto& toggle : autoZoomOptionButtons)
        toggle.setLookAndFeel (nullptr);
}

// Without an owner the panel counts as a plug-in, which decides the start zoom and the track
// switcher button.
bool TrackPanel::isStandalone() const
{
    return owner != nullptr && owner->getSession().isStandalone();
}

// May be called again after construction. Each call puts both zoom sliders back to the start
// values of the mode: 350 vertical and 450 horizontal in the standalone program, 250 and 350 in a
// plug-in.
void TrackPanel::runModeChanged()
{
    const auto standalone = isStandalone();

    // Set asynchronously, so that the first zoom is applied once the editor is built.
    verticalZoomSlider.setValue (standalone ? standaloneVerticalZoom : pluginVerticalZoom, juce::sendNotificationAsync);
    horizontalZoomSlider.setValue (standalone ? standaloneHorizontalZoom : pluginHorizontalZoom, juce::sendNotificationAsync);

    // The track switcher belongs to the plug-ins' documents of several tracks.
    if (standalone)
        removeChildComponent (&trackChooserButton);
    else if (trackChooserButton.getParentComponent() != this)
        addAndMakeVisible (trackChooserButton);

    // The zoom button was constructed with the address of zoomOptions, so these flags are changed
    // in place.
    zoomOptions.standalone = standalone;
    zoomOptions.araTrackInAax = owner != nullptr && owner->getSession().isAraMode() && owner->getHostEnvironment().isAax();
    // Comes last because adding the button above also made it visible; this call decides whether
    // it has rows to show.
    showTrackSwitcherButton();
}

void TrackPanel::setupSliders()
{
    verticalZoomSlider.setLookAndFeel (&zoomSliderLookAndFeel);
    verticalZoomSlider.setRange (0.0, 1000.0, 0.01);

    horizontalZoomSlider.setLookAndFeel (&zoomSliderLookAndFeel);
    horizontalZoomSlider.setRange (0.0, 1000.0, 0.001);

    amplitudeZoomSlider.setLookAndFeel (&magZoomSliderLookAndFeel);
    amplitudeZoomSlider.setRange (0.0, 1000.0, 0.1);
    // Set silently, so that no zoom is applied from within the setup.
    amplitudeZoomSlider.setValue (initialAmplitudeZoom, juce::dontSendNotification);

    overtoneMagSlider.setLookAndFeel (&overtoneMagSliderLookAndFeel);
    overtoneMagSlider.setRange (0.0, 100.0, 1.0);
    // This slider has two thumbs; they start at the ends and so span the full range.
    overtoneMagSlider.setMinAndMaxValues (0.0, 100.0, juce::dontSendNotification);

    crossFaderSlider.setLookAndFeel (&crossFaderLookAndFeel);
    // The untouched slider rests at 0, the middle of the range.
    crossFaderSlider.setRange (-100.0, 100.0, 1.0);
    crossFaderSlider.onValueChange = [this] {
        if (owner != nullptr)
            owner->getSession().renderParameters.setCrossFader (crossFaderSlider.getValue());
    };

    // The three sliders share one handler, so a change by mouse, key ramp or run mode takes the
    // same path to the zoom factors.
    for (auto* slider : { &verticalZoomSlider, &horizontalZoomSlider, &amplitudeZoomSlider })
        slider->onValueChange = [this] { applyZoomSliders (false); };
}

void TrackPanel::addOverlayChildren()
{
    for (juce::Component* child : std::initializer_list<juce::Component*> { &horizontalZoomSlider, &verticalZoomSlider,
                                                                            &amplitudeZoomSlider, &verticalZoomButton,
                                                                            &overtoneMagSlider, &crossFaderSlider,
                                                                            &autoPitchCorrectButton })
        addAndMakeVisible (child);

    addAndMakeVisible (overviewButton);
    // Hidden again after being added. layoutOverlayControls shows the cross fader once there is a
    // background source.
    overtoneMagSlider.setVisible (false);
    crossFaderSlider.setVisible (false);

    // A click on these buttons must not take the keyboard focus, or the key presses that follow
    // would no longer reach the component that had it.
    for (juce::Button* button : std::initializer_list<juce::Button*> { &verticalZoomButton, &autoPitchCorrectButton,
                                                                       &overviewButton, &viewOrderButton })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
    }

    verticalZoomButton.onClick = [this] { verticalAutoZoom(); };
    autoPitchCorrectButton.onClick = [this] { showAutoPitchCorrectPanel(); };
    trackChooserButton.onClick = [this]
    {
        // Looked up at click time, because the panel has no parent window yet while it is
        // constructed; without a plug-in window the click does nothing.
        if (auto* window = findParentComponentOfClass<PluginEditor>())
            window->showTrackSwitcher (true);
    };
    overviewButton.onClick = [this] { onOverviewButton(); };
    viewOrderButton.onClick = [this] { showClipOrderMenu(); };
    // Only mirrors the owner's state; without a notification no click handler runs.
    overviewButton.setToggleState (owner != nullptr && owner->isOverviewShown(), juce::dontSendNotification);
}

void TrackPanel::setTooltips()
{
    verticalZoomSlider.setTooltip ("Vertical Zoom (Pitch)\n(Mouse wheel for fine tuning)");
    horizontalZoomSlider.setTooltip ("Horizontal Zoom (Time)\n(Mouse wheel for fine tuning)");
    amplitudeZoomSlider.setTooltip ("Amplitude Zoom\n(Mouse wheel for fine tuning)");
    verticalZoomButton.setTooltip ("Vertical zoom depending on visible notes (Shortcut: Z)");
    autoPitchCorrectButton.setTooltip ("Auto Pitch Correction");
    trackChooserButton.setTooltip ("Track Switcher (Shortcut: T)");
    overviewButton.setTooltip ("Show Overview (Shortcut: O)");
    viewOrderButton.setTooltip ("Change Clip Order (Seeing this button means that you have overlapping clips on this track)");
    setTooltip ("");
}

// Builds the option list in a component of its own, which is not a child of the panel but is
// handed to the vertical zoom button through zoomOptions.
void TrackPanel::setupAutoZoomOptions()
{
    autoZoomOptionsLabel.setText ("Vertical Auto Zoom on:", juce::dontSendNotification);
    autoZoomOptionsLabel.setFont (juce::Font ("Arial", 13.5f, juce::Font::plain));
    autoZoomOptionsLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::greyF0));
    autoZoomOptionsPanel.addAndMakeVisible (autoZoomOptionsLabel);

    zoomOptions.container = &autoZoomOptionsPanel;
    zoomOptions.title = &autoZoomOptionsLabel;
    zoomOptions.look = &popupMenuLookAndFeel;

    for (size_t i = 0; i < autoZoomOptionButtons.size(); ++i)
    {
        auto& toggle = autoZoomOptionButtons[i];
        toggle.setButtonText (autoZoomOptionTexts[i]);
        toggle.setLookAndFeel (&sideBarButtonLookAndFeel);
        toggle.onClick = [this]
        {
            // The toggle has already flipped when onClick runs, so the string describes the new
            // state of all options. The stored change comes back through changeListenerCallback.
            if (liveSettings() != nullptr)
                liveSettings()->getProperties().setValue ("VerticalAutoZoom", verticalAutoZoomSettingString());
        };
        // Both pointer lists refer to elements of a fixed array member, so they stay valid as long
        // as the panel lives.
        autoZoomOptionToggles[i] = &toggle;
        zoomOptions.toggles[i] = &toggle;
        autoZoomOptionsPanel.addChildComponent (toggle);
    }
}

void TrackPanel::onOverviewButton()
{
    if (owner == nullptr)
        return;

    // The button's state is only the request; the value stored next is read back from the owner,
    // so the setting holds what is really shown.
    owner->setOverviewShown (overviewButton.getToggleState());

    if (liveSettings() != nullptr)
        liveSettings()->getProperties().setValue (overviewKey, owner->isOverviewShown());

    owner->resized();
}

//==============================================================================
int TrackPanel::viewWidth() const    { return viewport != nullptr ? viewport->getViewWidth() : getWidth(); }
int TrackPanel::viewHeight() const   { return viewport != nullptr ? viewport->getViewHeight() : getHeight(); }
int TrackPanel::scrollBarThickness() const { return viewport != nullptr ? viewport->getScrollBarThickness() : 0; }

// Example: a viewport 1210 px wide with a 10 px scroll bar and a document of 60 s give 1200 / 60 =
// 20 px per second.
float TrackPanel::leastPxPerSecond() const
{
    // The whole document fits the view at the smallest zoom. A view without width would make the
    // floor 0 (or less), which every later division by the zoom turns into infinities.
    constexpr float smallestZoomFloor = 1.0e-3f;
    // Takes the full viewport width and always subtracts one bar, so the result does not change
    // when the scroll bar appears or vanishes.
    const auto width = viewport != nullptr ? viewport->getWidth() : getWidth();
    return std::max (smallestZoomFloor, static_cast<float> (width - scrollBarThickness()) / documentLength);
}

// The overlay controls are children of the panel and would scroll away with it, so each move
// places them again.
void TrackPanel::moved()
{
    layoutOverlayControls();
    layoutEditControlBar();
    layoutHarmonizerControlBar();

    // The two buttons' ranges belong to the note under the mouse, which a scroll does not change.
    if (hoveredHandle != previewSoundHandle && hoveredHandle != autoCycleHandle && cyclePreviewStart >= 0.0f)
    {
        // A negative start means no preview. The broadcast lets the cycle listeners drop the range
        // they show.
        cyclePreviewStart = cyclePreviewEnd = -1.0f;
        cycleChangeBroadcaster.sendChangeMessage();
        repaint();
    }

    lastMoveTimeMs = juce::Time::currentTimeMillis();
}

// A resized view moves its right and bottom edges without moving the panel, so moved() alone would
// miss it.
void TrackPanel::parentSizeChanged()
{
    layoutOverlayControls();
    layoutEditControlBar();
    layoutHarmonizerControlBar();
}

// Converts the edges of the view into panel coordinates and hangs the controls on them. Example: a
// panel scrolled to (-500, -200) in an 800 x 600 parent at (0, 0) gives left 500, top 200, right
// 1300 and bottom 800; the correction button at (1270, 206) then appears at (770, 6) in the view.
void TrackPanel::layoutOverlayControls()
{
    const auto parentBounds = getParentComponent() != nullptr ? getParentComponent()->getBounds()
                                                              : juce::Rectangle<int> (0, 0, viewWidth(), viewHeight());
    const auto px = getX(), py = getY();
    const auto left = -px, top = -py;
    const auto right = -px + parentBounds.getWidth() + parentBounds.getX();
    const auto bottom = parentBounds.getHeight() + parentBounds.getY() - py;

    autoPitchCorrectButton.setBounds (right - 30, top + 6, 22, 22);
    if (autoPitchCorrectPanelShowing())
        autoPitchCorrectPanel->setTopLeftPosition (right - autoPitchCorrectPanel->getWidth() - 6, top + 6);
    // Ends 44 px before the right edge and so leaves room for the overview button, which starts 34
    // px before it.
    horizontalZoomSlider.setBounds (right - 189, bottom - 28, 145, 20);
    verticalZoomSlider.setBounds (right - 32, bottom - 170, 20, 100);
    amplitudeZoomSlider.setBounds (right - 32, bottom - 250, 20, 70);
    overtoneMagSlider.setBounds (left + 50, top + 7, 120, 18);
    verticalZoomButton.setBounds (right - 34, bottom - 61, 24, 22);
    // Unshifted, the fader reaches to 10 px before the right edge and would run under the
    // correction button, which starts 30 px before it. The 30 px shift in pitch and amplitude mode
    // ends it at 40 px. In harmony mode it sits 20 px lower, as the track switcher button does.
    crossFaderSlider.setBounds (right - 160 - (editMode == pitchAmplitudeMode ? 30 : 0),
                                top + (editMode == harmonyMode ? 27 : 7), 150, 20);
    // Decided anew at each layout, so a background source that comes or goes takes effect with the
    // next one.
    crossFaderSlider.setVisible (owner != nullptr && owner->getSession().renderParameters.getBackgroundSource() != nullptr);
    viewOrderButton.setBounds ((right + left) / 2 - 50, bottom - 28, 100, 18);
    overviewButton.setBounds (right - 34, bottom - 30, 24, 22);
    trackChooserButton.setBounds (left + 6, top + (editMode == harmonyMode ? 26 : 6), 22, 22);

    // On a short view the vertical sliders vanish rather than overlap the correction button.
    const auto limit = autoPitchCorrectButton.isVisible() ? autoPitchCorrectButton.getBottom() : top;
    // With the correction button visible the limit is 28 px below the top, so in a parent at y = 0
    // the pitch slider needs a height of 198 px (170 + 28) and the amplitude slider 278 px (250 +
    // 28). The amplitude slider therefore vanishes first.
    verticalZoomSlider.setVisible (verticalZoomSlider.getY() >= limit);
    amplitudeZoomSlider.setVisible (amplitudeZoomSlider.getY() >= limit);
}

//==============================================================================
void TrackPanel::timerCallback (int timerId)
{
    // The delayed click is a single shot, but a JUCE timer repeats until it is stopped.
    if (timerId == delayedClickTimer)
    {
        stopTimer (timerId);
        // Tests the place of the press, not the present mouse position. The display lists may have
        // been rebuilt during the delay, so the index is checked against their size and the
        // rectangle must still contain the press.
        const auto press = mouseDownPos.roundToInt();
        if (hoveredItem >= 0 && static_cast<size_t> (hoveredItem) < itemRects.size()
            && itemRects[static_cast<size_t> (hoveredItem)].contains (press))
            applyClickSelection (hoveredItem, clickModifiers);
        return;
    }

    // Apart from the key zoom, only the two hover timers are left here; the id tells
    // showHoverCycle which one fired.
    if (timerId != keyZoomTimer)
    {
        showHoverCycle (timerId);
        return;
    }

    // Factors per tick, multiplied onto the slider value. Ten ticks from 450 horizontally give
    // about 522 (1.015 to the tenth is about 1.16); vertically a ramp in multiplies by about 1.48.
    // The slider clamps at the ends of its range.
    constexpr double horizontalIn = 1.015, horizontalOut = 0.985, verticalIn = 1.04, verticalOut = 0.96;

    if (zoomKeyHorizontal)
        horizontalZoomSlider.setValue (horizontalZoomSlider.getValue() * (zoomKeyIn ? horizontalIn : horizontalOut),
                                       juce::sendNotificationAsync);
    if (zoomKeyVertical)
        verticalZoomSlider.setValue (verticalZoomSlider.getValue() * (zoomKeyIn ? verticalIn : verticalOut),
                                     juce::sendNotificationAsync);

    // Counts down after the step is applied, so a start value of 10 gives ten steps.
    if (--zoomKeySteps <= 0)
        stopTimer (keyZoomTimer);
}

// Stores the direction and axes for timerCallback, then starts the timer. A call during a running
// ramp sets the count back to ten and takes over the new direction, so repeated key presses extend
// the zoom instead of adding up. One full ramp lasts about 60 ms.
void TrackPanel::startKeyZoom (bool zoomIn, bool horizontal, bool vertical)
{
    constexpr int steps = 10, intervalMs = 6;
    zoomKeySteps = steps;
    zoomKeyIn = zoomIn;
    zoomKeyHorizontal = horizontal;
    zoomKeyVertical = vertical;
    startTimer (keyZoomTimer, intervalMs);
}

// Other broadcasters are ignored, and so is everything once the settings file is gone.
void TrackPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (liveSettings() != nullptr && source == &liveSettings()->getProperties())
        updateVerticalAutoZoomSetting();
}

// Reports indices into the display lists, which hold only until the next rebuild. Touching the
// area is enough; an item need not lie wholly inside it, and inactive items are left out.
void TrackPanel::findLassoItemsInArea (juce::Array<int>& itemsFound, const juce::Rectangle<int>& area)
{
    for (size_t i = 0; i < itemRects.size(); ++i)
        if (! itemInactive[i] && itemRects[i].intersects (area))
            itemsFound.add (static_cast<int> (i));
}

//==============================================================================
void TrackPanel::setViewOrderButtonVisible (bool shown)
{
    viewOrderButton.setVisible (shown);
}

// The counter rises on each request, even when the button's visibility stays the same.
void TrackPanel::refreshTrackSwitcher()
{
    trackSwitcherRefreshes.fetch_add (1);
    showTrackSwitcherButton();
}

void TrackPanel::showTrackSwitcherButton()
{
    // In the standalone program the button is not a child of the panel, so its visibility is left
    // alone; the length and size below are updated in either case.
    if (owner != nullptr && ! isStandalone())
        trackChooserButton.setVisible (trackChooserHasRows (owner->ownerId()));

    // The length comes first, because the panel's width follows from the document length and the
    // zoom.
    updateDocumentLength();
    updateSize();
    repaint();
}

// The pointer serves only as a key and is never dereferenced here. An entry left behind could be
// taken for that of a later editor at the same address; erasing an absent key does nothing.
void TrackPanel::forgetOtherEditor (const MainComponent* other)
{
    referenceImageCache.erase (other);
    repaint();
}

void TrackPanel::clearHoverState()
{
    // In all three, -1 stands for none, as index 0 is a valid item and handle.
    hoveredItem = -1;
    hoveredBoundary = -1;
    hoveredHandle = -1;
}

void TrackPanel::repaintPanel()
{
    repaint();
}

void TrackPanel::repaintTimeBar()
{
    // The time bar is reached through the owner, so without one there is nothing to repaint.
    if (owner != nullptr)
        owner->getTimeBar().repaint();
}
