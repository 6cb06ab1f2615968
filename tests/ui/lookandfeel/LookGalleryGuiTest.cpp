/*
 * Runs the look gallery program as a child process, has it write a PNG, and checks that the
 * picture is large and rich in colour in both its left and right halves.
 */
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

TEST (LookGalleryGui, PaintsAPictureThatIsNotBlank)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::TemporaryFile output (".png");
    juce::ChildProcess gallery;
    ASSERT_TRUE (gallery.start (juce::StringArray { PELINOR_LOOK_GALLERY, output.getFile().getFullPathName() }));
    // Reading to the end of the output waits for the child to finish, so the exit code below is
    // final.
    const auto printed = gallery.readAllProcessOutput();
    ASSERT_EQ (gallery.getExitCode(), 0u) << printed;

    const auto image = juce::ImageFileFormat::loadFrom (output.getFile());
    ASSERT_TRUE (image.isValid());
    EXPECT_GT (image.getWidth(), 1000);
    EXPECT_GT (image.getHeight(), 500);

    // Many distinct colours in both halves: each brightness painted something.
    for (const auto half : { 0, 1 })
    {
        std::set<juce::uint32> colours;
        const auto x0 = half * image.getWidth() / 2;
        for (int y = 0; y < image.getHeight(); y += 3)
            for (int x = x0; x < x0 + image.getWidth() / 2; x += 3)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 200u) << "half " << half;
    }
}
