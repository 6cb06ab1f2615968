// What the editor's view does with the session's processing regions; the session's side is in
// tests/model/ProcessingRegionsTest.cpp and ProcessingRegionEditsTest.cpp.

#include "model/ProcessingRegions.h"
#include "ui/support/EditorServiceFakes.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

TEST (EditorProcessingRegions, AddingARegionRepaintsTheTrackPanelAndTimeBar)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    MainComponent editor;
    // Records the calls made to the panel by name, in order. It refers to the editor and is
    // declared after it, so it is destroyed first.
    FakeTrackPanel panel { editor };
    auto& session = editor.getSession();
    session.setProcessingRegions ({ 1.0f, 2.0f });

    // The new region starts where the old one ends, at 2, and touching is enough to join them into
    // 1 to 4.
    session.addProcessingRegion (2.0f, 4.0f);

    EXPECT_EQ (session.processingRegionValues(), (std::vector<float> { 1.0f, 4.0f }));
    EXPECT_EQ (panel.calls, (std::vector<std::string> { "repaintPanel", "repaintTimeBar" }));
}

TEST (EditorProcessingRegions, MergeJoinsTheSessionsWorkingRegions)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    MainComponent editor;
    auto& session = editor.getSession();
    // 1 to 2 and 1.5 to 3 overlap, and 3 to 4 touches them, giving 1 to 4. 6.5 to 6.75 lies inside
    // 6 to 7 and must not shorten it; 8 to 9 stays apart.
    session.processingRegions.setWorking ({ { 1.0f, 2.0f }, { 1.5f, 3.0f }, { 3.0f, 4.0f }, { 6.0f, 7.0f }, { 6.5f, 6.75f }, { 8.0f, 9.0f } });
    editor.mergeProcessingRegions();
    EXPECT_EQ (toFlatValues (session.processingRegions.working()), (std::vector<float> { 1.0f, 4.0f, 6.0f, 7.0f, 8.0f, 9.0f }));
    EXPECT_TRUE (session.processingRegions.committed().empty()) << "the committed list follows only when the caller copies it";
}
