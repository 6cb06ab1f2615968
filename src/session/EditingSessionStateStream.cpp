// The editor state stream: everything one editing session and its view show, in one pass without length fields, so
// the reader consumes exactly what the writer wrote.

#include "session/EditingSession.h"

#include "analysis/AudioFormats.h"
#include "model/Clip.h"
#include "model/EngineGeometry.h"
#include "model/SaturatingInt.h"
#include "model/SourceData.h"
#include "analysis/AudioFileOpener.h"
#include "analysis/PitchTrackThreadJob.h"
#include "persistence/CheckedInputStream.h"
#include "persistence/MidiReference.h"
#include "persistence/StreamVectors.h"
#include "resynthesis/TrackRenderState.h"
#include "session/HarmonyVoiceBlock.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <set>

namespace
{
    constexpr int64_t storedRendererBytes = 4 + 1;        // clip id and at least an empty path
    constexpr int64_t storedBindingBytes = 4 + 1;
    constexpr int64_t storedKeyBytes = 1 + 4;

    struct RendererRecord
    {
        int32_t clipId = 0;
        juce::String path;
        int32_t blockSize = 0, hop = 0;
        double sampleRate = 0.0;
        int32_t sourceId = 0;
        int32_t start = 0, end = 0, sourceStart = 0, sourceEnd = 0, offset = 0, framePhase = 0;
        bool fadeTail = false, fadeHead = false, rendererFlag = false;

        /** Only a rate this system takes, with the analysis geometry that belongs to it; the
            placement is bounded later by the clip and the audio. */
        bool isUsable() const noexcept
        {
            if (! EngineGeometry::isSupportedRate (sampleRate))
                return false;

            const bool highRate = sampleRate > EngineGeometry::highRateThreshold;
            const bool geometryOfRate = highRate ? blockSize == EngineGeometry::highRateBlockSize && hop == EngineGeometry::highRateHopSize
                                                 : blockSize == EngineGeometry::blockSize && hop == EngineGeometry::hopSize;
            return geometryOfRate;
        }
    };

    void readRecordFields (RendererRecord& r, juce::InputStream& input)
    {
        r.blockSize = input.readInt();
        r.hop = input.readInt();
        r.sampleRate = input.readDouble();
        r.sourceId = input.readInt();
        r.start = input.readInt();
        r.end = input.readInt();
        r.sourceStart = input.readInt();
        r.sourceEnd = input.readInt();
        r.offset = input.readInt();
        r.framePhase = input.readInt();
        r.fadeTail = input.readBool();
        r.fadeHead = input.readBool();
        r.rendererFlag = input.readBool();
    }

    void writeRecordFields (const TrackRenderState& state, juce::OutputStream& output)
    {
        output.writeInt (state.blockSize);
        output.writeInt (state.hop);
        output.writeDouble (state.sampleRate);
        output.writeInt (state.sourceId);
        // The stored record keeps 32-bit positions; a position past them stops at the largest.
        for (const int64_t position : { state.startSample, state.endSample, state.sourceOffset, state.sourceEndSample,
                                        state.leadInSamples, state.framePosition })
            output.writeInt (saturatingInt (static_cast<double> (position)));
        output.writeBool (state.fadeOut);
        output.writeBool (state.fadeIn);
        output.writeBool (state.isTransfer);
    }

    /** A reader on the file, or null with the reason (naming the file) when it is not there, not a
        regular file or not audio this system can read. */
    std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::String& path, juce::String* error = nullptr)
    {
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        {
            if (error != nullptr && path.isNotEmpty())
                *error = "cannot use " + path + ": not an absolute path";
            return nullptr;
        }

        auto opened = AudioFileOpener::open (juce::File (path));

        if (error != nullptr)
            *error = opened.error;

        return std::move (opened.reader);
    }

    /** Whether the audio is what the stored analysis was made from: as many frames at the
        analysis rate (one either way for rounding) and, for a source whose channels differ, two. */
    juce::String replacementOf (const juce::AudioFormatReader& reader, const SourceData& source, const juce::String& path)
    {
        const auto length = std::llround (static_cast<double> (reader.lengthInSamples) * source.sampleRate / reader.sampleRate);
        const auto frames = PitchTrackThreadJob::frameCountFor (length, source.hopSize);

        if (std::abs (frames - static_cast<int64_t> (source.frameCount())) > 1)
            return "cannot use " + path + ": the file was replaced (" + juce::String (length) + " samples at "
                 + juce::String (source.sampleRate) + " Hz where the project's analysis has "
                 + juce::String (static_cast<int64_t> (source.frameCount()) * source.hopSize) + ")";

        if (source.channelsDiffer && reader.numChannels < 2)
            return "cannot use " + path + ": the file was replaced (one channel where the project's analysis has two)";

        return {};
    }

    /** A renderer's placement comes from its clip; a stored one that reaches past what the clip
        and its source give (by more than the source's last partial hop) is taken from the clip. */
    void boundByClip (TrackRenderState& state, const Clip& clip)
    {
        const auto end = state.samplesAt (clip.effectiveEnd()) + state.hop;
        const auto sourceEnd = std::min<int64_t> (state.samplesAt (clip.sourceEnd), state.reader.getLengthAtTargetRate()) + state.hop;

        if (state.endSample > end || state.sourceEndSample > sourceEnd || state.startSample > end
            || state.sourceOffset > sourceEnd || state.leadInSamples > end - state.startSample || state.leadInSamples < 0)
            state.setRangeSeconds (clip.start, clip.effectiveEnd(), clip.sourceStart, clip.sourceEnd, clip.timeOffset());
    }

    bool isMissingFile (const juce::String& path)
    {
        return ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile();
    }

    /** The counts of a list, damaged when the stream cannot hold what they announce. */
    int32_t countOf (CheckedInputStream& input, int64_t minItemBytes)
    {
        bool refused = false;
        const auto count = readItemCount (input, minItemBytes, &refused);

        if (refused)
            input.markDamaged();

        return input.isDamaged() ? 0 : count;
    }

    /** The part of the stream before the document: renderers, host bindings, keys, regions. */
    struct StagedHead
    {
        std::vector<RendererRecord> records;
        std::set<int32_t> missingClipIds;   // clips whose audio file is gone
        std::vector<std::pair<int32_t, juce::String>> bindings;
        std::vector<std::pair<juce::String, int32_t>> keys;
        std::vector<float> regions;
    };

    /** documentAudioPath: the file a renderer without a path of its own reads (standalone
        documents), so that it counts as missing when that file is gone; empty elsewhere. */
    StagedHead readStagedHead (CheckedInputStream& input, const juce::String& documentAudioPath)
    {
        StagedHead head;

        for (int32_t i = 0, n = countOf (input, storedRendererBytes); i < n && ! input.isDamaged(); ++i)
        {
            auto& record = head.records.emplace_back();
            record.clipId = input.readInt();
            record.path = input.readString();

            if (record.path.isEmpty())
                record.path = documentAudioPath;

            if (! record.path.isEmpty() && isMissingFile (record.path))
                head.missingClipIds.insert (record.clipId);
        }

        for (auto& record : head.records)
        {
            readRecordFields (record, input);

            if (! record.isUsable())
                input.markDamaged();
        }

        for (int32_t i = 0, n = countOf (input, storedBindingBytes); i < n && ! input.isDamaged(); ++i)
        {
            const auto sourceId = input.readInt();
            head.bindings.emplace_back (sourceId, input.readString());
        }

        for (int32_t i = 0, n = countOf (input, storedKeyBytes); i < n && ! input.isDamaged(); ++i)
        {
            auto key = input.readString();
            head.keys.emplace_back (std::move (key), input.readInt());
        }

        // The region bindings are rebuilt from the host's regions; the stored ids are only consumed.
        for (int32_t i = 0, n = countOf (input, 4); i < n && ! input.isDamaged(); ++i)
            input.readInt();

        readFloatVector (head.regions, input);
        return head;
    }

    void writeRenderersAndDocument (EditingSession& editor, juce::OutputStream& output)
    {
        // Hosts ask for the state on threads of their own while the message thread edits: the
        // renderers, the maps and the document are written as one consistent picture.
        const EditingSession::ScopedRenderLocks locks (&editor);

        if (editor.isAraMode())
        {
            for (int i = 0; i < 4; ++i)
                output.writeInt (0);
        }
        else
        {
            output.writeInt (static_cast<int> (editor.trackRenderers.size()));

            for (const auto& [clipId, state] : editor.trackRenderers)
            {
                output.writeInt (clipId);
                // A transfer clip's renderer knows its file before any state was read.
                const auto& paths = editor.stateValues.rendererPaths;
                const auto path = paths.find (clipId);
                output.writeString (path != paths.end() ? path->second : (state->isTransfer ? state->name : juce::String()));
            }

            for (const auto& entry : editor.trackRenderers)
                writeRecordFields (*entry.second, output);

            output.writeInt (static_cast<int> (editor.modificationSourceIds.size()));
            for (const auto& [object, sourceId] : editor.modificationSourceIds)
            {
                output.writeInt (sourceId);
                const auto name = editor.modificationNames.find (object);
                output.writeString (name != editor.modificationNames.end() ? name->second : juce::String());
            }

            output.writeInt (static_cast<int> (editor.sourceKeyIds.size()));
            for (const auto& [key, sourceId] : editor.sourceKeyIds)
            {
                output.writeString (key);
                output.writeInt (sourceId);
            }

            output.writeInt (static_cast<int> (editor.regionToClipId.size()));
            for (const auto& entry : editor.regionToClipId)
                output.writeInt (entry.second);
        }

        writeFloatVector (editor.processingRegionValues(), output);
        editor.model.write (output, editor.isAraMode());
    }
}

//==============================================================================
void EditingSession::writeState (juce::OutputStream& output)
{
    output.writeInt (stateVersion);
    output.writeString (stateValues.projectIdentifier);
    output.writeDouble (outputSampleRate.load());
    output.writeString (stateValues.mainAudioPath);

    writeRenderersAndDocument (*this, output);

    const auto& v = stateValues;
    output.writeDouble (v.horizontalZoom);
    output.writeDouble (v.verticalZoom);
    output.writeDouble (v.amplitudeZoom);
    output.writeInt (v.scrollX);
    output.writeInt (v.scrollY);
    output.writeBool (v.colourRelativeToNote);
    output.writeBool (v.amplitudeZoomFitted);
    voiceValuesForState().write (output);
    output.writeBool (cycleEnabled.load());
    output.writeBool (v.linkPlayback);
    output.writeBool (v.noteView);
    output.writeDouble (v.outputVolume);
    HarmonyVoiceBlock::write (*renderParameters.voiceSettings(), output);
    output.writeInt (v.lastSourceAnalysisValue);
    output.writeInt (harmonyVoiceCount.load());
    output.writeBool (clipsApplied);

    setModified (false);
}

//==============================================================================
bool EditingSession::readState (juce::InputStream& stream, std::map<juce::String, HostObject> hostObjects)
{
    // A correction preview belongs to the notes that are about to be replaced.
    if (view != nullptr)
        view->documentWillBeReplaced();

    CheckedInputStream input (stream);

    if (input.readInt() > stateVersion)
    {
        stateValues.newerVersion = true;
        return false;
    }

    if (input.readString() == stateValues.projectIdentifier)
        return false;

    const auto storedRate = input.readDouble();
    const auto mainAudioPath = input.readString();

    // Everything up to the document is staged: a damaged stream changes nothing of it.
    const auto head = readStagedHead (input, isStandalone() ? mainAudioPath : juce::String());
    const auto& missingClipIds = head.missingClipIds;

    if (input.isDamaged())
    {
        stateValues.damaged = true;
        return false;
    }

    // From here on the document is replaced; a failure leaves it empty, never renderers without clips.
    // An ARA track's sources and clips are not in its state (the host's objects and the archive's
    // source blocks bring them), so they stay.
    const auto replaceDocument = [this]
    {
        if (! isAraMode())
            resetDocument();
    };

    replaceDocument();

    const auto failDamaged = [this, replaceDocument]
    {
        replaceDocument();
        stateValues.damaged = true;
        return false;
    };

    if (! model.read (input, stateVersion, missingClipIds))
        return failDamaged();

    auto& v = stateValues;
    const auto horizontalZoom = input.readDouble();
    const auto verticalZoom = input.readDouble();
    const auto amplitudeZoom = input.readDouble();
    const auto scrollX = input.readInt();
    const auto scrollY = input.readInt();
    const auto colourRelativeToNote = input.readBool();
    const auto amplitudeZoomFitted = input.readBool();

    if (! readVoiceState (input))
        return failDamaged();

    const auto cycleOn = input.readBool();
    const auto linkPlayback = input.readBool();
    const auto noteView = input.readBool();
    const auto storedOutputVolume = input.readDouble();
    const auto voices = readHarmonyVoices (input);
    const auto lastSourceAnalysisValue = input.readInt();
    const auto voiceCount = input.readInt();
    const auto firstClipApplied = input.readBool();

    if (input.isDamaged() || voices < 0 || voiceCount < 0)
        return failDamaged();

    if (storedRate > 0.0 && std::isfinite (storedRate) && isStandalone())
        outputSampleRate = storedRate;

    // Renderers: one per stored clip, with its own audio file or the document's.
    std::vector<std::pair<int32_t, std::unique_ptr<TrackRenderState>>> built;
    v.audioOpenError.clear();

    for (const auto& record : head.records)
    {
        const bool missing = missingClipIds.count (record.clipId) != 0;
        const auto* clip = missing ? model.findRemovedClip (record.clipId) : model.findClip (record.clipId);
        const auto* source = model.findSource (record.sourceId);

        // A renderer of another clip's source, or at another rate than its analysis, cannot be right.
        if ((clip != nullptr && clip->sourceId != record.sourceId)
            || (source != nullptr && source->sampleRate != record.sampleRate))
            return failDamaged();

        juce::String error;
        auto reader = openAudio (record.path, &error);   // a missing file only gives its reason

        // Audio that is not what the analysis was made from would play the old edits over other sound.
        const auto refuseReplaced = [&] (const juce::String& path)
        {
            if (reader != nullptr && source != nullptr)
                if (const auto replaced = replacementOf (*reader, *source, path); replaced.isNotEmpty())
                {
                    error = replaced;
                    reader.reset();
                }
        };

        refuseReplaced (record.path);

        if (reader == nullptr && hostObjects.empty() && mainAudioPath != record.path)
        {
            juce::String mainError;
            reader = openAudio (mainAudioPath, &mainError);
            refuseReplaced (mainAudioPath);

            if (reader == nullptr && error.isEmpty())
                error = mainError;
        }

        if (reader == nullptr && error.isNotEmpty())
            v.audioOpenError = error;

        // A clip whose file is gone waits, parked, for the missing-files dialog to find it.
        if (reader == nullptr && isStandalone() && ! missing)
        {
            resetDocument();
            return false;
        }

        auto state = std::make_unique<TrackRenderState> (record.blockSize, record.hop, record.sampleRate,
                                                         juce::OptionalScopedPointer<juce::AudioFormatReader> (reader.release(), true));
        state->sourceId = record.sourceId;
        state->startSample = record.start;
        state->endSample = record.end;
        state->sourceOffset = record.sourceStart;
        state->sourceEndSample = record.sourceEnd;
        state->leadInSamples = record.offset;
        state->framePosition = record.framePhase;
        state->fadeOut = record.fadeTail;
        state->fadeIn = record.fadeHead;
        state->isTransfer = record.rendererFlag;
        state->name = record.path;

        const auto rate = outputSampleRate.load();
        if (rate > 0.0)
            state->resampler.setRatio (static_cast<float> (record.sampleRate / rate));

        if (clip != nullptr)
            boundByClip (*state, *clip);

        built.emplace_back (record.clipId, std::move (state));
    }

    {
        const ScopedRenderLocks locks (this);
        v.rendererPaths.clear();

        for (auto& [clipId, state] : built)
        {
            const bool missing = missingClipIds.count (clipId) != 0;
            auto& target = missing ? parkedTrackRenderers : trackRenderers;

            // A renderer whose clip the document does not hold would render nothing anyone placed.
            const bool hasClip = missing ? model.findRemovedClip (clipId) != nullptr : model.findClip (clipId) != nullptr;

            if (hasClip && target.count (clipId) == 0)
            {
                v.rendererPaths[clipId] = state->name;
                target[clipId] = std::move (state);
            }
        }

        for (const auto& [sourceId, persistentId] : head.bindings)
        {
            const auto found = hostObjects.find (persistentId);
            const HostObject object = found != hostObjects.end() ? found->second : nullptr;
            modificationSourceIds.emplace (object, sourceId);
            sourceModifications.emplace (sourceId, object);
            modificationNames.emplace (object, persistentId);
        }

        for (const auto& [key, sourceId] : head.keys)
            sourceKeyIds.emplace (key, sourceId);
    }

    v.mainAudioPath = mainAudioPath;
    v.missingRendererFiles = ! missingClipIds.empty();
    v.missingMainAudioFile = ! mainAudioPath.isEmpty() && hostObjects.empty() && openAudio (mainAudioPath) == nullptr;

    setProcessingRegions (head.regions);

    if (! isStandalone() && ! isAraMode())
        collectTrackData();

    v.horizontalZoom = horizontalZoom;
    v.verticalZoom = verticalZoom;
    v.amplitudeZoom = amplitudeZoom;
    v.scrollX = scrollX;
    v.scrollY = scrollY;
    v.colourRelativeToNote = colourRelativeToNote;
    v.amplitudeZoomFitted = amplitudeZoomFitted;
    cycleEnabled = cycleOn;
    v.linkPlayback = linkPlayback;
    v.noteView = noteView;
    v.outputVolume = storedOutputVolume;
    v.lastSourceAnalysisValue = lastSourceAnalysisValue;
    // Wins over the number of voice entries, but never asks for engines of voices that were not
    // stored: each costs memory on every lane, and a damaged count could ask for billions.
    harmonyVoiceCount = std::min (voiceCount, voices);
    clipsApplied = firstClipApplied;

    assignResynthesisEngines();

    if (isStandalone())
        seekTracks (nullptr, -1, 0, true, false, false);

    if (view != nullptr)
        view->documentReplaced();

    return true;
}

//==============================================================================
VoiceStateValues EditingSession::voiceValuesForState() const
{
    auto values = view != nullptr ? view->captureVoiceState() : voiceState;

    // The render parameters hold the main voice, whatever a view shows of it.
    values.mainVoice = mainVoiceForState();

    if (view == nullptr && midiReference != nullptr)
    {
        values.reference = midiReference->getInfo();
        values.reference.path.clear();
    }

    return values;
}

std::array<float, 4> EditingSession::mainVoiceForState() const
{
    const auto voice = renderParameters.mainVoiceValues();
    return { static_cast<float> (voice.pitchShift), static_cast<float> (voice.formantShift),
             static_cast<float> (voice.volume), static_cast<float> (voice.pan) };
}

void EditingSession::applyStoredVoice (const VoiceStateValues& values)
{
    renderParameters.setMainPitchShift (values.mainVoice[0]);
    renderParameters.setMainFormantShift (values.mainVoice[1]);
    renderParameters.setMainVolume (values.mainVoice[2]);
    renderParameters.setMainPan (values.mainVoice[3]);

    // The path is not stored: a restored reference has none.
    auto& reference = getMidiReferenceData();
    reference.install (MidiImportInfo (values.reference));
    reference.setSelectedTrackId (values.midiTrackId);
    reference.setShown (values.showMidiReference);
    reference.setTranspose (values.transpose);
}

bool EditingSession::readVoiceState (juce::InputStream& input)
{
    VoiceStateValues values;

    if (! values.read (input))
        return false;

    voiceState = std::move (values);

    if (view != nullptr)
        view->applyVoiceState (voiceState);
    else
        applyStoredVoice (voiceState);

    return true;
}

int32_t EditingSession::readHarmonyVoices (juce::InputStream& input)
{
    RenderParameters::VoiceSettingsList voices;

    if (! HarmonyVoiceBlock::read (input, voices))
        return -1;

    const auto count = static_cast<int32_t> (voices.size());

    // The view's rows publish what they show.
    if (view != nullptr)
        view->applyHarmonyVoices (voices);
    else
        renderParameters.publishVoiceSettings (std::move (voices));

    return count;
}

void EditingSession::collectTrackData()
{
    const ScopedRenderLocks locks (this);
    const auto& sources = model.getSources();

    std::vector<int32_t> orphanClips;
    for (const auto& [clipId, clip] : model.getClips())
        if (sources.count (clip->sourceId) == 0)
            orphanClips.push_back (clipId);

    for (auto clipId : orphanClips)
        model.deleteClip (clipId);

    // A renderer also goes with its clip: one left behind would play a clip nobody can see.
    for (auto it = trackRenderers.begin(); it != trackRenderers.end();)
    {
        const bool orphan = sources.count (it->second->sourceId) == 0 || model.findClip (it->first) == nullptr;
        it = orphan ? trackRenderers.erase (it) : std::next (it);
    }

    if (view != nullptr && ! model.getClips().empty())
        view->trackDataCollected();
}
