/*
 * Checks how an instance's base takes over what the host reports about its track: name, colour,
 * identifier and loop. Each test calls createPluginBaseIfNeeded before it uses getPluginBase, then
 * reads the outcome from the base or its editor's session. Tempo maps live outside the instances
 * under an owner key, so the tests that fill one reset it before they end.
 */
#include "platform/HostEnvironment.h"
#include "plugin/HostIdentifierMap.h"
#include "plugin/PluginBase.h"
#include "plugin/PluginProcessor.h"
#include "support/TemporaryHome.h"
#include "ui/editor/MainComponent.h"

#include "model/HostTempoMap.h"

#include <gtest/gtest.h>

namespace
{
    using Host = HostEnvironment::HostType;
    using Wrapper = HostEnvironment::WrapperType;

    class PluginBaseTest : public ::testing::Test
    {
    protected:
        // Declared first, so JUCE is initialised before the temporary home is made and shut down
        // after it is gone.
        juce::ScopedJuceInitialiser_GUI juce;
        TemporaryHome home;
    };
}

TEST_F (PluginBaseTest, EmptyTrackNamesClearOnlyInLogicAndGarageBand)
{
    struct Case { Host host; juce::String given, kept; };
    const Case cases[] = {
        { Host::UnknownHost,       "",       "Vocals" },
        { Host::AppleLogic,        "",       "" },
        { Host::AppleGarageBand,   "",       "" },
        { Host::SteinbergCubase10, "Lead",   "Lead" },
    };

    for (const auto& c : cases)
    {
        // In force before the processor is built and until after it is destroyed, as locals go in
        // reverse order.
        const HostEnvironment::ScopedOverride environment ({ c.host, Wrapper::wrapperType_VST3 });
        PluginProcessor processor;
        processor.createPluginBaseIfNeeded();
        auto& base = *processor.getPluginBase();

        // Gives the second call something to clear; from an empty name, keeping and clearing would
        // look the same.
        base.setHostTrackName ("Vocals");
        base.setHostTrackName (c.given);
        EXPECT_EQ (base.getHostTrackName(), c.kept) << c.given;
    }
}

TEST_F (PluginBaseTest, InstancesWithTheSameTrackIdentifierShareOneOwnerKeyAndItsTempoMap)
{
    PluginProcessor first, second;
    first.createPluginBaseIfNeeded();
    second.createPluginBaseIfNeeded();
    auto& a = *first.getPluginBase();
    auto& b = *second.getPluginBase();
    EXPECT_EQ (a.getOwnerKey(), nullptr);   // no identifier yet: the null key

    // Stored under the null key while the base has no identifier. At 60 BPM two beats last 2.0 s,
    // which is checked below under the new key.
    HostTempoMap::replaceRange (nullptr, { { 0.0, 0.0, 60.0, 4, 4, false } });
    a.setHostTrackIdentifier ("track-7");
    const auto* key = HostIdentifierMap::ownerKeyFor ("track-7");
    EXPECT_EQ (a.getOwnerKey(), key);
    EXPECT_EQ (a.getEditor().getSession().ownerKey, key);
    EXPECT_EQ (beatsToSeconds (key, 2.0), 2.0);   // the 60 BPM map went with it

    // Neither repeating the identifier nor sending an empty one may change the key.
    const auto* before = a.getOwnerKey();
    a.setHostTrackIdentifier ("track-7");
    a.setHostTrackIdentifier ("");
    EXPECT_EQ (a.getOwnerKey(), before);

    b.setHostTrackIdentifier ("track-7");
    EXPECT_EQ (b.getOwnerKey(), key);
    EXPECT_EQ (beatsToSeconds (b.getOwnerKey(), 2.0), 2.0);

    resetTempoMap (nullptr);
    resetTempoMap (key);
}

TEST_F (PluginBaseTest, PendingLoopIsConvertedAgainWithTheChangedTempo)
{
    PluginProcessor processor;
    processor.createPluginBaseIfNeeded();
    auto& base = *processor.getPluginBase();
    resetTempoMap (nullptr);

    HostTempoMap::replaceRange (nullptr, { { 0.0, 0.0, 120.0, 4, 4, false } });
    // The loop is given in beats: at 120 BPM a beat lasts 0.5 s, so beats 4 to 8 become 2 to 4 s.
    base.setHostLoop (4.0, 8.0, true);
    EXPECT_FLOAT_EQ (base.loopEndSeconds.load(), 4.0f);

    // At 60 BPM the same beats become 4 to 8 s. The second entry starts at 100, far behind the
    // loop, and changes only the metre.
    HostTempoMap::replaceRange (nullptr, { { 0.0, 0.0, 60.0, 4, 4, false }, { 100.0, 100.0, 60.0, 3, 4, false } });
    base.applyPendingHostLoop();
    EXPECT_FLOAT_EQ (base.loopStartSeconds.load(), 4.0f);
    EXPECT_FLOAT_EQ (base.loopEndSeconds.load(), 8.0f);
    // This value stays in beats; it equals the start in seconds only because a beat now lasts 1 s.
    EXPECT_EQ (base.hostLoopStart.load(), 4.0);
    EXPECT_FLOAT_EQ (base.getEditor().getSession().hostTransport.loopEnd.load(), 8.0f);

    resetTempoMap (nullptr);
}

TEST_F (PluginBaseTest, TrackPropertiesReachTheBaseOnceItExists)
{
    PluginProcessor processor;
    juce::AudioProcessor::TrackProperties properties;
    properties.name = "Before";
    properties.colour = juce::Colour (0xff102030);
    // No base exists yet, so the processor has to hold the properties until one is created.
    processor.updateTrackProperties (properties);

    processor.createPluginBaseIfNeeded();
    auto& base = *processor.getPluginBase();
    EXPECT_EQ (base.getHostTrackName(), "Before");
    EXPECT_EQ (base.hostTrackColour.load(), 0xff102030u);

    properties.name = "After";
    properties.colour = juce::Colour (0x00ffffff);   // no alpha: kept
    processor.updateTrackProperties (properties);
    EXPECT_EQ (base.getHostTrackName(), "After");
    EXPECT_EQ (base.hostTrackColour.load(), 0xff102030u);
}
