#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class MainComponent;

/** One open document as an input of the standalone mixer: while the document's transport plays,
    each block is what its tracks rendered ahead into their rings, summed; otherwise silence.

    Audio thread: getNextAudioBlock allocates nothing and never waits for the message thread; a
    block that finds the document's track list being changed plays silence. */
class DocumentAudioSource : public juce::AudioSource
{
public:
    explicit DocumentAudioSource (MainComponent& documentToPlay) noexcept : document (documentToPlay) {}

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    MainComponent& getDocument() const noexcept { return document; }

    /** Starts the document's playback from the play head, or stops it where it is. Message thread. */
    static void togglePlayback (MainComponent& document);

    /** Stops and moves every track and the play head to the start. Message thread. */
    static void stopPlayback (MainComponent& document);

private:
    MainComponent& document;
};
