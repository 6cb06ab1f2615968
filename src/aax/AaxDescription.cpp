/*
 * Builds one component description for each main input and output pair that the processor accepts.
 * describeEffect creates a single plug-in instance, tries all 36 pairs of the six stem formats on
 * copies of its bus layout, and passes the accepted ones to createDescriptor. That function
 * declares the ports, fills a property map and finally registers the process procedure with it.
 * One table of stem formats and channel sets serves the lookups in both directions and the list of
 * candidates.
 */
#include "aax/AaxDescription.h"

#include "aax/JuceAAX_Processor.h"
#include "plugin/ARAFactoryConfig.h"

namespace AaxDescription
{
    namespace
    {
        // Ports of the description, in the wrapper's order.
        constexpr int32_t audioInputPort = 0, audioOutputPort = 1, bufferLengthPort = 2, dataInputPort = 3,
                          instancePort = 4, preparedPort = 5, meterPort = 6, sideChainPort = 7;
        // Counts the output buses after the main one, so buses 1 to 15 can become auxiliary stems.
        constexpr int32_t maxAuxOutputStems = 15;

        const std::pair<aax::StemFormat, juce::AudioChannelSet>& layoutAt (size_t i)
        {
            // Built on first use and kept, so the references handed out stay valid. The index is
            // not checked and must be below layoutCount.
            static const std::vector<std::pair<aax::StemFormat, juce::AudioChannelSet>> layouts {
                { aax::Stem::mono, juce::AudioChannelSet::mono() },
                { aax::Stem::stereo, juce::AudioChannelSet::stereo() },
                { aax::Stem::lcr, juce::AudioChannelSet::createLCR() },
                { aax::Stem::quad, juce::AudioChannelSet::quadraphonic() },
                { aax::Stem::fivePointZero, juce::AudioChannelSet::create5point0() },
                { aax::Stem::fivePointOne, juce::AudioChannelSet::create5point1() } };
            return layouts[i];
        }

        // Must equal the number of entries in the table: a larger count would read past its end, a
        // smaller one would hide the last formats from both lookups and from the candidates.
        constexpr size_t layoutCount = 6;
    }

    aax::StemFormat stemFormatFor (const juce::AudioChannelSet& channels)
    {
        // Compares whole channel sets, so a set with the right number of channels but other
        // speakers does not match.
        for (size_t i = 0; i < layoutCount; ++i)
            if (layoutAt (i).second == channels)
                return layoutAt (i).first;

        return aax::Stem::none;
    }

    // The reverse lookup. A format outside the table, Stem::none included, gives a disabled set.
    juce::AudioChannelSet channelSetFor (aax::StemFormat stem)
    {
        for (size_t i = 0; i < layoutCount; ++i)
            if (layoutAt (i).first == stem)
                return layoutAt (i).second;

        return juce::AudioChannelSet::disabled();
    }

    const std::vector<aax::StemFormat>& candidateStemFormats()
    {
        static const std::vector<aax::StemFormat> formats = []
        {
            std::vector<aax::StemFormat> all;
            for (size_t i = 0; i < layoutCount; ++i)
                all.push_back (layoutAt (i).first);
            return all;
        }();
        return formats;
    }

    // Declares ports 0 to 7 for every layout. Where a layout has no meters or no side chain,
    // private data takes that port, so the numbering is the same in all descriptions.
    void createDescriptor (aax::ComponentDescriptor& descriptor, const juce::AudioProcessor::BusesLayout& fullLayout,
                           juce::AudioProcessor& processor, std::vector<int32_t>& pluginIds, int32_t numMeters)
    {
        const auto mainInput = fullLayout.getMainInputChannelSet();
        const auto mainOutput = fullLayout.getMainOutputChannelSet();
        const auto inputStem = stemFormatFor (mainInput);
        const auto outputStem = stemFormatFor (mainOutput);

        descriptor.addAudioInput (audioInputPort);
        descriptor.addAudioOutput (audioOutputPort);
        descriptor.addAudioBufferLength (bufferLengthPort);
        descriptor.addDataInput (dataInputPort, static_cast<int32_t> (sizeof (int32_t)), true);
        descriptor.addPrivateData (instancePort, static_cast<int32_t> (sizeof (void*)));
        descriptor.addPrivateData (preparedPort, static_cast<int32_t> (sizeof (int32_t)));

        if (numMeters > 0)
        {
            std::vector<uint32_t> ids;
            // Meter ids are consecutive: three meters get the base code, the base plus 1 and the
            // base plus 2.
            for (int32_t i = 0; i < numMeters; ++i)
                ids.push_back (aax::fourCharCode ("Metr") + static_cast<uint32_t> (i));
            descriptor.addMeters (meterPort, std::move (ids));
        }
        else
        {
            descriptor.addPrivateData (meterPort, static_cast<int32_t> (sizeof (void*)));
        }

        auto& properties = descriptor.newPropertyMap();
        properties.addProperty (manufacturerId, aax::fourCharCode ("KRAW"));
        properties.addProperty (productId, aax::fourCharCode ("PELN"));
        properties.addProperty (60, 0);
        properties.addProperty (inputStemFormat, inputStem);
        properties.addProperty (outputStemFormat, outputStem);

        // The identifier depends on the main input and output pair; the false asks for the one
        // that is not for AudioSuite.
        const auto id = processor.getAAXPluginIDForMainBusConfig (mainInput, mainOutput, false);
        properties.addProperty (pluginId, id);
        pluginIds.push_back (id);

        // The first entry spells out the pair type, from which the type of the whole braced list
        // is deduced.
        for (const auto& [property, value] : { std::pair<int32_t, int64_t> { 304, 0 }, { 351, 1 }, { 352, 1 }, { 308, 1 },
                                                                              { 309, 1 }, { 306, 1 }, { 301, 1 } })
            properties.addProperty (property, value);

        // Hosts reach the document controllers through this one factory.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
        properties.addPointerProperty (araFactoryPointer, ARAFactoryConfig::factory());

        // The size is tested first, because bus 1 may not exist. Only a mono second input becomes
        // a side chain; a stereo or disabled one takes the else branch.
        if (fullLayout.inputBuses.size() > 1 && fullLayout.getChannelSet (true, 1) == juce::AudioChannelSet::mono())
        {
            descriptor.addSideChainInput (sideChainPort);
            properties.addProperty (sideChainStemFormat, 1);
        }
        else
        {
            descriptor.addPrivateData (sideChainPort, static_cast<int32_t> (sizeof (void*)));
        }

        // Bus 0 is the main output. The first disabled bus ends the loop, so with bus 1 stereo,
        // bus 2 disabled and bus 3 mono only bus 1 is added.
        for (int bus = 1; bus < fullLayout.outputBuses.size() && bus <= maxAuxOutputStems; ++bus)
        {
            const auto channels = fullLayout.getChannelSet (false, bus);
            if (channels.isDisabled())
                break;

            descriptor.addAuxOutputStem (processor.getBus (false, bus)->getName(), stemFormatFor (channels));
        }

        // Comes last, when the property map is complete.
        descriptor.addProcessProcedure (properties);
    }

    void describeEffect (aax::EffectDescription& description)
    {
        description.effectId = effectId;
        auto processor = JuceAAX_Processor::createPluginInstance();
        std::vector<int32_t> pluginIds;

        for (const auto input : candidateStemFormats())
            for (const auto output : candidateStemFormats())
            {
                // A copy, so the instance keeps its own layout. Only the two main buses are
                // replaced; side chain and auxiliary outputs stay as the instance has them.
                auto layout = processor->getBusesLayout();
                layout.getChannelSet (true, 0) = channelSetFor (input);
                layout.getChannelSet (false, 0) = channelSetFor (output);

                // A component descriptor is requested only after the check, so a refused pair
                // leaves no empty one behind.
                if (processor->checkBusesLayoutSupported (layout))
                    createDescriptor (description.newComponentDescriptor(), layout, *processor, pluginIds, 0);
            }
    }
}
