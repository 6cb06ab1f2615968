/*
 * Turns bytes into base64 text and back. Encoding takes up to three bytes at a time as one 24-bit
 * group and writes four characters from the chosen alphabet; the string overload passes its data
 * to the pointer one. Decoding looks characters up in a table built on the first call and gathers
 * six bits at a time until a byte is full.
 */
#include "base64.h"

#include <array>
#include <stdexcept>

namespace
{
constexpr char standardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char urlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int notInAlphabet = -1;

std::array<int, 256> makeDecodingTable()
{
    std::array<int, 256> table {};
    // Zero is the value of 'A', so unused entries need a mark of their own.
    table.fill (notInAlphabet);
    for (int i = 0; i < 64; ++i)
    {
        // The alphabets differ only at 62 and 63, so the two writes agree below that, and '+' and
        // '-' both decode to 62.
        table[static_cast<unsigned char> (standardAlphabet[i])] = i;
        table[static_cast<unsigned char> (urlAlphabet[i])] = i;
    }
    return table;
}
} // namespace

std::string base64_encode (unsigned char const* bytes, std::size_t length, bool url)
{
    const char* alphabet = url ? urlAlphabet : standardAlphabet;
    std::string text;
    text.reserve ((length + 2) / 3 * 4);

    for (std::size_t i = 0; i < length; i += 3)
    {
        const std::size_t remaining = length - i;
        const unsigned int group = (static_cast<unsigned int> (bytes[i]) << 16)
                                 | (remaining > 1 ? static_cast<unsigned int> (bytes[i + 1]) << 8 : 0u)
                                 | (remaining > 2 ? static_cast<unsigned int> (bytes[i + 2]) : 0u);
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += remaining > 1 ? alphabet[(group >> 6) & 63] : '=';
        text += remaining > 2 ? alphabet[group & 63] : '=';
    }
    return text;
}

std::string base64_encode (std::string const& bytes, bool url)
{
    return base64_encode (reinterpret_cast<unsigned char const*> (bytes.data()), bytes.size(), url);
}

#if __cplusplus >= 201703L
std::string base64_decode (std::string_view text, bool removeLinebreaks)
#else
std::string base64_decode (std::string const& text, bool removeLinebreaks)
#endif
{
    static const auto table = makeDecodingTable();

    std::string bytes;
    bytes.reserve (text.size() / 4 * 3 + 3);
    unsigned int group = 0;
    int bitsInGroup = 0;
    bool paddingSeen = false;

    for (const char character : text)
    {
        if (removeLinebreaks && (character == '\n' || character == '\r'))
            continue;
        if (character == '=')
        {
            paddingSeen = true;
            continue;
        }
        const int value = table[static_cast<unsigned char> (character)];
        // A character after '=' throws even if it is in the alphabet, so two padded texts joined
        // together are refused.
        if (value == notInAlphabet || paddingSeen)
            throw std::runtime_error ("Input is not valid base64-encoded data.");

        group = ((group << 6) | static_cast<unsigned int> (value)) & 0xffffffu;
        bitsInGroup += 6;
        if (bitsInGroup >= 8)
        {
            bitsInGroup -= 8;
            bytes += static_cast<char> ((group >> bitsInGroup) & 0xffu);
        }
    }
    // Bits short of a byte are dropped: "TQ" gives 19 and 16, 12 bits in all, of which the upper 8
    // are 'M'.
    return bytes;
}
