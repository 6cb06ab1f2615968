/*
 * Pins down how the brightness manager turns its setting into a colour factor, whom it tells of a
 * change and which components it tracks. The manager is one shared instance that may be absent,
 * and the static colour functions must work either way. A test therefore creates it when needed,
 * and the fixture deletes it afterwards so that the next test starts without one. Listeners and
 * components are held by pointer, so the tests remove them before they go out of scope.
 */
#include "ui/lookandfeel/BrightnessManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    class Brightness : public ::testing::Test
    {
    protected:
        void TearDown() override { BrightnessManager::deleteInstance(); }

        juce::ScopedJuceInitialiser_GUI juce;
    };

    // Input and expected results of one colour. The factor is brightness + 0.25, applied to the
    // colour channels: 0x28 is 40, which gives 30 (0x1e) at 0.5, 50 (0x32) at 1.0 and 70 (0x46) at
    // 1.5.
    struct RuleCase
    {
        float brightness;     // 0 for "no manager"
        juce::uint32 colour;
        juce::uint32 opaque;
        juce::uint32 alphaKept;
    };

    // Writes its number into a log shared with the other listeners, so one vector shows both who
    // was called and in which order.
    struct OrderListener : juce::ChangeListener
    {
        OrderListener (std::vector<int>& calls, int id) : log (calls), name (id) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { log.push_back (name); }
        std::vector<int>& log;
        int name;
    };
}

TEST_F (Brightness, TheColourRuleTable)
{
    // 0xf0 is 240, and 240 * 1.25 = 300 is held at 255. The opaque form sets alpha to ff even for
    // a fully transparent input, while the other form returns the alpha unchanged, also when it is
    // 0.
    const RuleCase cases[] = {
        { 0.0f, 0xff282828, 0xff323232, 0xff323232 },   // no manager: the default factor 1.25
        { 0.5f, 0xff282828, 0xff1e1e1e, 0xff1e1e1e },   // slider -50
        { 1.0f, 0xff282828, 0xff323232, 0xff323232 },   // default
        { 1.5f, 0xff282828, 0xff464646, 0xff464646 },   // slider +50
        { 1.0f, 0xfff0f0f0, 0xffffffff, 0xffffffff },   // light constants saturate at white
        { 1.5f, 0xfff0f0f0, 0xffffffff, 0xffffffff },
        { 0.5f, 0xff000000, 0xff000000, 0xff000000 },   // black stays black
        { 1.5f, 0xff000000, 0xff000000, 0xff000000 },
        { 1.0f, 0xbf282828, 0xff323232, 0xbf323232 },   // a partial alpha survives only the alpha-kept form
        { 1.0f, 0x00282828, 0xff323232, 0x00323232 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.colour) + " at " + juce::String (c.brightness));
        // Each row starts without a manager. Otherwise the row for "no manager" would use a
        // leftover one.
        BrightnessManager::deleteInstance();

        if (c.brightness > 0.0f)
            BrightnessManager::createInstance()->setBrightness (c.brightness);

        EXPECT_EQ (BrightnessManager::scaled (juce::Colour (c.colour)).getARGB(), c.opaque);
        EXPECT_EQ (BrightnessManager::scaledKeepingAlpha (juce::Colour (c.colour)).getARGB(), c.alphaKept);
    }
}

TEST_F (Brightness, HueAndSaturationOfATintStay)
{
    BrightnessManager::createInstance()->setBrightness (0.5f);
    // The channels 64, 96 and 160 become 48, 72 and 120. Their ratios stay the same, and with them
    // hue and saturation; the tolerances allow for rounding to whole channel values.
    const juce::Colour tint (0xff4060a0);
    const auto result = BrightnessManager::scaled (tint);

    EXPECT_NEAR (result.getHue(), tint.getHue(), 0.01f);
    EXPECT_NEAR (result.getSaturation(), tint.getSaturation(), 0.02f);
    // Brightness 0.5 scales by 0.75: the brightest channel 160 becomes 120.
    EXPECT_NEAR (result.getBrightness(), 120.0f / 255.0f, 1.0f / 255.0f);
}

TEST_F (Brightness, FactorIsBrightnessPlusAQuarterAndDefaultWithoutManager)
{
    EXPECT_EQ (BrightnessManager::colourFactor(), 1.25f);
    auto* manager = BrightnessManager::createInstance();
    EXPECT_EQ (manager->getBrightness(), 1.0f);
    EXPECT_EQ (BrightnessManager::colourFactor(), 1.25f);

    // A slider value of +30 becomes brightness 1.3 and so factor 1.55. Deleting the manager must
    // bring back 1.25 and not leave the last factor behind.
    manager->setBrightness (1.0f + 30.0f / 100.0f);
    EXPECT_FLOAT_EQ (BrightnessManager::colourFactor(), 1.55f);

    BrightnessManager::deleteInstance();
    EXPECT_EQ (BrightnessManager::colourFactor(), 1.25f);
}

TEST_F (Brightness, ListenersAreCalledAtOnceLastAddedFirstAndNotForAnEqualValue)
{
    auto* manager = BrightnessManager::createInstance();
    std::vector<int> calls;
    OrderListener first (calls, 1), second (calls, 2), third (calls, 3);
    manager->addChangeListener (&first);
    manager->addChangeListener (&second);
    manager->addChangeListener (&third);

    manager->setBrightness (0.8f);
    EXPECT_EQ (calls, (std::vector<int> { 3, 2, 1 })) << "synchronous, in the framework's order";

    calls.clear();
    manager->setBrightness (0.8f);
    // Flushes queued messages first, so a notice sent asynchronously would be caught here too.
    manager->dispatchPendingMessages();
    EXPECT_TRUE (calls.empty()) << "an equal value must change nothing";

    // A change message queued before is replaced by the synchronous call, not delivered twice.
    manager->sendChangeMessage();
    manager->repaintAll();
    manager->dispatchPendingMessages();
    EXPECT_EQ (calls, (std::vector<int> { 3, 2, 1 }));

    // The manager lives until TearDown, longer than these local listeners, so it must not keep
    // pointers to them.
    for (auto* listener : { &first, &second, &third })
        manager->removeChangeListener (listener);
}

TEST_F (Brightness, ComponentsRegisterOnceAndOnlyWhileAManagerExists)
{
    juce::Component window;
    BrightnessManager::registerComponent (&window);
    EXPECT_FALSE (BrightnessManager::isRegistered (&window));

    BrightnessManager::createInstance();
    BrightnessManager::registerComponent (&window);
    // Registering twice counts once: the single unregister call at the end is enough to remove the
    // window.
    BrightnessManager::registerComponent (&window);
    EXPECT_TRUE (BrightnessManager::isRegistered (&window));

    BrightnessManager::getInstance()->setBrightness (1.2f);   // repaints a component without a peer harmlessly

    juce::Component other;
    // Unregistering a component that was never registered has no effect on the others.
    BrightnessManager::unregisterComponent (&other);
    EXPECT_TRUE (BrightnessManager::isRegistered (&window));

    BrightnessManager::unregisterComponent (&window);
    EXPECT_FALSE (BrightnessManager::isRegistered (&window));
}
