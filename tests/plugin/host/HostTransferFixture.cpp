#include "HostTransferFixture.h"

#include "HostVoice.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
    constexpr const char* armTransferVariable = "PELINOR_ARM_HOST_TRANSFER";

    // Bytes that are no state of ours: the plug-in makes its editor with an empty document.
    juce::MemoryBlock foreignBytes()
    {
        juce::MemoryBlock bytes (64);
        for (size_t i = 0; i < bytes.getSize(); ++i)
            bytes[i] = (char) (i * 37 + 5);
        return bytes;
    }
}

const juce::AudioBuffer<float>& HostTransferFixture::voice()
{
    static const auto stereo = []
    {
        const auto generated = generateSungVoice (hostVoiceSettings (rate));
        juce::AudioBuffer<float> buffer (2, generated.numSamples());
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, generated.audio, 0, 0, generated.numSamples());
        return buffer;
    }();
    return stereo;
}

juce::MemoryBlock HostTransferFixture::componentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock wrapped;
    instance.getStateInformation (wrapped);
    juce::MemoryBlock bytes;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize()))
        if (const auto* component = xml->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());

    return bytes;
}

void HostTransferFixture::setComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    instance.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

bool HostTransferFixture::waitForRestore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& handed)
{
    return runUntil ([&]
    {
        const auto now = componentState (instance);
        return now.getSize() > 0
               && (now.getSize() < handed.getSize() || std::memcmp (now.getData(), handed.getData(), handed.getSize()) != 0);
    });
}

bool HostTransferFixture::giveEmptyDocument (juce::AudioPluginInstance& instance)
{
    const auto foreign = foreignBytes();
    setComponentState (instance, foreign);
    return waitForRestore (instance, foreign);
}

bool HostTransferFixture::runUntil (const std::function<bool()>& condition, int rounds, int roundMs)
{
    for (int round = 0; round < rounds; ++round)
    {
        if (condition())
            return true;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (roundMs);
    }

    return condition();
}

std::unique_ptr<juce::AudioPluginInstance> HostTransferFixture::recordVoice (juce::String& failure)
{
    setenv (armTransferVariable, "1", 1);
    auto instance = createInstance (rate, blockSize);

    if (instance == nullptr)
    {
        unsetenv (armTransferVariable);
        failure = "no instance";
        return nullptr;
    }

    // The editor is made when the plug-in first gets a state.
    const bool made = giveEmptyDocument (*instance);
    unsetenv (armTransferVariable);

    if (! made)
    {
        failure = "the instance never made its editor";
        return nullptr;
    }

    const auto emptySize = componentState (*instance).getSize();
    ScriptedPlayHead head;
    instance->setPlayHead (&head);
    instance->prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto& sung = voice();
    const int blocks = sung.getNumSamples() / blockSize;

    for (int b = 0; b < blocks; ++b)
    {
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, sung, channel, b * blockSize, blockSize);

        head.set ((int64_t) b * blockSize, true, rate);
        instance->processBlock (block, midi);

        // While recording the host hears its own input.
        for (int i = 0; i < blockSize; i += 64)
            if (block.getSample (0, i) != sung.getSample (0, b * blockSize + i))
            {
                failure = "the input did not pass while recording, block " + juce::String (b);
                instance->setPlayHead (nullptr);
                return nullptr;
            }
    }

    // The host stops: the recording closes and the editor analyses it.
    block.clear();
    head.set ((int64_t) blocks * blockSize, false, rate);
    instance->processBlock (block, midi);
    instance->setPlayHead (nullptr);

    // The sources and the clip make the state grow well past an empty document's.
    constexpr size_t analysedGrowth = 2000;
    if (! runUntil ([&] { return componentState (*instance).getSize() > emptySize + analysedGrowth; }))
    {
        failure = "the recording was never analysed into the state (" + juce::String ((int) emptySize) + " bytes)";
        return nullptr;
    }

    return instance;
}

juce::AudioBuffer<float> HostTransferFixture::playTone (juce::AudioPluginInstance& instance)
{
    ScriptedPlayHead head;
    instance.setPlayHead (&head);
    instance.setNonRealtime (true);
    instance.prepareToPlay (rate, blockSize);

    const int blocks = (voice().getNumSamples() + static_cast<int> (rate / 2)) / blockSize;
    juce::AudioBuffer<float> output (2, blocks * blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < blocks; ++b)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (channel, i, toneAt (b * blockSize + i));

        head.set ((int64_t) b * blockSize, true, rate);
        instance.processBlock (block, midi);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, b * blockSize, block, channel, 0, blockSize);
    }

    instance.setPlayHead (nullptr);
    instance.releaseResources();
    return output;
}

float HostTransferFixture::toneAt (int sample)
{
    constexpr double frequency = 1000.0;
    constexpr float amplitude = 0.1f;
    return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * sample / rate);
}

double HostTransferFixture::differenceEnergy (const juce::AudioBuffer<float>& output,
                                              const std::function<float (int)>& reference, int from, int to)
{
    double energy = 0.0;

    for (int i = from; i < std::min (to, output.getNumSamples()); ++i)
    {
        const double d = output.getSample (0, i) - reference (i);
        energy += d * d;
    }

    return energy;
}

double HostTransferFixture::voiceEnergy (int from, int to)
{
    const auto& sung = voice();
    double energy = 0.0;

    for (int i = from; i < std::min (to, sung.getNumSamples()); ++i)
        energy += (double) sung.getSample (0, i) * sung.getSample (0, i);

    return energy;
}
