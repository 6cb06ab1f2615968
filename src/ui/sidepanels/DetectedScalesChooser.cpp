/*
 * Shows a list inside a vertically scrolling viewport and reports back to the side bar when
 * closed. The viewport only refers to the list, which stays a member of this object, so the
 * destructor detaches it first.
 */
#include "DetectedScalesChooser.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/sidepanels/SideBar.h"

DetectedScalesChooser::DetectedScalesChooser (SideBar& owner) : sideBar (owner), list (*this, owner)
{
    constexpr int scrollBarThickness = 10;
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (Palette::greyAAAlphaE6));
    addAndMakeVisible (viewport);
}

DetectedScalesChooser::~DetectedScalesChooser()
{
    viewport.setViewedComponent (nullptr, false);
}

void DetectedScalesChooser::paint (juce::Graphics& g)
{
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey28)));
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey22)));
    g.drawRect (getLocalBounds(), 1);
}

void DetectedScalesChooser::close (bool apply)
{
    // Leaves the modal state even without a parent. The side bar is told only after the removal,
    // so a second call finds no parent and does not report twice.
    exitModalState (0);

    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    parent->removeChildComponent (this);
    sideBar.detectedScalesChooserClosed (apply);
}
