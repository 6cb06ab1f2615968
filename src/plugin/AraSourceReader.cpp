/*
 * Reads an ARA audio source's samples from the host as 32-bit floats. The constructor enters the
 * object in its controller's set and makes a host reader if access is enabled; createHostReader
 * and destroyHostReader then follow access changes. Two locks split the state: readerSetLock
 * covers the set and the controller link, readerLock the host reader and the source. The members
 * here release one before taking the other.
 */
#include "plugin/AraSourceReader.h"

#include "plugin/ARADocumentController.h"

namespace
{
    constexpr const char* readerFormatName = "ARAAudioSourceReader";
}

AraSourceReader::AraSourceReader (ARADocumentController& c, ARA::PlugIn::AudioSource& source)
    : juce::AudioFormatReader (nullptr, readerFormatName), controller (&c),
      access (c.getHostAudioAccessController()), audioSource (&source), sourceHostRef (source.getHostRef())
{
    {
        const juce::ScopedLock sl (readerSetLock());
        controller->sourceReaders.insert (this);
    }

    bitsPerSample = 32;
    usesFloatingPointData = true;
    sampleRate = source.getSampleRate();
    numChannels = static_cast<unsigned int> (std::max (0, int (source.getChannelCount())));
    lengthInSamples = std::max<juce::int64> (0, source.getSampleCount());
    // Both arrays get their size once, here; the copy between them in readSamples needs them
    // equally long.
    channelPointers.resize (numChannels);
    hostBuffers.resize (numChannels);
    createHostReader();
}

AraSourceReader::~AraSourceReader()
{
    {
        const juce::ScopedLock sl (readerSetLock());
        // Null after controllerGone, when there is no longer a set to leave.
        if (controller != nullptr)
            controller->sourceReaders.erase (this);
        controller = nullptr;
    }

    detachSource();
}

juce::CriticalSection& AraSourceReader::readerSetLock()
{
    static juce::CriticalSection lock;
    return lock;
}

void AraSourceReader::controllerGone()
{
    detachSource();
    const juce::ScopedLock sl (readerSetLock());
    controller = nullptr;
}

bool AraSourceReader::hasHostReader() const
{
    const juce::ScopedLock sl (readerLock);
    return hostReader != nullptr;
}

void AraSourceReader::createHostReader()
{
    const juce::ScopedLock sl (readerLock);

    // One host reader per reader object: each is used by one reading thread at a time.
    if (hostReader == nullptr && audioSource != nullptr && access != nullptr && audioSource->isSampleAccessEnabled())
        hostReader = std::make_unique<ARA::PlugIn::HostAudioReader> (access, sourceHostRef, false);
}

void AraSourceReader::destroyHostReader()
{
    // Waits for a running readSamples, which holds this lock through its host call, so the host
    // reader is not deleted in the middle of a read.
    const juce::ScopedLock sl (readerLock);

    hostReader.reset();
}

void AraSourceReader::detachSource()
{
    destroyHostReader();
    const juce::ScopedLock sl (readerLock);
    audioSource = nullptr;
}

bool AraSourceReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                   juce::int64 startSampleInFile, int numSamples)
{
    const auto clearDestinations = [&]
    {
        // Integer 0 has the same bits as 0.0f, so this is silence in the float data too.
        for (int i = 0; i < numDestChannels; ++i)
            if (destChannels[i] != nullptr)
                std::fill_n (destChannels[i] + startOffsetInDestBuffer, numSamples, 0);
    };

    const juce::ScopedLock sl (readerLock);

    if (audioSource == nullptr || hostReader == nullptr || access == nullptr || numSamples <= 0)
    {
        // An empty request succeeds even without a host reader; a real one gets silence and false.
        clearDestinations();
        return numSamples <= 0;
    }

    // The host fills every channel of the source; the ones the caller does not want land here.
    thread_local std::vector<float> scratch;

    // Grown before its address is taken below, since a resize may move the data. Unwanted channels
    // share it and overwrite each other.
    if (scratch.size() < size_t (numSamples))
        scratch.resize (size_t (numSamples));

    for (size_t i = 0; i < channelPointers.size(); ++i)
    {
        const bool wanted = int (i) < numDestChannels && destChannels[i] != nullptr;
        channelPointers[i] = wanted ? reinterpret_cast<float*> (destChannels[i] + startOffsetInDestBuffer) : scratch.data();
    }

    auto count = juce::int64 (numSamples);

    // The host is never asked for samples before the start or past the end: those read as 0.
    if (startSampleInFile < 0 || startSampleInFile + count > lengthInSamples)
        clearDestinations();

    if (startSampleInFile < 0)
    {
        // A read of 256 samples from -100 has a lead of 100: the pointers skip 100 cleared samples
        // and 156 are read from 0. From -500 the lead is capped at 256 and nothing is left to
        // read.
        const auto lead = std::min<juce::int64> (count, -startSampleInFile);
        for (auto& pointer : channelPointers)
            if (pointer != scratch.data())
                pointer += lead;

        count -= lead;
        startSampleInFile = 0;
    }

    // With a length of 1000, 256 samples from 900 shrink to 100 and the rest stays cleared; from
    // 1200 the count is 0, which succeeds as silence.
    count = std::min<juce::int64> (count, std::max<juce::int64> (0, lengthInSamples - startSampleInFile));

    if (count == 0)
        return true;

    std::copy (channelPointers.begin(), channelPointers.end(), hostBuffers.begin());
    return hostReader->readAudioSamples (startSampleInFile, count, hostBuffers.data());
}
