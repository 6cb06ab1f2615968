/*
 * Connects the host's audio, state and track-property calls to the plug-in base and its editor.
 * The base is made on demand, and only while the instance is not bound to ARA. processBlock sends
 * bound instances down the ARA path; otherwise it cuts the block into chunks, and processChunk
 * passes on tempo, loop and position before it writes output or records input. processorLock
 * guards the base pointer: audio and state saving read under it, while publishing or removing the
 * base takes it for writing. A state that arrives off the message thread waits in pendingState
 * until handleAsyncUpdate restores it.
 */
#include "PluginProcessor.h"

#include "model/EngineGeometry.h"
#include "model/HostTempoMap.h"
#include "persistence/SerializationInputStream.h"
#include "persistence/SerializationOutputStream.h"
#include "plugin/PluginBase.h"
#include "ui/sidepanels/TrackChoosersByOwner.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/PluginEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr int workBufferChannels = 2;
    constexpr const char* armTransferVariable = "PELINOR_ARM_HOST_TRANSFER";
}

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (makeBuses())
{
    // Only AAX gets this parameter; announceStateChanged chooses its way of telling the host by
    // whether the pointer is set.
    if (environment.isAax())
        addSaveNotificationParameter();
}

PluginProcessor::~PluginProcessor()
{
    // Hosts destroy instances on their own thread; the editors and ARA roles that go with this
    // one live on the message thread.
    holdModelCallLockUntilDestroyed();
    // Drops a restore that is still queued, which could otherwise make a new base while this
    // object is being destroyed.
    cancelPendingUpdate();
    releasePluginBase();
}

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

    // addParameter hands ownership to the AudioProcessor, so only a plain pointer is kept here.
    saveNotificationParameter = parameter.get();
    addParameter (parameter.release());
    saveNotificationValue = 0.0f;
}

const juce::String PluginProcessor::getName() const
{
    return "Pelinor";
}

const juce::String PluginProcessor::getProgramName (int)
{
    // The one program the plug-in reports; hosts list it, and an unnamed one fails their checks.
    return "Default";
}

void PluginProcessor::prepareToPlay (double newSampleRate, int newBlockSize)
{
    // Kept because a base made later is told these values, and because the rate stands in whenever
    // getSampleRate gives 0.
    preparedSampleRate = newSampleRate;
    preparedBlockSize = newBlockSize;

    if (isBound())
        prepareAraTracks (newSampleRate, newBlockSize);
    else if (pluginBase != nullptr)
        pluginBase->getEditor().setHostPosition (newBlockSize, newSampleRate, getTotalNumOutputChannels() > 1);

    // This size is also the chunk length in processBlock. At 0, which a negative block size
    // becomes too, a plain instance's blocks return before any chunk is processed.
    workBuffer.setSize (workBufferChannels, std::max (newBlockSize, 0));
}

void PluginProcessor::releaseResources()
{
}

//==============================================================================
void PluginProcessor::createPluginBaseFromExtension()
{
    // Reserved up front so that the lists can take this many regions without allocating.
    blockRegions.reserve (maxRegionsPerBlock);
    blockSequences.reserve (maxRegionsPerBlock);
    createPluginBaseIfNeeded();
}

void PluginProcessor::createPluginBaseIfNeeded()
{
    if (pluginBase != nullptr || isBound())
        return;

    // The base is completed as a local object and moved into the member only at the end, so the
    // audio thread finds either no base or a finished one.
    auto base = std::make_unique<PluginBase> (0, this);
    base->setHostTrackName (getHostTrackName());

    // A fully transparent colour means that the host gave none.
    if (const auto colour = hostTrackColour.load(); colour != base->hostTrackColour.load() && juce::Colour (colour).getAlpha() > 0)
        base->hostTrackColour = colour;

    if (const auto index = trackIndexForNewBase(); index != -1 && index != base->hostTrackIndex.load())
        base->hostTrackIndex = index;

    // Only the copy happens under the spin lock; setting the identifier copies tempo points and
    // refreshes editors, which is too much work to do while holding it.
    const auto identifier = [this]
    {
        const juce::SpinLock::ScopedLockType scoped (trackPropertiesLock);
        return hostTrackIdentifier;
    }();
    // An empty identifier is ignored there, and the owner key then stays null.
    base->setHostTrackIdentifier (identifier);

    auto& editor = base->getEditor();
    editor.getSession().hostContentServices = &hostNotices;
    editor.setHostPosition (preparedBlockSize, preparedSampleRate, getTotalNumOutputChannels() > 1);

    // The audio thread finds the entry made: it never allocates one for the base.
    transportEntries[&editor].regions.reserve (maxRegionsPerBlock);

    // The key's map exists before the first block, which then only fills in its placeholder.
    HostTempoMap::ensureExists (base->getOwnerKey());

    // Needed for an empty identifier as well, with which setHostTrackIdentifier returns before it
    // registers the editor.
    registerWithTrackChooser (base->getOwnerKey(), &editor);

    // A host driven by a script has no hand on the editor's switch; the environment can arm it.
    if (juce::SystemStats::getEnvironmentVariable (armTransferVariable, {}) == "1")
        editor.setHostTransferActive (true);

    // Waits for a block in progress to give up its read lock, and is taken only now so that the
    // audio thread is not shut out during the setup above.
    const juce::ScopedWriteLock holdProcessor (processorLock);
    pluginBase = std::move (base);
    MainComponentManager::refreshAllTrackPanels();
}

int32_t PluginProcessor::trackIndexForNewBase() const
{
    if (! (environment.isLogicOrGarageBand() || environment.isAax()))
        return hostTrackIndex.load();

    // In these hosts the reported index is not used; the new base takes the largest order value
    // among the existing editors. Values 0, 3 and 1 give 3; with no editors the result is -1,
    // which the caller treats as no index.
    int32_t largest = -1;

    if (const auto* manager = MainComponentManager::getInstance())
        for (const auto* editor : manager->editors)
            largest = std::max (largest, trackOrderValueOf (editor));

    return largest;
}

void PluginProcessor::announceStateChanged()
{
    if (saveNotificationParameter != nullptr)
    {
        // Flips between 0 and 1, so that each announcement is a real change of value for the host
        // to notice.
        saveNotificationValue = saveNotificationParameter->get() < 0.5f ? 1.0f : 0.0f;
        saveNotificationParameter->setValueNotifyingHost (saveNotificationValue);
        return;
    }

    updateHostDisplay (ChangeDetails().withLatencyChanged (true)
                                      .withParameterInfoChanged (true)
                                      .withProgramChanged (true)
                                      .withNonParameterStateChanged (true));
}

void PluginProcessor::releasePluginBase()
{
    // The base is moved out under the write lock but destroyed after it, when this local goes out
    // of scope. The audio thread thus loses the pointer first and does not wait for the editor's
    // destruction.
    std::unique_ptr<PluginBase> released;

    {
        const juce::ScopedWriteLock holdProcessor (processorLock);
        released = std::move (pluginBase);
    }

    if (released == nullptr)
        return;

    auto& editor = released->getEditor();
    unregisterFromTrackChooser (released->getOwnerKey(), &editor);
    // Entries are keyed by address: a later editor at the same address would otherwise inherit
    // this one's transport history.
    transportEntries.erase (&editor);
}

TransportEntry& PluginProcessor::transportStateFor (const MainComponent* editor)
{
    // Inserts an entry if there is none, which allocates. For the plain base,
    // createPluginBaseIfNeeded has already made it.
    return transportEntries[editor];
}

//==============================================================================
void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // Output channels without an input are silent.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, n);

    const double rate = getSampleRate() > 0.0 ? getSampleRate() : preparedSampleRate;
    const auto position = HostPosition::read (getPlayHead(), rate);

    if (isBound())
    {
        processAraBlock (buffer, position);
        return;
    }

    // Held for the whole block, so the base and its editor cannot be taken away between chunks.
    const juce::ScopedReadLock holdProcessor (processorLock);

    if (pluginBase == nullptr)
        return;

    // The renderer cannot play at this rate: the input passes through and the editor says why.
    if (! EngineGeometry::isSupportedRate (rate))
    {
        pluginBase->getEditor().setHostPosition (preparedBlockSize, rate, getTotalNumOutputChannels() > 1);
        return;
    }

    // A host block longer than the prepared one goes in chunks that the work buffer holds.
    const int chunk = workBuffer.getNumSamples();

    // A chunk length of 0 would keep the loop below from ever advancing.
    if (chunk <= 0)
        return;

    // With a work buffer of 512, a host block of 1200 is processed as 512, 512 and 176 samples,
    // each with the position moved on by its start.
    for (int start = 0; start < n; start += chunk)
        processChunk (buffer, start, std::min (chunk, n - start), position.advancedBy (start, rate));
}

void PluginProcessor::processChunk (juce::AudioBuffer<float>& buffer, int start, int n, const HostPosition& position)
{
    // The caller holds processorLock for reading and has checked that there is a base.
    auto& editor = pluginBase->getEditor();

    // Comes before updateBaseFromHost, because the loop conversion there needs the key's tempo
    // map.
    ensureTempoPlaceholder (position);
    updateBaseFromHost (position);

    if (editor.getSession().pluginAttached)
    {
        auto& entry = transportStateFor (&editor);

        // Only a difference between the session's state and the host's sets the scrub state, so
        // steady playback leaves it alone.
        if ((editor.getSession().transportState.load() == 1) != position.playing)
            editor.setScrubState (position.playing ? 1 : 0);

        entry.lastPlaying = position.playing;
        handleHostPosition (n, position, editor, nullptr);
    }

    checkParkedRenderers (editor, position);
    editor.setHostPosition (preparedBlockSize, getSampleRate() > 0.0 ? getSampleRate() : preparedSampleRate,
                            getTotalNumOutputChannels() > 1);

    // There are three outcomes: without a recording the output is written, with one and a stopped
    // host it is ended, and with one and a playing host the chunk is captured and the buffer keeps
    // its input.
    if (! editor.getSession().transferRecording.load())
        writeOutput (buffer, start, n, position);
    else if (! position.playing)
        endTransferRecording (editor);
    else
        recordTransferBlock (buffer, start, n, position);
}

void PluginProcessor::ensureTempoPlaceholder (const HostPosition& position) const
{
    const auto key = pluginBase->getOwnerKey();

    // Never waits: a busy registry leaves the placeholder to a later block.
    if (! hostTempoMapLock.tryEnterRead())
        return;

    // Only a flag is copied out, so the map pointer is not used after the lock is released.
    const auto* map = HostTempoMap::find (key);
    const bool initialised = map != nullptr && map->hostInitialised;
    hostTempoMapLock.exitRead();

    if (initialised || ! hostTempoMapLock.tryEnterWrite())
        return;

    // Made once per key: the only allocation a block may make.
    TempoPoint point { 0.0, 0.0, position.bpm, position.numerator, position.denominator, true };

    // Looked up again, because another thread may have made or initialised the entry between the
    // release of the read lock and the taking of the write lock.
    if (! HostTempoMap::exists (key))
        HostTempoMap::ensureEntry (key);

    if (auto* entry = HostTempoMap::find (key); entry != nullptr && ! entry->hostInitialised)
    {
        // Set even if the point turns out to be unusable; the map then has no points, and later
        // blocks do not try again.
        entry->hostInitialised = true;
        entry->points.clear();

        if (point.isUsable())
            entry->points.push_back (point);

        // Done inside the write lock, so no reader meets the new point with the old grid.
        rebuildTempoGrid (key);
    }

    hostTempoMapLock.exitWrite();
}

void PluginProcessor::updateBaseFromHost (const HostPosition& position)
{
    auto& base = *pluginBase;
    auto& editor = base.getEditor();
    const double latency = outputLatencySeconds.load();
    // While playing, the output latency is taken off: 10 s with 0.02 s of latency gives 9.98 s,
    // and the result never falls below 0. A stopped position is passed on as it is.
    const double played = position.playing ? std::max (0.0, position.seconds - latency) : position.seconds;

    base.hostPlayPosition = static_cast<float> (played);
    editor.getSession().hostTransport.playPosition = static_cast<float> (played);
    base.setHostLoop (position.loopStart, position.loopEnd, position.looping);
    base.setHostTempo (position.bpm, position.numerator, position.denominator);
}

void PluginProcessor::checkParkedRenderers (MainComponent& editor, const HostPosition& position)
{
    const double outputRate = editor.getSession().outputSampleRate.load();
    const int32_t hostBlock = editor.getSession().hostBlockSize.load();
    // Capped because the session takes 32-bit sample positions.
    const auto hostSample = static_cast<int32_t> (std::min<int64_t> (position.samplePosition, std::numeric_limits<int32_t>::max()));

    // Leaves before the divisions by this rate below.
    if (outputRate <= 0.0)
        return;

    // The render states are read under the lock the message thread changes them under.
    const juce::ScopedLock lockB (editor.getSession().renderLockB);

    for (const auto& [clipId, state] : editor.getSession().trackRenderers)
    {
        // One host block in the renderer's own samples, rounded up: 512 samples at 48000 Hz for a
        // 44100 Hz renderer are 470.4, so 471.
        const auto lead = static_cast<int32_t> (std::ceil (hostBlock / outputRate * state->sampleRate));
        // The window is the track widened by the lead on both sides. An active renderer restarts
        // only if it stands before the window while the host is inside it, an inactive one
        // wherever the host is. A pending seek rules out both.
        const int64_t lo = state->startSample - lead;
        const int64_t hi = state->endSample + lead;
        // The host position at the renderer's rate: sample 96000 at 48000 Hz is 88200 at 44100 Hz.
        const auto h = std::llround (static_cast<double> (position.samplePosition) / outputRate * state->sampleRate);

        // The renderer moves the position under the state's lock.
        const int64_t renderPosition = [&state = *state]
        {
            const juce::ScopedLock sl (state.lock);
            return state.position;
        }();

        // A renderer still parked before a track the host is about to reach starts there.
        if (! state->seekPending.load() && (! state->active.load() || (renderPosition < lo && lo <= h && h <= hi)))
            editor.getSession().restartTrackPlayback (nullptr, clipId, hostSample);
    }
}

void PluginProcessor::writeOutput (juce::AudioBuffer<float>& buffer, int start, int n, const HostPosition& position)
{
    auto& editor = pluginBase->getEditor();
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : preparedSampleRate;
    const auto blockStart = static_cast<float> (std::max (0.0, position.seconds));
    const auto blockEnd = static_cast<float> (position.seconds + n / rate);
    const auto hostSample = static_cast<int32_t> (std::min<int64_t> (position.samplePosition, std::numeric_limits<int32_t>::max()));
    bool overlaps = false;

    editor.getSession().processingRegions.forEachCommitted ([&] (const TimeRange& region)
    {
        // Both ends are inclusive, so a region that ends exactly at the block start still counts
        // as overlapping.
        overlaps = overlaps || (region.start <= blockEnd && region.end >= blockStart);
    });

    // During a pre-roll the part before the timeline start stays silent.
    const auto preRoll = static_cast<int> (std::clamp<int64_t> (-position.signedSamplePosition, 0, n));
    // At signed position -100 with 512 samples, the range starts 100 samples into the chunk and
    // covers 412.
    const juce::AudioSourceChannelInfo range (&buffer, start + preRoll, n - preRoll);

    if (overlaps)
    {
        if (range.numSamples >= 1)
        {
            // Clears the whole chunk rather than the range alone, so that the pre-roll part loses
            // the host's input too.
            buffer.clear (start, n);
            editor.getSession().fillOutputBlock (range, hostSample);
        }
    }
    else
    {
        // The rings advance, the rendered audio is dropped, the host keeps its input.
        workBuffer.clear();
        // n fits, because processBlock cuts its chunks to the length of this buffer.
        editor.getSession().fillOutputBlock (juce::AudioSourceChannelInfo (&workBuffer, 0, n), hostSample);
    }

    // A stopped host hears only the preview, never its input.
    if (! position.playing)
    {
        // Also drops what was rendered above; the renderers have still been run for this chunk.
        buffer.clear (start, n);
        editor.getSession().mixPreviewSound (overlaps ? range : juce::AudioSourceChannelInfo (&buffer, start, n));
    }
}

void PluginProcessor::recordTransferBlock (juce::AudioBuffer<float>& buffer, int start, int n, const HostPosition& position)
{
    auto& editor = pluginBase->getEditor();
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : preparedSampleRate;

    // Rate and peak hop belong together, so both change when the host's rate does.
    if (editor.getSession().transferSampleRate.load() != rate)
    {
        editor.getSession().transferSampleRate = rate;
        editor.getSession().transferPeakHop = EngineGeometry::hopSizeFor (rate);
    }

    // A chunk entirely before the timeline start is not recorded: -512 with 512 samples returns
    // here, -500 goes on because 12 samples lie after 0.
    if (n + position.signedSamplePosition <= 0)
        return;

    const TempoPoint point { position.seconds, position.quarterNotes, position.bpm,
                             position.numerator, position.denominator, false };
    editor.getSession().lastRecordedHostSample = static_cast<int32_t> (position.signedSamplePosition);

    // Capacity was reserved when the recording was armed; a host that changes tempo more often
    // than that keeps its last points unrecorded rather than allocating here.
    auto& points = editor.getSession().recordedTempoPoints;

    // Only a change of tempo or signature adds a point, and the capacity test keeps push_back from
    // allocating on the audio thread.
    if (! point.sameTempoAndSignature (editor.getSession().lastRecordedTempoPoint) && points.size() < points.capacity())
        points.push_back (point);

    // Updated for each recorded chunk, so the comparison above is with the directly preceding one,
    // even if its point was not stored.
    editor.getSession().lastRecordedTempoPoint = point;

    // A view of the chunk: the buffer keeps its input.
    const juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
    // The signed position tells the writer when a chunk begins before the timeline start.
    editor.getSession().writeTransferBlock (block, position.signedSamplePosition);
}

void PluginProcessor::endTransferRecording (MainComponent& editor)
{
    // Clears the recording flag only when a file was begun: an armed recording waits for the host.
    editor.getSession().stopTransferRecording();
}

//==============================================================================
void PluginProcessor::handleHostPosition (int32_t n, const HostPosition& position, MainComponent& editor,
                                          const std::vector<HostObject>* regions)
{
    auto& entry = transportStateFor (&editor);

    if (! environment.isAax())
        editor.getSession().realtimeRendering = ! isNonRealtime();

    // The signed position serves to detect jumps, while the renderers are restarted at
    // samplePosition.
    const auto s = static_cast<int32_t> (std::clamp<int64_t> (position.signedSamplePosition,
                                                              std::numeric_limits<int32_t>::min() + 1,
                                                              std::numeric_limits<int32_t>::max()));
    const auto hostSample = static_cast<int32_t> (std::min<int64_t> (position.samplePosition, std::numeric_limits<int32_t>::max()));

    if (HostPosition::isJump (s, entry.expected, entry.lastHostSample, position.playing))
    {
        // Subtracting as unsigned wraps instead of overflowing, and the sign of the result gives
        // the direction: expected 1000 and actual 400 make -600, a backward jump.
        const bool backwards = entry.expected != TransportEntry::none
                               && static_cast<int32_t> (static_cast<uint32_t> (s) - static_cast<uint32_t> (entry.expected)) < 0;

        // GarageBand and Logic record forward jumps as gaps: only a backward jump ends there.
        if (s >= 0 && entry.lastHostSample != 0 && (! environment.isLogicOrGarageBand() || backwards)
            && editor.getSession().transferRecording.load())
            endTransferRecording (editor);

        // A null list stands for the plain instance, which restarts playback without naming a
        // region.
        if (regions == nullptr)
            editor.getSession().restartTrackPlayback (nullptr, -1, hostSample);
        else
            for (const auto region : *regions)
                editor.getSession().restartTrackPlayback (region, -1, hostSample);

        // Once forgotten, the regions count as new in the comparison below.
        entry.regions.clear();
    }

    if (regions != nullptr)
    {
        for (const auto region : *regions)
        {
            // A region that was not in the previous block's list has just begun to play and needs
            // its renderer set to the host position.
            if (std::find (entry.regions.begin(), entry.regions.end(), region) == entry.regions.end())
            {
                editor.getSession().restartTrackPlayback (region, -1, hostSample);
                continue;
            }

            bool parked = false;
            {
                // Covers only the lookup in the two maps; the result is carried out in a flag and
                // the restart happens after the lock is released.
                const juce::ScopedLock lockA (editor.getSession().renderLockA);

                if (const auto id = editor.getSession().regionToClipId.find (region); id != editor.getSession().regionToClipId.end())
                    if (const auto state = editor.getSession().trackRenderers.find (id->second); state != editor.getSession().trackRenderers.end())
                        parked = ! state->second->active.load();
            }

            if (parked)
                editor.getSession().restartTrackPlayback (region, -1, hostSample);
        }

        // assign reuses the vector's memory, so it allocates only if the list outgrows the
        // capacity.
        entry.regions.assign (regions->begin(), regions->end());
    }

    entry.lastHostSample = s;
    // Where the next block starts if the host plays on: 1000 plus 512 samples expects 1512. The
    // unsigned sum wraps near the 32-bit limit instead of overflowing.
    entry.expected = static_cast<int32_t> (static_cast<uint32_t> (s) + static_cast<uint32_t> (n));
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    // A host may open the editor before anything else has caused the base to be made.
    createPluginBaseIfNeeded();

    if (isBound())
        return createAraEditor();

    return new PluginEditor (this, pluginBase != nullptr ? &pluginBase->getEditor() : nullptr, nullptr, nullptr);
}

bool PluginProcessor::hasEditor() const
{
    return true;
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    {
        // The host asks again before the message thread read what it handed over: that is the state.
        const juce::ScopedLock pending (pendingStateLock);

        // An empty pending block is not returned; the state is then written from the base as
        // usual.
        if (statePending && ! pendingState.isEmpty())
        {
            destData = pendingState;
            return;
        }
    }

    // The ARA side writes the state of the track its editor renderer shows; this is the plain instance.
    const juce::ScopedLock saving (stateLock);
    // Taken after stateLock, the same order as in restoreState, where making the base takes the
    // write lock. The reverse order here could deadlock the two.
    const juce::ScopedReadLock holdProcessor (processorLock);

    if (pluginBase == nullptr || pluginBase->trackMode != 0)
        return;

    auto& editor = pluginBase->getEditor();
    const auto key = pluginBase->getOwnerKey();
    destData.reset();
    juce::MemoryOutputStream target (destData, false);

    {
        SerializationOutputStream output (&target);
        // restoreState reads these three parts in the same order: session, switcher row, tempo
        // points. A change here has to be matched there.
        editor.getSession().writeState (output);
        MainComponent::writeTrackChooserRow (key, &editor, output);
        HostTempoMap::writePoints (key, output);
    }

    // Saving counts as well: in Logic and GarageBand a later restore into this instance begins
    // with a new base.
    pluginBase->stateRestored = true;
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The base and its editor are components: they are made and filled on the message thread.
    // Locking the message thread from here could deadlock a host that waits for this call there.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        {
            const juce::ScopedLock pending (pendingStateLock);

            // Null or empty data is handed over too, because the restore still makes the base even
            // when there is nothing to read.
            if (data != nullptr && sizeInBytes > 0)
                pendingState.replaceAll (data, static_cast<size_t> (sizeInBytes));
            else
                pendingState.reset();

            statePending = true;
            // Lets handleAsyncUpdate notice that a newer block came in while it was restoring an
            // older one.
            ++pendingGeneration;
        }

        // Several triggers may merge into one callback, which then reads the latest block.
        triggerAsyncUpdate();
        return;
    }

    {
        // A restore on the message thread supersedes one still waiting.
        const juce::ScopedLock pending (pendingStateLock);
        // A callback already queued then finds nothing pending and returns.
        statePending = false;
        pendingState.reset();
    }

    restoreState (data, sizeInBytes);
}

bool PluginProcessor::hasPendingState() const
{
    const juce::ScopedLock pending (pendingStateLock);
    return statePending;
}

void PluginProcessor::handleAsyncUpdate()
{
    juce::MemoryBlock block;
    uint64_t generation = 0;
    {
        const juce::ScopedLock pending (pendingStateLock);

        if (! statePending)
            return;

        // Copied so that the lock is free during the restore, and another thread can hand over a
        // new state without waiting for it.
        block = pendingState;
        generation = pendingGeneration;
    }

    restoreState (block.getData(), static_cast<int> (block.getSize()));

    // Until the restore is done the host still gets the block it handed over; a newer one waits on.
    const juce::ScopedLock pending (pendingStateLock);

    // If block 3 was copied and block 4 arrived meanwhile, the numbers differ and block 4 stays
    // pending for the callback that its own trigger queued.
    if (pendingGeneration == generation)
    {
        statePending = false;
        pendingState.reset();
    }
}

void PluginProcessor::restoreState (const void* data, int sizeInBytes)
{
    const juce::ScopedLock restoring (stateLock);
    // Comes before the data check, so that even an empty state leaves the instance with a base.
    createPluginBaseIfNeeded();

    if (data == nullptr || sizeInBytes <= 0 || pluginBase == nullptr || pluginBase->trackMode != 0)
        return;

    // Logic and GarageBand hand back states to instances that already saved one: start afresh.
    if (environment.isLogicOrGarageBand() && pluginBase->stateRestored.load())
    {
        releasePluginBase();
        createPluginBaseIfNeeded();

        if (pluginBase == nullptr)
            return;
    }

    // Fetched only now, since the step above may have replaced the base together with its editor.
    auto& editor = pluginBase->getEditor();
    // The stream reads the caller's memory without copying it, so data has to stay valid until
    // this method returns.
    juce::MemoryInputStream source (data, static_cast<size_t> (sizeInBytes), false);
    SerializationInputStream input (source);

    // Damaged input only sets flags: nothing is read from it, and stateRestored keeps its value.
    if (input.isDamaged())
    {
        editor.getSession().damagedData = true;
        editor.getSession().stateValues.damaged = true;
        return;
    }

    // The switcher row and tempo points follow the session in the stream, so they are read only if
    // the session was.
    if (editor.getSession().readState (input))
    {
        const auto key = pluginBase->getOwnerKey();
        MainComponent::readTrackChooserRow (key, &editor, input);
        HostTempoMap::readPoints (key, input);
    }

    if (editor.getSession().stateValues.damaged)
        editor.getSession().damagedData = true;

    pluginBase->stateRestored = true;
}

void PluginProcessor::updateTrackProperties (const TrackProperties& properties)
{
    // An existing base is updated directly; the copies stored further down serve a base that is
    // made later.
    if (pluginBase != nullptr)
    {
        pluginBase->setHostTrackName (properties.name);

        if (const auto colour = properties.colour.getARGB(); properties.colour.getAlpha() > 0 && colour != pluginBase->hostTrackColour.load())
        {
            pluginBase->hostTrackColour = colour;
            pluginBase->getEditor().notifyAndRepaint();
            MainComponentManager::refreshAllTrackPanels();
        }
    }

    // An empty name does not replace the last known one.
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

    // Outside AAX the input may differ from the output, such as mono into stereo; AAX needs both
    // to be the same.
    return ! environment.isAax() || layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plug-in wrapper that calls this takes ownership of the processor.
    return new PluginProcessor();
}
