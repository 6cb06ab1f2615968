/*
 * Drives a real processor block by block and fills its track rings by hand, so that tests know
 * each sample the output should hold. The constructor prepares the processor before it creates the
 * plug-in base and attaches the play head last. A test adds a track, primes its ring, then
 * processes blocks at positions it chooses.
 */
#include "PlaybackPathFixture.h"

#include "model/HostTempoMap.h"

PlaybackPathFixture::PlaybackPathFixture()
{
    // The map under the null key is shared between fixtures, so it is reset here and again in the
    // destructor; else one test's tempo would reach the next.
    resetTempoMap (nullptr);
    processor = std::make_unique<PluginProcessor>();
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    processor->createPluginBaseIfNeeded();
    processor->setPlayHead (&playHead);
}

PlaybackPathFixture::~PlaybackPathFixture()
{
    processor->setPlayHead (nullptr);
    processor.reset();
    resetTempoMap (nullptr);
}

juce::AudioBuffer<float> PlaybackPathFixture::process (int64_t signedSample, bool playing, int n)
{
    playHead.set (signedSample, playing, rate);
    juce::AudioBuffer<float> buffer (2, n);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), input, n);

    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    return buffer;
}

void PlaybackPathFixture::processInPlace (juce::AudioBuffer<float>& buffer, int64_t signedSample, bool playing)
{
    playHead.set (signedSample, playing, rate);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
}

TrackRenderState& PlaybackPathFixture::addTrack (int32_t clipId, double startSeconds, double endSeconds)
{
    auto state = std::make_unique<TrackRenderState>();
    state->setRangeSeconds (startSeconds, endSeconds, 0.0, endSeconds - startSeconds, 0.0);
    // Taken before the move: the state stays at its address when the map takes ownership of the
    // pointer.
    auto& result = *state;
    const ScopedRenderLocks locks (&editor().getSession());
    editor().getSession().trackRenderers[clipId] = std::move (state);
    return result;
}

void PlaybackPathFixture::primeRing (TrackRenderState& state, int32_t firstPosition, int32_t count, float value,
                                     bool renderedToEnd)
{
    juce::AudioBuffer<float> samples (2, count);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (samples.getWritePointer (channel), value, count);

    const juce::ScopedLock sl (state.lock);
    // A seek still pending from an earlier block would otherwise be served later and discard the
    // samples written here.
    state.clearSeekRequest();
    state.ring.clear();
    state.ring.write (samples, 0, count, firstPosition);
    state.ringPosition = firstPosition + count;
    // Rendered to the end, the reader stops at what the ring holds; else it waits for more.
    state.position = renderedToEnd ? state.endSample : state.startSample;
    state.active = true;
}
