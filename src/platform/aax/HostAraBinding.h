#pragma once

#include "platform/aax/AaxTypes.h"
#include <ARA_API/ARAInterface.h>

namespace aax
{
    /** What an ARA-capable AAX host offers under araBindingInterfaceId: which roles an effect has,
        which document controller it belongs to, and where it hands its role objects. Each call
        returns success or the host's error. */
    class HostAraBinding
    {
    public:
        virtual ~HostAraBinding() = default;

        virtual Result getRoles (ARA::ARAPlugInInstanceRoleFlags& knownRoles, ARA::ARAPlugInInstanceRoleFlags& assignedRoles) = 0;
        virtual Result getDocumentController (ARA::ARADocumentControllerRef& controller) = 0;
        virtual Result bind (const ARA::ARAPlugInExtensionInstance& instance) = 0;
    };
}
