#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The plug-in's window as a host opens it, and the screen's pixels of it, for the window checks
    (run under xvfb-run). */
namespace HostWindow
{
    /** The plug-in paints through its own event loop, which the host's loop runs: the checks let
        it run a bounded number of rounds of this length. */
    constexpr int paintRounds = 40;
    constexpr int roundMs = 50;

    /** A file of that name in the build folder. */
    juce::File screenshotFile (const char* name);

    /** The screen's pixels of the area, through ImageMagick's import, written to the file. */
    juce::Image captureScreen (juce::Rectangle<int> area, const juce::File& file);

    bool isBlack (juce::Colour colour);

    /** Opens the instance's window as a host does: on the desktop, without a frame, at the top
        left unless told otherwise. */
    struct OpenWindow
    {
        explicit OpenWindow (juce::AudioPluginInstance& instance, juce::Point<int> topLeft = {});

        // The framework's view embedding posts work that names the embedded view: it runs before
        // the view goes, or a later dispatch loop would reach the deleted view.
        ~OpenWindow();

        static constexpr int drainMs = 100;

        // Deleted while on the desktop: the embedded view goes before the window it lives in.
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };
}
