#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

class TrackPanel;

/** The view of the overtone area below the track panel: it keeps the track panel's x and width
    (400 px high), scrolls the track panel along when it is scrolled itself, and paints a cached
    image under a lock. Nothing renders that image yet: the worker thread returns at once, so
    only the message thread touches the panel. */
class OvertonePanel : public juce::Component,
                      public juce::ComponentListener,
                      public juce::ChangeBroadcaster,
                      public juce::Thread,
                      public juce::AsyncUpdater
{
public:
    explicit OvertonePanel (TrackPanel* followedTrackPanel);
    ~OvertonePanel() override;

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void moved() override;
    void resized() override;
    void run() override {}
    void paint (juce::Graphics& g) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void handleAsyncUpdate() override   { repaint(); }

    /** Replaces the painted image (what a renderer would call). */
    void setImage (juce::Image newImage);

    juce::Component::SafePointer<TrackPanel> trackPanel;   // an editor may replace its panel
    float bottomFrequencyOffset = 0.0f, topFrequency = 0.0f;   // Hz, read by the frequency ruler
    juce::Image renderImage, spareImage, paintedImage;
    juce::CriticalSection imageLock;
    int hoveredIndex = -1;
    std::set<int> selection;

    static constexpr int panelHeight = 400;

private:
    JUCE_DECLARE_NON_COPYABLE (OvertonePanel)
};
