/*
 * Builds in memory the description of an effect: it owns component descriptors, and each of these
 * owns its fields and property maps. Maps and descriptors are held through unique_ptr, so a
 * reference handed out here stays valid while more are added. The list of process procedures
 * depends on this, because it stores the addresses of maps.
 */
#include "platform/aax/ComponentDescriptor.h"

namespace aax
{
    // The first matching entry wins. A pointer entry under the same id is skipped, so nullopt does
    // not prove the id is absent.
    std::optional<int64_t> PropertyMap::findValue (int32_t id) const
    {
        for (const auto& e : entries)
            if (e.id == id && ! e.isPointer)
                return e.value;

        return std::nullopt;
    }

    // Null means either no pointer entry with this id or one that stores null.
    const void* PropertyMap::findPointer (int32_t id) const
    {
        for (const auto& e : entries)
            if (e.id == id && e.isPointer)
                return e.pointer;

        return nullptr;
    }

    void ComponentDescriptor::addDataInput (int32_t port, int32_t size, bool buffered)
    {
        Field f { FieldKind::dataInput, port, size };
        f.buffered = buffered;
        fields.push_back (std::move (f));
    }

    void ComponentDescriptor::addPrivateData (int32_t port, int32_t size)
    {
        fields.push_back ({ FieldKind::privateData, port, size });
    }

    void ComponentDescriptor::addMeters (int32_t port, std::vector<uint32_t> ids)
    {
        Field f { FieldKind::meters, port };
        f.meterIds = std::move (ids);
        fields.push_back (std::move (f));
    }

    void ComponentDescriptor::addAuxOutputStem (const juce::String& name, StemFormat stem)
    {
        Field f { FieldKind::auxOutputStem };
        f.name = name;
        f.stem = stem;
        fields.push_back (std::move (f));
    }

    PropertyMap& ComponentDescriptor::newPropertyMap()
    {
        maps.push_back (std::make_unique<PropertyMap>());
        return *maps.back();
    }

    ComponentDescriptor& EffectDescription::newComponentDescriptor()
    {
        descriptors.push_back (std::make_unique<ComponentDescriptor>());
        return *descriptors.back();
    }
}
