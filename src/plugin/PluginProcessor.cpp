#include "PluginProcessor.h"

#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginEditor.h"

namespace
{
    constexpr int workBufferChannels = 2;
}

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (makeBuses())
{
    if (environment.isAax())
        addSaveNotificationParameter();
}

PluginProcessor::~PluginProcessor() = default;

juce::AudioProcessor::BusesProperties PluginProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

void PluginProcessor::addSaveNotificationParameter()
{
    auto parameter = std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "saveNotificationDummy", 1 }, "Save Notification Dummy",
        juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ({}).withCategory (juce::AudioProcessorParameter::genericParameter));

    saveNotificationParameter = parameter.get();
    addParameter (parameter.release());
    saveNotificationValue = 0.0f;
}

const juce::String PluginProcessor::getName() const
{
    return "Pelinor";
}

void PluginProcessor::prepareToPlay (double newSampleRate, int newBlockSize)
{
    preparedSampleRate = newSampleRate;
    preparedBlockSize = newBlockSize;
    workBuffer.setSize (workBufferChannels, std::max (newBlockSize, 0));
}

void PluginProcessor::releaseResources()
{
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const juce::ScopedReadLock lock (processorLock);

    // Nothing is edited yet: the input plays on; output channels without an input are silent.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    if (editorComponent == nullptr)
    {
        editorComponent = std::make_unique<MainComponent>();
        editorComponent->setRunMode (RunMode::plugin);
    }

    return new PluginEditor (this, editorComponent.get(), nullptr, nullptr);
}

bool PluginProcessor::hasEditor() const
{
    return true;
}

void PluginProcessor::getStateInformation (juce::MemoryBlock&)
{
    // Without a document there is nothing to store: the block stays untouched.
}

void PluginProcessor::setStateInformation (const void*, int)
{
}

void PluginProcessor::updateTrackProperties (const TrackProperties& properties)
{
    if (properties.name.isNotEmpty())
    {
        const juce::SpinLock::ScopedLockType scoped (trackPropertiesLock);
        hostTrackName = properties.name;
    }

    if (properties.colour.getAlpha() > 0)
        hostTrackColour = properties.colour.getARGB();
}

juce::String PluginProcessor::getHostTrackName() const
{
    const juce::SpinLock::ScopedLockType scoped (trackPropertiesLock);
    return hostTrackName;
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return supportsLayout (layouts, environment);
}

bool PluginProcessor::supportsLayout (const BusesLayout& layouts, const HostEnvironment& environment)
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return ! environment.isAax() || layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
