#pragma once

#include "platform/aax/ComponentDescriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

/** How the AAX effect describes itself to a host: one component description per pair of main
    input and output stem formats the processor accepts, each publishing the plug-in's ARA
    factory so that an ARA-capable host can make its document controllers through it. */
namespace AaxDescription
{
    constexpr const char* effectId = "com.pelinor.pelinor";

    /** The property identifiers the descriptions carry. */
    enum Property : int32_t
    {
        manufacturerId = 11,
        productId = 12,
        pluginId = 13,
        inputStemFormat = 51,
        outputStemFormat = 52,
        araFactoryPointer = 9000,
        sideChainStemFormat = 116
    };

    /** The host's name for a channel layout; Stem::none for one it has no name for. */
    aax::StemFormat stemFormatFor (const juce::AudioChannelSet& channels);
    juce::AudioChannelSet channelSetFor (aax::StemFormat stem);

    /** The main stem formats the description step tries, in order. */
    const std::vector<aax::StemFormat>& candidateStemFormats();

    /** One component description for the layout; its plug-in identifier is appended to pluginIds. */
    void createDescriptor (aax::ComponentDescriptor& descriptor, const juce::AudioProcessor::BusesLayout& fullLayout,
                           juce::AudioProcessor& processor, std::vector<int32_t>& pluginIds, int32_t numMeters);

    /** The whole description: every accepted pair of candidate main stem formats. */
    void describeEffect (aax::EffectDescription& description);
}
