// Weights of the onset network.
// Fixed, previously trained values, copied unchanged; nothing here is fitted.
// Inputs in order: novelty, level change, pitch variation, peak variation, frame peak,
// voiced (+1) or unvoiced (-1). 6 logistic hidden units, linear output.

#include "NetworkTables.h"

const OnsetNetworkTables onsetNetworkTables {
    // w1: one row per input
    {
        28.9124508f, 0.969732165f, 17.0147667f, 3.16013741f, 5.10140896f, 10.2656431f, // novelty
        -4.66607761f, -0.857125103f, 3.73655605f, 10.4415207f, 34.8473701f, 4.96255827f, // level change
        0.958470225f, -1.22711039f, 0.814284563f, -2.04492092f, -2.04964089f, -0.563814342f, // pitch variation
        -2.3620007f, -1.7120682f, 0.880594194f, -8.76163006f, 1.70874214f, -2.36894584f, // peak variation
        -0.357878119f, -2.66371751f, 0.186062828f, -2.98533341e-05f, 0.374599248f, -3.7825551f, // frame peak
        0.42468667f, -1.70972431f, -0.116473578f, 1.67281461f, 0.376635015f, -2.69326234f, // voiced (+1) or unvoiced (-1)
    },
    // b1
    { -2.10607886f, -1.03932679f, 0.657258093f, -1.88146651f, -1.52299023f, -0.202280715f },
    // w2 (output weights)
    { 2.00176907f, -1.21902049f, -0.950135291f, -0.876706839f, 1.30969417f, 0.814699352f },
    // c (output bias)
    0.378738433f
};
