/*
 * Draws the detected-scale candidates as a list and turns pointer and key movement into one
 * highlighted row index. Each change of that index goes through previewHighlighted(), which either
 * shows the row's scale on the side bar or puts the chosen scale back. applyHighlighted() makes
 * the highlighted scale the chosen one and closes the popup, while Escape closes it without
 * choosing.
 */
#include "DetectedScalesChooserComponent.h"

#include "model/ScaleDefinition.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/sidepanels/DetectedScalesChooser.h"
#include "ui/sidepanels/SideBar.h"

DetectedScalesChooserComponent::DetectedScalesChooserComponent (DetectedScalesChooser& owner, SideBar& bar)
    : chooser (owner), sideBar (bar),
      font (juce::Font ("Arial", 12.0f, juce::Font::plain).withExtraKerningFactor (0.04f))
{
    setWantsKeyboardFocus (true);
}

void DetectedScalesChooserComponent::setCandidates (const std::vector<ScaleCandidate>& newCandidates)
{
    constexpr int listWidth = 150, padding = 10;
    candidates = newCandidates;
    rowNames.clear();
    rowRatings.clear();

    // The texts are built once here, in candidate order, so paint() can look up name and rating by
    // the same row index.
    for (const auto& c : candidates)
    {
        const auto scaleName = isValidScaleIndex (c.scaleIndex)
                                   ? juce::String (scaleDefinitions()[static_cast<size_t> (c.scaleIndex)].name)
                                   : juce::String ("-");
        rowNames.add (SideBar::noteNameAt (c.tonic) + " - " + scaleName);
        // A score of 0.873 shows as "87.3 %".
        rowRatings.add (juce::String::formatted ("%02.1f %%", static_cast<double> (c.score) * 100.0));
    }

    // Three candidates at 18 pixels a row give a height of 3 * 18 + 10 = 64.
    setSize (listWidth, static_cast<int> (candidates.size()) * rowHeight + padding);
}

void DetectedScalesChooserComponent::paint (juce::Graphics& g)
{
    constexpr int top = 5, ratingWidth = 40, ratingRight = 46;
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey28)));
    g.setFont (font);

    for (int i = 0; i < rowNames.size(); ++i)
    {
        const auto y = top + i * rowHeight;

        if (i == highlightedRow)
        {
            g.setColour (juce::Colour (Palette::greyC8));
            g.fillRoundedRectangle (juce::Rectangle<int> (5, y, getWidth() - 10, rowHeight - 2).toFloat(), 1.0f);
            g.setColour (juce::Colour (Palette::grey14));
        }
        else
        {
            g.setColour (juce::Colour (Palette::greyF0));
        }

        g.drawText (rowNames[i], 10, y, getWidth(), rowHeight, juce::Justification::centredLeft, true);
        g.drawText (rowRatings[i], getWidth() - ratingRight, y, ratingWidth, rowHeight, juce::Justification::centredLeft, true);
    }
}

void DetectedScalesChooserComponent::mouseMove (const juce::MouseEvent& e)
{
    // The rows start at y 5, so y 23 gives (23 - 5) / 18 = 1. Below the last row the result equals
    // the candidate count, which hasValidRow() rejects.
    const auto row = (e.y - 5) / rowHeight;
    if (row != highlightedRow)
    {
        highlightedRow = row;
        previewHighlighted();
    }
}

void DetectedScalesChooserComponent::mouseExit (const juce::MouseEvent&)
{
    // -1 stands for no row, so the preview call restores the chosen scale.
    highlightedRow = -1;
    previewHighlighted();
}

void DetectedScalesChooserComponent::mouseUp (const juce::MouseEvent&)
{
    applyHighlighted();
}

bool DetectedScalesChooserComponent::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        applyHighlighted();
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        chooser.close (false);
        return true;
    }
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        if (key == juce::KeyPress::upKey && highlightedRow > 0)
            --highlightedRow;
        else if (key == juce::KeyPress::downKey && highlightedRow < static_cast<int> (candidates.size()) - 1)
            highlightedRow = std::max (0, highlightedRow + 1);
        previewHighlighted();
        return true;
    }
    return false;
}

void DetectedScalesChooserComponent::previewHighlighted()
{
    if (hasValidRow())
    {
        const auto& c = candidates[static_cast<size_t> (highlightedRow)];
        sideBar.previewScale (c.tonic, c.scaleIndex);
    }
    else
    {
        sideBar.restoreChosenScaleDisplay();
    }
    repaint();
}

void DetectedScalesChooserComponent::applyHighlighted()
{
    // Without a valid row nothing is chosen and the popup stays open.
    if (! hasValidRow())
        return;

    const auto c = candidates[static_cast<size_t> (highlightedRow)];
    sideBar.setScale (c.tonic, c.scaleIndex, true);
    chooser.close (true);
}
