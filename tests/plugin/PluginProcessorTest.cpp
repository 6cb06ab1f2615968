/*
 * Tests the processor from the host's side: bus layouts, parameters, defaults, track properties
 * and change notifications, along with the HostEnvironment values that steer them. An environment
 * is either passed in directly or put in force by a ScopedOverride until its scope ends. Where a
 * processor depends on it, the override is created first, because the parameter list already
 * differs once the processor is constructed. Tests that build processors use the fixture for JUCE
 * and a temporary home; the others work on plain values.
 */
#include "platform/HostEnvironment.h"
#include "plugin/PluginBase.h"
#include "plugin/PluginProcessor.h"
#include "plugin/SharedObjects.h"
#include "support/TemporaryHome.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using Host = HostEnvironment::HostType;
    using Wrapper = HostEnvironment::WrapperType;
    using Set = juce::AudioChannelSet;

    // The unknown host keeps host-specific rules out of the VST3 cases.
    const HostEnvironment vst3 { Host::UnknownHost, Wrapper::wrapperType_VST3 };
    const HostEnvironment aax { Host::AvidProTools, Wrapper::wrapperType_AAX };

    juce::AudioProcessor::BusesLayout layoutOf (const Set& input, const Set& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        return layout;
    }

    class Processor : public ::testing::Test
    {
    protected:
        // Must come before the home, so that JUCE is up first and goes down last; processors are
        // locals of the test bodies and end before both.
        juce::ScopedJuceInitialiser_GUI juce;
        TemporaryHome home;
    };
}

TEST (HostEnvironment, NamedHostsAndWrappersAreRecognisedByName)
{
    struct Case { Host host; Wrapper wrapper; bool logic, steinberg, isAax; };
    // WaveLab carries the Steinberg prefix but is expected not to count as a Steinberg host,
    // unlike the Cubase and Nuendo rows. Logic and GarageBand share one flag.
    const Case cases[] = {
        { Host::AppleLogic,             Wrapper::wrapperType_AudioUnit, true,  false, false },
        { Host::AppleGarageBand,        Wrapper::wrapperType_AudioUnit, true,  false, false },
        { Host::SteinbergCubase4,       Wrapper::wrapperType_VST3,      false, true,  false },
        { Host::SteinbergCubaseGeneric, Wrapper::wrapperType_VST3,      false, true,  false },
        { Host::SteinbergNuendoGeneric, Wrapper::wrapperType_VST3,      false, true,  false },
        { Host::SteinbergWavelab8,      Wrapper::wrapperType_VST3,      false, false, false },
        { Host::StudioOne,              Wrapper::wrapperType_VST3,      false, false, false },
        { Host::AvidProTools,           Wrapper::wrapperType_AAX,       false, false, true  },
        { Host::UnknownHost,            Wrapper::wrapperType_Standalone, false, false, false },
    };

    for (const auto& c : cases)
    {
        const HostEnvironment environment { c.host, c.wrapper };
        // Names the failing row by its host number, since all rows run through the same three
        // checks.
        SCOPED_TRACE ((int) c.host);
        EXPECT_EQ (environment.isLogicOrGarageBand(), c.logic);
        EXPECT_EQ (environment.isSteinbergHost(), c.steinberg);
        EXPECT_EQ (environment.isAax(), c.isAax);
    }
}

TEST (HostEnvironment, AnOverrideHoldsForItsScopeAndNests)
{
    // Read before any override, so the last check works whatever environment the test program
    // itself runs in.
    const auto detected = HostEnvironment::current();
    {
        const HostEnvironment::ScopedOverride outer (aax);
        EXPECT_TRUE (HostEnvironment::current().isAax());
        {
            const HostEnvironment::ScopedOverride inner ({ Host::AppleLogic, Wrapper::wrapperType_AudioUnit });
            EXPECT_TRUE (HostEnvironment::current().isLogicOrGarageBand());
        }
        // Ending the inner override must bring back the outer one, not the detected environment.
        EXPECT_EQ (HostEnvironment::current().hostType, Host::AvidProTools);
    }
    EXPECT_EQ (HostEnvironment::current().wrapperType, detected.wrapperType);
}

TEST (PluginProcessorLayouts, OutputMustBeMonoOrStereoAndUnderAaxMatchTheInput)
{
    struct Case { Set input, output; bool underVst3, underAax; };
    // Matching buses alone are not enough: LCR to LCR is refused under AAX too, because the output
    // is neither mono nor stereo. Mono to stereo passes the output rule, so it is accepted under
    // VST3 and fails only the AAX rule of equal input and output. A disabled output is refused in
    // both.
    const Case cases[] = {
        { Set::mono(),       Set::mono(),        true,  true  },
        { Set::stereo(),     Set::stereo(),      true,  true  },
        { Set::mono(),       Set::stereo(),      true,  false },
        { Set::stereo(),     Set::mono(),        true,  false },
        { Set::stereo(),     Set::createLCR(),   false, false },
        { Set::createLCR(),  Set::createLCR(),   false, false },
        { Set::stereo(),     Set::quadraphonic(), false, false },
        { Set::disabled(),   Set::disabled(),    false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getDescription() + " -> " + c.output.getDescription());
        // The environment is an argument here, so neither an override nor a processor instance is
        // needed.
        EXPECT_EQ (PluginProcessor::supportsLayout (layoutOf (c.input, c.output), vst3), c.underVst3);
        EXPECT_EQ (PluginProcessor::supportsLayout (layoutOf (c.input, c.output), aax), c.underAax);
    }
}

TEST_F (Processor, HoldsTheSharedObjectsForItsWholeLife)
{
    // Compared as a difference, so the test does not depend on references held elsewhere. Two
    // processors must add two, and leaving the block must give both back.
    const auto before = SharedObjects::referenceCount();
    {
        PluginProcessor first;
        PluginProcessor second;
        EXPECT_EQ (SharedObjects::referenceCount(), before + 2);
    }
    EXPECT_EQ (SharedObjects::referenceCount(), before);
}

TEST_F (Processor, HasNoParameterUnderVst3AndTheSaveNotificationParameterUnderAax)
{
    {
        // The block ends this processor and its override before the AAX pair below is created.
        const HostEnvironment::ScopedOverride environment (vst3);
        PluginProcessor processor;
        EXPECT_TRUE (processor.getParameters().isEmpty());
        EXPECT_EQ (processor.getSaveNotificationParameter(), nullptr);
    }

    const HostEnvironment::ScopedOverride environment (aax);
    PluginProcessor processor;
    // These two checks are assertions because the lines after them dereference the parameter,
    // which is null outside AAX.
    ASSERT_EQ (processor.getParameters().size(), 1);
    auto* parameter = processor.getSaveNotificationParameter();
    ASSERT_NE (parameter, nullptr);
    EXPECT_EQ (parameter->getParameterID(), "saveNotificationDummy");
    EXPECT_EQ (parameter->getName (100), "Save Notification Dummy");
    EXPECT_EQ (parameter->range.start, 0.0f);
    EXPECT_EQ (parameter->range.end, 1.0f);
    // In a JUCE range an interval of 0 means continuous values, with no snapping to steps.
    EXPECT_EQ (parameter->range.interval, 0.0f);
    EXPECT_EQ (parameter->get(), 0.0f);
    EXPECT_EQ (parameter->getLabel(), "");
    EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
}

TEST_F (Processor, ReportsItsNameBusesAndDefaults)
{
    PluginProcessor processor;
    EXPECT_EQ (processor.getName(), "Pelinor");
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_EQ (processor.getChannelLayoutOfBus (false, 0), Set::stereo());
    // Before prepareToPlay the getters answer with 44100 Hz and 1024 samples; the call further
    // down replaces both.
    EXPECT_EQ (processor.getPreparedSampleRate(), 44100.0);
    EXPECT_EQ (processor.getPreparedBlockSize(), 1024);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    processor.prepareToPlay (96000.0, 64);
    EXPECT_EQ (processor.getPreparedSampleRate(), 96000.0);
    EXPECT_EQ (processor.getPreparedBlockSize(), 64);
}

TEST_F (Processor, TrackPropertiesWithoutContentChangeNothing)
{
    PluginProcessor processor;
    processor.updateTrackProperties ({ "Lead Vocal", juce::Colour (0xff336699) });

    // An empty name and a colour with alpha 0 both count as not given, so the earlier values stay.
    processor.updateTrackProperties ({ {}, juce::Colour (0x00ffffff) });
    EXPECT_EQ (processor.getHostTrackName(), "Lead Vocal");
    EXPECT_EQ (processor.getHostTrackColour(), 0xff336699u);
    // No index was ever passed in, and -1 stands for that.
    EXPECT_EQ (processor.getHostTrackIndex(), -1);

    // Partial alpha is enough for a colour to count: 0x80 is accepted and stored unchanged.
    processor.updateTrackProperties ({ "Backing", juce::Colour (0x80102030) });
    EXPECT_EQ (processor.getHostTrackName(), "Backing");
    EXPECT_EQ (processor.getHostTrackColour(), 0x80102030u);
}

// An edit of a plain instance reaches the host: under AAX as a flip of the save-notification
// parameter each time, elsewhere as a change with every change detail set.
TEST_F (Processor, AContentChangeOfAPlainInstanceTellsTheHost)
{
    // Stands in for the host and records both ways of being told: parameter values in order, and
    // general change messages.
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override   { values.push_back (value); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Adds 1 only if all four flags are set, so a message with fewer details is missed and
            // the expected count of 3 fails.
            allDetails += details.latencyChanged && details.parameterInfoChanged && details.programChanged
                          && details.nonParameterStateChanged ? 1 : 0;
        }

        std::vector<float> values;
        int allDetails = 0;
    };

    for (const auto* environment : { &vst3, &aax })
    {
        SCOPED_TRACE (environment->isAax() ? "AAX" : "VST3");
        const HostEnvironment::ScopedOverride scoped (*environment);
        PluginProcessor processor;
        processor.createPluginBaseIfNeeded();
        ASSERT_NE (processor.getPluginBase(), nullptr);

        Listener host;
        // Added after the base was created, so notifications sent during creation are not
        // recorded.
        processor.addListener (&host);
        auto& editor = processor.getPluginBase()->getEditor();

        // Three edits, an odd number, show that the parameter flips back and forth and is not
        // merely set once.
        for (int edit = 0; edit < 3; ++edit)
            editor.getSession().notifyContentChanged (-1, true);

        if (environment->isAax())
        {
            // The parameter starts at 0, so the flips give 1, 0, 1. Each edit changes the value,
            // which is what makes it visible to the host.
            EXPECT_EQ (host.values, (std::vector<float> { 1.0f, 0.0f, 1.0f }));
            EXPECT_EQ (host.allDetails, 0);
        }
        else
        {
            EXPECT_TRUE (host.values.empty());
            EXPECT_EQ (host.allDetails, 3);
        }

        EXPECT_TRUE (editor.getSession().isModified());
        // The listener is declared after the processor and destroyed before it, so it has to be
        // removed while it still exists.
        processor.removeListener (&host);
    }
}

// Where the host gives no track index (Logic, GarageBand, AAX) a new instance's base takes the
// largest order value among the open editors; elsewhere the host's index, when it gave one.
TEST_F (Processor, ANewBaseTakesTheLargestTrackOrderWhereTheHostGivesNoIndex)
{
    const HostEnvironment logic { Host::AppleLogic, Wrapper::wrapperType_AudioUnit };

    for (const auto* environment : { &logic, &aax, &vst3 })
    {
        const HostEnvironment::ScopedOverride scoped (*environment);
        // Both processors live for one pass of the loop, so the order value 6 cannot carry over
        // into the next environment.
        PluginProcessor first;
        first.createPluginBaseIfNeeded();
        ASSERT_NE (first.getPluginBase(), nullptr);
        // Set by hand in place of a host. The first instance stays alive, so its editor is among
        // the open ones when the second base is created.
        first.getPluginBase()->hostTrackIndex = 6;

        PluginProcessor second;
        second.createPluginBaseIfNeeded();
        ASSERT_NE (second.getPluginBase(), nullptr);
        // Under VST3 the value 6 of the other instance is ignored and, as no index was given, -1
        // remains. Logic and AAX take over the 6.
        EXPECT_EQ (second.getPluginBase()->hostTrackIndex.load(), environment == &vst3 ? -1 : 6);
    }
}
