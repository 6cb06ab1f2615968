#include "support/SimulatedAraHost.h"

#include <cmath>

namespace
{
    constexpr float testToneHz = 220.0f;

    ara::HostArchiveRef archiveRef (int index) { return reinterpret_cast<ara::HostArchiveRef> (intptr_t (index + 1)); }
    int archiveIndex (ara::HostArchiveRef ref)  { return int (reinterpret_cast<intptr_t> (ref)) - 1; }
}

SimulatedAraHost::SimulatedAraHost (ara::Factory& f, ara::ApiGeneration lowest, ara::ApiGeneration highest) : factory (f)
{
    factory.initialise (lowest, highest);
}

SimulatedAraHost::~SimulatedAraHost()
{
    destroyDocument();
}

ara::HostInstance SimulatedAraHost::instance (bool withAudio, bool withArchiving, bool withContent, bool withModelUpdate,
                                              bool withPlayback)
{
    ara::HostInstance host;
    host.audioAccess = withAudio ? this : nullptr;
    host.archiving = withArchiving ? this : nullptr;
    host.contentAccess = withContent ? this : nullptr;
    host.modelUpdate = withModelUpdate ? this : nullptr;
    host.playback = withPlayback ? this : nullptr;
    return host;
}

ara::DocumentControllerBase* SimulatedAraHost::createDocument()
{
    return createDocument (instance());
}

ara::DocumentControllerBase* SimulatedAraHost::createDocument (const ara::HostInstance& interfaces)
{
    destroyDocument();
    documentController = factory.createDocumentController (interfaces);
    return documentController;
}

void SimulatedAraHost::destroyDocument()
{
    if (documentController != nullptr)
        factory.destroyDocumentController (std::exchange (documentController, nullptr));

    removedTracks.clear();
}

void SimulatedAraHost::edit (const std::function<void()>& changes)
{
    controller().beginEditing();
    changes();
    controller().endEditing();
}

//==============================================================================
ara::MusicalContext* SimulatedAraHost::addMusicalContext (std::vector<ara::ContentTempoEntry> tempo,
                                                          std::vector<ara::ContentBarSignature> signatures)
{
    auto& context = contexts.emplace_back();
    context.tempoEntries = std::move (tempo);
    context.barSignatures = std::move (signatures);
    return controller().createMusicalContext (&context, {});
}

ara::RegionSequence* SimulatedAraHost::addRegionSequence (const juce::String& name, int32_t orderIndex,
                                                          ara::MusicalContext* context)
{
    ara::RegionSequenceProperties properties;
    properties.hasName = name.isNotEmpty();
    properties.name = name;
    properties.orderIndex = orderIndex;
    properties.musicalContext = context;
    return controller().createRegionSequence (nextHostRef(), properties);
}

ara::AudioSource* SimulatedAraHost::addAudioSource (const juce::String& persistentId, int64_t samples, int32_t channels,
                                                    double sampleRate, bool enableAccess)
{
    auto& source = sources.emplace_back();
    source.sampleRate = sampleRate;

    for (int32_t c = 0; c < channels; ++c)
    {
        auto& channel = source.channels.emplace_back (size_t (samples));

        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = 0.5f * std::sin (juce::MathConstants<float>::twoPi * testToneHz * float (c + 1) * float (i)
                                          / float (sampleRate));
    }

    return registerSource (source, persistentId, enableAccess);
}

ara::AudioSource* SimulatedAraHost::addAudioSource (const juce::String& persistentId, const juce::AudioBuffer<float>& audio,
                                                    double sampleRate)
{
    auto& source = sources.emplace_back();
    source.sampleRate = sampleRate;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        source.channels.emplace_back (audio.getReadPointer (c), audio.getReadPointer (c) + audio.getNumSamples());

    return registerSource (source, persistentId, true);
}

ara::AudioSource* SimulatedAraHost::registerSource (HostSource& source, const juce::String& persistentId, bool enableAccess)
{
    ara::AudioSourceProperties properties;
    properties.persistentId = persistentId;
    properties.name = persistentId;
    properties.sampleCount = source.channels.empty() ? 0 : static_cast<int64_t> (source.channels.front().size());
    properties.sampleRate = source.sampleRate;
    properties.channelCount = static_cast<int32_t> (source.channels.size());
    auto* created = controller().createAudioSource (&source, properties);

    if (created != nullptr && enableAccess)
        controller().enableAudioSourceSamplesAccess (*created, true);

    return created;
}

ara::AudioModification* SimulatedAraHost::addModification (ara::AudioSource& source, const juce::String& persistentId)
{
    return controller().createAudioModification (source, nextHostRef(), { persistentId, persistentId });
}

ara::AudioModification* SimulatedAraHost::cloneModification (ara::AudioModification& original, const juce::String& persistentId)
{
    return controller().cloneAudioModification (original, nextHostRef(), { persistentId, persistentId });
}

ara::PlaybackRegion* SimulatedAraHost::addRegion (ara::AudioModification& modification, ara::RegionSequence* sequence,
                                                  double start, double duration, double sourceStart)
{
    ara::PlaybackRegionProperties properties;
    properties.startInPlaybackTime = start;
    properties.durationInPlaybackTime = duration;
    properties.startInModificationTime = sourceStart;
    properties.durationInModificationTime = duration;
    properties.regionSequence = sequence;
    return controller().createPlaybackRegion (modification, nextHostRef(), properties);
}

ara::PlaybackRegion* SimulatedAraHost::addStretchedRegion (ara::AudioModification& modification, ara::RegionSequence* sequence,
                                                           double start, double duration, double sourceDuration)
{
    ara::PlaybackRegionProperties properties;
    properties.transformationFlags = ara::PlaybackTransformation::timestretch;
    properties.startInPlaybackTime = start;
    properties.durationInPlaybackTime = duration;
    properties.durationInModificationTime = sourceDuration;
    properties.regionSequence = sequence;
    return controller().createPlaybackRegion (modification, nextHostRef(), properties);
}

void SimulatedAraHost::removeTrackForUndo (ara::RegionSequence& sequence, bool deactivate)
{
    RemovedTrack removed { sequence.properties.name, sequence.getOrderIndex(), sequence.getMusicalContext(), {} };

    edit ([&]
    {
        for (auto* region : std::vector<ara::PlaybackRegion*> (sequence.playbackRegions))
        {
            auto& modification = region->getAudioModification();
            removed.regions.push_back ({ &modification, region->getStartInPlaybackTime(),
                                         region->properties.durationInPlaybackTime, region->getStartInModificationTime() });

            if (deactivate)
                controller().deactivateAudioModificationForUndoHistory (modification, true);

            controller().destroyPlaybackRegion (*region);
        }

        controller().destroyRegionSequence (sequence);
    });

    removedTracks.push_back (std::move (removed));
}

ara::RegionSequence* SimulatedAraHost::restoreRemovedTrack()
{
    if (removedTracks.empty())
        return nullptr;

    const auto removed = removedTracks.back();
    removedTracks.pop_back();
    ara::RegionSequence* sequence = nullptr;

    edit ([&]
    {
        for (const auto& region : removed.regions)
            controller().deactivateAudioModificationForUndoHistory (*region.modification, false);

        sequence = addRegionSequence (removed.name, removed.orderIndex, removed.context);

        for (const auto& region : removed.regions)
            addRegion (*region.modification, sequence, region.start, region.duration, region.sourceStart);
    });

    return sequence;
}

int SimulatedAraHost::storeArchive()
{
    archives.emplace_back();
    const auto index = int (archives.size()) - 1;

    if (! controller().storeObjectsToArchive (archiveRef (index), nullptr))
        return -1;

    return index;
}

bool SimulatedAraHost::restoreArchive (int index)
{
    bool restored = false;
    edit ([&] { restored = controller().restoreObjectsFromArchive (archiveRef (index), nullptr); });
    return restored;
}

//==============================================================================
ara::HostAudioReaderRef SimulatedAraHost::createAudioReaderForSource (ara::HostRef audioSource, bool)
{
    const std::lock_guard<std::mutex> l (audioLock);
    ++audioReadersCreated;
    auto* token = &audioReaderTokens.emplace_back (int (audioReadersCreated));
    audioReaders[token] = static_cast<HostSource*> (audioSource);
    return token;
}

bool SimulatedAraHost::readAudioSamples (ara::HostAudioReaderRef reader, int64_t position, int64_t count, float* const* buffers)
{
    const std::lock_guard<std::mutex> l (audioLock);
    ++reads;
    audioReadStarted.signal();
    const auto found = audioReaders.find (reader);

    if (found == audioReaders.end() || position < 0)
        return false;

    const auto& source = *found->second;

    for (size_t c = 0; c < source.channels.size(); ++c)
    {
        const auto& channel = source.channels[c];

        if (position + count > int64_t (channel.size()))
            return false;

        std::copy_n (channel.begin() + position, count, buffers[c]);
    }

    return true;
}

void SimulatedAraHost::destroyAudioReader (ara::HostAudioReaderRef reader)
{
    const std::lock_guard<std::mutex> l (audioLock);
    if (audioReaders.erase (reader) != 0)
        ++audioReadersDestroyed;
}

int64_t SimulatedAraHost::getArchiveSize (ara::HostArchiveRef archive)
{
    const auto index = archiveIndex (archive);
    return index >= 0 && index < int (archives.size()) ? int64_t (archives[size_t (index)].getSize()) : 0;
}

bool SimulatedAraHost::readBytesFromArchive (ara::HostArchiveRef archive, int64_t position, int64_t length, uint8_t* buffer)
{
    const auto index = archiveIndex (archive);

    if (index < 0 || index >= int (archives.size()) || position < 0 || position + length > getArchiveSize (archive))
        return false;

    std::memcpy (buffer, static_cast<const uint8_t*> (archives[size_t (index)].getData()) + position, size_t (length));
    return true;
}

bool SimulatedAraHost::writeBytesToArchive (ara::HostArchiveRef archive, int64_t position, int64_t length, const uint8_t* buffer)
{
    const auto index = archiveIndex (archive);

    if (failArchiveWrites || index < 0 || index >= int (archives.size()) || position < 0)
        return false;

    auto& block = archives[size_t (index)];

    if (size_t (position + length) > block.getSize())
        block.setSize (size_t (position + length), true);

    block.copyFrom (buffer, size_t (position), size_t (length));
    return true;
}

bool SimulatedAraHost::isMusicalContextContentAvailable (ara::HostRef context, ara::ContentType type)
{
    const auto* c = static_cast<const HostContext*> (context);
    return c != nullptr && ((type == ara::ContentType::tempoEntries && ! c->tempoEntries.empty())
                            || (type == ara::ContentType::barSignatures && ! c->barSignatures.empty()));
}

ara::HostContentReaderRef SimulatedAraHost::createMusicalContextContentReader (ara::HostRef context, ara::ContentType type,
                                                                              const ara::ContentTimeRange*)
{
    if (! isMusicalContextContentAvailable (context, type))
        return nullptr;

    ++contentReadersCreated;
    contentReaders.push_back (std::make_unique<ContentReader> (ContentReader { static_cast<HostContext*> (context), type }));
    return contentReaders.back().get();
}

int64_t SimulatedAraHost::getContentReaderEventCount (ara::HostContentReaderRef reader)
{
    const auto* r = static_cast<const ContentReader*> (reader);
    return r->type == ara::ContentType::tempoEntries ? int64_t (r->context->tempoEntries.size())
                                                     : int64_t (r->context->barSignatures.size());
}

const void* SimulatedAraHost::getContentReaderDataForEvent (ara::HostContentReaderRef reader, int64_t index)
{
    const auto* r = static_cast<const ContentReader*> (reader);

    if (index < 0 || index >= getContentReaderEventCount (reader))
        return nullptr;

    return r->type == ara::ContentType::tempoEntries ? static_cast<const void*> (&r->context->tempoEntries[size_t (index)])
                                                     : static_cast<const void*> (&r->context->barSignatures[size_t (index)]);
}

void SimulatedAraHost::destroyContentReader (ara::HostContentReaderRef reader)
{
    const auto found = std::find_if (contentReaders.begin(), contentReaders.end(),
                                     [reader] (const auto& r) { return r.get() == reader; });

    if (found != contentReaders.end())
    {
        contentReaders.erase (found);
        ++contentReadersDestroyed;
    }
}

void SimulatedAraHost::notifyAudioSourceContentChanged (ara::HostRef s, const ara::ContentTimeRange*, ara::ContentUpdateFlags f)
{
    notices.push_back ({ Notice::Kind::audioSource, s, f });
}

void SimulatedAraHost::notifyAudioModificationContentChanged (ara::HostRef m, const ara::ContentTimeRange*,
                                                              ara::ContentUpdateFlags f)
{
    notices.push_back ({ Notice::Kind::audioModification, m, f });
}

void SimulatedAraHost::notifyPlaybackRegionContentChanged (ara::HostRef r, const ara::ContentTimeRange*, ara::ContentUpdateFlags f)
{
    notices.push_back ({ Notice::Kind::playbackRegion, r, f });
}
