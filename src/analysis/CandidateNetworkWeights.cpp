// Weights of the candidate network: 12 inputs, two hidden layers of 12 logistic units, linear output.
// Generated file. Placeholder values until the network is trained on labelled voices; the training
// tool rewrites this file and must keep the fixed values below.
//
// Fixed values: the w1 row of input 0, w3 and c.
//
// Everything else is hand-set so that the network is a smooth, strictly decreasing function of one
// badness b = f0 + 2 f1 (f0: depth above the frame's deepest minimum; f1: depth above the deepest
// value at shorter lags). The best candidate is then the dip nearly as deep as the deepest and clearly
// deeper than everything before it, which avoids octave-down choices; the score crosses 0 at b = 1.
// Inputs 2 to 11 get weight 0. Construction, with s(z) the logistic function:
//   layer-1 unit u = s(a_u (b - t_u)): a_u its fixed input-0 weight, t_u = -1, -0.5, 0, 0.5, 1, 1.5
//     in turn, so w1[1][u] = 2 a_u and b1[u] = -a_u t_u;
//   G = mean over u of the layer-1 outputs, each negated when a_u > 0 (every term rises as b falls);
//   layer-2 unit v = s(k g_v (G - G0)): g_v the sign of w3[v], k = 4 / (G(b = -3) - G(b = 4)),
//     G0 chosen by bisection so that the output is 0 at b = 1.

#include "NetworkTables.h"

const CandidateNetworkTables candidateNetworkTables {
    // w1: one row per input
    {
        -5.16242456f, 9.40530491f, -0.827193201f, -8.3968544f, 8.47822094f, -1.84369314f, 3.22232699f, -8.75505733f, -1.26934838f, -7.46702766f, -1.07291424f, -4.46850872f, // depth above the deepest minimum
        -10.3248491f, 18.8106098f, -1.6543864f, -16.7937088f, 16.9564419f, -3.68738628f, 6.44465398f, -17.5101147f, -2.53869676f, -14.9340553f, -2.14582848f, -8.93701744f, // depth above the deepest shorter lag
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, // envelope at 0.25 x fundamental
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, // envelope at 0.5 x fundamental
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, // envelope at 1 x fundamental
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, // envelope at 1.5 x fundamental
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, // envelope at 2 x fundamental
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, // envelope at 2.5 x fundamental
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, // envelope at 3 x fundamental
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, // envelope at 4 x fundamental
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, // harmonic correlation
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, // candidate index
    },
    // b1
    {
        -5.16242456f, 4.70265245f, 0.0f, 4.1984272f, -8.47822094f, 2.76553971f, 3.22232699f, -4.37752866f, 0.0f, 3.73351383f, 1.07291424f, 6.70276308f,
    },
    // w2: one row per first-layer unit
    {
        0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f,
        -0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f,
        0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f,
        0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f,
        -0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f,
        0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f,
        -0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f,
        0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f,
        0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f,
        0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f,
        0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f,
        0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f, 0.339099332f, -0.339099332f, -0.339099332f, 0.339099332f, 0.339099332f,
    },
    // b2
    {
        -1.24044791f, -1.24044791f, 1.24044791f, -1.24044791f, 1.24044791f, -1.24044791f, -1.24044791f, -1.24044791f, 1.24044791f, 1.24044791f, -1.24044791f, -1.24044791f,
    },
    // w3 (output weights)
    {
        0.171468467f, 1.10914707f, -0.505588651f, 0.183060259f, -1.02702141f, 0.241294324f, 0.577848256f, 1.63718438f, -0.482346833f, -0.123552941f, 0.914182544f, 1.426754f,
    },
    // c (output bias)
    0.162244543f
};
