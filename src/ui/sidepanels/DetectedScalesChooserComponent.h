#pragma once

#include "ui/lookandfeel/BrightnessManager.h"
#include "analysis/ScaleDetection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class DetectedScalesChooser;
class SideBar;

/** The rows of the detected-scales popup: name and rating of each candidate, previewed while
    hovered or moved to by key, chosen by click or Return. */
class DetectedScalesChooserComponent : public juce::Component
{
public:
    DetectedScalesChooserComponent (DetectedScalesChooser& owner, SideBar& bar);

    void setCandidates (const std::vector<ScaleCandidate>& newCandidates);
    void previewHighlighted();
    void applyHighlighted();

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    DetectedScalesChooser& chooser;
    SideBar& sideBar;
    std::vector<ScaleCandidate> candidates;
    juce::StringArray rowNames, rowRatings;
    int highlightedRow = -1;
    int rowHeight = 18;
    juce::Font font;

private:
    bool hasValidRow() const noexcept
    {
        return highlightedRow >= 0 && highlightedRow < static_cast<int> (candidates.size());
    }
};
