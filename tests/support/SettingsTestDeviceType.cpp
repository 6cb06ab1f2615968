/*
 * Implements an audio device type whose devices are scripted data instead of hardware. The type
 * lists names from its entries, createDevice looks a name up and returns a ScriptedDevice with its
 * own copy of that entry, and opening that device writes the requested output channels back into
 * the type. A device holds a reference to its type, so the type has to outlive the devices it
 * made.
 */
#include "SettingsTestDeviceType.h"

namespace
{
class ScriptedDevice : public juce::AudioIODevice
{
public:
    ScriptedDevice (SettingsTestDeviceType& owner, const SettingsTestDeviceType::Device& d)
        : juce::AudioIODevice (d.name, owner.getTypeName()), type (owner), device (d)
    {
    }

    juce::StringArray getOutputChannelNames() override
    {
        juce::StringArray names;
        for (int i = 0; i < device.outputChannels; ++i)
            names.add ("Out " + juce::String (i + 1));
        return names;
    }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return device.rates; }
    juce::Array<int> getAvailableBufferSizes() override { return device.bufferSizes; }
    // The first listed size is the default, so { 256, 512 } gives 256; an empty list falls back to
    // 512.
    int getDefaultBufferSize() override { return device.bufferSizes.isEmpty() ? 512 : device.bufferSizes[0]; }

    // The empty string is JUCE's sign of success. The requested rate and buffer size are dropped,
    // because the getters for the current values answer from the script.
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        type.lastOpenedOutputChannels = outputs;
        active = outputs;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return device.currentBufferSize; }
    double getCurrentSampleRate() override { return device.currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    SettingsTestDeviceType& type;
    SettingsTestDeviceType::Device device;
    juce::BigInteger active;
    bool opened = false;
};
}

SettingsTestDeviceType::SettingsTestDeviceType (const juce::String& typeName, std::vector<Device> scripted)
    : juce::AudioIODeviceType (typeName), devices (std::move (scripted))
{
}

juce::StringArray SettingsTestDeviceType::getDeviceNames (bool wantInputNames) const
{
    juce::StringArray names;
    // The scripted devices have no inputs, so a query for input names gets an empty list.
    if (! wantInputNames)
        for (const auto& d : devices)
            names.add (d.name);
    return names;
}

int SettingsTestDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // The lookup goes by name, so of two devices with the same name the first index is returned.
    return (device == nullptr || asInput) ? -1 : getDeviceNames (false).indexOf (device->getName());
}

juce::AudioIODevice* SettingsTestDeviceType::createDevice (const juce::String& outputName, const juce::String&)
{
    // The first entry with the name wins and the caller owns the new device; an unknown name gives
    // null.
    for (const auto& d : devices)
        if (d.name == outputName)
            return new ScriptedDevice (*this, d);
    return nullptr;
}
