#pragma once

#include "resynthesis/RenderParameters.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;
class TrackPanel;

/** The time ruler above the track panel. The upper half labels time or bars and beats and moves
    the play position on a click; the lower half edits the cycle (standalone and ARA) or the
    editor's processing regions (a plug-in without ARA). The committed cycle is also written into
    the editor's render parameters for the render-ahead, a negative start meaning no cycle.

    Its change messages ask the editor to move the play position (pendingMarkerTime) and to take
    the cycle over. Message thread only, except the two cycle getters. */
class TimeBar : public juce::Component,
                public juce::ComponentListener,
                public juce::ChangeBroadcaster,
                public juce::ChangeListener,
                public juce::SettableTooltipClient
{
public:
    /** The parameters belong to the editor and outlive the time bar. */
    explicit TimeBar (RenderParameters& parametersToWrite);
    ~TimeBar() override;

    /** Binds the ruler to its editor, panel and the panel's viewport once they exist; listens to
        the panel's moves and cycle broadcasts. Any of them may be null in tests. */
    void attach (MainComponent* editor, TrackPanel* trackPanel, juce::Viewport* trackViewport);

    /** The control whose enabled state (with its parents') allows cycle editing; null allows it. */
    void setCycleButton (juce::Component* button) noexcept   { cycleButton = button; }
    bool isCycleControlEnabled() const;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    /** The panel's auto-cycle range and play-position requests. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** A cycle from the host or the panel; a negative start changes nothing but the repaint.
        Broadcasts when it changed. */
    void setCycle (float start, float end, bool on);

    /** Removes the cycle (no cycle, switched off); broadcasts. */
    void clearCycle();

    /** Moves the marker to the cycle start when the play position lies outside it. */
    void updateMarkerForCycle (float start, float end);

    /** Snaps the committed cycle to the grid, widening a collapsed one by one grid step. */
    void snapCycleToGrid();

    /** Whole seconds in time display, else the nearest snap time of the grid; an empty grid
        leaves the value as it is. */
    float snapTime (float seconds) const;

    /** Any thread: the committed cycle as the render-ahead sees it; a negative start is none. */
    float getCycleStart() const noexcept   { return parameters.getCycleStart(); }
    float getCycleEnd() const noexcept     { return parameters.getCycleEnd(); }

    bool hasCycle() const noexcept         { return cycleStart != noCycle; }

    enum CycleZone { noZone = 0, outsideZone = 1, insideZone = 2, startEdgeZone = 3, endEdgeZone = 4 };

    static constexpr float noCycle = -1000.0f;
    static constexpr juce::uint32 lowerBackgroundColour = Palette::grey30;   // below its gradient's end
    static constexpr int rulerHeight = 34;

    float pendingMarkerTime = -1.0f;
    float playPosition = 0.0f;
    bool mouseInCycleHalf = false;
    bool cycleOn = false;
    int cycleZone = noZone;
    float mouseDownX = 0.0f;
    float cycleStart = noCycle, cycleEnd = noCycle;
    float shownCycleStart = noCycle, shownCycleEnd = noCycle;
    int hoveredRegion = -1;
    bool hoveredRegionIsStart = true;

    /** Region mode: the editor is a plug-in instance without ARA. */
    bool isRegionMode() const;

    TimeBar (const TimeBar&) = delete;
    TimeBar& operator= (const TimeBar&) = delete;

private:
    float pxPerSecond() const;
    bool snapApplies (const juce::MouseEvent& e) const;
    void setPanelPreview (float start, float end);
    void clearPanelPreview();
    void commitCycle (float start, float end);
    void publishCycle();
    void dragCycle (const juce::MouseEvent& e);
    void releaseCycle (const juce::MouseEvent& e);
    void releaseRegions (const juce::MouseEvent& e);
    void hoverRegions (const juce::MouseEvent& e);
    void hoverCycle (const juce::MouseEvent& e);
    void paintBackgrounds (juce::Graphics& g, float left, float right);
    void paintBeatLabels (juce::Graphics& g, float left, float right);
    void paintTimeLabels (juce::Graphics& g, float left, float right);
    void paintCycle (juce::Graphics& g);
    void paintRegions (juce::Graphics& g);

    /** Carries the ruler's own change messages to the editor. */
    struct EditorLink : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        MainComponent* editor = nullptr;
    };

    RenderParameters& parameters;
    EditorLink editorLink;
    MainComponent* owner = nullptr;
    juce::Component::SafePointer<TrackPanel> panel;
    juce::Viewport* panelViewport = nullptr;
    juce::Component::SafePointer<juce::Component> cycleButton;
    bool pressInCycleHalf = false;

    juce::Font barFont { juce::Font ("Arial", 13.0f, juce::Font::bold).withExtraKerningFactor (0.04f) };
    juce::Font beatFont { juce::Font ("Arial", 10.5f, juce::Font::plain).withExtraKerningFactor (0.04f) };
    juce::Font timeFont { "Helvetica", 12.5f, juce::Font::plain };
};
