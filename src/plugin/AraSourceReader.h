#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class ARADocumentController;

/** Host audio presented as an audio-format reader, so that analysis and rendering read an ARA
    audio source like a file. It exists in its controller's reader set from construction to
    destruction. Its host reader exists exactly while the host allows reading the source's samples;
    without one, reads give silence and false. readSamples runs on pool and processing threads,
    access changes on the message thread; readerLock keeps them apart. */
class AraSourceReader : public juce::AudioFormatReader
{
public:
    AraSourceReader (ARADocumentController& controller, ARA::PlugIn::AudioSource& source);
    ~AraSourceReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    ARA::PlugIn::AudioSource* getAudioSource() const noexcept { return audioSource; }
    bool hasHostReader() const;

    /** Message thread: makes the host reader when access is allowed now, or drops it. */
    void createHostReader();
    void destroyHostReader();

    /** Message thread, before the source goes: the host reader is dropped and the source forgotten. */
    void detachSource();

    /** Message thread: the controller goes while someone else still owns this reader. It is
        detached and no longer reaches the controller. */
    void controllerGone();

    /** Guards every controller's reader set and each reader's link to its controller: readers
        that analyses own die on pool threads while the message thread walks the set. Held
        while walking; it may be taken again on the same thread (a reader deleted in the walk). */
    static juce::CriticalSection& readerSetLock();

private:
    ARADocumentController* controller = nullptr;
    ARA::PlugIn::HostAudioAccessController* const access;   // the host's, as the controller was given it
    ARA::PlugIn::AudioSource* audioSource = nullptr;
    ARA::ARAAudioSourceHostRef sourceHostRef = nullptr;
    std::unique_ptr<ARA::PlugIn::HostAudioReader> hostReader;
    juce::CriticalSection readerLock;
    std::vector<float*> channelPointers;
    std::vector<void*> hostBuffers;   // the same pointers as the host takes them

    JUCE_DECLARE_NON_COPYABLE (AraSourceReader)
};
