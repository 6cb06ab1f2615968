#pragma once

#include <array>
#include <cstdint>

/** The little of an AAX host's vocabulary that the plug-in's AAX wrapper speaks: result codes,
    interface identifiers and the host's interface object. The values are the ones hosts use. */
namespace aax
{
    using Result = int32_t;
    constexpr Result success = 0;
    constexpr Result errorNullObject = -20004;
    constexpr Result errorUnimplemented = -20009;

    /** A 128-bit interface identifier. */
    struct Uid
    {
        uint32_t data1 = 0;
        uint16_t data2 = 0, data3 = 0;
        std::array<uint8_t, 8> data4 {};

        bool operator== (const Uid& other) const noexcept
        {
            return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 && data4 == other.data4;
        }
    };

    /** The host's ARA binding interface: {E72F29B7-8DDF-48B7-94AB-F4C368468AA2}. */
    constexpr Uid araBindingInterfaceId { 0xE72F29B7, 0x8DDF, 0x48B7, { 0x94, 0xAB, 0xF4, 0xC3, 0x68, 0x46, 0x8A, 0xA2 } };

    /** The object a host passes to a new effect; it answers for the interfaces it offers. */
    class HostUnknown
    {
    public:
        virtual ~HostUnknown() = default;

        /** The interface with that identifier, or null when the host offers none. */
        virtual void* queryInterface (const Uid& interfaceId) = 0;
    };

    /** A 32-bit code from four characters, the first in the most significant byte. */
    constexpr uint32_t fourCharCode (const char (&code)[5]) noexcept
    {
        return (static_cast<uint32_t> (static_cast<uint8_t> (code[0])) << 24)
             | (static_cast<uint32_t> (static_cast<uint8_t> (code[1])) << 16)
             | (static_cast<uint32_t> (static_cast<uint8_t> (code[2])) << 8)
             | static_cast<uint32_t> (static_cast<uint8_t> (code[3]));
    }
}
