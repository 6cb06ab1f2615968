#pragma once

#include <cstddef>

/** Weight tables of the constant-weight networks. Weight matrices are row-major with one row per
    input (or lower-layer unit): element [r][u] sits at r * units + u. Each network's values live in
    a generated source file of their own (VoicingNetworkWeights.cpp and so on). */

template <size_t Inputs, size_t Units>
struct OneHiddenLayerTables
{
    static constexpr size_t inputs = Inputs;
    static constexpr size_t units = Units;

    float w1[Inputs * Units];
    float b1[Units];
    float w2[Units];
    float c;
};

template <size_t Inputs, size_t Units>
struct TwoHiddenLayerTables
{
    static constexpr size_t inputs = Inputs;
    static constexpr size_t units = Units;

    float w1[Inputs * Units];
    float b1[Units];
    float w2[Units * Units];
    float b2[Units];
    float w3[Units];
    float c;
};

using VoicingNetworkTables = OneHiddenLayerTables<5, 5>;
using OnsetNetworkTables = OneHiddenLayerTables<6, 6>;
using CandidateNetworkTables = TwoHiddenLayerTables<12, 12>;
using ContinuityNetworkTables = TwoHiddenLayerTables<22, 22>;

extern const VoicingNetworkTables voicingNetworkTables;
extern const OnsetNetworkTables onsetNetworkTables;
extern const CandidateNetworkTables candidateNetworkTables;
extern const ContinuityNetworkTables continuityNetworkTables;
