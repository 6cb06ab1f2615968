#pragma once

#include "ui/lookandfeel/Palette.h"
#include "ui/sidepanels/OverviewPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class MainComponent;
class TrackChooser;

/** One row of the track switcher: the track's miniature overview with its name tab, shortcut key
    boxes, a drag handle in Custom sorting and the reference toggle. Hovering the overview shows the
    track in the window; a click switches to it. Message thread. */
class TrackChooserTrackComponent : public juce::Component
{
public:
    TrackChooserTrackComponent (TrackChooser& chooser, MainComponent* track, int32_t dawIndex);
    ~TrackChooserTrackComponent() override;

    MainComponent* getTrack() const noexcept  { return track; }
    bool isReferenceEnabled() const           { return referenceToggle.getToggleState(); }
    void referenceToggled();

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    TrackChooser& chooser;
    MainComponent* const track;
    OverviewPanel overview;
    juce::String trackName;
    juce::Colour trackColour { Palette::transparentBlack };
    juce::ToggleButton referenceToggle;
    bool overviewHover = false;
    bool handleHover = false;
    bool dragging = false;
    juce::Point<int> mouseDownPosition;
    int32_t customIndex = 0;
    int64_t lastUseMs = 0;
    int32_t shortcutIndex = -1;
    int32_t addedOrder = 0;   // rows with equal sort keys keep the order they were added in

    /** The key box's x and width as last painted (tests read them). */
    int keyBoxX = 0, keyBoxWidth = 0;

    static constexpr int handleWidth = 22;
    static constexpr int toggleColumn = 24;
    static constexpr int64_t recentBase = 131072;

private:
    bool customOn() const;
    void paintNameTab (juce::Graphics& g, float nameWidth) const;
    void paintShortcutBoxes (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE (TrackChooserTrackComponent)
};
