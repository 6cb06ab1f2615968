/*
 * Runs the whole pitch track analysis on generated four-note voices and compares its result with
 * what was sung. Each parameter pair of sample rate and voice range builds one AnalysedVoice,
 * which holds the settings, the generated voice and the analysis made from it. One helper then
 * compares the pitch curve with the fundamental at each sung frame's centre, and the other
 * compares the note boundaries with the frames where notes change or fall silent. Both rely on the
 * same mapping between frames and samples, in which a frame is centred half a hop before frame *
 * hop.
 */
#include "support/FrameAnalysisDriver.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace
{
    constexpr double grossErrorCents = 50.0;
    constexpr double largestGrossShare = 0.02;
    constexpr int boundaryTolerance = 6;   // frames (35 ms at hop 256): voicing is found a few frames early

    struct VoiceRange
    {
        const char* name;
        float notes[4];
        float formantScale;
    };

    const VoiceRange ranges[] {
        { "low", { 43.0f, 47.0f, 50.0f, 45.0f }, 1.0f },       // 98 to 147 Hz
        { "middle", { 57.0f, 60.0f, 64.0f, 62.0f }, 1.0f },    // 220 to 330 Hz
        { "high", { 67.0f, 71.0f, 74.0f, 69.0f }, 1.15f },     // 392 to 587 Hz
    };

    /** Four notes with vibrato, jitter and breath: two apart, two tied by a glide. */
    SungVoiceSettings sungVoiceSettings (const VoiceRange& range, double rate)
    {
        SungVoiceSettings settings;
        settings.sampleRate = rate;
        settings.seed = 11;
        settings.jitter = 0.003f;
        settings.shimmerDb = 0.3f;
        settings.breathSnrDb = 30.0f;
        settings.formantScale = range.formantScale;

        const Vowel vowels[] { Vowel::a, Vowel::o, Vowel::e, Vowel::u };
        double start = 0.15;

        // The notes run from 0.15 to 0.57 s, 0.72 to 1.14 s, 1.14 to 1.56 s and 1.71 to 2.13 s.
        // Only the step after the second note (i == 1) adds no gap, which lets the third glide out
        // of it.
        for (int i = 0; i < 4; ++i)
        {
            VoiceNote note;
            note.start = start;
            note.duration = 0.42;
            note.midiNote = range.notes[i];
            note.vowel = vowels[i];
            note.vibratoCents = 30.0f;
            note.glide = i == 2 ? 0.06 : 0.0;   // the third note follows the second without a gap
            settings.notes.push_back (note);
            start += note.duration + (i == 1 ? 0.0 : 0.15);
        }

        return settings;
    }

    struct AnalysedVoice
    {
        AnalysedVoice (const VoiceRange& range, double rate)
            : settings (sungVoiceSettings (range, rate)),
              voice (generateSungVoice (settings)),
              analysis (analysePitchTrack (voice.channel (0), rate))
        {
        }

        int hop() const { return analysis.analyser->getSizes().hop; }

        /** The sample the raw block of a frame is centred on. */
        int centreOf (int frame) const { return frame * hop() - hop() / 2; }

        int frameAt (double seconds) const
        {
            return int (std::lround ((seconds * settings.sampleRate + hop() / 2) / hop()));
        }

        // The curve counts periods per frame size, not Hz. If the frame size were 4096, a value of
        // 20 at 44100 Hz would be 20 * 44100 / 4096 = 215.3 Hz.
        double hzAt (int frame) const
        {
            const auto& sizes = analysis.analyser->getSizes();
            return analysis.track.pitchCurve[size_t (frame)] * settings.sampleRate / sizes.frameSize;
        }

        /** Where each note takes over: its start, or the middle of the glide into it. */
        std::vector<int> noteChanges() const
        {
            // For the third note this is 1.14 + 0.03 = 1.17 s, frame 202 at 44100 Hz with a hop of
            // 256; the other notes have no glide and count from their start.
            std::vector<int> changes;
            for (const auto& note : settings.notes)
                changes.push_back (frameAt (note.start + note.glide / 2.0));
            return changes;
        }

        /** The ends of notes followed by a silence, where a silence boundary may fall. */
        std::vector<int> silenceStarts() const
        {
            std::vector<int> starts;
            for (size_t i = 0; i < settings.notes.size(); ++i)
            {
                const double end = settings.notes[i].start + settings.notes[i].duration;
                // The last note has no successor to compare with, so its end always counts. The
                // second note ends where the third starts and is left out.
                if (i + 1 == settings.notes.size() || settings.notes[i + 1].start > end)
                    starts.push_back (frameAt (end));
            }
            return starts;
        }

        SungVoiceSettings settings;
        GeneratedVoice voice;
        PitchTrackAnalysis analysis;
    };

    using Params = std::tuple<double, int>;   // rate, range

    bool isNear (const std::vector<int>& frames, int frame)
    {
        return std::any_of (frames.begin(), frames.end(), [frame] (int f) { return std::abs (f - frame) <= boundaryTolerance; });
    }

    // A failed ASSERT here returns from this helper only, so the test still goes on to the note
    // boundaries.
    void expectThePitchCurveFollowsTheSungPitch (const AnalysedVoice& v)
    {
        const auto& track = v.analysis.track;
        const auto frames = int (track.pitchCurve.size());

        ASSERT_EQ (frames, v.analysis.analyser->getFrameCount());
        ASSERT_EQ (track.voiced.size(), size_t (frames));

        int sung = 0, compared = 0, gross = 0;

        // Frame 0 is centred at minus half a hop, which would be a negative index into the
        // fundamental.
        for (int f = 1; f < frames; ++f)
        {
            if (! v.voice.isVoicedAt (v.centreOf (f)))
                continue;

            ++sung;
            // Sung frames that the track leaves unvoiced have no pitch to judge. They count
            // against the voicing check below, not against the pitch errors.
            if (! track.voiced[size_t (f)])
                continue;

            ++compared;
            // The distance is signed and in cents: 440 Hz tracked for a sung 220 Hz gives +1200,
            // half the sung pitch gives -1200.
            const double cents = 1200.0 * std::log2 (v.hzAt (f) / v.voice.fundamental[size_t (v.centreOf (f))]);
            if (std::abs (cents) > grossErrorCents)
                ++gross;
        }

        EXPECT_GE (compared, sung * 9 / 10) << "the revised voicing keeps the sung frames";
        // The allowance is rounded down: of 280 compared frames, 5.6 becomes 5.
        EXPECT_LE (gross, int (largestGrossShare * compared)) << gross << " of " << compared << " frames off by more than 50 cents";

        for (const float pitch : track.pitchCurve)
            ASSERT_GE (pitch, 1.0f);
    }

    // Boundaries must rise strictly from the first frame to the last, with exactly one near each
    // note change. At 44100 Hz with a hop of 256 the first note ends at frame 99 and the second
    // starts at 125, so their windows of six frames either way do not overlap and a boundary at
    // the silence is not counted for the change.
    void expectNoteBoundariesAtTheNoteChanges (const AnalysedVoice& v)
    {
        const auto& boundaries = v.analysis.noteBoundaries;
        const int frames = int (v.analysis.track.pitchCurve.size());

        ASSERT_GE (boundaries.size(), 2u);
        EXPECT_EQ (boundaries.front(), 0);
        EXPECT_EQ (boundaries.back(), frames - 1);
        EXPECT_TRUE (std::is_sorted (boundaries.begin(), boundaries.end()));
        // Compares neighbours only, which finds every duplicate because the list is sorted.
        EXPECT_EQ (std::adjacent_find (boundaries.begin(), boundaries.end()), boundaries.end()) << "no empty notes";

        // Every note change has one boundary; every other boundary ends a note at a silence.
        for (const int change : v.noteChanges())
            EXPECT_EQ (std::count_if (boundaries.begin(), boundaries.end(),
                                      [change] (int b) { return std::abs (b - change) <= boundaryTolerance; }), 1)
                << "note change at frame " << change;

        const auto changes = v.noteChanges(), silences = v.silenceStarts();
        // The first and last boundaries are the ends of the track, checked above, and need not lie
        // near a note.
        for (size_t i = 1; i + 1 < boundaries.size(); ++i)
            EXPECT_TRUE (isNear (changes, boundaries[i]) || isNear (silences, boundaries[i])) << "boundary " << boundaries[i];

        EXPECT_EQ (v.analysis.onset.size(), size_t (frames - 5));
    }

    class VoicePitchTrack : public ::testing::TestWithParam<Params> {};
}

// One test per voice: each analysis runs the whole chain, and every test runs in its own process.
TEST_P (VoicePitchTrack, PitchFollowsTheVoiceAndNotesStartAtItsChanges)
{
    const AnalysedVoice v (ranges[std::get<1> (GetParam())], std::get<0> (GetParam()));

    {
        SCOPED_TRACE ("pitch");
        expectThePitchCurveFollowsTheSungPitch (v);
    }
    {
        SCOPED_TRACE ("note boundaries");
        expectNoteBoundariesAtTheNoteChanges (v);
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndRanges, VoicePitchTrack,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0), ::testing::Values (0, 1, 2)),
                          [] (const ::testing::TestParamInfo<Params>& voice)
                          {
                              // GoogleTest allows only letters, digits and underscores in these
                              // names and needs them unique. The cast to int drops the decimal
                              // point, giving names such as low_44100.
                              return std::string (ranges[std::get<1> (voice.param)].name) + "_"
                                   + std::to_string (int (std::get<0> (voice.param)));
                          });
