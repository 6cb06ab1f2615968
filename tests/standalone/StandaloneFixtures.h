#pragma once

#include "plugin/SharedObjects.h"
#include "support/TemporaryHome.h"
#include "session/EditorMessage.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** What a standalone test runs in: the framework, a fresh HOME (settings) and the process-wide
    shared objects, as the program has them. */
struct StandaloneEnvironment
{
    StandaloneEnvironment();

    juce::ScopedJuceInitialiser_GUI framework;
    TemporaryHome home;
    SharedObjects::Holder sharedObjects;
};

/** Writes a generated sung melody (three notes) as a 16-bit mono WAV; answers the file. */
juce::File writeVoiceWav (const juce::File& file, double seconds = 1.5);

/** Writes a type-1 MIDI file of one track with one note. */
juce::File writeMidiFile (const juce::File& file);

/** Runs the message loop until the condition holds, in short dispatch steps, at most the given
    number of steps; answers whether it held. */
bool dispatchUntil (const std::function<bool()>& condition, int maxSteps = 1200, int stepMs = 50);

/** Answers the documents' message boxes in a test: a save question with the next of answers (the
    last one repeats; "No" without any), recording its title; every other box with OK, recording
    "title: text". */
struct MessageRecorder
{
    juce::StringArray messages, prompts;
    std::vector<int> answers;

    std::function<int (const EditorMessage&, juce::String& chosenPath)> handler();
};
