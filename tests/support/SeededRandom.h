#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

/** Uniform and Gaussian numbers that are the same on every machine for the same seed
    (std::mt19937 is fully specified; the distributions of the standard library are not). */
class SeededRandom
{
public:
    explicit SeededRandom (uint32_t seed) : engine (seed) {}

    /** Uniform in [0, 1). */
    double uniform() { return static_cast<double> (engine()) / 4294967296.0; }

    /** Uniform in [low, high). */
    double uniform (double low, double high) { return low + (high - low) * uniform(); }

    /** n numbers uniform in [low, high), as floats, in drawing order. */
    std::vector<float> uniformFloats (size_t n, double low, double high)
    {
        std::vector<float> values (n);
        for (auto& x : values)
            x = static_cast<float> (uniform (low, high));
        return values;
    }

    /** Standard normal, Box-Muller. */
    double gaussian()
    {
        if (hasSpare)
        {
            hasSpare = false;
            return spare;
        }

        double u = 0.0;
        while (u <= 0.0)
            u = uniform();

        const double radius = std::sqrt (-2.0 * std::log (u));
        const double angle = 2.0 * 3.141592653589793 * uniform();
        spare = radius * std::sin (angle);
        hasSpare = true;
        return radius * std::cos (angle);
    }

private:
    std::mt19937 engine;
    double spare = 0.0;
    bool hasSpare = false;
};
