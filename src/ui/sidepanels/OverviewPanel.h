#pragma once

#include "ui/lookandfeel/BrightnessManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/** The overview of the whole track. So far its framed area and the notices the editor sends it. */
class OverviewPanel : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat().reduced (0.5f);
        g.setColour (BrightnessManager::scaled (juce::Colour (backgroundColour)));
        g.fillRoundedRectangle (area, cornerRadius);
        g.setColour (BrightnessManager::scaled (juce::Colour (outlineColour)));
        g.drawRoundedRectangle (area, cornerRadius, 1.0f);
    }

    /** The track panel moved or resized. */
    void trackPanelMoved()   { ++trackPanelMoves; repaint(); }

    int32_t trackPanelMoves = 0;

    static constexpr juce::uint32 backgroundColour = 0xff35506a;
    static constexpr juce::uint32 outlineColour = 0xff808080;
    static constexpr float cornerRadius = 4.0f;
};
