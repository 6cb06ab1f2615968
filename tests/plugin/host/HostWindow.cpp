/*
 * Helpers for checks on real windows: one grabs a screen area into a file and loads it back, and
 * OpenWindow shows an instance's editor on the desktop for as long as it lives.
 */
#include "HostWindow.h"

namespace HostWindow
{
    juce::File screenshotFile (const char* name)
    {
        return juce::File (PELINOR_BUILD_DIR).getChildFile (name);
    }

    juce::Image captureScreen (juce::Rectangle<int> area, const juce::File& file)
    {
        juce::ChildProcess import;
        // An area of 800 by 600 at (920, 480) becomes "800x600+920+480".
        const auto geometry = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+"
                              + juce::String (area.getX()) + "+" + juce::String (area.getY());
        if (! import.start (juce::StringArray { "import", "-window", "root", "-crop", geometry,
                                                file.getFullPathName() }))
            return {};
        import.waitForProcessToFinish (30000);
        return juce::ImageFileFormat::loadFrom (file);
    }

    bool isBlack (juce::Colour colour)
    {
        // Each channel may be up to 3, so (3, 3, 3) is black and (4, 0, 0) is not.
        return colour.getRed() < 4 && colour.getGreen() < 4 && colour.getBlue() < 4;
    }

    OpenWindow::OpenWindow (juce::AudioPluginInstance& instance, juce::Point<int> topLeft) : editor (instance.createEditor())
    {
        if (editor == nullptr)
            return;

        editor->setTopLeftPosition (topLeft);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (false);
    }

    OpenWindow::~OpenWindow()
    {
        // Members are destroyed after this body, so the editor still exists while the loop runs.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (drainMs);
    }
}
