#include "model/SourceData.h"

#include "PreviewRequest.h"
#include "support/SceneVoices.h"
#include "support/SungVoice.h"
#include "support/TrackRenderFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr int32_t hop = 256;

    const GeneratedVoice& twoNotes()
    {
        static const auto voice = generateSungVoice (SceneVoices::twoNoteTake (0.6, 1));
        return voice;
    }

    /** One curve a level edit reads, by name, and how a test damages a frame of it. */
    struct DamagedCurve
    {
        const char* name;
        void (*setNaN) (SourceData& source, size_t frame);
    };

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    const DamagedCurve damagedCurves[] = {
        { "level", [] (SourceData& s, size_t f) { s.level.set (f, nan); } },
        { "original level", [] (SourceData& s, size_t f) { s.originalLevel[f] = nan; } },
        { "gain", [] (SourceData& s, size_t f) { s.gain.set (f, nan); } },
    };

    void damage (SourceData& source, const DamagedCurve& curve, int32_t first, int32_t end)
    {
        for (auto f = first; f < end; ++f)
            curve.setNaN (source, static_cast<size_t> (f));
    }

    float peakBetween (const juce::AudioBuffer<float>& buffer, int32_t from, int32_t to)
    {
        return std::max (buffer.getMagnitude (0, from, to - from), buffer.getMagnitude (1, from, to - from));
    }

    /** The preview's frames 20 to 60 as the ring gets them, the engines' first frames included. */
    juce::AudioBuffer<float> previewOf (TrackRenderFixture& fixture, int frames)
    {
        PreviewHarness harness (fixture);
        harness.prepare (harness.request (20, 60));
        juce::AudioBuffer<float> output (2, frames * hop);

        for (int i = 0; i < frames; ++i)
        {
            EXPECT_TRUE (harness.preview.renderNextFrame());
            const auto frame = harness.takeFrame (hop);

            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, i * hop, frame, c, 0, hop);
        }

        return output;
    }
}

// Damaged data can leave a level ratio undefined; playback and preview then both play nothing
// rather than the largest gain.
TEST (DamagedLevels, ANaNLevelIsSilentInPlaybackAndInPreview)
{
    // Playback: the level of frames 140 to 159. The render-ahead's output starts with the source at
    // the track position and the level applies six frames late, so after the latency the silence
    // covers output frames 139 to 157.
    constexpr int32_t first = 140, end = 160;
    const int32_t silentFrom = (first - 1) * hop, silentTo = (end - 2) * hop;
    constexpr int previewFrames = 16;

    TrackRenderFixture undamaged (twoNotes());
    const auto played = undamaged.renderSamples (end * hop + 4096);
    const auto previewed = previewOf (undamaged, previewFrames);
    ASSERT_GT (peakBetween (played, silentFrom, silentTo), 0.05f);
    ASSERT_GT (peakBetween (previewed, 8 * hop, previewFrames * hop), 0.05f);

    for (const auto& damaged : damagedCurves)
    {
        SCOPED_TRACE (damaged.name);

        {
            TrackRenderFixture fixture (twoNotes());
            damage (fixture.source(), damaged, first, end);
            const auto output = fixture.renderSamples (end * hop + 4096);

            EXPECT_EQ (peakBetween (output, silentFrom, silentTo), 0.0f);

            // Around the damage the sound is the undamaged one, at the same level.
            EXPECT_NEAR (peakBetween (output, 100 * hop, 130 * hop), peakBetween (played, 100 * hop, 130 * hop), 1.0e-6f);
            EXPECT_TRUE (std::isfinite (output.getMagnitude (0, output.getNumSamples())));
        }

        {
            // Preview: the whole loop is damaged.
            TrackRenderFixture fixture (twoNotes());
            damage (fixture.source(), damaged, 0, fixture.source().frameCount());
            EXPECT_EQ (peakOf (previewOf (fixture, previewFrames)), 0.0f);
        }
    }
}
