#pragma once

#include "ui/lookandfeel/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <set>

class MainComponent;
class TrackChooser;
class TrackPanel;

/** The thin play-head line over an overview; clicks pass through to the overview. */
class PlayHeadComponent : public juce::Component
{
public:
    PlayHeadComponent() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override;

    juce::Colour colour { Palette::greyB9 };
};

/** The whole track in one strip: clip level shapes, notes as bars placed by pitch, the harmony
    ranges and the live transfer waveform, rendered once into an image of twice the panel's size.
    A box marks what the track panel shows; dragging it or its edges scrolls and zooms the track
    panel. The editor shows one above its track panel; the track switcher one per row, where the
    rows share one pitch and level scale. Message thread only. */
class OverviewPanel : public juce::Component,
                      public juce::ComponentListener,
                      public juce::ChangeListener
{
public:
    /** chooser is the switcher whose row holds the panel, or null for the editor's own overview. */
    OverviewPanel (MainComponent* owner, TrackPanel* trackPanel, juce::Viewport* followedViewport,
                   TrackChooser* chooser);
    ~OverviewPanel() override;

    void renderOverview();
    void refreshImage();
    void updateVisibleRange();
    void updatePlayHead();

    /** -1 near the box's left edge, 1 near its right edge, 0 elsewhere. */
    int hitTestRangeEdge (float x) const;

    const juce::Image& getImage() const noexcept { return image; }
    bool isInTrackChooser() const noexcept       { return inTrackChooser; }

    void paint (juce::Graphics& g) override;
    void resized() override                  { refreshImage(); }
    void visibilityChanged() override        { refreshImage(); }
    void parentHierarchyChanged() override   { refreshImage(); }
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Weak: a switcher row can outlive an editor that went without leaving its switcher, and an
    // editor may replace its panel.
    juce::Component::SafePointer<MainComponent> owner;
    juce::Component::SafePointer<TrackPanel> trackPanel;
    juce::Component::SafePointer<juce::Viewport> followedViewport;
    TrackChooser* const trackChooser;
    const bool inTrackChooser;

    int dragStartPanelX = 0;
    float dragStartLeft = 0.0f, dragStartRight = 0.0f;
    int dragEdge = 0;
    float rangeLeft = 0.0f, rangeRight = 0.0f;
    juce::Image image;
    PlayHeadComponent playHead;
    bool showVisibleRange = false;

    static constexpr float analysisFramesPerSecond = 172.26563f;
    static constexpr juce::uint32 backgroundColour = Palette::grey1C, outlineColour = Palette::grey1A;

private:
    struct Scale
    {
        bool pitchTrackView = false;
        bool scaleDisplay = false;
        const std::set<int>* scaleNotes = nullptr;
        float levelReference = 0.0f, lowestPitch = 0.0f, highestPitch = 0.0f;
    };
    Scale currentScale() const;
    void paintClipShapes (juce::Graphics& g, int frameStep, float pxPerSecond, float shapeFactor) const;
    void paintHarmonyRanges (juce::Graphics& g, float pxPerSecond) const;
    void paintNoteBars (juce::Graphics& g, int frameStep, float pxPerSecond, float noteFactor) const;
    void paintTransferWaveform (juce::Graphics& g, int frameStep, float pxPerSecond, float shapeFactor) const;
    void setTrackPanelX (int x);

    juce::Point<float> pressPosition;
    bool pressInsideBox = false;

    JUCE_DECLARE_NON_COPYABLE (OverviewPanel)
};
