#pragma once

#include "VST3HostFixture.h"

#include <cstdint>
#include <functional>

/** A play head that answers what the test set. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override   { return info; }

    void set (int64_t sample, bool playing, double sampleRate)
    {
        info.setTimeInSamples (sample);
        info.setTimeInSeconds (static_cast<double> (sample) / sampleRate);
        info.setIsPlaying (playing);
    }

    PositionInfo info;
};

/** What a user of a plain VST3 host does: arms the transfer recording, plays a sung voice through
    the plug-in, stops, and waits for the notes. The plug-in's editor switch is out of a scripted
    host's reach, so the recording is armed through the environment variable the plug-in reads
    when it makes an instance's editor. */
class HostTransferFixture : public VST3HostFixture
{
protected:
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 512;

    /** How a host rolls from the timeline start: cycles of its block size from a first position,
        negative during a pre-roll (the host's pre-roll less its playback latency). A host like
        Ardour splits the cycle that reaches the timeline start there. */
    struct HostRoll
    {
        int blockSize = HostTransferFixture::blockSize;
        int64_t firstPosition = 0;
        bool splitAtTimelineStart = false;

        /** Calls the function with the position and length of every process call until the end. */
        void forEachCall (int64_t end, const std::function<void (int64_t, int)>& call) const;
    };

    /** The sung voice (three notes, about 2 s) on both channels. */
    static const juce::AudioBuffer<float>& voice();

    /** The plug-in's own state inside the host's wrapping of it (the component state). */
    static juce::MemoryBlock componentState (juce::AudioPluginInstance& instance);

    /** Hands the plug-in its own state bytes, wrapped as the host stores them. */
    static void setComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes);

    /** Waits until the instance's state is one it wrote itself, not the handed block still waiting
        for the plug-in's message thread (which reads back as that block followed by the wrapper's
        own data). False when it never is. */
    static bool waitForRestore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& handed);

    /** Hands the instance bytes that are no state of ours, which make its editor with an empty
        document, and waits until the state it reads back is the plug-in's own (the restore may be
        posted to the plug-in's message thread). False when it never is. */
    static bool giveEmptyDocument (juce::AudioPluginInstance& instance);

    /** Runs the host's message loop until the condition holds, a bounded number of rounds. */
    static bool runUntil (const std::function<bool()>& condition, int rounds = 1500, int roundMs = 20);

    /** A new instance with transfer recording armed that recorded the voice from host position 0
        and has analysed it: its state holds the clip. Null, with the reason, otherwise. */
    static std::unique_ptr<juce::AudioPluginInstance> recordVoice (juce::String& failure, const HostRoll& roll);
    static std::unique_ptr<juce::AudioPluginInstance> recordVoice (juce::String& failure)   { return recordVoice (failure, HostRoll()); }

    /** The host's input while recording: the voice on the timeline, a quiet tone in the pre-roll. */
    static float recordedInputAt (int64_t position);

    /** Plays a quiet tone through the instance from position 0 for the voice's length and half a
        second more, with the host playing, offline so that the plug-in waits for its renderers;
        the host's output from the timeline start on (what a pre-roll gives is dropped). */
    static juce::AudioBuffer<float> playTone (juce::AudioPluginInstance& instance, const HostRoll& roll);
    static juce::AudioBuffer<float> playTone (juce::AudioPluginInstance& instance)   { return playTone (instance, HostRoll()); }

    /** The tone playTone feeds, at the sample. */
    static float toneAt (int sample);

    /** Energy of the difference between the output and a reference on channel 0 over [from, to). */
    static double differenceEnergy (const juce::AudioBuffer<float>& output, const std::function<float (int)>& reference,
                                    int from, int to);

    /** Energy of the voice on channel 0 over [from, to). */
    static double voiceEnergy (int from, int to);
};
