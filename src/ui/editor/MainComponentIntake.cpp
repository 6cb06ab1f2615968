// What the editor shows of the session's analysis intake: the progress overlay, new sources and
// their detected keys.

#include "ui/editor/MainComponent.h"

#include "analysis/ScaleDetection.h"
#include "ui/editor/ProgressPanel.h"
#include "ui/editor/SidePanelServices.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/TrackPanel.h"

//==============================================================================
float MainComponent::referenceFrequencyEntered() const
{
    // Gives 0 without a side panel, and also for text that does not start with a number, so
    // callers must take 0 as no usable entry.
    return sidePanelServices != nullptr ? sidePanelServices->referenceFrequencyText().getFloatValue() : 0.0f;
}

void MainComponent::documentTempoChanged()
{
    if (sidePanelServices != nullptr)
        sidePanelServices->setTempoText (session.model.getTempo());
}

void MainComponent::sourcesChanged()
{
    if (trackPanel != nullptr)
        getTrackPanelServices()->updateSize();
}

void MainComponent::sourceDataLoaded()
{
    if (trackPanel != nullptr)
        getTrackPanelServices()->refreshAfterModelChange (true, false, false);
}

// Shows the detected key in the side panel and offers all candidates in the side bar. With
// applyScale false the side bar's own choice is not touched.
void MainComponent::scalesDetected (const std::vector<ScaleCandidate>& scales, bool applyScale)
{
    if (sidePanelServices != nullptr)
        sidePanelServices->showDetectedScale (session.detectedTonic, session.detectedScale, applyScale);

    // The detected key fills the side bar's choice only while none is made.
    const bool noScaleChosen = sideBar->selectedScale().first < 0;
    // The user's choice was read above, before this call could change what the side bar reports. A
    // negative tonic there means none is made.
    sideBar->setDetectedScales (scales);
    if (applyScale && noScaleChosen)
        sideBar->setScale (session.detectedTonic, session.detectedScale, false);
}

//==============================================================================
void MainComponent::historyWillChange()
{
    // The open list would show steps that are about to change.
    closeUndoRedoHistory();
}

void MainComponent::pitchTrackingApplied()
{
    repaint();

    // The notes are there to be edited: the keys go to them.
    if (isShowing())
        grabKeyboardFocus();
}

void MainComponent::showAnalysisProgress (const juce::String& title, const juce::String& text, double progress,
                                          bool takeFocus)
{
    analysisOverlay.shown = true;
    analysisOverlay.title = title;
    analysisOverlay.text = text;
    // The panel is built on this stored value, not on the parameter, which ends with the call;
    // pullProgress then takes the new value over.
    analysisOverlay.progress = progress;

    if (analysisProgressPanel == nullptr)
    {
        // The blocker is added before the panel, so it lies beneath it and catches mouse input
        // meant for the rest of the editor.
        analysisInputBlocker = std::make_unique<juce::Component>();
        analysisProgressPanel = std::make_unique<ProgressPanel> (analysisOverlay.progress, title, text);
        addAndMakeVisible (*analysisInputBlocker);
        addAndMakeVisible (*analysisProgressPanel);
    }

    analysisProgressPanel->setTitle (title);
    analysisProgressPanel->setBusyText (text);
    analysisProgressPanel->pullProgress();
    layOutAnalysisOverlay();

    if (takeFocus)
    {
        // The same order again: blocker first, then the panel above it. Neither call moves the
        // keyboard focus, despite the parameter's name.
        analysisInputBlocker->toFront (false);
        analysisProgressPanel->toFront (false);
    }
}

void MainComponent::hideAnalysisProgress()
{
    analysisOverlay.shown = false;
    // Destroying the two components also takes them out of the editor; the next progress call
    // builds new ones.
    analysisProgressPanel.reset();
    analysisInputBlocker.reset();
}

void MainComponent::layOutAnalysisOverlay()
{
    // The blocker and the panel are made and destroyed together, so one test covers both.
    if (analysisProgressPanel == nullptr)
        return;

    analysisInputBlocker->setBounds (getLocalBounds());
    analysisProgressPanel->setCentrePosition (getLocalBounds().getCentre());
}

bool MainComponent::isOnScreen() const
{
    if (isShowing())
        return true;

    if (auto* peer = getPeer(); peer != nullptr && isOnDesktop())
        return isVisible() && ! peer->isMinimised();

    return false;
}
