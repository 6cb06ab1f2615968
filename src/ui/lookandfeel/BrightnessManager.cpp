#include "BrightnessManager.h"

#include <algorithm>

BrightnessManager* BrightnessManager::instance = nullptr;

namespace
{
    // Even the default setting draws the constants a little lighter than their raw values.
    constexpr float factorOffset = 0.25f;
}

BrightnessManager::~BrightnessManager() = default;

BrightnessManager* BrightnessManager::createInstance()
{
    if (instance == nullptr)
        instance = new BrightnessManager();

    return instance;
}

void BrightnessManager::deleteInstance()
{
    delete std::exchange (instance, nullptr);
}

float BrightnessManager::colourFactor() noexcept
{
    return (instance != nullptr ? instance->brightness : defaultBrightness) + factorOffset;
}

juce::Colour BrightnessManager::applyRule (juce::Colour colour, juce::uint8 alpha) noexcept
{
    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
    colour.getHSB (hue, saturation, value);
    const auto newValue = std::min (value * colourFactor(), 1.0f);
    return { hue, saturation, newValue, alpha };
}

juce::Colour BrightnessManager::scaled (juce::Colour colour) noexcept
{
    return applyRule (colour, 0xff);
}

juce::Colour BrightnessManager::scaledKeepingAlpha (juce::Colour colour) noexcept
{
    return applyRule (colour, colour.getAlpha());
}

void BrightnessManager::setBrightness (float newBrightness)
{
    if (newBrightness == brightness)
        return;

    brightness = newBrightness;
    repaintAll();
}

void BrightnessManager::repaintAll()
{
    for (auto* component : registeredComponents)
        component->repaint();

    // Listeners redraw their cached images now; a change message still queued is dropped.
    sendSynchronousChangeMessage();
}

void BrightnessManager::registerComponent (juce::Component* component)
{
    if (instance != nullptr && component != nullptr)
        instance->registeredComponents.insert (component);
}

void BrightnessManager::unregisterComponent (juce::Component* component)
{
    if (instance != nullptr)
        instance->registeredComponents.erase (component);
}

bool BrightnessManager::isRegistered (juce::Component* component)
{
    return instance != nullptr && instance->registeredComponents.count (component) > 0;
}
