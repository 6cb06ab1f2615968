#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>

/** An output device that needs no hardware: its own thread calls the audio callback block by
    block, paced at the chosen sample rate, and lets a listener see every block it got. For the
    tests and for machines without sound. */
class FakeAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    /** Sees each finished block on the device thread; must not block. */
    using BlockTap = std::function<void (const float* const* channels, int numChannels, int numSamples)>;

    /** rates lists what the device offers, the first being its default. */
    explicit FakeAudioIODeviceType (juce::Array<double> rates = { 44100.0, 48000.0 }, BlockTap tap = nullptr);

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override   { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override          { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    static constexpr const char* typeName = "Fake";
    static constexpr const char* deviceName = "Fake Output";

private:
    juce::Array<double> sampleRates;
    BlockTap blockTap;
};
