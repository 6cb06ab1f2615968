/*
 * Checks the playback ring by the values and positions it hands back, then the track state that is
 * built around it. The ring numbers its samples on the timeline: a write states the position of
 * its first sample, and a read returns the position of its middle. The track state turns seconds
 * into samples of its own rate, cuts its ring down when it stops, and holds one seek request until
 * it is taken or cleared.
 */
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/TrackRenderState.h"

#include "support/MemoryAudioReader.h"

#include <gtest/gtest.h>

namespace
{
    // Each sample encodes its own index and the second channel is the negative of the first, so a
    // shifted or swapped sample shows in its value. The numbers used here are small enough for a
    // float to hold exactly.
    juce::AudioBuffer<float> rampBlock (int samples, float start)
    {
        juce::AudioBuffer<float> block (2, samples);
        for (int i = 0; i < samples; ++i)
        {
            block.setSample (0, i, start + float (i));
            block.setSample (1, i, -(start + float (i)));
        }
        return block;
    }
}

TEST (PlaybackRing, WrapsAndReportsTheMiddlePosition)
{
    PlaybackRingBuffer ring;
    juce::AudioBuffer<float> out (2, 1000);

    // Walk the indices close to the end, then write across the wrap.
    const auto filler = rampBlock (30000, 0.0f);
    EXPECT_EQ (ring.write (filler, 0, 30000, 0), 30000);
    juce::AudioBuffer<float> drain (2, 30000);
    ring.read (drain, 0, 30000, true);
    EXPECT_EQ (ring.getFill(), 0);

    // Writing starts at slot 30000 of 32768, so 2768 samples fit before the end and the other 2232
    // go on from slot 0. The second of the two reads in the loop below crosses that point, as it
    // takes samples 2000 to 2999.
    const auto block = rampBlock (5000, 100.0f);
    EXPECT_EQ (ring.write (block, 0, 5000, 7000), 5000);
    EXPECT_EQ (ring.getFill(), 5000);

    EXPECT_EQ (ring.read (out, 0, 1000, true), 7000 + 500);
    EXPECT_EQ (out.getSample (0, 0), 100.0f);
    EXPECT_EQ (out.getSample (1, 999), -1099.0f);

    // Across the wrap (slot 32767 to 0), adding onto what is there.
    for (int k = 0; k < 2; ++k)
        ring.read (out, 0, 1000, true);
    EXPECT_EQ (ring.read (out, 0, 1000, false), 7000 + 3000 + 500);
    EXPECT_EQ (out.getSample (0, 0), 2 * 3100.0f - 1000.0f);   // 2100 left from the last replace, plus 3100
    EXPECT_EQ (ring.getFill(), 1000);
}

TEST (PlaybackRing, NeverWritesPastTheFreeSpaceNorReadsPastTheFill)
{
    PlaybackRingBuffer ring;
    const auto block = rampBlock (4096, 0.0f);

    int written = 0;
    // Eight blocks of 4096 fill the 32768 slots. The ninth finds no room and must return 0, so the
    // sum stays at the capacity.
    for (int k = 0; k < 9; ++k)
        written += ring.write (block, 0, 4096, written);

    EXPECT_EQ (written, PlaybackRingBuffer::capacity);
    EXPECT_EQ (ring.getFreeSpace(), 0);
    EXPECT_EQ (ring.writeSilence (10, 0), 0);

    juce::AudioBuffer<float> out (2, 40000);
    out.clear();
    ring.read (out, 0, 40000, true);
    EXPECT_EQ (ring.getFill(), 0);
    // The last sample held is the last of the eighth block, whose ramp ends at 4095. The one after
    // it in the destination must stay silent.
    EXPECT_EQ (out.getSample (0, 32767), 4095.0f);
    EXPECT_EQ (out.getSample (0, 32768), 0.0f);
}

TEST (PlaybackRing, ClearRingAddsNothingAndClearsWhenReplacing)
{
    PlaybackRingBuffer ring;
    ring.writeSilence (600, 40);

    juce::AudioBuffer<float> out (1, 300);
    // A value other than 0 tells the two read modes apart: adding silence leaves 0.5, replacing
    // with it gives 0. The destination has one channel, which the read must accept.
    for (int i = 0; i < 300; ++i)
        out.setSample (0, i, 0.5f);

    EXPECT_EQ (ring.read (out, 0, 300, false), 40 + 150);
    EXPECT_EQ (out.getSample (0, 17), 0.5f);
    ring.read (out, 0, 300, true);
    EXPECT_EQ (out.getMagnitude (0, 0, 300), 0.0f);
}

TEST (TrackRenderStateRange, PlacesTheTrackInSamplesOfItsRate)
{
    const int length = 48000 + 100;   // 100 past a multiple of the hop
    auto state = std::make_unique<TrackRenderState> (4096, 256, 48000.0, std::make_unique<MemoryAudioReader> (makeRandomAudio (1, length, 3), 48000.0));

    EXPECT_EQ (state->lane, -1);
    EXPECT_EQ (state->lastAlignedFrame, -1);
    EXPECT_EQ (state->primingOffset, 1792);
    EXPECT_EQ (state->primingEnd, 1792);
    EXPECT_EQ (state->ring.getFill(), 0);
    EXPECT_EQ (state->resampler.getRatio(), 1.0f);
    EXPECT_TRUE (state->reader.hasSource());
    EXPECT_TRUE (state->secondReader.hasSource());

    // Every time is multiplied by 48000, so 1.25 s gives 60000 and 0.1 s gives 4800. A negative
    // last argument gives a lead-in of 0, while 0.01 s below gives 480.
    state->setRangeSeconds (1.25, 2.5, 0.1, 1.35, -0.2);
    EXPECT_EQ (state->startSample, 60000);
    EXPECT_EQ (state->endSample, 120000);
    EXPECT_EQ (state->sourceOffset, 4800);
    EXPECT_EQ (state->sourceEndSample, 64800);
    EXPECT_EQ (state->leadInSamples, 0);
    // 48100 samples are 187 hops of 256 and 228 more, so the padding is 4096 - 228 = 3868.
    EXPECT_EQ (state->endPadding, 4096 - (length % 256));

    state->setRangeSeconds (0.0, 1.0, 0.0, 1.0, 0.01);
    EXPECT_EQ (state->leadInSamples, 480);
}

TEST (TrackRenderStateRange, StopWithFadeOutKeepsOneFadedHop)
{
    TrackRenderState state;
    juce::AudioBuffer<float> ones (2, 1000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 1000);

    state.ring.write (ones, 0, 1000, 5000);
    // Of the 1000 samples the first 256 stay, still at position 5000. The ramp divides by 255, so
    // its last sample is exactly 0 and sample 128 is about 0.498.
    state.stopWithFadeOut (true);
    ASSERT_EQ (state.ring.getFill(), 256);
    EXPECT_EQ (state.ring.nextPosition(), 5000);

    juce::AudioBuffer<float> out (2, 256);
    state.ring.read (out, 0, 256, true);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 1.0f);
    EXPECT_NEAR (out.getSample (1, 128), 1.0f - 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ (out.getSample (0, 255), 0.0f);

    state.ring.write (ones, 0, 100, 0);
    // Without the fade nothing is kept, even though fewer samples than one hop were waiting.
    state.stopWithFadeOut (false);
    EXPECT_EQ (state.ring.getFill(), 0);
}

TEST (TrackRenderStateRange, SeekRequestIsTakenOnce)
{
    TrackRenderState state;
    TrackRenderState::SeekRequest request;
    EXPECT_FALSE (state.takeSeekRequest (request));

    state.requestSeek ({ nullptr, 4, 96000, true, false, true });
    state.requestSeek ({ nullptr, 5, 44100, false, true, false });   // the later request wins
    ASSERT_TRUE (state.takeSeekRequest (request));
    EXPECT_EQ (request.track, 5);
    EXPECT_EQ (request.position, 44100);
    EXPECT_FALSE (request.stop);
    // Taking the request also lowers the flag, so the same seek can't be performed twice.
    EXPECT_FALSE (state.seekPending.load());
    EXPECT_FALSE (state.takeSeekRequest (request));

    // A default request is pending like any other; clearing drops it without handing it out.
    state.requestSeek ({});
    state.clearSeekRequest();
    EXPECT_FALSE (state.takeSeekRequest (request));
}
