#pragma once

#include "platform/aax/EffectParameters.h"
#include "platform/aax/VARABinding.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The AAX effect of one plug-in instance around the same processor the VST3 plug-in uses. In an
    ARA-capable host it takes the host's ARA binding at Initialize and, at EffectInit, binds the
    processor's ARA extension to the host's document controller with the roles the host gives it;
    elsewhere it runs as a plain AAX effect (the processor records what passes through it).
    Message thread. */
class JuceAAX_Processor : public aax::EffectParameters
{
public:
    JuceAAX_Processor();
    ~JuceAAX_Processor() override;

    aax::Result Initialize (aax::HostUnknown* host) override;
    aax::Result EffectInit() override;

    juce::AudioProcessor& getPluginInstance() const noexcept { return *pluginInstance; }
    ARA::ARADocumentControllerRef getDocumentControllerRef() const noexcept { return documentControllerRef; }
    ARA::ARAPlugInInstanceRoleFlags getAssignedRoles() const noexcept { return assignedRoles; }
    bool isPrepared() const noexcept { return prepared; }

    /** A plug-in instance made as the AAX wrapper makes one: the framework's wrapper type is AAX
        from here on, so the instance and everything it asks of its environment see AAX. */
    static std::unique_ptr<juce::AudioProcessor> createPluginInstance();

private:
    aax::Result bindToAra();
    aax::Result prepareEffect();

    std::unique_ptr<juce::AudioProcessor> pluginInstance = createPluginInstance();
    std::unique_ptr<aax::VARABinding> araBinding;
    ARA::ARADocumentControllerRef documentControllerRef = nullptr;
    ARA::ARAPlugInInstanceRoleFlags assignedRoles = 0;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (JuceAAX_Processor)
};
