// The editor's views: building them, laying them out and painting what lies between them.

#include "MainComponent.h"

#include "persistence/GlobalPropertiesFile.h"
#include "platform/HostEnvironment.h"
#include "ui/editor/ControlBar.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/OvertonePanel.h"
#include "ui/sidepanels/OverviewPanel.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/FrequencyBar.h"
#include "ui/trackpanel/NoteBar.h"
#include "ui/trackpanel/TrackPanel.h"

#include <cmath>

namespace
{
    // The control bar spans 0 to 90, yet the content starts at 84. The areas added after the bar
    // therefore cover its last 6 pixels.
    constexpr int controlBarHeight = 90;
    constexpr int rulerTop = 50;            // time ruler and side bar lie over the control bar's lower part
    constexpr int contentTop = 84;
    // 84 - 50 = 34, so the time ruler ends exactly where the content begins. Changing either
    // constant moves that seam.
    constexpr int timeBarHeight = contentTop - rulerTop;
    constexpr int sideBarWidth = 240;
    constexpr int rulerWidth = 36;          // note ruler and frequency ruler
    constexpr int scrollBarThickness = 10;
    constexpr int resizerHeight = 4;

    // These are minimum content heights, not window heights. A shorter window scrolls the side bar
    // instead of squeezing it.
    constexpr int pluginSideBarHeight = 1150;
    constexpr int standaloneSideBarHeight = 1188;
    constexpr int extraSideBarRow = 26;

    // The harmonizer's wanted height is one header plus 46 per voice: four voices under the plain
    // header need 44 + 4 * 46 = 228.
    constexpr int harmonyHeaderHeight = 44;
    constexpr int expandedHarmonyHeaderHeight = 74;
    constexpr int harmonyRowHeight = 46;

    constexpr juce::uint32 backgroundColour = Palette::grey2E;
    constexpr juce::uint32 scrollBarThumbColour = Palette::greyAA;
    constexpr float scrollBarThumbAlpha = 0.9f;

    // The flags choose only which bars get the thumb colour. The thickness is set on the viewport
    // and so holds for both bars.
    void colourScrollBars (juce::Viewport& viewport, bool vertical, bool horizontal)
    {
        const auto thumb = juce::Colour (scrollBarThumbColour).withAlpha (scrollBarThumbAlpha);

        if (vertical)
            viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, thumb);
        if (horizontal)
            viewport.getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, thumb);

        viewport.setScrollBarThickness (scrollBarThickness);
    }
}

// The order matters: the track panel comes first because the control bar, overtone panel, overview
// and rulers are handed its pointer. The harmonizer panel is only placed in its viewport here, so
// it has to exist beforehand.
void MainComponent::createViews()
{
    trackPanel = std::make_unique<TrackPanel> (this, &session.model, &trackViewport, GlobalPropertiesFile::getInstance());
    sideBar = std::make_unique<SideBar> (*this, session.renderParameters, GlobalPropertiesFile::getInstance());
    // Unattached, the editor counts as a plug-in's; setRunMode tells the bar otherwise.
    controlBar = std::make_unique<ControlBar> (this, trackPanel.get(), ! session.isStandalone(), ! session.isStandalone());
    // The lambda looks the control bar up when it is called, so a notice that arrives while there
    // is none is ignored.
    trackPanel->setModeOrViewListener ([this] { if (controlBar != nullptr) controlBar->showTrackPanelState(); });
    createUndoRedoHistory();
    noteBar = std::make_unique<NoteBar>();
    overtonePanel = std::make_unique<OvertonePanel> (trackPanel.get());
    frequencyBar = std::make_unique<FrequencyBar>();
    overviewPanel = std::make_unique<OverviewPanel> (this, trackPanel.get(), &trackViewport, nullptr);
    overviewPanel->showVisibleRange = true;
    // The 1 is the bar's own index in verticalLayout, and false makes it a horizontal bar that is
    // dragged up and down.
    layoutResizer = std::make_unique<juce::StretchableLayoutResizerBar> (&verticalLayout, 1, false);

    setOpaque (true);
    addAndMakeVisible (*controlBar);
    addAndMakeVisible (upperArea);
    addAndMakeVisible (*layoutResizer);
    addAndMakeVisible (lowerArea);

    // Each call gives index, minimum, maximum and preferred size. The indices must match the order
    // of the items array in resized: upper area, resizer, lower area. The resizer's three equal
    // values keep it at 4 pixels.
    verticalLayout.setItemLayout (0, 200, 8000, 400);
    verticalLayout.setItemLayout (1, resizerHeight, resizerHeight, resizerHeight);
    verticalLayout.setItemLayout (2, 56, 8000, 300);

    // The false here and in the other setViewedComponent calls leaves ownership with this class;
    // with true the viewport would delete the component a second time.
    noteBarViewport.setViewedComponent (noteBar.get(), false);
    noteBarViewport.setScrollBarsShown (false, false, false, false);
    upperArea.addAndMakeVisible (noteBarViewport);

    timeBar.attach (this, trackPanel.get(), &trackViewport);
    noteBar->attach (trackPanel.get(), &trackViewport);
    timeBarViewport.setViewedComponent (&timeBar, false);
    timeBarViewport.setScrollBarsShown (false, false);
    addAndMakeVisible (timeBarViewport);

    trackViewport.setViewedComponent (trackPanel.get(), false);
    trackViewport.setViewPositionProportionately (0.0, 0.5);
    colourScrollBars (trackViewport, true, true);
    // The last two flags allow scrolling by wheel even while a bar is hidden because the content
    // fits.
    trackViewport.setScrollBarsShown (true, true, true, true);
    upperArea.addAndMakeVisible (trackViewport);

    sideBarViewport.setViewedComponent (sideBar.get(), false);
    sideBarViewport.setViewPositionProportionately (0.0, 0.5);
    colourScrollBars (sideBarViewport, true, false);
    sideBarViewport.setScrollBarsShown (true, false, true, false);
    // Added hidden, like the other optional views; resized shows it once its flag is set and its
    // bounds are known.
    addChildComponent (sideBarViewport);

    harmonizerViewport.setViewedComponent (harmonizerPanel.get(), false);
    harmonizerViewport.setViewPositionProportionately (0.0, 0.5);
    colourScrollBars (harmonizerViewport, true, false);
    harmonizerViewport.setScrollBarsShown (true, false, true, false);
    lowerArea.addChildComponent (harmonizerViewport);

    upperArea.addChildComponent (*overviewPanel);

    overtoneViewport.setViewedComponent (overtonePanel.get(), false);
    overtoneViewport.setScrollBarsShown (true, true, false, false);
    overtoneViewport.setViewPositionProportionately (0.0, 0.5);
    colourScrollBars (overtoneViewport, true, true);
    lowerArea.addChildComponent (overtoneViewport);

    frequencyBarViewport.setViewedComponent (frequencyBar.get(), false);
    frequencyBarViewport.setScrollBarsShown (false, false);
    lowerArea.addChildComponent (frequencyBarViewport);

    // Keys should reach the editor, not a viewport that was clicked. The track viewport is not in
    // this list and keeps its own focus setting.
    for (auto* viewport : { &noteBarViewport, &timeBarViewport, &sideBarViewport, &harmonizerViewport,
                            &overtoneViewport, &frequencyBarViewport })
        viewport->setWantsKeyboardFocus (false);

    setWantsKeyboardFocus (true);
    // This comes last because the size change runs resized, which uses the views made above.
    setSize (1000, 600);
}

// A standalone session needs 1188 and a plug-in 1150. ARA mode adds one 26-pixel row, giving 1176
// for a plug-in, and under AAX or LUNA a second one, giving 1202. The host is asked only in ARA
// mode.
int MainComponent::sideBarContentMinimumHeight() const
{
    auto height = session.isStandalone() ? standaloneSideBarHeight : pluginSideBarHeight;

    if (session.isAraMode())
    {
        height += extraSideBarRow;

        if (hostEnvironment->isAax() || hostEnvironment->isLuna())
            height += extraSideBarRow;
    }

    return height;
}

// Restores the toggles by operating the buttons, so a restored view takes the same path as a
// click. A missing key leaves the current state alone.
void MainComponent::applyStoredViewToggles (juce::PropertySet& settings)
{
    const auto apply = [&settings] (const char* key, bool shown, juce::Button& button)
    {
        if (! settings.containsKey (key))
            return;

        // setToggleState notifies only when the button really changes. This works because resized
        // keeps the buttons equal to the flags compared here. The synchronous notification
        // finishes the first toggle before the second is read.
        if (const auto stored = settings.getBoolValue (key); stored != shown)
            button.setToggleState (stored, juce::sendNotificationSync);
    };

    apply ("ShowSidebar", sideBarShown, controlBar->sideBarButton);
    apply ("ShowOverview", overviewShown, trackPanel->getOverviewButton());
}

// 13 percent of the editor's height, held between 90 and 160: 600 gives 78 and so 90, 1000 gives
// 130, 1300 gives 169 and so 160.
int MainComponent::overviewHeightFor (int editorHeight)
{
    return juce::jlimit (90, 160, juce::roundToInt (0.13f * static_cast<float> (editorHeight)));
}

// Works from the outside in: the two areas get their bounds first, then the viewports inside them,
// then the panel, and last the rulers that copy the panel's size. Before createViews has made the
// control bar it does nothing.
void MainComponent::resized()
{
    if (controlBar == nullptr)
        return;

    const auto width = getWidth();
    const auto height = getHeight();
    const auto sideWidth = sideBarShown ? sideBarWidth : 0;

    controlBar->setBounds (0, 0, width, controlBarHeight);

    // The flags may have been set directly (view state, tests): the buttons show what is laid out.
    controlBar->sideBarButton.setToggleState (sideBarShown, juce::dontSendNotification);
    // Without a notification, because a listener reacting to the change could start another layout
    // from inside this one.
    trackPanel->getOverviewButton().setToggleState (overviewShown, juce::dontSendNotification);

    sideBarViewport.setVisible (sideBarShown);

    if (sideBarShown)
    {
        // The scroll position is read before the bounds change and put back afterwards, since
        // resizing the viewport or its content can move it.
        const auto scroll = sideBarViewport.getViewPositionY();
        sideBarViewport.setBounds (width - sideBarWidth, rulerTop, sideBarWidth, height - rulerTop);
        // The bar fills the viewport or exceeds it. At an editor height of 600 the viewport shows
        // 550, so a plug-in's 1150 scrolls.
        sideBar->setBounds (0, 0, sideBarWidth, std::max (height - rulerTop, sideBarContentMinimumHeight()));
        sideBarViewport.setViewPosition (0, scroll);
    }

    // All three start hidden and layOutLowerArea shows only what it places, so a panel that was
    // just switched off cannot linger.
    overtoneViewport.setVisible (false);
    harmonizerViewport.setVisible (false);
    frequencyBarViewport.setVisible (false);

    // In a 1000 by 600 editor with the side bar shown, this is 760 by 516 at (0, 84).
    const juce::Rectangle<int> content (0, contentTop, width - sideWidth, height - contentTop);

    if (overtonePanelShown || harmonizerPanelShown)
    {
        layoutResizer->setVisible (true);
        lowerArea.setVisible (true);
        juce::Component* items[] = { &upperArea, layoutResizer.get(), &lowerArea };
        // The first true stacks the items vertically, the second stretches each to the full
        // content width.
        verticalLayout.layOutComponents (items, 3, content.getX(), content.getY(), content.getWidth(),
                                         content.getHeight(), true, true);
        layOutLowerArea();
    }
    else
    {
        layoutResizer->setVisible (false);
        lowerArea.setVisible (false);
        upperArea.setBounds (content);
    }

    // Has to follow the split above, because it reads the height the upper area was just given.
    layOutUpperArea();
    // 46 is the 36 of the note ruler plus the 10 of the track viewport's vertical scroll bar. At
    // width 1000 with the side bar, the ruler runs from 36 to 750, where that scroll bar begins.
    timeBarViewport.setBounds (rulerWidth, rulerTop, width - sideWidth - 46, timeBarHeight);

    getTrackPanelServices()->updateSize();
    trackPanel->applyZoomSliders (true);

    // The rulers follow the panel's size changes; sized after the panel's own, they cover their
    // viewports from this layout on, not from the next one.
    timeBar.setSize (std::max (trackPanel->getWidth(), timeBarViewport.getWidth()), timeBarHeight);
    noteBar->setSize (rulerWidth, std::max (trackPanel->getHeight(), noteBarViewport.getHeight()));
    overviewPanel->updateVisibleRange();
    centreMessageBoxes();
}

// Called only while at least one of the two panels is shown. If both flags are set, the overtone
// panel wins and the harmonizer stays hidden.
void MainComponent::layOutLowerArea()
{
    const auto width = lowerArea.getWidth();
    const auto height = lowerArea.getHeight();

    if (overtonePanelShown)
    {
        overtoneViewport.setVisible (true);
        overtoneViewport.setBounds (rulerWidth, 0, width - rulerWidth, height);
        frequencyBarViewport.setVisible (true);
        frequencyBarViewport.setBounds (0, 0, rulerWidth, height);
        // At least as wide as the visible part, and exactly as high, so it scrolls sideways only.
        // The maximum visible sizes already leave out the scroll bars that are showing.
        overtonePanel->setSize (std::max (trackPanel->getWidth(), overtoneViewport.getMaximumVisibleWidth()),
                                overtoneViewport.getMaximumVisibleHeight());
        // Takes the panel's height rather than the viewport's, so both share one vertical scale
        // when a horizontal scroll bar takes up space.
        frequencyBar->setSize (rulerWidth, overtonePanel->getHeight());
        return;
    }

    harmonizerViewport.setVisible (true);
    harmonizerViewport.setBounds (0, 0, width, height);

    const auto scroll = harmonizerViewport.getViewPositionY();
    const auto header = harmonizerPanel->expanded ? expandedHarmonyHeaderHeight : harmonyHeaderHeight;
    // Three voices under the expanded header need 74 + 3 * 46 = 212; a taller viewport wins, so no
    // gap is left below the panel.
    harmonizerPanel->setSize (harmonizerViewport.getWidth(),
                              std::max (harmonizerViewport.getHeight(), header + harmonyRowHeight * session.harmonyVoiceCount.load()));
    // Called explicitly, since setSize triggers no layout when the size stays the same, even if
    // the voices or the header changed.
    harmonizerPanel->layOutRows();
    harmonizerViewport.setViewPosition (0, scroll);
}

// The overview's height comes from the whole editor, not from this area, so dragging the resizer
// resizes the tracks and leaves the overview as it is.
void MainComponent::layOutUpperArea()
{
    const auto width = upperArea.getWidth();
    const auto height = upperArea.getHeight();
    const auto overview = overviewShown ? overviewHeightFor (getHeight()) : 0;

    trackViewport.setBounds (rulerWidth, 0, width - rulerWidth, height - overview);

    // Without the overview the track viewport's horizontal scroll bar is the lowest row.
    const auto noteBarHeight = overviewShown ? height - overview : height - overview - scrollBarThickness;
    // For an upper area 516 high the note ruler gets 506 without the overview. With an overview of
    // 90 it gets 426.
    noteBarViewport.setBounds (0, 0, rulerWidth, noteBarHeight);

    overviewPanel->setVisible (overviewShown);
    // Inset by 5 at the left, top and bottom, and by 10 at the right. An area of 1000 by 516 with
    // an overview of 90 gives 985 by 80 at (5, 431). While hidden, the height comes out as -10,
    // which JUCE takes as 0.
    overviewPanel->setBounds (5, height - overview + 5, width - 15, overview - 10);
}

// The editor is declared opaque, so JUCE paints nothing behind it and this fill must cover every
// pixel.
void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (BrightnessManager::scaled (juce::Colour (backgroundColour)));
}

// Draws the focus notice here and not in paint, where the child views would cover it. At a fade of
// zero or less nothing is drawn.
void MainComponent::paintOverChildren (juce::Graphics& g)
{
    const auto fade = focusNoticeFade;

    if (fade <= 0.0f)
        return;

    // Opaque for most of its life, then fading out over the last fifth.
    const auto alpha = fade > 0.2f ? 1.0f : 5.0f * fade;
    // The factor 5 makes the two branches meet: 0.2 gives 1.0, and 0.1 gives 0.5.
    const auto width = static_cast<float> (getWidth());
    const juce::Rectangle<float> box (width - 177.0f + 0.5f, 11.5f, 166.0f, 29.0f);

    // This withAlpha overload takes 0 to 255, hence the scaling: an alpha of 0.4 becomes 102. The
    // calls below use the float overload with 0 to 1.
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey2A)).withAlpha (juce::uint8 (juce::roundToInt (alpha * 255.0f))));
    g.fillRoundedRectangle (box, 7.0f);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::greyE6)).withAlpha (0.9f * alpha));
    g.drawRoundedRectangle (box, 7.0f, 1.25f);

    g.setColour (juce::Colour (Palette::greyF0).withAlpha (alpha));
    g.setFont (juce::Font ("Arial", 14.5f, juce::Font::plain));
    g.drawText ("Keyboard Focus Grabbed", juce::Rectangle<int> (getWidth() - 177, 12, 166, 30),
                juce::Justification::centred, true);
}

// JUCE calls this only on the component whose own flag changed, so the overview has to be told by
// hand. The call can also come before createViews, hence the test.
void MainComponent::visibilityChanged()
{
    if (overviewPanel != nullptr)
        overviewPanel->visibilityChanged();
}
