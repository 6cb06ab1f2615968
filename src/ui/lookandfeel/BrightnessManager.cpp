/*
 * Keeps one brightness value and turns fixed colours into the ones painted. Both public scaling
 * calls go through applyRule(), which asks colourFactor() for the current instance, so painting
 * also works before createInstance() and after deleteInstance(). A changed value is stored first
 * and then announced, so listeners that repaint read the new factor.
 */
#include "BrightnessManager.h"

#include <algorithm>

BrightnessManager* BrightnessManager::instance = nullptr;

namespace
{
    constexpr float factorOffset = 0.25f;
}

BrightnessManager::~BrightnessManager()
{
    // A manager that is not the registered one must leave the shared pointer alone when it dies.
    if (instance == this)
        instance = nullptr;
}

BrightnessManager* BrightnessManager::createInstance()
{
    if (instance == nullptr)
        instance = new BrightnessManager();
    return instance;
}

void BrightnessManager::deleteInstance()
{
    delete instance;
    instance = nullptr;
}

float BrightnessManager::colourFactor() noexcept
{
    return (instance != nullptr ? instance->brightness : defaultBrightness) + factorOffset;
}

juce::Colour BrightnessManager::applyRule (juce::Colour colour, juce::uint8 alpha) noexcept
{
    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
    colour.getHSB (hue, saturation, value);
    // With the default brightness the factor is 1.25: a value of 0.4 becomes 0.5, and 0.8 or more
    // ends at 1.
    return { hue, saturation, std::min (value * colourFactor(), 1.0f), alpha };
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
    sendSynchronousChangeMessage();
}
