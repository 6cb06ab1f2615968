// Weights of the voicing network.
// Fixed, previously trained values, copied unchanged; nothing here is fitted.
// Inputs in order: peak, zero-crossing rate, band energy ratio, minimum normalised difference,
// spectral peak-to-mean. 5 logistic hidden units, linear output.

#include "NetworkTables.h"

const VoicingNetworkTables voicingNetworkTables {
    // w1: one row per input
    {
        -38.805088f, -36.3756676f, -1.09572792f, 69.2715607f, 6.64421606f, // peak
        -0.768178105f, 4.55680227f, -17.7930489f, 11.5644007f, 7.78411865f, // zeroCrossingRate
        -1.99965119f, 2.24432111f, -0.0669100657f, 0.145550802f, 0.0344489366f, // bandEnergyRatio
        -3.69776368f, 6.25980139f, 2.57891607f, -3.05528569f, 3.30089402f, // minNormalisedDifference
        -0.18032792f, -0.00823870674f, 0.0716214851f, 0.00460467767f, 0.0933931693f, // spectralPeakToMean
    },
    // b1
    { 2.93656325f, -1.66753745f, 1.29011261f, -0.720962405f, -3.73177433f },
    // w2 (output weights)
    { -0.75849396f, -0.429210186f, 0.578153014f, 0.80608362f, -0.475830853f },
    // c (output bias)
    0.102393001f
};
