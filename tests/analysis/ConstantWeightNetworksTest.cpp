#include "analysis/ConstantWeightNetworks.h"
#include "analysis/LagTracking.h"
#include "analysis/NetworkTables.h"
#include "support/FrameAnalysisDriver.h"
#include "support/PitchEvaluation.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <limits>

namespace
{
    CandidateFeatures candidate (float depthAboveDeepest, float depthAboveShorterLags, float index)
    {
        CandidateFeatures f {};
        f[0] = depthAboveDeepest;
        f[1] = depthAboveShorterLags;
        f[11] = index;
        return f;
    }

    ContinuityInputs continuity (const CandidateFeatures& features, float deviation)
    {
        ContinuityInputs x {};
        std::copy (features.begin(), features.end(), x.begin());
        std::fill (x.begin() + candidateFeatureCount, x.end(), deviation);
        return x;
    }
}

TEST (ConstantWeightNetworks, ZeroInputsGiveTheBiasResponse)
{
    EXPECT_NEAR (evaluateVoicingNet (VoicingFeatures { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }), 0.0199f, 5e-4f);
    EXPECT_NEAR (evaluateOnsetNet (OnsetInputs {}), 0.1365f, 5e-4f);

    // Sigma(b1) . W2 + c, by hand from the tables.
    double expected = voicingNetworkTables.c;
    for (size_t u = 0; u < 5; ++u)
        expected += voicingNetworkTables.w2[u] / (1.0 + std::exp (-double (voicingNetworkTables.b1[u])));
    EXPECT_NEAR (evaluateVoicingNet (VoicingFeatures { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }), expected, 1e-6);
}

TEST (ConstantWeightNetworks, AHugePeakAloneStaysBelowTheVoicingThreshold)
{
    for (const float peak : { 1e3f, 1e6f, std::numeric_limits<float>::max() })
    {
        const float y = evaluateVoicingNet (VoicingFeatures { peak, 0.0f, 0.0f, 0.0f, 0.0f });
        EXPECT_NEAR (y, 0.4326f, 5e-4f) << "peak " << peak;
        EXPECT_LT (y, 0.5f);
    }
}

TEST (ConstantWeightNetworks, OneLayerOutputIsTheWeightedLogisticSum)
{
    // One input set against a double-precision evaluation of the onset tables.
    const OnsetInputs x { 0.05f, -0.02f, 0.3f, 0.4f, 0.5f, 1.0f };
    double y = onsetNetworkTables.c;

    for (size_t u = 0; u < 6; ++u)
    {
        double z = 0.0;
        for (size_t r = 0; r < 6; ++r)
            z += double (x[r]) * onsetNetworkTables.w1[r * 6 + u];
        y += onsetNetworkTables.w2[u] / (1.0 + std::exp (-(z + onsetNetworkTables.b1[u])));
    }

    EXPECT_NEAR (evaluateOnsetNet (x), y, 1e-5);
}

TEST (ConstantWeightNetworks, FixedRowsOfTheTrainedTablesAreInPlace)
{
    // The rows the training keeps as given (they anchor the scale of the scores): the figures the
    // networks are defined with, not values copied from a training run.
    const float candidateRow0[] { -5.16242456f, 9.40530491f, -0.827193201f, -8.3968544f, 8.47822094f, -1.84369314f,
                                  3.22232699f, -8.75505733f, -1.26934838f, -7.46702766f, -1.07291424f, -4.46850872f };
    const float candidateW3[] { 0.171468467f, 1.10914707f, -0.505588651f, 0.183060259f, -1.02702141f, 0.241294324f,
                                0.577848256f, 1.63718438f, -0.482346833f, -0.123552941f, 0.914182544f, 1.426754f };

    for (size_t u = 0; u < 12; ++u)
    {
        EXPECT_EQ (candidateNetworkTables.w1[u], candidateRow0[u]) << u;
        EXPECT_EQ (candidateNetworkTables.w3[u], candidateW3[u]) << u;
    }

    EXPECT_EQ (candidateNetworkTables.c, 0.162244543f);

    const float continuityW3[] { 1.26348078f, -0.420408368f, 0.636439204f, 0.273782164f, 0.944513023f, 0.631609082f,
                                 -1.20830262f, 0.37967968f, -0.619995534f, 0.944131374f, 0.29290241f, -0.200385183f,
                                 0.0142987035f, 1.34830046f, 0.724350512f, 0.819533765f, 0.0670029968f, 0.548253953f,
                                 0.798739433f, 1.1851145f, 1.02484679f, -1.38149858f };
    const float continuityB1[] { -2.46336222f, -3.8046689f, -2.4334414f, -0.610618055f };

    for (size_t u = 0; u < 22; ++u)
        EXPECT_EQ (continuityNetworkTables.w3[u], continuityW3[u]) << u;
    for (size_t u = 0; u < 4; ++u)
        EXPECT_EQ (continuityNetworkTables.b1[u], continuityB1[u]) << u;

    EXPECT_EQ (continuityNetworkTables.c, 0.175145313f);
}

TEST (ConstantWeightNetworks, CandidateScoresPreferTheFirstDeepDip)
{
    // A voiced frame: the true period is nearly the deepest dip and far deeper than anything at
    // shorter lags; its double is as deep but no deeper than the true one; a shallow early dip.
    const auto truePeriod = candidate (0.02f, -0.6f, 1.0f);
    const auto doubled = candidate (0.0f, -0.02f, 2.0f);
    const auto shallow = candidate (0.5f, -0.2f, 0.0f);

    const float best = evaluateCandidateNet (truePeriod);
    EXPECT_GT (best, evaluateCandidateNet (doubled));
    EXPECT_GT (best, evaluateCandidateNet (shallow));
    EXPECT_LE (evaluateCandidateNet (candidate (2.0f, 1.5f, 3.0f)), 0.0f) << "a dip shallower than earlier values does not";
}

TEST (ConstantWeightNetworks, BothNetworksPickTheSungPeriodAndQualifyIt)
{
    // Real features: the best-scoring candidate of nearly every sung frame is the one nearest the
    // true period, and it scores above 0, for the candidate network alone and with continuity.
    auto settings = SungVoiceSettings::melody ({ 50.0f, 57.0f, 64.0f, 69.0f }, 0.35, 0.1);
    settings.seed = 5;
    settings.jitter = 0.004f;
    settings.breathSnrDb = 25.0f;
    const auto voice = generateSungVoice (settings);
    const auto analyser = analyseSignal (voice.channel (0), settings.sampleRate);
    std::set<int32_t> boundaries;
    analyser->classifyFrames (boundaries);

    const auto& sizes = analyser->getSizes();
    const auto& lagMinima = analyser->getLagMinima();
    const auto& features = analyser->getCandidateFeatures();
    const auto firstChoice = chooseFirstLags (lagMinima, scoreCandidates (features), analyser->getFrameCount(), sizes.maxLag);
    const auto continuityScores = scoreContinuity (lagMinima, features, firstChoice, analyser->getVoicedFlags());

    const auto labels = nearestCandidateLabels (voice, lagMinima, sizes.hop);
    int labelled = 0;
    int chosen[2] {}, qualified[2] {};

    for (size_t f = 0; f < labels.size(); ++f)
    {
        const int nearest = labels[f];
        if (nearest < 0)
            continue;
        ++labelled;

        for (int net = 0; net < 2; ++net)
        {
            std::vector<float> scores;
            for (size_t c = 0; c < lagMinima[f].size(); ++c)
                scores.push_back (net == 0 ? evaluateCandidateNet (features[f][c]) : continuityScores[f][c]);

            const auto best = int (std::max_element (scores.begin(), scores.end()) - scores.begin());
            chosen[net] += best == nearest ? 1 : 0;
            qualified[net] += best == nearest && scores[size_t (best)] > 0.0f ? 1 : 0;
        }
    }

    ASSERT_GT (labelled, 100);
    for (int net = 0; net < 2; ++net)
    {
        SCOPED_TRACE (net == 0 ? "candidate network" : "continuity network");
        EXPECT_GE (chosen[net], labelled * 97 / 100) << chosen[net] << " of " << labelled;
        EXPECT_GE (qualified[net], labelled * 95 / 100) << qualified[net] << " of " << labelled;
    }
}

TEST (ConstantWeightNetworks, ContinuityScoresPreferAgreementWithTheNeighbours)
{
    const auto features = candidate (0.05f, -0.3f, 1.0f);
    const float agreeing = mlpEvaluate (continuity (features, 0.0f));
    const float octaveOff = mlpEvaluate (continuity (features, 1.0f));

    EXPECT_GT (agreeing, octaveOff);

    // Agreement can outweigh a slightly worse dip.
    const auto worseDip = candidate (0.1f, -0.25f, 2.0f);
    EXPECT_GT (mlpEvaluate (continuity (worseDip, 0.0f)), octaveOff);
}

TEST (ConstantWeightNetworks, ShippedTablesPickTheTruePeriodOfHeldOutVoices)
{
    // The tables as built into the program, judged as the training judges them, on held-out voices
    // of every range at 48 kHz and about 30 dB: tables that are not what a training run wrote (a
    // stale, truncated or hand-edited file, a row out of place) pick other candidates.
    struct Case { size_t voice; double candidateShare, continuityShare; };
    const Case cases[] {
        {  4, 0.99, 0.99 },    // creak: today 1.0000 and 1.0000
        { 16, 0.98, 0.97 },    // low: 0.9922, 0.9817
        { 28, 0.99, 0.97 },    // middle: 0.9973, 0.9837
        { 40, 0.99, 0.985 },   // high: 1.0000, 0.9952
        { 52, 0.99, 0.95 },    // top: 0.9972, 0.9610
    };

    for (const auto& c : cases)
    {
        const auto setting = heldOutSettings().at (c.voice);
        const auto voice = generateSungVoice (sungVoiceSettings (setting));
        const auto analyser = analyseSignal (monoSignal (voice), setting.rate);
        std::set<int32_t> boundaries;
        analyser->classifyFrames (boundaries);

        const auto& lagMinima = analyser->getLagMinima();
        const auto& features = analyser->getCandidateFeatures();
        const auto candidateScores = scoreCandidates (features);
        const auto firstChoice = chooseFirstLags (lagMinima, candidateScores, analyser->getFrameCount(), analyser->getSizes().maxLag);
        const auto continuityScores = scoreContinuity (lagMinima, features, firstChoice, analyser->getVoicedFlags());
        const auto labels = nearestCandidateLabels (voice, lagMinima, analyser->getSizes().hop);

        SCOPED_TRACE ("held-out voice " + std::to_string (c.voice));
        EXPECT_GE (qualifiedChoiceShare (labels, candidateScores), c.candidateShare);
        EXPECT_GE (qualifiedChoiceShare (labels, continuityScores), c.continuityShare);
    }
}
