#pragma once

#include "platform/aax/AaxTypes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace aax
{
    /** A channel layout as the host names it: a layout index and the channel count. */
    using StemFormat = uint32_t;

    constexpr StemFormat stemFormat (uint16_t layoutIndex, uint16_t channels) noexcept
    {
        return (static_cast<uint32_t> (layoutIndex) << 16) | channels;
    }

    namespace Stem
    {
        constexpr StemFormat none = stemFormat (0xffff, 0);
        constexpr StemFormat mono = stemFormat (0, 1);
        constexpr StemFormat stereo = stemFormat (1, 2);
        constexpr StemFormat lcr = stemFormat (2, 3);
        constexpr StemFormat quad = stemFormat (4, 4);
        constexpr StemFormat fivePointZero = stemFormat (5, 5);
        constexpr StemFormat fivePointOne = stemFormat (6, 6);
    }

    /** The properties of one description, in the order they were added. */
    class PropertyMap
    {
    public:
        struct Entry
        {
            int32_t id = 0;
            int64_t value = 0;
            const void* pointer = nullptr;
            bool isPointer = false;
        };

        void addProperty (int32_t id, int64_t value)              { entries.push_back ({ id, value, nullptr, false }); }
        void addPointerProperty (int32_t id, const void* pointer) { entries.push_back ({ id, 0, pointer, true }); }

        const std::vector<Entry>& getEntries() const noexcept { return entries; }
        std::optional<int64_t> findValue (int32_t id) const;
        const void* findPointer (int32_t id) const;

    private:
        std::vector<Entry> entries;
    };

    /** One component description of an effect, as the host reads it: its ports in order, its
        property maps and the process procedures registered with them. */
    class ComponentDescriptor
    {
    public:
        enum class FieldKind { audioInput, audioOutput, audioBufferLength, dataInput, privateData, meters,
                               sideChainInput, auxOutputStem };

        struct Field
        {
            Field (FieldKind k, int32_t p = 0, int32_t s = 0) : kind (k), port (p), size (s) {}

            FieldKind kind;
            int32_t port = 0;
            int32_t size = 0;                  // bytes of data ports and private data
            bool buffered = false;
            std::vector<uint32_t> meterIds;
            juce::String name;                 // aux output stems
            StemFormat stem = Stem::none;
        };

        void addAudioInput (int32_t port)                   { fields.push_back ({ FieldKind::audioInput, port }); }
        void addAudioOutput (int32_t port)                  { fields.push_back ({ FieldKind::audioOutput, port }); }
        void addAudioBufferLength (int32_t port)            { fields.push_back ({ FieldKind::audioBufferLength, port }); }
        void addSideChainInput (int32_t port)               { fields.push_back ({ FieldKind::sideChainInput, port }); }
        void addDataInput (int32_t port, int32_t size, bool buffered);
        void addPrivateData (int32_t port, int32_t size);
        void addMeters (int32_t port, std::vector<uint32_t> ids);
        void addAuxOutputStem (const juce::String& name, StemFormat stem);

        /** A new map the descriptor owns. */
        PropertyMap& newPropertyMap();

        /** Registers the effect's process procedure with one of this descriptor's maps. */
        void addProcessProcedure (const PropertyMap& properties) { processProcedures.push_back (&properties); }

        const std::vector<Field>& getFields() const noexcept                       { return fields; }
        const std::vector<const PropertyMap*>& getProcessProcedures() const noexcept { return processProcedures; }

    private:
        std::vector<Field> fields;
        std::vector<std::unique_ptr<PropertyMap>> maps;
        std::vector<const PropertyMap*> processProcedures;
    };

    /** Everything an effect describes to the host: its identifier and one component description
        per accepted pair of main stem formats. */
    class EffectDescription
    {
    public:
        juce::String effectId;

        ComponentDescriptor& newComponentDescriptor();
        const std::vector<std::unique_ptr<ComponentDescriptor>>& getDescriptors() const noexcept { return descriptors; }

    private:
        std::vector<std::unique_ptr<ComponentDescriptor>> descriptors;
    };
}
