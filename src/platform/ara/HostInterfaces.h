#pragma once

#include "platform/ara/AraTypes.h"

namespace ara
{
    using HostAudioReaderRef = void*;
    using HostArchiveRef = void*;
    using HostContentReaderRef = void*;

    /** Reading the samples of the host's audio sources. Reads may come from any thread. */
    class AudioAccessController
    {
    public:
        virtual ~AudioAccessController() = default;
        virtual HostAudioReaderRef createAudioReaderForSource (HostRef audioSource, bool use64BitSamples) = 0;
        /** Fills one float buffer per channel of the source; false when the host cannot deliver. */
        virtual bool readAudioSamples (HostAudioReaderRef reader, int64_t samplePosition, int64_t samplesPerChannel,
                                       float* const* buffers) = 0;
        virtual void destroyAudioReader (HostAudioReaderRef reader) = 0;
    };

    /** The host's document archives: byte access by position, and archiving progress. */
    class ArchivingController
    {
    public:
        virtual ~ArchivingController() = default;
        virtual int64_t getArchiveSize (HostArchiveRef archive) = 0;
        virtual bool readBytesFromArchive (HostArchiveRef archive, int64_t position, int64_t length, uint8_t* buffer) = 0;
        virtual bool writeBytesToArchive (HostArchiveRef archive, int64_t position, int64_t length, const uint8_t* buffer) = 0;
        virtual void notifyDocumentArchivingProgress (float value) = 0;
        virtual void notifyDocumentUnarchivingProgress (float value) = 0;
        virtual juce::String getDocumentArchiveId (HostArchiveRef archive) = 0;
    };

    /** What the host knows of its musical contexts (tempo entries, bar signatures), read through
        readers that report one event at a time. */
    class ContentAccessController
    {
    public:
        virtual ~ContentAccessController() = default;
        virtual bool isMusicalContextContentAvailable (HostRef musicalContext, ContentType type) = 0;
        virtual ContentGrade getMusicalContextContentGrade (HostRef musicalContext, ContentType type) = 0;
        /** Null when the content is not available. */
        virtual HostContentReaderRef createMusicalContextContentReader (HostRef musicalContext, ContentType type,
                                                                        const ContentTimeRange* range) = 0;
        virtual int64_t getContentReaderEventCount (HostContentReaderRef reader) = 0;
        /** A ContentTempoEntry or ContentBarSignature, by the reader's type; valid until the next call. */
        virtual const void* getContentReaderDataForEvent (HostContentReaderRef reader, int64_t eventIndex) = 0;
        virtual void destroyContentReader (HostContentReaderRef reader) = 0;
    };

    /** The plug-in's notices to the host: analysis progress, changed content, changed document data. */
    class ModelUpdateController
    {
    public:
        virtual ~ModelUpdateController() = default;
        enum class AnalysisProgress { started, updated, completed };
        virtual void notifyAudioSourceAnalysisProgress (HostRef audioSource, AnalysisProgress state, float value) = 0;
        virtual void notifyAudioSourceContentChanged (HostRef audioSource, const ContentTimeRange* range,
                                                      ContentUpdateFlags flags) = 0;
        virtual void notifyAudioModificationContentChanged (HostRef audioModification, const ContentTimeRange* range,
                                                            ContentUpdateFlags flags) = 0;
        virtual void notifyPlaybackRegionContentChanged (HostRef playbackRegion, const ContentTimeRange* range,
                                                         ContentUpdateFlags flags) = 0;
        virtual void notifyDocumentDataChanged() = 0;
    };

    /** Requests to the host's transport. */
    class PlaybackController
    {
    public:
        virtual ~PlaybackController() = default;
        virtual void requestStartPlayback() = 0;
        virtual void requestStopPlayback() = 0;
        virtual void requestSetPlaybackPosition (double timePosition) = 0;
        virtual void requestSetCycleRange (double startTime, double duration) = 0;
        virtual void requestEnableCycle (bool enable) = 0;
    };

    /** The host interfaces a document controller is created with; each is optional (null when the
        host does not offer it). Not owned. */
    struct HostInstance
    {
        AudioAccessController* audioAccess = nullptr;
        ArchivingController* archiving = nullptr;
        ContentAccessController* contentAccess = nullptr;
        ModelUpdateController* modelUpdate = nullptr;
        PlaybackController* playback = nullptr;
    };
}
