/*
 * Passes ARA calls on to the interface pointer fetched at construction and hands the host's result
 * back unchanged. Without that pointer the reference arguments keep the caller's values.
 */
#include "platform/aax/VARABinding.h"

namespace aax
{
    // The cast from void* is unchecked: it relies on the host answering this identifier with a
    // HostAraBinding pointer.
    VARABinding::VARABinding (HostUnknown* host)
        : binding (host != nullptr ? static_cast<HostAraBinding*> (host->queryInterface (araBindingInterfaceId)) : nullptr)
    {
    }

    Result VARABinding::getRoles (ARA::ARAPlugInInstanceRoleFlags& knownRoles, ARA::ARAPlugInInstanceRoleFlags& assignedRoles) const
    {
        return binding != nullptr ? binding->getRoles (knownRoles, assignedRoles) : errorUnimplemented;
    }

    Result VARABinding::getDocumentController (ARA::ARADocumentControllerRef& controller) const
    {
        return binding != nullptr ? binding->getDocumentController (controller) : errorUnimplemented;
    }

    Result VARABinding::bind (const ARA::ARAPlugInExtensionInstance& instance) const
    {
        return binding != nullptr ? binding->bind (instance) : errorUnimplemented;
    }
}
