#pragma once

#include "analysis/LagMinimum.h"
#include "model/PitchTrackResult.h"
#include "support/SungVoice.h"

#include <cstdint>
#include <vector>

/** The generated voices the period networks are trained on and judged by, and the scoring of a
    pitch track against the pitch a voice was generated with. Shared by the training tool and the
    accuracy test, so that both judge the same voices the same way. */

struct VoiceRange
{
    const char* name;
    float lowNote, highNote;   // note numbers the melody is drawn from
    float formantScale;
    bool creak;                // low, rough voice: large jitter and shimmer
};

/** creak 58-87 Hz, low 82-165, middle 165-370, high 330-698, top 659-880 Hz. */
extern const VoiceRange voiceRanges[5];

struct VoiceSetting
{
    int range = 0;
    double rate = 44100.0;
    int channels = 1;
    float snrDb = 30.0f;   // infinity for a clean voice
    uint32_t seed = 1;
    bool heldOut = false;  // settings outside the training grid
};

/** Five notes with random vowels, vibrato, glides and an octave leap, from the setting's seed. */
SungVoiceSettings sungVoiceSettings (const VoiceSetting& setting);

/** The mean of the channels. */
std::vector<float> monoSignal (const GeneratedVoice& voice);

/** Every range, 44.1/48/96 kHz, clean/30/20/15 dB, voicesPerCell seeds each; about one in three stereo. */
std::vector<VoiceSetting> trainingSettings (int voicesPerCell);

/** Other seeds, noise levels beside the grid's (32 and 29 dB, 17 and 14 dB), wider formant, jitter
    and vibrato spreads: two voices per range, rate and noise level. Indexed as
    ((range * 3 + rate) * 2 + noise) * 2 + k. */
std::vector<VoiceSetting> heldOutSettings();

/** The pitch-track job's result for a generated voice, run on the calling thread over a reader of
    its audio (both channels of a stereo voice). */
PitchTrackResult runPitchTrackJob (const GeneratedVoice& voice);

//==============================================================================
/** Frame counts of a pitch track judged against the generated pitch.

    A frame is judged at its block centre. Gross errors are counted among frames voiced in truth and
    in the result, more than 50 cents from the intended pitch and from the pitch actually sung over
    the hop around the centre (they part under heavy jitter, and the analysis measures cycles); the
    strict count uses the intended pitch alone. Frames whose true period lies outside the analysis's
    lag range are counted apart and not judged. */
struct PitchScore
{
    static constexpr double grossCents = 50.0;

    long frames = 0, voicingWrong = 0, truthVoiced = 0;
    long compared = 0, gross = 0, strictGross = 0, outOfRange = 0;
    std::vector<double> correctCents;   // errors of the frames that are not gross
    std::vector<double> strictCorrectCents;   // the same against the intended pitch alone

    void add (const PitchScore& other);

    double grossShare() const;
    double strictGrossShare() const;
    double voicingWrongShare() const;
    double medianCorrectCents() const;
    double strictMedianCorrectCents() const;
};

/** The mean frequency sung (jitter included) over the hop around a block centre. */
double sungPitchAround (const GeneratedVoice& voice, int centre, int hop);

/** Scores a job result (frame f centred on sample f * hop - hop / 2; frame 0 is left out). */
PitchScore scorePitchTrack (const GeneratedVoice& voice, const PitchTrackResult& result);

//==============================================================================
/** Labels of a voice's analysis frames as the period networks are trained and judged on them: per
    frame (judged at its block centre) the index of the lag candidate nearest the true period and
    within 3 % of it, noCandidateNear where none is, unvoicedInTruth where no note sounds. */
constexpr int noCandidateNear = -1;
constexpr int unvoicedInTruth = -2;

std::vector<int> nearestCandidateLabels (const GeneratedVoice& voice, const std::vector<std::vector<LagMinimum>>& lagMinima,
                                         int hop);

/** Among the frames with a candidate label, the share whose best-scoring candidate is the labelled
    one and scores above 0, as the first choice and the chains need it. */
double qualifiedChoiceShare (const std::vector<int>& labels, const std::vector<std::vector<float>>& scores);
