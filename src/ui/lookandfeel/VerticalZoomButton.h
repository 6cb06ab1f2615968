#pragma once

#include "ui/lookandfeel/LongPressMenuButton.h"
#include "ui/lookandfeel/PopupMenuLookAndFeel.h"

#include <array>

/** The track panel's vertical auto-zoom button. A click zooms; a right click or a held press
    opens the auto-zoom options instead. */
class VerticalZoomButton : public LongPressMenuButton<juce::Button>
{
public:
    /** What the options popup shows; the track panel owns all of it. */
    struct ZoomOptions
    {
        juce::Component* container = nullptr;
        juce::Label* title = nullptr;
        /** In order: "Overview", "TrackSwitcher", "Switch Tracks Via Key", "Follow Cursor",
            "Follow Host Zoom", "Left/Right Keys", "Resize Window", "Shift + Scroll". */
        std::array<juce::ToggleButton*, 8> toggles {};
        PopupMenuLookAndFeel* look = nullptr;
        bool standalone = false;
        bool araTrackInAax = false;
    };

    static constexpr size_t trackSwitcherToggle = 1, followHostZoomToggle = 4;

    explicit VerticalZoomButton (ZoomOptions* options = nullptr);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** Fills the options container and opens the popup at the button, without waiting for it. */
    void showZoomMenu (ZoomOptions* options);

    /** Places the title and the enabled toggles in the container and sizes it; returns the size. */
    static juce::Rectangle<int> layoutZoomOptions (ZoomOptions& options);

    ZoomOptions* panel = nullptr;
};
