#pragma once

#include "platform/aax/HostAraBinding.h"

namespace aax
{
    /** The effect's hold on the host's ARA binding interface, asked for once from the host's
        object. Without the interface (a host without ARA, or none passed) every call returns
        errorUnimplemented. */
    class VARABinding
    {
    public:
        explicit VARABinding (HostUnknown* host);

        bool hasInterface() const noexcept { return binding != nullptr; }

        Result getRoles (ARA::ARAPlugInInstanceRoleFlags& knownRoles, ARA::ARAPlugInInstanceRoleFlags& assignedRoles) const;
        Result getDocumentController (ARA::ARADocumentControllerRef& controller) const;
        Result bind (const ARA::ARAPlugInExtensionInstance& instance) const;

    private:
        HostAraBinding* binding = nullptr;
    };
}
