/*
 * Connects an AAX effect to the audio processor behind it. Initialize creates the ARA binding from
 * the host's interface, and EffectInit uses it to bind the processor to a document controller
 * before preparing it for playback. A host without ARA roles skips the binding and still gets a
 * prepared effect, while a binding error ends EffectInit early.
 */
#include "aax/JuceAAX_Processor.h"

#include "model/EngineGeometry.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

std::unique_ptr<juce::AudioProcessor> JuceAAX_Processor::createPluginInstance()
{
    // Both types are set before the filter is created, because a processor takes its wrapper type
    // in its constructor. The caller owns the result.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    return std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
}

JuceAAX_Processor::JuceAAX_Processor() = default;

JuceAAX_Processor::~JuceAAX_Processor()
{
    // The instance goes first: unbinding its extension still talks to the controller, and the
    // binding releases the host's interface.
    pluginInstance.reset();
    araBinding.reset();
}

aax::Result JuceAAX_Processor::Initialize (aax::HostUnknown* host)
{
    araBinding = std::make_unique<aax::VARABinding> (host);
    return aax::EffectParameters::Initialize (host);
}

aax::Result JuceAAX_Processor::EffectInit()
{
    if (araBinding != nullptr)
        if (const auto result = bindToAra(); result != aax::success)
            return result;

    return prepareEffect();
}

aax::Result JuceAAX_Processor::bindToAra()
{
    // Without an ARA host (no interface, or the roles call fails) or without roles, the effect
    // initialises as a plain one.
    ARA::ARAPlugInInstanceRoleFlags knownRoles = 0;

    if (araBinding->getRoles (knownRoles, assignedRoles) != aax::success)
        return aax::success;

    constexpr ARA::ARAPlugInInstanceRoleFlags allRoles = ARA::kARAPlaybackRendererRole | ARA::kARAEditorRendererRole
                                                       | ARA::kARAEditorViewRole;
    // Drops role bits outside these three; if none is left, the effect counts as having no roles.
    assignedRoles &= allRoles;

    if (assignedRoles == 0)
        return aax::success;

    if (const auto result = araBinding->getDocumentController (documentControllerRef); result != aax::success)
        return result;

    auto* extension = dynamic_cast<ARA::PlugIn::PlugInExtension*> (pluginInstance.get());

    if (extension == nullptr || extension->isBoundToARA() || documentControllerRef == nullptr)
        return aax::errorNullObject;

    // A host that assigns a role it says it does not know still gets it.
    const auto* instance = extension->bindToARA (documentControllerRef, (knownRoles | assignedRoles) & allRoles, assignedRoles);

    if (instance == nullptr)
        return aax::errorNullObject;

    return araBinding->bind (*instance);
}

aax::Result JuceAAX_Processor::prepareEffect()
{
    const auto* host = getController();
    // Without a controller, the default rate and a block of 1024 are used.
    const auto sampleRate = host != nullptr ? host->getSampleRate() : EngineGeometry::defaultSampleRate;
    const auto blockSize = host != nullptr ? host->getMaximumBlockSize() : 1024;

    // Written as a negated comparison so that a NaN rate is refused as well.
    if (! (sampleRate > 0.0) || blockSize <= 0)
        return aax::errorNullObject;

    // Set first, so that code in prepareToPlay already reads the new rate and block size from the
    // processor.
    pluginInstance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    pluginInstance->prepareToPlay (sampleRate, blockSize);
    prepared = true;

    // Parameters without a string ID are skipped, and names are requested with at most 64
    // characters.
    for (auto* parameter : pluginInstance->getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            addParameter (withId->getParameterID(), withId->getName (64));

    return aax::success;
}
