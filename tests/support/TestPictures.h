#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

/** Writes a test picture as PNG over any older one, for a person to look at. */
inline void writeTestPicture (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** The same under the working directory (ctest runs the suites in build/tests). */
inline void writeTestPicture (const juce::Image& image, const juce::String& name)
{
    writeTestPicture (image, juce::File::getCurrentWorkingDirectory().getChildFile (name));
}
