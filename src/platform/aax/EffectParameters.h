#pragma once

#include "platform/aax/AaxTypes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace aax
{
    /** What a host tells an effect about the session: its rate and largest block. Offered under
        hostControllerInterfaceId. */
    class HostController
    {
    public:
        virtual ~HostController() = default;
        virtual double getSampleRate() const = 0;
        virtual int32_t getMaximumBlockSize() const = 0;
    };

    constexpr Uid hostControllerInterfaceId { 0x5E1F0A31, 0x4C2B, 0x4D0E, { 0x9A, 0x61, 0x2B, 0x7C, 0x10, 0x3D, 0x55, 0xE4 } };

    /** The effect object a host makes per instance: Initialize with the host's object, then
        EffectInit, then processing. The effect publishes its parameters here. */
    class EffectParameters
    {
    public:
        virtual ~EffectParameters() = default;

        /** Takes the host's controller; the base class's step of every effect's Initialize. */
        virtual Result Initialize (HostUnknown* host)
        {
            controller = host != nullptr ? static_cast<HostController*> (host->queryInterface (hostControllerInterfaceId)) : nullptr;
            return EffectInit();
        }

        virtual Result EffectInit() = 0;

        struct Parameter
        {
            juce::String id, name;
        };

        const std::vector<Parameter>& getParameters() const noexcept { return parameters; }

    protected:
        HostController* getController() const noexcept { return controller; }
        void addParameter (const juce::String& id, const juce::String& name) { parameters.push_back ({ id, name }); }

    private:
        HostController* controller = nullptr;
        std::vector<Parameter> parameters;
    };
}
