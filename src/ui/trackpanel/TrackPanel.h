#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <map>

class MainComponent;

/** The piano-roll panel of one editor. So far what the editor shell drives: its size from the
    document length, the play and preview positions, the track-switcher refresh and the cache of
    other editors' data that the editor links clear. Message thread unless said otherwise. */
class TrackPanel : public juce::Component,
                   public juce::ChangeBroadcaster
{
public:
    /** The viewport shows the panel; it belongs to the editor and outlives the panel. */
    explicit TrackPanel (juce::Viewport& viewportShowingPanel) noexcept : viewport (viewportShowingPanel) {}

    void paint (juce::Graphics& g) override;

    /** Panel size from the document length at the current zoom, never smaller than the view. */
    void updateSize();

    /** Applies the zoom sliders' values (kept position or not). */
    void applyZoomSliders (bool keepPosition);

    /** Moves the play cursor (seconds) and repaints it. */
    void setPlayPosition (float seconds);
    float getPlayPosition() const noexcept            { return playPosition; }

    /** The preview play position in seconds, -1 for none. */
    void setPreviewPosition (float seconds);
    float getPreviewPosition() const noexcept         { return previewPosition; }

    /** Longest track plus a margin, seconds. */
    void setDocumentLength (float seconds)            { documentLength = seconds; }
    float getDocumentLength() const noexcept          { return documentLength; }

    /** Set while a transfer recording grows the document. */
    bool recordingDisplay = false;

    /** Rebuilds the track-switcher row data and repaints. */
    void refreshTrackSwitcher();
    int32_t getTrackSwitcherRefreshCount() const noexcept   { return trackSwitcherRefreshes.load(); }

    /** Data of other editors of the document, cached for painting their tracks as references. */
    std::map<const MainComponent*, int32_t> otherEditorCache;

    /** Drops the cached data of the editor and repaints. */
    void forgetOtherEditor (const MainComponent* other);

    static constexpr juce::uint32 backgroundColour = 0xff1f242b;
    static constexpr float pixelsPerSecond = 100.0f;

private:
    juce::Viewport& viewport;
    float playPosition = 0.0f;
    float previewPosition = -1.0f;
    float documentLength = 0.0f;
    std::atomic<int32_t> trackSwitcherRefreshes { 0 };
};
