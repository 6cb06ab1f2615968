/*
 * Plays the host's side of ARA in process: it drives a plug-in's document controller and answers
 * the plug-in's callbacks from its own records. Each object of the document has a record whose
 * address is the host ref, and the record keeps the plug-in's ref in return, so either side can be
 * found from the other. Destroying an object sets its ref to null but leaves the record in its
 * container, so a null ref marks a dead record. createDocument has to succeed before objects are
 * added, and changes to the graph belong inside edit, which the plain add, update and destroy
 * calls leave to the caller.
 */
#include "support/SimulatedAraHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr float testToneHz = 220.0f;

    // The index is shifted by one because archive 0 would otherwise become a null ref: index 0
    // travels as 1 and archiveIndex turns it back into 0. A null ref comes back as -1, which the
    // range checks of the archive callbacks refuse.
    template <typename HostRef>
    HostRef archiveRef (int index) { return reinterpret_cast<HostRef> (intptr_t (index + 1)); }
    template <typename HostRef>
    int archiveIndex (HostRef ref) { return int (reinterpret_cast<intptr_t> (ref)) - 1; }

    // The cast is valid only for a ref that hostRefOf made from the same record type; the ref
    // itself carries no type to check.
    template <typename Record, typename HostRef>
    Record* record (HostRef ref) { return reinterpret_cast<Record*> (ref); }

    template <typename HostRef, typename Record>
    HostRef hostRefOf (Record* r) { return reinterpret_cast<HostRef> (r); }

    // Null stands for "no name" in ARA. The pointer is borrowed from the string, so the string
    // must stay alive and unchanged while it is in use.
    const char* optionalName (const std::string& name) { return name.empty() ? nullptr : name.c_str(); }
}

namespace
{
    using SourceProperties = ARA::SizedStruct<ARA_STRUCT_MEMBER (ARAAudioSourceProperties, merits64BitSamples)>;

    // The struct borrows the record's strings, so it has to be used before the record changes.
    // Samples are stored as 32-bit floats, hence no merit in 64-bit access.
    SourceProperties propertiesOf (const SimulatedAraHost::HostSource& source)
    {
        SourceProperties properties;
        properties.name = source.name.c_str();
        properties.persistentID = source.persistentId.c_str();
        // The first channel speaks for all of them, so a source's channels must have equal
        // lengths.
        properties.sampleCount = source.channels.empty() ? 0 : ARA::ARASampleCount (source.channels.front().size());
        properties.sampleRate = source.sampleRate;
        properties.channelCount = ARA::ARAChannelCount (source.channels.size());
        properties.merits64BitSamples = ARA::kARAFalse;
        return properties;
    }

    using RegionProperties = ARA::SizedStruct<ARA_STRUCT_MEMBER (ARAPlaybackRegionProperties, color)>;

    // Name and colour point into the record and are null when unset. The sequence's ref is read at
    // this moment, so the sequence has to be registered with the plug-in before a region that lies
    // on it.
    RegionProperties propertiesOf (const SimulatedAraHost::HostRegion& region)
    {
        RegionProperties properties;
        properties.transformationFlags = region.transformation;
        properties.startInModificationTime = region.sourceStart;
        properties.durationInModificationTime = region.sourceDuration;
        properties.startInPlaybackTime = region.start;
        properties.durationInPlaybackTime = region.duration;
        properties.regionSequenceRef = region.sequence != nullptr ? region.sequence->ref : nullptr;
        properties.name = region.name.has_value() ? region.name->c_str() : nullptr;
        properties.color = region.colour.has_value() ? &*region.colour : nullptr;
        return properties;
    }
}

// The host instance receives this object for all five interfaces; createDocument may withdraw
// three of them for a document. The factory is initialised only when both sides agree on a
// generation. Without one the object is still usable, but createDocument returns null.
SimulatedAraHost::SimulatedAraHost (const ARA::ARAFactory* f, ARA::ARAAPIGeneration lowest, ARA::ARAAPIGeneration highest)
    : factory (f),
      hostInstance (this, this, this, this, this)
{
    generation = negotiate (lowest, highest, *factory);

    if (generation.has_value())
    {
        const ARA::SizedStruct<ARA_STRUCT_MEMBER (ARAInterfaceConfiguration, assertFunctionAddress)> configuration { *generation, nullptr };
        factory->initializeARAWithConfiguration (&configuration);
    }
}

// The document goes first, because its controller must not outlive ARA's initialisation. The
// uninitialise call is made only if the constructor initialised the factory.
SimulatedAraHost::~SimulatedAraHost()
{
    destroyDocument();

    if (generation.has_value())
        factory->uninitializeARA();
}

// Picks the newest generation in the overlap of the two ranges. With a host of 2 to 5 and a
// plug-in of 3 to 4, highest is 4 and the lower bound is 3, so the result is 4. A host that stops
// at 2 gives 2 against 3, so there is no common generation.
std::optional<ARA::ARAAPIGeneration> SimulatedAraHost::negotiate (ARA::ARAAPIGeneration hostLowest, ARA::ARAAPIGeneration hostHighest,
                                                                  const ARA::ARAFactory& f)
{
    const auto highest = std::min (hostHighest, f.highestSupportedApiGeneration);

    if (highest < std::max (hostLowest, f.lowestSupportedApiGeneration))
        return std::nullopt;

    return highest;
}

// There is one document at a time: an existing one is destroyed first, which ends the life of the
// controller returned for it. Null means that no generation was agreed or that the factory made no
// controller.
ARA::PlugIn::DocumentController* SimulatedAraHost::createDocument (Interfaces interfaces)
{
    destroyDocument();

    if (! generation.has_value())
        return nullptr;

    // Set before the factory is called, since the plug-in may look at the host's interfaces as
    // soon as its controller is created. A null pointer plays a host that does not offer that
    // interface.
    hostInstance.setContentAccessController (interfaces.contentAccess ? this : nullptr);
    hostInstance.setModelUpdateController (interfaces.modelUpdate ? this : nullptr);
    hostInstance.setPlaybackController (interfaces.playback ? this : nullptr);

    const ARA::SizedStruct<ARA_STRUCT_MEMBER (ARADocumentProperties, name)> properties { "Simulated host document" };
    const auto* instance = factory->createDocumentControllerWithDocument (&hostInstance, &properties);

    if (instance == nullptr)
        return nullptr;

    dispatcher = std::make_unique<ARA::Host::DocumentController> (instance);
    return &controller();
}

// May be called repeatedly: without a dispatcher there is nothing to do. The destructor and
// createDocument rely on that.
void SimulatedAraHost::destroyDocument()
{
    if (dispatcher == nullptr)
        return;

    // ARA wants the whole graph gone before the controller: children first, as a host does.
    edit ([this]
    {
        // Records destroyed earlier have a null ref and are passed over. Since regions go first,
        // the cascades inside the later calls find their children already dead.
        for (auto& r : regions)       destroy (r);
        for (auto& m : modifications) destroy (m);
        for (auto& s : sources)       destroy (s);
        for (auto& s : sequences)     destroy (s);
        for (auto& c : contexts)      destroy (c);
    });

    // The member is emptied before the call, so documentControllerRef already answers null while
    // the plug-in tears its controller down. The temporary owner is released at the end of the
    // statement.
    std::exchange (dispatcher, nullptr)->destroyDocumentController();
    // These lists refer to objects of the document that has just gone. Content readers still open
    // are dropped without raising contentReadersDestroyed, so that counter reflects only what the
    // plug-in itself closed.
    removedTracks.clear();
    assignments.clear();
    contentReaders.clear();
}

ARA::ARADocumentControllerRef SimulatedAraHost::documentControllerRef() const noexcept
{
    return dispatcher != nullptr ? dispatcher->getRef() : nullptr;
}

// Needs a live document and a plug-in whose controller derives from the ARA library's own
// DocumentController, since the cast leads from the C ref to that C++ class.
ARA::PlugIn::DocumentController& SimulatedAraHost::controller() const
{
    jassert (dispatcher != nullptr);
    return *dynamic_cast<ARA::PlugIn::DocumentController*> (ARA::PlugIn::fromRef (dispatcher->getRef()));
}

// ARA wants one beginEditing and one endEditing around a group of changes. The flag lets methods
// that open a cycle themselves, such as removeTrackForUndo, be called from within another edit:
// the inner call just runs its changes and the outer one closes the cycle.
void SimulatedAraHost::edit (const std::function<void()>& changes)
{
    if (editing)   // nested: part of the cycle already open
    {
        changes();
        return;
    }

    editing = true;
    dispatch().beginEditing();
    changes();
    dispatch().endEditing();
    editing = false;
}

//==============================================================================
ARA::PlugIn::MusicalContext* SimulatedAraHost::addMusicalContext (std::vector<ARA::ARAContentTempoEntry> tempo,
                                                                  std::vector<ARA::ARAContentBarSignature> signatures)
{
    // The entries are stored before the plug-in hears of the context, because it may ask for the
    // tempo or the bar signatures from inside the create call.
    auto& context = contexts.emplace_back();
    context.tempoEntries = std::move (tempo);
    context.barSignatures = std::move (signatures);
    const ARA::SizedStruct<ARA_STRUCT_MEMBER (ARAMusicalContextProperties, color)> properties {};
    context.ref = dispatch().createMusicalContext (hostRefOf<ARA::ARAMusicalContextHostRef> (&context), &properties);
    return ARA::PlugIn::fromRef (context.ref);
}

ARA::PlugIn::RegionSequence* SimulatedAraHost::addRegionSequence (const juce::String& name, int32_t orderIndex,
                                                                  const ARA::PlugIn::MusicalContext* context)
{
    auto& sequence = sequences.emplace_back();
    sequence.name = name.toStdString();
    sequence.orderIndex = orderIndex;
    sequence.context = context != nullptr ? &recordOf (*context) : nullptr;

    // A region sequence needs a musical context: the host's first, made when there is none.
    if (sequence.context == nullptr)
    {
        // Dead contexts stay in the container, hence the test of the ref. A context made here has
        // no entries, so the plug-in is told that neither tempo nor bar signatures are available.
        const auto live = std::find_if (contexts.begin(), contexts.end(), [] (const auto& c) { return c.ref != nullptr; });
        sequence.context = live != contexts.end() ? &*live : &recordOf (*addMusicalContext ({}, {}));
    }

    // The track starts without a colour; updateRegionSequence can set one later, and
    // sendProperties then passes it on.
    const ARA::SizedStruct<ARA_STRUCT_MEMBER (ARARegionSequenceProperties, color)> properties {
        optionalName (sequence.name), sequence.orderIndex, sequence.context->ref, nullptr };
    sequence.ref = dispatch().createRegionSequence (hostRefOf<ARA::ARARegionSequenceHostRef> (&sequence), &properties);
    return ARA::PlugIn::fromRef (sequence.ref);
}

ARA::PlugIn::AudioSource* SimulatedAraHost::addAudioSource (const juce::String& persistentId, int64_t samples, int32_t channels,
                                                            double sampleRate, bool enableAccess)
{
    auto& source = sources.emplace_back();
    source.sampleRate = sampleRate;

    for (int32_t c = 0; c < channels; ++c)
    {
        // Each channel has its own pitch, so mixed-up channels can be told apart: channel 0 is 220
        // Hz and channel 1 is 440 Hz. At 44100 Hz, sample 50 of channel 0 is 0.249 of a cycle in,
        // close to the peak of 0.5.
        auto& channel = source.channels.emplace_back (size_t (samples));

        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = 0.5f * std::sin (juce::MathConstants<float>::twoPi * testToneHz * float (c + 1) * float (i)
                                          / float (sampleRate));
    }

    return registerSource (source, persistentId, enableAccess);
}

// Copies the samples, so the caller's buffer may go as soon as this returns. Access is enabled
// straight away here, while the overload with a test tone leaves that to its caller.
ARA::PlugIn::AudioSource* SimulatedAraHost::addAudioSource (const juce::String& persistentId, const juce::AudioBuffer<float>& audio,
                                                            double sampleRate)
{
    auto& source = sources.emplace_back();
    source.sampleRate = sampleRate;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        source.channels.emplace_back (audio.getReadPointer (c), audio.getReadPointer (c) + audio.getNumSamples());

    return registerSource (source, persistentId, true);
}

// The last step of both overloads. Channels and sample rate must be in the record by now, since
// the announced length and channel count are read from it.
ARA::PlugIn::AudioSource* SimulatedAraHost::registerSource (HostSource& source, const juce::String& persistentId, bool enableAccess)
{
    // The strings are set before propertiesOf runs, because the properties point into them.
    source.persistentId = persistentId.toStdString();
    source.name = source.persistentId;
    const auto properties = propertiesOf (source);
    source.ref = dispatch().createAudioSource (hostRefOf<ARA::ARAAudioSourceHostRef> (&source), &properties);

    // Creating a source does not open its samples in ARA: the host grants access in a call of its
    // own. A test that passed false can do so later through enableSamplesAccess.
    if (source.ref != nullptr && enableAccess)
        dispatch().enableAudioSourceSamplesAccess (source.ref, true);

    return ARA::PlugIn::fromRef (source.ref);
}

// The source must still be alive. The persistent ID doubles as the display name.
ARA::PlugIn::AudioModification* SimulatedAraHost::addModification (const ARA::PlugIn::AudioSource& source, const juce::String& persistentId)
{
    auto& modification = modifications.emplace_back();
    modification.source = &recordOf (source);
    modification.persistentId = modification.name = persistentId.toStdString();
    const ARA::SizedStruct<ARA_STRUCT_MEMBER (ARAAudioModificationProperties, persistentID)> properties {
        modification.name.c_str(), modification.persistentId.c_str() };
    modification.ref = dispatch().createAudioModification (ref (&source),
                                                           hostRefOf<ARA::ARAAudioModificationHostRef> (&modification), &properties);
    return ARA::PlugIn::fromRef (modification.ref);
}

ARA::PlugIn::AudioModification* SimulatedAraHost::cloneModification (const ARA::PlugIn::AudioModification& original,
                                                                     const juce::String& persistentId)
{
    auto& modification = modifications.emplace_back();
    // The clone hangs on the source of the original, not on the original itself, so destroying the
    // original leaves the clone alive while destroying the source takes both.
    modification.source = recordOf (original).source;
    modification.persistentId = modification.name = persistentId.toStdString();
    const ARA::SizedStruct<ARA_STRUCT_MEMBER (ARAAudioModificationProperties, persistentID)> properties {
        modification.name.c_str(), modification.persistentId.c_str() };
    modification.ref = dispatch().cloneAudioModification (ref (&original),
                                                          hostRefOf<ARA::ARAAudioModificationHostRef> (&modification), &properties);
    return ARA::PlugIn::fromRef (modification.ref);
}

// Plays without stretching, so one duration serves both time lines. A start of 4, a duration of 2
// and a sourceStart of 1 play seconds 1 to 3 of the modification at 4 to 6 of the song.
ARA::PlugIn::PlaybackRegion* SimulatedAraHost::addRegion (const ARA::PlugIn::AudioModification& modification,
                                                          const ARA::PlugIn::RegionSequence* sequence,
                                                          double start, double duration, double sourceStart)
{
    auto& region = regions.emplace_back();
    region.modification = &recordOf (modification);
    region.sequence = sequence != nullptr ? &recordOf (*sequence) : nullptr;
    region.start = start;
    region.duration = region.sourceDuration = duration;
    region.sourceStart = sourceStart;
    return createRegion (region);
}

// The two durations differ here and the flag asks the plug-in to stretch: a duration of 3 with a
// sourceDuration of 2 spreads two seconds of material over three.
ARA::PlugIn::PlaybackRegion* SimulatedAraHost::addStretchedRegion (const ARA::PlugIn::AudioModification& modification,
                                                                   const ARA::PlugIn::RegionSequence* sequence,
                                                                   double start, double duration, double sourceDuration)
{
    auto& region = regions.emplace_back();
    region.modification = &recordOf (modification);
    region.sequence = sequence != nullptr ? &recordOf (*sequence) : nullptr;
    region.transformation = ARA::kARAPlaybackTransformationTimestretch;
    region.start = start;
    region.duration = duration;
    region.sourceDuration = sourceDuration;
    return createRegion (region);
}

// The last step of both ways to add a region. The record has to be complete and its modification
// alive, because the plug-in gets all properties in this one call.
ARA::PlugIn::PlaybackRegion* SimulatedAraHost::createRegion (HostRegion& region)
{
    const auto properties = propertiesOf (region);
    region.ref = dispatch().createPlaybackRegion (region.modification->ref, hostRefOf<ARA::ARAPlaybackRegionHostRef> (&region),
                                                  &properties);
    return ARA::PlugIn::fromRef (region.ref);
}

//==============================================================================
void SimulatedAraHost::sendProperties (const HostSequence& sequence)
{
    // The whole set of properties goes out, not just the changed one, so the record has to hold
    // the full current state.
    const ARA::SizedStruct<ARA_STRUCT_MEMBER (ARARegionSequenceProperties, color)> properties {
        optionalName (sequence.name), sequence.orderIndex, sequence.context != nullptr ? sequence.context->ref : nullptr,
        sequence.colour.has_value() ? &*sequence.colour : nullptr };
    dispatch().updateRegionSequenceProperties (sequence.ref, &properties);
}

void SimulatedAraHost::sendProperties (const HostSource& source)
{
    const auto properties = propertiesOf (source);
    dispatch().updateAudioSourceProperties (source.ref, &properties);
}

void SimulatedAraHost::sendProperties (const HostRegion& region)
{
    const auto properties = propertiesOf (region);
    dispatch().updatePlaybackRegionProperties (region.ref, &properties);
}

// The callback edits the host's record in place and the result is sent at once. It must leave the
// ref alone, which the send still needs. Like its two siblings it opens no editing cycle, so ARA's
// rule that properties change within one is up to the caller.
void SimulatedAraHost::updateRegionSequence (const ARA::PlugIn::RegionSequence& sequence, const std::function<void (HostSequence&)>& change)
{
    auto& r = recordOf (sequence);
    change (r);
    sendProperties (r);
}

// The announced sample and channel counts come from the record's channels, so a callback that
// resizes those also changes what the plug-in is told.
void SimulatedAraHost::updateAudioSource (const ARA::PlugIn::AudioSource& source, const std::function<void (HostSource&)>& change)
{
    auto& r = recordOf (source);
    change (r);
    sendProperties (r);
}

// Pointing the record's sequence at another HostSequence moves the region to that track, since
// propertiesOf takes the sequence's ref from there.
void SimulatedAraHost::updateRegion (const ARA::PlugIn::PlaybackRegion& region, const std::function<void (HostRegion&)>& change)
{
    auto& r = recordOf (region);
    change (r);
    sendProperties (r);
}

//==============================================================================
SimulatedAraHost::HostContext& SimulatedAraHost::recordOf (const ARA::PlugIn::MusicalContext& o)         { return *record<HostContext> (o.getHostRef()); }
// The plug-in's object hands back the host ref it was created with, which is the record's address.
// The object must therefore still exist and belong to this host's document.
SimulatedAraHost::HostSequence& SimulatedAraHost::recordOf (const ARA::PlugIn::RegionSequence& o)        { return *record<HostSequence> (o.getHostRef()); }
SimulatedAraHost::HostSource& SimulatedAraHost::recordOf (const ARA::PlugIn::AudioSource& o)             { return *record<HostSource> (o.getHostRef()); }
SimulatedAraHost::HostModification& SimulatedAraHost::recordOf (const ARA::PlugIn::AudioModification& o) { return *record<HostModification> (o.getHostRef()); }
SimulatedAraHost::HostRegion& SimulatedAraHost::recordOf (const ARA::PlugIn::PlaybackRegion& o)          { return *record<HostRegion> (o.getHostRef()); }

// The renderers give the region up first, because assign still needs the ref that the exchange
// then clears. A second call finds the null ref and does nothing.
void SimulatedAraHost::destroy (HostRegion& region)
{
    if (region.ref != nullptr)
    {
        takeBackFromRenderers (&region);
        dispatch().destroyPlaybackRegion (std::exchange (region.ref, nullptr));
    }
}

// The member pointer tells which link to follow, so one template serves regions of a modification,
// regions of a sequence, modifications of a source and sequences of a context. Dead children match
// as well, but destroy passes over them. The containers keep their size, so the loop is not
// disturbed.
template <typename Child, typename Parent>
void SimulatedAraHost::destroyChildren (std::deque<Child>& children, Parent* Child::*parentOf, const Parent& parent)
{
    for (auto& child : children)
        if (child.*parentOf == &parent)
            destroy (child);
}

// Regions go before the modification they play, as ARA wants no child left when its parent is
// destroyed.
void SimulatedAraHost::destroy (HostModification& modification)
{
    if (modification.ref != nullptr)
    {
        destroyChildren (regions, &HostRegion::modification, modification);
        dispatch().destroyAudioModification (std::exchange (modification.ref, nullptr));
    }
}

// The cascade reaches two levels down: each modification of the source takes its own regions with
// it first.
void SimulatedAraHost::destroy (HostSource& source)
{
    if (source.ref != nullptr)
    {
        destroyChildren (modifications, &HostModification::source, source);
        dispatch().destroyAudioSource (std::exchange (source.ref, nullptr));
    }
}

// The regions leave their renderers one by one in their own destroy; the second step then
// withdraws the sequence itself from editor renderers. The modifications behind the regions live
// on, which lets removeTrackForUndo bring a track back.
void SimulatedAraHost::destroy (HostSequence& sequence)
{
    if (sequence.ref != nullptr)
    {
        destroyChildren (regions, &HostRegion::sequence, sequence);
        takeBackFromRenderers (&sequence);
        dispatch().destroyRegionSequence (std::exchange (sequence.ref, nullptr));
    }
}

// Takes the context's sequences and, through them, their regions. Sources and modifications do not
// hang on a context and stay.
void SimulatedAraHost::destroy (HostContext& context)
{
    if (context.ref != nullptr)
    {
        destroyChildren (sequences, &HostSequence::context, context);
        dispatch().destroyMusicalContext (std::exchange (context.ref, nullptr));
    }
}

// These five take the plug-in's object by reference, and that object is gone when they return, so
// the caller must not use it again.
void SimulatedAraHost::destroyMusicalContext (const ARA::PlugIn::MusicalContext& context) { destroy (recordOf (context)); }
void SimulatedAraHost::destroyRegionSequence (const ARA::PlugIn::RegionSequence& sequence) { destroy (recordOf (sequence)); }
void SimulatedAraHost::destroyAudioSource (const ARA::PlugIn::AudioSource& source)          { destroy (recordOf (source)); }
void SimulatedAraHost::destroyModification (const ARA::PlugIn::AudioModification& modification) { destroy (recordOf (modification)); }
void SimulatedAraHost::destroyRegion (const ARA::PlugIn::PlaybackRegion& region)            { destroy (recordOf (region)); }

void SimulatedAraHost::enableSamplesAccess (const ARA::PlugIn::AudioSource& source, bool enable)
{
    dispatch().enableAudioSourceSamplesAccess (ref (&source), enable);
}

// Deactivating is not destroying: the object and its record stay, as in a host that keeps a
// deleted item for its undo history.
void SimulatedAraHost::deactivateForUndoHistory (const ARA::PlugIn::AudioSource& source, bool deactivate)
{
    dispatch().deactivateAudioSourceForUndoHistory (ref (&source), deactivate);
}

void SimulatedAraHost::deactivateForUndoHistory (const ARA::PlugIn::AudioModification& modification, bool deactivate)
{
    dispatch().deactivateAudioModificationForUndoHistory (ref (&modification), deactivate);
}

void SimulatedAraHost::requestNotesAnalysis (const ARA::PlugIn::AudioSource& source)
{
    const ARA::ARAContentType types[] = { ARA::kARAContentTypeNotes };
    // The 1 is the number of entries in types and has to grow with the array.
    dispatch().requestAudioSourceContentAnalysis (ref (&source), 1, types);
}

//==============================================================================
void SimulatedAraHost::removeTrackForUndo (const ARA::PlugIn::RegionSequence& sequence, bool deactivate)
{
    // Takes a track off the document as a host with an undo history does: regions and sequence are
    // destroyed while the modifications survive, and a snapshot goes onto a stack for
    // restoreRemovedTrack. The caller's sequence reference is dead afterwards.
    auto& hostSequence = recordOf (sequence);
    RemovedTrack removed { hostSequence.name, hostSequence.orderIndex, hostSequence.context, {} };

    edit ([&]
    {
        for (auto& region : regions)
        {
            // Regions destroyed earlier still point to this sequence; without the test of the ref
            // they would return from the dead on restore.
            if (region.sequence != &hostSequence || region.ref == nullptr)
                continue;

            // Kept before destroy: these are the four values that addRegion needs. The pointer to
            // the modification's record stays usable, since records are not removed.
            removed.regions.push_back ({ region.modification, region.start, region.duration, region.sourceStart });

            if (deactivate)
                dispatch().deactivateAudioModificationForUndoHistory (region.modification->ref, true);

            destroy (region);
        }

        destroy (hostSequence);
    });

    removedTracks.push_back (std::move (removed));
}

ARA::PlugIn::RegionSequence* SimulatedAraHost::restoreRemovedTrack()
{
    // Brings back the track removed last, so two removals are undone in reverse order. The
    // sequence and its regions are new objects in the plug-in, while the modifications are the old
    // ones.
    if (removedTracks.empty())
        return nullptr;

    // A copy, because the entry is popped before its contents are used.
    const auto removed = removedTracks.back();
    removedTracks.pop_back();
    ARA::PlugIn::RegionSequence* sequence = nullptr;

    edit ([&]
    {
        // The modifications are made active again before new regions are placed on them.
        for (const auto& region : removed.regions)
            dispatch().deactivateAudioModificationForUndoHistory (region.modification->ref, false);

        // If the old context has been destroyed meanwhile, null goes in and addRegionSequence
        // picks the first live context or makes one.
        sequence = addRegionSequence (removed.name, removed.orderIndex,
                                      removed.context != nullptr && removed.context->ref != nullptr
                                          ? ARA::PlugIn::fromRef (removed.context->ref) : nullptr);

        // Each modification must still be alive, as its ref is turned back into the plug-in's
        // object here.
        for (const auto& region : removed.regions)
            addRegion (*ARA::PlugIn::fromRef (region.modification->ref), sequence, region.start, region.duration, region.sourceStart);
    });

    return sequence;
}

int SimulatedAraHost::storeArchive()
{
    // The empty block has to exist before the store call, during which the plug-in fills it
    // through writeBytesToArchive. A failed store returns -1 but keeps its block, so if the very
    // first store fails, the next one gets index 1.
    archives.emplace_back();
    const auto index = int (archives.size()) - 1;

    // The null filter asks for the whole document rather than a selection of objects.
    if (! dispatch().storeObjectsToArchive (archiveRef<ARA::ARAArchiveWriterHostRef> (index), nullptr))
        return -1;

    return index;
}

bool SimulatedAraHost::restoreArchive (int index)
{
    // The plug-in pulls the data through the archive callbacks during this call. An index that
    // does not exist is not caught here: getArchiveSize reports 0 for it and reads are refused.
    bool restored = false;
    edit ([&] { restored = dispatch().restoreObjectsFromArchive (archiveRef<ARA::ARAArchiveReaderHostRef> (index), nullptr); });
    return restored;
}

//==============================================================================
const ARA::ARAPlugInExtensionInstance* SimulatedAraHost::bind (ARA::PlugIn::PlugInExtension& instance,
                                                               RoleFlags knownRoles, RoleFlags assignedRoles) const
{
    // The controller ref is null when there is no document, so createDocument comes first.
    return instance.bindToARA (documentControllerRef(), knownRoles, assignedRoles);
}

// The list of assignments mirrors what each plug-in instance has been given, so that an object can
// be withdrawn everywhere before it is destroyed. An entry is one combination of role, instance
// and record; the same region may thus be with a playback and an editor renderer at once.
void SimulatedAraHost::assign (Assignment a, bool add)
{
    using Role = Assignment::Role;
    const auto same = [&a] (const Assignment& other)
    {
        return other.role == a.role && other.instance == a.instance && other.object == a.object;
    };
    const auto found = std::find_if (assignments.begin(), assignments.end(), same);

    // Equal means nothing to do: adding what is already there, or removing what is not. The
    // plug-in then gets no call.
    if (add == (found != assignments.end()))
        return;

    // The record is held as an untyped pointer and the role tells its type: a HostSequence for
    // this role, a HostRegion for the other two. Its ref must not have been cleared yet.
    if (a.role == Role::editorSequence)
    {
        const auto sequenceRef = static_cast<const HostSequence*> (a.object)->ref;
        add ? ARA::Host::EditorRenderer (a.instance).addRegionSequence (sequenceRef)
            : ARA::Host::EditorRenderer (a.instance).removeRegionSequence (sequenceRef);
    }
    else
    {
        const auto regionRef = static_cast<const HostRegion*> (a.object)->ref;

        if (a.role == Role::playback)
            add ? ARA::Host::PlaybackRenderer (a.instance).addPlaybackRegion (regionRef)
                : ARA::Host::PlaybackRenderer (a.instance).removePlaybackRegion (regionRef);
        else
            add ? ARA::Host::EditorRenderer (a.instance).addPlaybackRegion (regionRef)
                : ARA::Host::EditorRenderer (a.instance).removePlaybackRegion (regionRef);
    }

    if (add)
        assignments.push_back (a);
    else
        assignments.erase (found);
}

void SimulatedAraHost::takeBackFromRenderers (const void* hostRecord)
{
    // Loops over a copy, because assign erases from the list on each removal and would upset the
    // iteration.
    for (const auto a : std::vector<Assignment> (assignments))
        if (a.object == hostRecord)
            assign (a, false);
}

// Drops an instance's entries without calling it. Meant to precede the end of the instance: after
// this, destroying a region or a sequence no longer reaches into it.
void SimulatedAraHost::forgetInstance (const ARA::ARAPlugInExtensionInstance* instance)
{
    assignments.erase (std::remove_if (assignments.begin(), assignments.end(),
                                       [instance] (const auto& a) { return a.instance == instance; }),
                       assignments.end());
}

// The six add and remove methods differ just in role and direction. They pass the record's address
// rather than the plug-in's ref, which is what takeBackFromRenderers compares with.
void SimulatedAraHost::Roles::addPlaybackRegion (const ARA::PlugIn::PlaybackRegion& region) const
{
    host.assign ({ Assignment::Role::playback, extension, &recordOf (region) }, true);
}

void SimulatedAraHost::Roles::removePlaybackRegion (const ARA::PlugIn::PlaybackRegion& region) const
{
    host.assign ({ Assignment::Role::playback, extension, &recordOf (region) }, false);
}

void SimulatedAraHost::Roles::addEditorRegion (const ARA::PlugIn::PlaybackRegion& region) const
{
    host.assign ({ Assignment::Role::editorRegion, extension, &recordOf (region) }, true);
}

void SimulatedAraHost::Roles::removeEditorRegion (const ARA::PlugIn::PlaybackRegion& region) const
{
    host.assign ({ Assignment::Role::editorRegion, extension, &recordOf (region) }, false);
}

// The entry is for the sequence alone. Regions on it get none of their own, so destroying one of
// them sends no removal to this renderer.
void SimulatedAraHost::Roles::addEditorSequence (const ARA::PlugIn::RegionSequence& sequence) const
{
    host.assign ({ Assignment::Role::editorSequence, extension, &recordOf (sequence) }, true);
}

void SimulatedAraHost::Roles::removeEditorSequence (const ARA::PlugIn::RegionSequence& sequence) const
{
    host.assign ({ Assignment::Role::editorSequence, extension, &recordOf (sequence) }, false);
}

void SimulatedAraHost::Roles::notifySelection (const Selection& selection) const
{
    std::vector<ARA::ARAPlaybackRegionRef> regionRefs;
    std::vector<ARA::ARARegionSequenceRef> sequenceRefs;

    for (const auto* r : selection.regions)
        regionRefs.push_back (ref (r));

    for (const auto* s : selection.sequences)
        sequenceRefs.push_back (ref (s));

    // The view points into the local vectors and the selection, so it is lent to the plug-in for
    // the length of the call. A selection without a time range sends null.
    const ARA::SizedStruct<ARA_STRUCT_MEMBER (ARAViewSelection, timeRange)> view {
        regionRefs.size(), regionRefs.data(), sequenceRefs.size(), sequenceRefs.data(),
        selection.timeRange.has_value() ? &*selection.timeRange : nullptr };
    ARA::Host::EditorView (extension).notifySelection (&view);
}

void SimulatedAraHost::Roles::hideRegionSequences (const std::vector<const ARA::PlugIn::RegionSequence*>& hidden) const
{
    std::vector<ARA::ARARegionSequenceRef> refs;

    for (const auto* s : hidden)
        refs.push_back (ref (s));

    // The plug-in gets the full list handed in; an empty vector is sent with a count of 0.
    ARA::Host::EditorView (extension).notifyHideRegionSequences (refs.size(), refs.data());
}

// Takes the reader over: it is destroyed before the return, so the caller must not use it again. A
// null reader, as from a plug-in without notes to offer, gives an empty list.
std::vector<ARA::ARAContentNote> SimulatedAraHost::readNotes (ARA::ARAContentReaderRef reader)
{
    std::vector<ARA::ARAContentNote> notes;

    if (reader == nullptr)
        return notes;

    const auto count = dispatch().getContentReaderEventCount (reader);

    // Each note is copied out, since the data belongs to the reader and ends with it.
    for (ARA::ARAInt32 i = 0; i < count; ++i)
        notes.push_back (*static_cast<const ARA::ARAContentNote*> (dispatch().getContentReaderDataForEvent (reader, i)));

    dispatch().destroyContentReader (reader);
    return notes;
}

//==============================================================================
ARA::ARAAudioReaderHostRef SimulatedAraHost::createAudioReaderForSource (ARA::ARAAudioSourceHostRef audioSource, bool) noexcept
{
    // A plug-in may read audio from threads of its own, so the reader map and the counters are
    // touched under this lock.
    const std::lock_guard<std::mutex> l (audioLock);
    ++audioReadersCreated;
    // The address of a fresh token serves as the reader's ref, so two readers of the same source
    // remain distinct.
    auto* token = hostRefOf<ARA::ARAAudioReaderHostRef> (&audioReaderTokens.emplace_back (int (audioReadersCreated)));
    audioReaders[token] = record<HostSource> (audioSource);
    return token;
}

bool SimulatedAraHost::readAudioSamples (ARA::ARAAudioReaderHostRef reader, ARA::ARASamplePosition position,
                                         ARA::ARASampleCount count, void* const buffers[]) noexcept
{
    const std::lock_guard<std::mutex> l (audioLock);
    // Refused reads count too. The signal comes before any check, so a waiting test learns that a
    // read was attempted, not that it succeeded.
    ++reads;
    audioReadStarted.signal();
    const auto found = audioReaders.find (reader);

    // A reader that was destroyed is no longer in the map, so reading through it fails here.
    if (found == audioReaders.end() || position < 0 || count < 0)
        return false;

    const auto& source = *found->second;

    for (size_t c = 0; c < source.channels.size(); ++c)
    {
        const auto& channel = source.channels[c];

        // A request past the end is refused, not padded with silence: with 1000 samples, 100 from
        // position 900 succeed while 200 from there would reach 1100 and fail.
        if (position + count > ARA::ARASampleCount (channel.size()))
            return false;

        std::copy_n (channel.begin() + position, count, static_cast<float*> (buffers[c]));
    }

    return true;
}

void SimulatedAraHost::destroyAudioReader (ARA::ARAAudioReaderHostRef reader) noexcept
{
    const std::lock_guard<std::mutex> l (audioLock);
    // Counts only readers that were really open, so destroying one twice cannot hide another left
    // open. The token itself is kept, which keeps its address from being given to a later reader.
    if (audioReaders.erase (reader) != 0)
        ++audioReadersDestroyed;
}

ARA::ARASize SimulatedAraHost::getArchiveSize (ARA::ARAArchiveReaderHostRef archive) noexcept
{
    const auto index = archiveIndex (archive);
    // An unknown archive counts as empty, which also makes readBytesFromArchive refuse any actual
    // bytes from it.
    return index >= 0 && index < int (archives.size()) ? ARA::ARASize (archives[size_t (index)].getSize()) : 0;
}

bool SimulatedAraHost::readBytesFromArchive (ARA::ARAArchiveReaderHostRef archive, ARA::ARASize position, ARA::ARASize length,
                                             ARA::ARAByte buffer[]) noexcept
{
    const auto index = archiveIndex (archive);

    // All or nothing: from an archive of 100 bytes, 20 bytes at position 90 would end at 110, so
    // none are copied.
    if (index < 0 || index >= int (archives.size()) || position + length > getArchiveSize (archive))
        return false;

    std::memcpy (buffer, static_cast<const uint8_t*> (archives[size_t (index)].getData()) + position, length);
    return true;
}

bool SimulatedAraHost::writeBytesToArchive (ARA::ARAArchiveWriterHostRef archive, ARA::ARASize position, ARA::ARASize length,
                                            const ARA::ARAByte buffer[]) noexcept
{
    const auto index = archiveIndex (archive);

    // The flag makes a test's store fail as if the host could not write.
    if (failArchiveWrites || index < 0 || index >= int (archives.size()))
        return false;

    auto& block = archives[size_t (index)];

    // The block grows but does not shrink, so a plug-in may go back and rewrite a header. Writing
    // 20 bytes at 120 into a block of 100 makes it 140 long, with zeros in the gap from 100 to
    // 119.
    if (position + length > block.getSize())
        block.setSize (position + length, true);

    block.copyFrom (buffer, position, length);
    return true;
}

ARA::ARAPersistentID SimulatedAraHost::getDocumentArchiveID (ARA::ARAArchiveReaderHostRef) noexcept
{
    // Kept in a member because the plug-in receives a bare pointer, which stays valid until the
    // next call. A test can set archiveIdForRestore to present an archive under another ID;
    // otherwise the factory's own is used.
    restoreArchiveId = archiveIdForRestore.isEmpty() ? std::string (factory->documentArchiveID) : archiveIdForRestore.toStdString();
    return restoreArchiveId.c_str();
}

bool SimulatedAraHost::isMusicalContextContentAvailable (ARA::ARAMusicalContextHostRef context, ARA::ARAContentType type) noexcept
{
    const auto* c = record<const HostContext> (context);
    // Empty entries count as not available, and so does a content type other than these two.
    return c != nullptr && ((type == ARA::kARAContentTypeTempoEntries && ! c->tempoEntries.empty())
                            || (type == ARA::kARAContentTypeBarSignatures && ! c->barSignatures.empty()));
}

ARA::ARAContentReaderHostRef SimulatedAraHost::createMusicalContextContentReader (ARA::ARAMusicalContextHostRef context,
                                                                                 ARA::ARAContentType type,
                                                                                 const ARA::ARAContentTimeRange*) noexcept
{
    // Sharing this check means that a reader exists only for the two known types and only with at
    // least one entry at creation. The requested time range is not applied: the reader offers all
    // entries.
    if (! isMusicalContextContentAvailable (context, type))
        return nullptr;

    ++contentReadersCreated;
    // Each reader is allocated on its own, so its address, which is the ref, holds while the
    // container grows.
    contentReaders.push_back (std::make_unique<ContentReader> (ContentReader { record<HostContext> (context), type }));
    return hostRefOf<ARA::ARAContentReaderHostRef> (contentReaders.back().get());
}

ARA::ARAInt32 SimulatedAraHost::getContentReaderEventCount (ARA::ARAContentReaderHostRef reader) noexcept
{
    const auto* r = record<const ContentReader> (reader);
    // Anything but tempo must be bar signatures here, as no reader is made for other types.
    return r->type == ARA::kARAContentTypeTempoEntries ? ARA::ARAInt32 (r->context->tempoEntries.size())
                                                       : ARA::ARAInt32 (r->context->barSignatures.size());
}

const void* SimulatedAraHost::getContentReaderDataForEvent (ARA::ARAContentReaderHostRef reader, ARA::ARAInt32 index) noexcept
{
    const auto* r = record<const ContentReader> (reader);

    if (index < 0 || index >= getContentReaderEventCount (reader))
        return nullptr;

    // The pointer leads straight into the context's record without a copy, so it holds until those
    // entries are changed.
    return r->type == ARA::kARAContentTypeTempoEntries ? static_cast<const void*> (&r->context->tempoEntries[size_t (index)])
                                                       : static_cast<const void*> (&r->context->barSignatures[size_t (index)]);
}

void SimulatedAraHost::destroyContentReader (ARA::ARAContentReaderHostRef reader) noexcept
{
    // Compares addresses without following the ref, so an unknown or already destroyed reader is
    // ignored and not counted.
    const auto found = std::find_if (contentReaders.begin(), contentReaders.end(),
                                     [reader] (const auto& r) { return hostRefOf<ARA::ARAContentReaderHostRef> (r.get()) == reader; });

    if (found != contentReaders.end())
    {
        contentReaders.erase (found);
        ++contentReadersDestroyed;
    }
}

void SimulatedAraHost::notifyAudioSourceAnalysisProgress (ARA::ARAAudioSourceHostRef s, ARA::ARAAnalysisProgressState state,
                                                          float value) noexcept
{
    // Progress reports are logged in order of arrival, for a test to check their sequence
    // afterwards.
    analysisProgress.push_back ({ s, state, value });
}

void SimulatedAraHost::notifyAudioSourceContentChanged (ARA::ARAAudioSourceHostRef s, const ARA::ARAContentTimeRange*,
                                                        ARA::ContentUpdateScopes scopes) noexcept
{
    // The three content notices share one list, which keeps their order across kinds. The kind
    // tells which record type the stored host ref stands for; the time range is not kept.
    notices.push_back ({ Notice::Kind::audioSource, s, scopes });
}

void SimulatedAraHost::notifyAudioModificationContentChanged (ARA::ARAAudioModificationHostRef m, const ARA::ARAContentTimeRange*,
                                                              ARA::ContentUpdateScopes scopes) noexcept
{
    notices.push_back ({ Notice::Kind::audioModification, m, scopes });
}

void SimulatedAraHost::notifyPlaybackRegionContentChanged (ARA::ARAPlaybackRegionHostRef r, const ARA::ARAContentTimeRange*,
                                                           ARA::ContentUpdateScopes scopes) noexcept
{
    notices.push_back ({ Notice::Kind::playbackRegion, r, scopes });
}
