#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <map>

/** What the editor state stream keeps of one editor besides its document, renderers and panels:
    its identity, its audio file, the view values the track panel and control bar show (kept here
    until those widgets take them), and the flags a read leaves for the periodic update. */
struct EditorStateValues
{
    /** 32 hexadecimal characters, made with the editor: a stream carrying it was written by it. */
    juce::String projectIdentifier { juce::Uuid().toString() };
    juce::String mainAudioPath;
    std::map<int32_t, juce::String> rendererPaths;   // clip id to the audio file of its renderer

    double horizontalZoom = 0.0, verticalZoom = 0.0, amplitudeZoom = 0.0;   // slider values, 0 to 1000
    int32_t scrollX = 0, scrollY = 0;
    bool colourRelativeToNote = true;
    bool amplitudeZoomFitted = false;
    bool linkPlayback = false;
    bool noteView = true;
    double outputVolume = 1.0;   // the control bar's volume, full until it moves
    int32_t lastSourceAnalysisValue = -1;
    juce::String audioOpenError;   // the last audio file a read could not use, named, with the reason

    // Shown later by the periodic update.
    std::atomic<bool> missingRendererFiles { false };
    std::atomic<bool> missingMainAudioFile { false };
    std::atomic<bool> newerVersion { false };
    std::atomic<bool> damaged { false };
};
