/*
 * Connects the audio device to the open documents and keeps their output rate equal to the
 * device's. The device calls the player, the player pulls from the mixer, and the mixer sums one
 * audio source per document. Device changes and a single delayed update after a first run both
 * read the rate again and hand it on. The mixer only borrows the sources, which are owned here, so
 * a source has to leave the mixer before it is deleted.
 */
#include "StandaloneProcessor.h"

#include "DocumentAudioSource.h"
#include "model/EngineGeometry.h"
#include "ui/editor/MainComponent.h"

namespace
{
    constexpr int inputChannels = 0;
    constexpr int outputChannels = 2;
    constexpr const char* deviceSetupTag = "DEVICESETUP";
}

StandaloneProcessor::StandaloneProcessor (juce::PropertySet* settingsToUse, std::unique_ptr<juce::AudioIODeviceType> extraDeviceType)
    : settings (settingsToUse)
{
    if (extraDeviceType != nullptr)
    {
        // The system's types first: the manager creates them only while it has none.
        deviceManager.getAvailableDeviceTypes();
        preferredTypeName = extraDeviceType->getTypeName();
        deviceManager.addAudioDeviceType (std::move (extraDeviceType));
    }

    deviceManager.addChangeListener (this);
    deviceManager.addAudioCallback (&player);
    initialiseAudio();
    // Set once the device is open, so the player knows the rate and block size and can prepare the
    // mixer at once.
    player.setSource (&mixer);
}

StandaloneProcessor::~StandaloneProcessor()
{
    stopTimer();
    player.setSource (nullptr);   // under the player's lock; releases the mixer
    deviceManager.removeAudioCallback (&player);
    deviceManager.closeAudioDevice();
    deviceManager.removeChangeListener (this);
    // The sources are declared after the mixer and so destroyed before it; emptying it here leaves
    // it no dangling inputs.
    mixer.removeAllInputs();
}

void StandaloneProcessor::initialiseAudio()
{
    deviceManager.removeChangeListener (this);
    // The player is put back only at the end, so it is prepared for the final setup and not for
    // the default one that a first run opens and then changes.
    deviceManager.removeAudioCallback (&player);

    const auto stored = settings != nullptr ? settings->getValue (audioSettingsKey) : juce::String();

    // A missing key marks a first run, not an empty value: a key whose text cannot be parsed goes
    // to the last branch.
    if (settings == nullptr || ! settings->containsKey (audioSettingsKey))
    {
        if (preferredTypeName.isNotEmpty())
            deviceManager.setCurrentAudioDeviceType (preferredTypeName, false);

        // Opened with defaults first, so that the setup read back names a real device and only its
        // rate and block size are replaced.
        deviceManager.initialise (inputChannels, outputChannels, nullptr, true);
        auto setup = deviceManager.getAudioDeviceSetup();
        setup.sampleRate = defaultSampleRate;
        setup.bufferSize = firstRunBlockSize;
        deviceManager.setAudioDeviceSetup (setup, true);
        startTimer (rateUpdateDelayMs);
    }
    else if (const auto xml = juce::parseXML (stored); xml != nullptr && xml->hasTagName (deviceSetupTag))
    {
        deviceManager.initialise (inputChannels, outputChannels, xml.get(), true);
    }
    else
    {
        // Not ours to repair: the value stays until the settings dialog stores a new one.
        deviceManager.initialise (inputChannels, outputChannels, nullptr, true);
    }

    deviceManager.addAudioCallback (&player);
    deviceManager.addChangeListener (this);
}

// An open device that reports a rate of zero counts like no device, so callers get a positive rate
// to divide by.
double StandaloneProcessor::currentSampleRate() const
{
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && device->isOpen())
        if (const double rate = device->getCurrentSampleRate(); rate > 0.0)
            return rate;

    return defaultSampleRate;
}

// Empty only for an open device at a supported rate; an unsupported rate and a missing device each
// have their own text.
juce::String StandaloneProcessor::deviceStatus() const
{
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && device->isOpen())
    {
        // The renderer refuses other rates, so the documents would be silent without a word.
        if (const double rate = device->getCurrentSampleRate(); ! EngineGeometry::isSupportedRate (rate))
            return "The audio device runs at " + juce::String (rate, 0) + " Hz, which Pelinor cannot play "
                   "(" + EngineGeometry::rateRangeInHertz() + "): choose another sample rate in the audio settings.";

        return {};
    }

    return "No audio device could be opened: documents play silently at " + juce::String (juce::roundToInt (EngineGeometry::defaultSampleRate)) + " Hz.";
}

void StandaloneProcessor::addDocument (MainComponent* document)
{
    if (document == nullptr)
        return;

    // Done before the source joins the mixer, because the device thread may pull from it right
    // afterwards. For a document already in the mix this just refreshes the rate.
    document->getSession().outputSampleRate = currentSampleRate();
    document->getSession().updateResamplingRatios();

    if (sources.count (document) == 0)
    {
        auto source = std::make_unique<DocumentAudioSource> (*document);
        mixer.addInputSource (source.get(), false);   // prepares it first when the mixer runs
        sources.emplace (document, std::move (source));
    }

    documents.insert (document);
}

void StandaloneProcessor::removeDocument (MainComponent* document)
{
    const auto found = sources.find (document);

    if (found == sources.end())
        return;

    // Removal waits for the lock the audio callback holds while mixing, so the erase below cannot
    // delete a source in use.
    mixer.removeInputSource (found->second.get());   // released after the mixer's lock
    sources.erase (found);
    documents.erase (document);
}

void StandaloneProcessor::updateDocumentSampleRates()
{
    const double rate = currentSampleRate();

    for (auto* document : documents)
    {
        document->getSession().outputSampleRate = rate;
        document->getSession().updateResamplingRatios();
    }
}

void StandaloneProcessor::timerCallback()
{
    // Stopped first, so the timer fires once and does not repeat every 100 ms.
    stopTimer();
    updateDocumentSampleRates();
}

void StandaloneProcessor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The documents get the new rate before the hook runs, so its receiver sees them up to date.
    updateDocumentSampleRates();

    if (onDeviceChanged != nullptr)
        onDeviceChanged();
}
