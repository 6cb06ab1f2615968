#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Opens the instance's window as a host does: on the desktop at the top left, without a frame. */
struct OpenWindow
{
    explicit OpenWindow (juce::AudioPluginInstance& instance) : editor (instance.createEditor())
    {
        if (editor == nullptr)
            return;

        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (false);
    }

    // The framework's view embedding posts work that names the embedded view: it runs before
    // the view goes, or a later dispatch loop would reach the deleted view.
    ~OpenWindow() { juce::MessageManager::getInstance()->runDispatchLoopUntil (drainMs); }

    static constexpr int drainMs = 100;

    // Deleted while on the desktop: the embedded view goes before the window it lives in.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
