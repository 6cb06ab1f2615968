#include "ProgressPanel.h"

ProgressPanel::ProgressPanel (double& progressToShow, const juce::String& title, const juce::String& busyText)
    : bar (progressToShow)
{
    setWantsKeyboardFocus (false);
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    bar.setTextToDisplay (busyText);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (bar);
    setSize (panelWidth, panelHeight);
}

void ProgressPanel::setTitle (const juce::String& title)
{
    titleLabel.setText (title, juce::dontSendNotification);
}

void ProgressPanel::setBusyText (const juce::String& text)
{
    bar.setTextToDisplay (text);
}

void ProgressPanel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colours::grey);
    g.drawRect (getLocalBounds());
}

void ProgressPanel::resized()
{
    auto area = getLocalBounds().reduced (16, 12);
    titleLabel.setBounds (area.removeFromTop (area.getHeight() / 2));
    bar.setBounds (area.reduced (0, 6));
}
