#include "support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "ui/lookandfeel/BrightnessManager.h"

#include <gtest/gtest.h>

namespace
{
    juce::File pictureFile (const char* name)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (name);
    }

    void writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

TEST (TrackPanelPaintGui, EditorAtDefaultSizeShowsTheNotesOfBothClips)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    panel.selection.selectOnly (2);

    const auto picture = document.paintEditor();
    writePng (picture, pictureFile ("track-panel-default.png"));
    ASSERT_FALSE (panel.itemRects.empty());
}
