#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The user's interface brightness and the rule every own paint routine applies to its fixed
    colours: the HSB brightness times colourFactor(), capped at 1, hue and saturation kept.
    One instance per process; while there is none the factor is the default one. Message thread. */
class BrightnessManager : public juce::ChangeBroadcaster
{
public:
    BrightnessManager() = default;
    ~BrightnessManager() override;

    static BrightnessManager* createInstance();
    static void deleteInstance();
    static BrightnessManager* getInstance() noexcept { return instance; }

    /** brightness + 0.25; the default factor without an instance. */
    static float colourFactor() noexcept;

    /** The rule with the result opaque. */
    static juce::Colour scaled (juce::Colour colour) noexcept;

    /** The rule keeping the colour's own alpha. */
    static juce::Colour scaledKeepingAlpha (juce::Colour colour) noexcept;

    void setBrightness (float newBrightness);
    float getBrightness() const noexcept { return brightness; }

    static constexpr float defaultBrightness = 1.0f;

private:
    static juce::Colour applyRule (juce::Colour colour, juce::uint8 alpha) noexcept;

    float brightness = defaultBrightness;

    static BrightnessManager* instance;

    JUCE_DECLARE_NON_COPYABLE (BrightnessManager)
};
