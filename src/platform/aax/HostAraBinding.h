#pragma once

#include "platform/aax/AaxTypes.h"
#include "platform/ara/PlugInExtension.h"

namespace aax
{
    /** What an ARA-capable AAX host offers under araBindingInterfaceId: which roles an effect has,
        which document controller it belongs to, and where it hands its role objects. Each call
        returns success or the host's error. */
    class HostAraBinding
    {
    public:
        virtual ~HostAraBinding() = default;

        virtual Result getRoles (ara::RoleBits& knownRoles, ara::RoleBits& assignedRoles) = 0;
        virtual Result getDocumentController (ara::DocumentControllerBase*& controller) = 0;
        virtual Result bind (const ara::PlugInExtensionInstance& instance) = 0;
    };
}
