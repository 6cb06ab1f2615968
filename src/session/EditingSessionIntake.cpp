// The session's side of the analysis intake: pending analyses, the readers of results, the host
// maps of sources and the render states of pending clips.

#include "session/EditingSession.h"

#include "analysis/AudioFileOpener.h"
#include "analysis/PitchTrackTask.h"
#include "model/Clip.h"
#include "model/SourceData.h"
#include "resynthesis/TrackRenderState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

void EditingSession::addPendingAnalyses (std::vector<HostObject>& modifications, std::vector<juce::String>& modificationIds,
                                        std::vector<juce::String>& sourceKeys)
{
    const auto count = std::min ({ modifications.size(), modificationIds.size(), sourceKeys.size() });

    for (size_t i = 0; i < count; ++i)
        pendingAnalyses.push_back ({ modifications[i], modificationIds[i], sourceKeys[i] });

    modifications.clear();
    modificationIds.clear();
    sourceKeys.clear();
}

juce::OptionalScopedPointer<juce::AudioFormatReader> EditingSession::readerForResult (const PitchTrackResult& result) const
{
    using Reader = juce::OptionalScopedPointer<juce::AudioFormatReader>;

    // The analysed reader goes to the first taker; every later one opens the file again.
    if (auto handedOver = takePitchTrackResultReader (result.sourceId))
        return Reader (std::move (handedOver));

    if (result.reader != nullptr)
        return Reader (*result.reader);   // someone else's reader, shared as it is

    const auto path = result.isTransfer ? result.transferPath : result.sourceId;

    if (! juce::File::isAbsolutePath (path))
        return {};

    return Reader (AudioFileOpener::open (juce::File (path)).reader);
}

void EditingSession::recordModification (HostObject modification, int32_t sourceId, const juce::String& name)
{
    // The host side looks sources up through these maps; they change with the renderers' maps.
    const ScopedRenderLocks locks (this);
    modificationSourceIds.emplace (modification, sourceId);
    sourceModifications.emplace (sourceId, modification);
    modificationNames.emplace (modification, name);
}

bool EditingSession::isSourceOpen (const juce::String& sourceId) const
{
    if (sourceKeyIds.count (sourceId) > 0)
        return true;

    return std::any_of (pendingAnalyses.begin(), pendingAnalyses.end(),
                        [&sourceId] (const PendingAnalysis& p) { return p.sourceKey == sourceId; });
}

int32_t EditingSession::pendingClipSourceId (const PendingClipEntry& entry) const
{
    if (entry.audioModification != nullptr)
        if (const auto found = modificationSourceIds.find (entry.audioModification); found != modificationSourceIds.end())
            return found->second;

    return entry.sourceId;
}

int32_t EditingSession::addClipOfPendingEntry (PendingClipEntry& entry, int32_t sourceId)
{
    // Transfers replace what they cover; the model does that and records it.
    return model.addTransferredClip (sourceId, entry.start, entry.end, entry.sourceStart, entry.sourceEnd,
                                     entry.stretch, entry.name, entry.isTransfer);
}

std::unique_ptr<TrackRenderState> EditingSession::makeRenderState (PendingClipEntry& entry, const SourceData& source,
                                                                  int32_t clipId) const
{
    auto state = std::make_unique<TrackRenderState> (source.analysisBlockSize, source.hopSize, source.sampleRate,
                                                     std::move (entry.reader));
    state->sourceId = source.id;

    if (const auto* clip = model.findClip (clipId))
        state->setRangeSeconds (clip->start, clip->effectiveEnd(), clip->sourceStart, clip->sourceEnd, clip->timeOffset());

    const double outputRate = outputSampleRate.load();

    if (outputRate > 0.0)
        state->resampler.setRatio (static_cast<float> (source.sampleRate / outputRate));

    state->fadeIn = entry.fadeIn;
    state->fadeOut = entry.fadeOut;
    state->name = entry.trackName;
    state->isTransfer = entry.isTransfer;
    return state;
}
