/*
 * Supplies what the standalone tests share: a test process that tolerates X errors, small
 * generated input files, a way to pump the message loop and scripted replies to message boxes.
 * Tests build the environment first, write their files into its home folder, and then alternate
 * between acting and dispatching until a result shows. The pumping has to happen on the message
 * thread.
 */
#include "StandaloneFixtures.h"

#include "support/SungVoice.h"

#include <algorithm>
#include <dlfcn.h>

namespace
{
    int ignoreXError (void*, void*) { return 0; }

    /** The framework installs a forgiving X error handler only in a program of its own; a test
        process gets Xlib's, which ends it at the first window-manager property that Xvfb, having
        no window manager, never made. The program's handler is installed here as well. */
    void installProgramXErrorHandler()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        // If the library or the symbol is not found, the handler in force simply stays.
        if (auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto setHandler = reinterpret_cast<SetHandler> (::dlsym (library, "XSetErrorHandler")))
                setHandler (ignoreXError);
    }
}

StandaloneEnvironment::StandaloneEnvironment()
{
    // The body runs after the members are constructed, so the handler goes in once the framework
    // has been initialised.
    installProgramXErrorHandler();
}

juce::File writeVoiceWav (const juce::File& file, double seconds)
{
    // For the default 1.5 seconds the two durations are 0.45 and 0.05, which makes 0.5 for each of
    // the three notes.
    auto settings = SungVoiceSettings::melody ({ 57.0f, 60.0f, 64.0f }, seconds / 3.0 - 0.05, 0.05);
    const auto voice = generateSungVoice (settings);
    // An output stream on an existing file appends to it, so an older file has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), voice.sampleRate, 1, 16, {}, 0));
    // The writer has taken over the stream and deletes it; keeping it here too would delete it
    // twice. The WAV header is completed when the writer is destroyed on return.
    stream.release();
    writer->writeFromAudioSampleBuffer (voice.audio, 0, voice.audio.getNumSamples());
    return file;
}

juce::File writeMidiFile (const juce::File& file)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0.0);
    // At 960 ticks per quarter note, set below, the note lasts exactly one quarter.
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 960.0);
    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out, 1);
    return file;
}

bool dispatchUntil (const std::function<bool()>& condition, int maxSteps, int stepMs)
{
    for (int step = 0; step < maxSteps; ++step)
    {
        if (condition())
            return true;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (stepMs);
    }

    // One last look, since the final dispatch step may have made the condition true. A condition
    // that is always false turns the call into a plain pump of maxSteps times stepMs.
    return condition();
}

std::function<int (const EditorMessage&, juce::String&)> MessageRecorder::handler()
{
    // The handler keeps a pointer to this recorder, so the recorder must outlive every call of it.
    return [this] (const EditorMessage& message, juce::String&)
    {
        if (message.kind != EditorMessage::cancelNoOrYes)
        {
            messages.add (message.title + ": " + message.text);
            return int (EditorMessage::ok);
        }

        prompts.add (message.title);
        // The prompt was already added, so its count is the one-based answer index. With two
        // answers, the third prompt gives min (3, 2) - 1 = 1, the last answer again.
        return answers.empty() ? int (EditorMessage::no) : answers[size_t (std::min (prompts.size(), int (answers.size()))) - 1];
    };
}
