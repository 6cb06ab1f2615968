#pragma once

#include "plugin/PluginBase.h"
#include "plugin/PluginProcessor.h"
#include "resynthesis/TrackRenderState.h"
#include "support/TemporaryHome.h"
#include "ui/editor/MainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

/** A play head that answers what the test set. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override   { return info; }

    void set (int64_t signedSample, bool playing, double sampleRate)
    {
        info.setTimeInSamples (signedSample);
        info.setTimeInSeconds (static_cast<double> (signedSample) / sampleRate);
        info.setIsPlaying (playing);
    }

    PositionInfo info;
};

/** A plain processor with its plug-in base, prepared at 44.1 kHz for 512-sample blocks, whose
    blocks carry a constant input so that pass-through and silence are told apart. */
class PlaybackPathFixture
{
public:
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 512;
    static constexpr float input = 0.25f;

    PlaybackPathFixture();
    ~PlaybackPathFixture();

    MainComponent& editor() const   { return processor->getPluginBase()->getEditor(); }

    /** One block in place at the signed host position, with the given play head tempo. */
    void processInPlace (juce::AudioBuffer<float>& buffer, int64_t signedSample, bool playing);

    /** One block of n samples at the signed host position; returns the output. */
    juce::AudioBuffer<float> process (int64_t signedSample, bool playing, int n = blockSize);

    /** A track from start to end (seconds) without a source, rendered already: its ring holds
        count samples of value from the given output-rate position on. */
    TrackRenderState& addTrack (int32_t clipId, double startSeconds, double endSeconds);
    void primeRing (TrackRenderState& state, int32_t firstPosition, int32_t count, float value, bool renderedToEnd);

    void setRegions (std::vector<float> flatRanges)   { editor().getSession().setProcessingRegions (flatRanges); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryHome home;
    std::unique_ptr<PluginProcessor> processor;
    FakePlayHead playHead;
};
