#pragma once

// Base64 (RFC 4648) in the form the ARA test host calls it, for the archives it keeps in iXML chunks.

#include <cstddef>
#include <string>
#if __cplusplus >= 201703L
    #include <string_view>
#endif

/** Encodes bytes as base64 with padding; url selects the URL-safe alphabet ("-_"). */
std::string base64_encode (std::string const& bytes, bool url = false);
std::string base64_encode (unsigned char const* bytes, std::size_t length, bool url = false);

/** Decodes either alphabet, padded or not. With removeLinebreaks, line breaks in the text are
    skipped. Any other character outside the alphabet throws std::runtime_error. */
#if __cplusplus >= 201703L
std::string base64_decode (std::string_view text, bool removeLinebreaks = false);
#else
std::string base64_decode (std::string const& text, bool removeLinebreaks = false);
#endif
