/*
 * Shows a progress value owned elsewhere as a titled bar. The panel keeps a reference to the
 * atomic, so that value must outlive it; pullProgress copies it and repaints the bar only when it
 * has changed. Busy text is held by the bar's look-and-feel, while Bar::paint chooses between a
 * percentage and the busy state.
 */
#include "ui/editor/ProgressPanel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

ProgressPanel::ProgressPanel (std::atomic<double>& progressToShow, const juce::String& title,
                              const juce::String& busyText)
    : look (busyText), progress (progressToShow)
{
    shadower.setOwner (this);

    titleLabel.setFont (PelinorFonts::arial (17.5f));
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::greyF0));
    titleLabel.setJustificationType (juce::Justification::centred);

    bar.setLookAndFeel (&look);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (bar);
    setWantsKeyboardFocus (false);
    setSize (panelWidth, panelHeight);
    startTimer (pollIntervalMs);
}

ProgressPanel::~ProgressPanel()
{
    // The look is a member too, and must not be destroyed while the bar still refers to it.
    bar.setLookAndFeel (nullptr);
}

void ProgressPanel::setTitle (const juce::String& title)
{
    titleLabel.setText (title, juce::dontSendNotification);
}

void ProgressPanel::setBusyText (const juce::String& text)
{
    if (look.busyText == text)
        return;

    look.busyText = text;
    bar.repaint();
}

void ProgressPanel::pullProgress()
{
    // Loaded once, so the value compared is also the value stored if a writer changes it
    // meanwhile.
    const auto latest = progress.load();

    if (latest == shown)
        return;

    shown = latest;
    bar.repaint();
}

void ProgressPanel::paint (juce::Graphics& g)
{
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey2E)));
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey23)));
    g.drawRect (getLocalBounds(), 1);
}

void ProgressPanel::resized()
{
    const auto w = getWidth();
    titleLabel.setBounds (30, 20, w - 60, 20);
    bar.setBounds (30, 54, w - 60, 20);
}

void ProgressPanel::Bar::paint (juce::Graphics& g)
{
    // A value outside 0..1 (busy, or a stray one from the worker) draws no fill and no percentage.
    const auto inRange = drawn >= 0.0 && drawn <= 1.0;
    // For example, 0.456 reads "46%", and 0.996 already reads "100%". A value of 1.2 is passed on
    // as -1.0 with empty text.
    const auto text = inRange ? juce::String (juce::roundToInt (drawn * 100.0)) + "%" : juce::String();
    getLookAndFeel().drawProgressBar (g, *this, getWidth(), getHeight(), inRange ? drawn : -1.0, text);
}
