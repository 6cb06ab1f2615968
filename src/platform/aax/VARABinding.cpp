#include "platform/aax/VARABinding.h"

namespace aax
{
    VARABinding::VARABinding (HostUnknown* host)
        : binding (host != nullptr ? static_cast<HostAraBinding*> (host->queryInterface (araBindingInterfaceId)) : nullptr)
    {
    }

    Result VARABinding::getRoles (ara::RoleBits& knownRoles, ara::RoleBits& assignedRoles) const
    {
        return binding != nullptr ? binding->getRoles (knownRoles, assignedRoles) : errorUnimplemented;
    }

    Result VARABinding::getDocumentController (ara::DocumentControllerBase*& controller) const
    {
        return binding != nullptr ? binding->getDocumentController (controller) : errorUnimplemented;
    }

    Result VARABinding::bind (const ara::PlugInExtensionInstance& instance) const
    {
        return binding != nullptr ? binding->bind (instance) : errorUnimplemented;
    }
}
