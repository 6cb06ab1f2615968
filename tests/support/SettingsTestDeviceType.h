#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

/** An audio device type with scripted output devices that never start a thread: what each
    device offers, what it reports as current, and what the last open asked for. */
class SettingsTestDeviceType : public juce::AudioIODeviceType
{
public:
    struct Device
    {
        juce::String name;
        juce::Array<double> rates;
        juce::Array<int> bufferSizes;
        int outputChannels = 2;
        double currentRate = 0.0;   // reported whatever open asked for
        int currentBufferSize = 0;
    };

    SettingsTestDeviceType (const juce::String& typeName, std::vector<Device> devices);

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override;

    /** Output channels of the last open of any device of this type. */
    juce::BigInteger lastOpenedOutputChannels;

private:
    std::vector<Device> devices;
};
