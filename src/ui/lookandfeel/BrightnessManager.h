#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

/** The user's interface brightness and the rule every own paint routine applies to its fixed
    colours: the HSB brightness times colourFactor(), capped at 1, hue and saturation kept.

    One instance per process (made and deleted with the process-wide objects); while there is none
    the factor is the default one. It repaints the registered top-level components when the
    brightness changes and tells its change listeners at once, on the calling thread, so that
    views caching rendered images redraw them in the same step. Message thread only. */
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

    /** The rule with the result opaque (the callers' constants are opaque). */
    static juce::Colour scaled (juce::Colour colour) noexcept;

    /** The rule keeping the colour's own alpha (colour identifiers, partial alphas). */
    static juce::Colour scaledKeepingAlpha (juce::Colour colour) noexcept;

    /** Stores a different value and repaints everything; an equal value changes nothing. */
    void setBrightness (float newBrightness);
    float getBrightness() const noexcept { return brightness; }

    /** Repaints every registered component, then calls every change listener synchronously. */
    void repaintAll();

    /** Both do nothing without an instance; unregistering an unknown component does nothing. */
    static void registerComponent (juce::Component* component);
    static void unregisterComponent (juce::Component* component);

    static bool isRegistered (juce::Component* component);

    static constexpr float defaultBrightness = 1.0f;

private:
    static juce::Colour applyRule (juce::Colour colour, juce::uint8 alpha) noexcept;

    float brightness = defaultBrightness;
    std::set<juce::Component*> registeredComponents;

    static BrightnessManager* instance;

    JUCE_DECLARE_NON_COPYABLE (BrightnessManager)
};
