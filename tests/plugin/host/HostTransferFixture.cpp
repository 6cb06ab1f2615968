/*
 * Drives a plug-in instance through scripted process calls. recordVoice arms recording through an
 * environment variable, hands over foreign bytes so that the editor gets made, feeds the voice
 * block by block, then sends one stopped block and waits for the state to grow. playTone rolls the
 * same way with a tone and collects the output. Both take their calls from forEachCall and lend
 * the instance a play head from their own stack, so it is detached before they return. State
 * checks read through componentState, and waits go through runUntil, which keeps the message loop
 * turning.
 */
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
    // Built once, on the first call, so the returned reference stays valid and every later
    // comparison reads identical samples.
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

    // Bytes stay empty when the wrapping cannot be parsed or has no IComponent child;
    // waitForRestore counts that as not restored yet.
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
        // The size test comes first, so memcmp never reads past the shorter block. With 64 bytes
        // handed over, a state of 64 or more bytes that begins with those 64 still counts as the
        // old one.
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
    // The defaults allow 1500 rounds of 20 ms, about 30 s. The condition is tested before each
    // round, so one that already holds costs no wait.
    for (int round = 0; round < rounds; ++round)
    {
        if (condition())
            return true;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (roundMs);
    }

    // The last round may have dispatched the awaited message, so the condition gets one more look.
    return condition();
}

void HostTransferFixture::HostRoll::forEachCall (int64_t end, const std::function<void (int64_t, int)>& call) const
{
    // Only the start of a cycle is compared with the end, so the last call can reach past it when
    // the first position is not a whole number of blocks away.
    for (auto cycle = firstPosition; cycle < end; cycle += blockSize)
    {
        // From -700 with blocks of 512, the second cycle starts at -188 and splits into 188
        // samples at -188 and 324 at 0; the next starts at 324. A cycle that ends exactly at 0 is
        // not split.
        if (splitAtTimelineStart && cycle < 0 && cycle + blockSize > 0)
        {
            call (cycle, static_cast<int> (-cycle));
            call (0, static_cast<int> (cycle + blockSize));
        }
        else
        {
            call (cycle, blockSize);
        }
    }
}

float HostTransferFixture::recordedInputAt (int64_t position)
{
    const auto& sung = voice();

    // Half the tone's level, so the pre-roll input differs from what playTone feeds at the same
    // position.
    if (position < 0)
        return 0.5f * toneAt (static_cast<int> (position));

    return position < sung.getNumSamples() ? sung.getSample (0, static_cast<int> (position)) : 0.0f;
}

std::unique_ptr<juce::AudioPluginInstance> HostTransferFixture::recordVoice (juce::String& failure, const HostRoll& roll)
{
    // The variable belongs to the whole process. It must stay set until the editor is made, and it
    // is cleared on both the failing and the normal path so that later instances do not start
    // armed.
    setenv (armTransferVariable, "1", 1);
    auto instance = createInstance (rate, roll.blockSize);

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

    // The baseline for the growth check below, so it has to be read before any audio is processed.
    const auto emptySize = componentState (*instance).getSize();
    ScriptedPlayHead head;
    instance->setPlayHead (&head);
    instance->prepareToPlay (rate, roll.blockSize);

    juce::AudioBuffer<float> block (2, roll.blockSize);
    juce::MidiBuffer midi;
    // Rounded down to whole blocks: a remainder of the voice shorter than one block is not
    // recorded.
    const int64_t end = voice().getNumSamples() / roll.blockSize * roll.blockSize;

    roll.forEachCall (end, [&] (int64_t position, int length)
    {
        // forEachCall cannot be stopped early, so after a failure the remaining calls do nothing
        // and the message is kept.
        if (failure.isNotEmpty())
            return;

        // A split cycle gives shorter blocks. The old samples are not kept, which is fine because
        // the loop below writes every one.
        block.setSize (2, length, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                block.setSample (channel, i, recordedInputAt (position + i));

        // The position must be set before processBlock, since the plug-in can ask the play head
        // for it during the call.
        head.set (position, true, rate);
        instance->processBlock (block, midi);

        // While recording the host hears its own input.
        for (int i = 0; i < length; i += 64)
            if (block.getSample (0, i) != recordedInputAt (position + i))
                failure = "the input did not pass while recording, at " + juce::String (position + i);
    });

    // The host stops: the recording closes and the editor analyses it.
    block.setSize (2, roll.blockSize, false, false, true);
    block.clear();
    // Same position as the end of the roll but not playing: this change is what tells the plug-in
    // that the transport stopped.
    head.set (end, false, rate);
    instance->processBlock (block, midi);
    // The head is a local, and the instance outlives this function.
    instance->setPlayHead (nullptr);

    if (failure.isNotEmpty())
        return nullptr;

    // The sources and the clip make the state grow well past an empty document's.
    constexpr size_t analysedGrowth = 2000;
    // The analysis finishes some time after the stop, so the state is polled while the message
    // loop runs.
    if (! runUntil ([&] { return componentState (*instance).getSize() > emptySize + analysedGrowth; }))
    {
        failure = "the recording was never analysed into the state (" + juce::String ((int) emptySize) + " bytes)";
        return nullptr;
    }

    return instance;
}

juce::AudioBuffer<float> HostTransferFixture::playTone (juce::AudioPluginInstance& instance, const HostRoll& roll)
{
    ScriptedPlayHead head;
    instance.setPlayHead (&head);
    instance.setNonRealtime (true);
    instance.prepareToPlay (rate, roll.blockSize);

    // The voice plus 22050 samples, rounded down to whole blocks so that the output holds complete
    // cycles.
    const int end = (voice().getNumSamples() + static_cast<int> (rate / 2)) / roll.blockSize * roll.blockSize;
    juce::AudioBuffer<float> output (2, end);
    output.clear();
    juce::AudioBuffer<float> block (2, roll.blockSize);
    juce::MidiBuffer midi;

    roll.forEachCall (end, [&] (int64_t position, int length)
    {
        block.setSize (2, length, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                block.setSample (channel, i, toneAt (static_cast<int> (position) + i));

        head.set (position, true, rate);
        instance.processBlock (block, midi);

        // Blocks processed before 0 still reach the plug-in but are not stored, and samples past
        // the end are cut. Output index 0 is therefore timeline position 0 for any roll.
        for (int i = 0; i < length; ++i)
            if (position + i >= 0 && position + i < end)
                for (int channel = 0; channel < 2; ++channel)
                    output.setSample (channel, static_cast<int> (position + i), block.getSample (channel, i));
    });

    instance.setPlayHead (nullptr);
    instance.releaseResources();
    return output;
}

float HostTransferFixture::toneAt (int sample)
{
    constexpr double frequency = 1000.0;
    constexpr float amplitude = 0.1f;
    // The phase depends on the sample number alone, so separate blocks join without a jump and
    // negative positions continue the same wave.
    return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * sample / rate);
}

double HostTransferFixture::differenceEnergy (const juce::AudioBuffer<float>& output,
                                              const std::function<float (int)>& reference, int from, int to)
{
    double energy = 0.0;

    // The upper bound is clipped to the output's length, while from must not be negative. The sum
    // is not divided by the length, so compare only spans of equal size.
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
