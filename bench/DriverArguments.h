#pragma once

#include <chrono>
#include <cmath>
#include <cstdlib>

/** What the file-level drivers share in reading their command lines and timing their steps. */
namespace DriverArguments
{
    /** The whole text as a finite number, or false. */
    inline bool parseNumber (const char* text, double& value)
    {
        char* end = nullptr;
        value = std::strtod (text, &end);
        return end != text && *end == '\0' && std::isfinite (value);
    }

    inline double secondsSince (std::chrono::steady_clock::time_point begin)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count();
    }
}
