// Saves a project file through the standalone document API for the host test, which then hands
// it to the bundle: the host voice as the document's audio file, analysed into one clip, with one
// processing region over it (a plain plug-in renders only inside its regions).
//
//     pelinor_tests_project_writer <audio.wav> <project.vpf>

#include "HostVoice.h"

#include "support/AudioFileChecks.h"
#include "support/PlaybackRenderSession.h"

#include "ui/editor/MainComponent.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: pelinor_tests_project_writer <audio.wav> <project.vpf>\n";
        return 2;
    }

    constexpr double rate = 44100.0;
    constexpr int bits = 24;
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File audioFile { juce::String (argv[1]) };
    const juce::File projectFile { juce::String (argv[2]) };

    const auto voice = generateSungVoice (hostVoiceSettings (rate));

    if (! AudioFileChecks::writeWav (audioFile, voice.audio, rate, bits))
    {
        std::cerr << "could not write " << audioFile.getFullPathName() << "\n";
        return 1;
    }

    MainComponent editor;
    editor.setRunMode (RunMode::standalone);

    PlaybackRenderSession::AnalysedFile analysed;
    if (! PlaybackRenderSession::analyseFile (audioFile, analysed))
    {
        std::cerr << "analysis failed: " << analysed.error << "\n";
        return 1;
    }

    PlaybackRenderSession::addAnalysedClip (editor.getSession(), analysed.result, std::move (analysed.renderReader), "voice");
    editor.getSession().stateValues.mainAudioPath = audioFile.getFullPathName();
    editor.getSession().setProcessingRegions ({ 0.0f, static_cast<float> (voice.audio.getNumSamples() / rate) });

    return editor.getSession().saveProjectTo (projectFile.getFullPathName()) ? 0 : 1;
}
