#include "support/CentreClick.h"
#include "support/ComponentLookup.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/TrackPanel.h"

#include <gtest/gtest.h>

namespace
{
    class EditorFocus : public ::testing::Test
    {
    protected:
        juce::ScopedJuceInitialiser_GUI gui;
    };
}

// Taking the focus needs a window on screen, which the test display cannot give without a window
// manager; what must never take it is checked here.
TEST_F (EditorFocus, MouseEnterLeavesTheFocusAloneWhereItMayNotTakeIt)
{
    struct Case { const char* what; RunMode mode; bool toggle; };
    const Case cases[] = {
        { "toggle off", RunMode::plugin, false },
        { "standalone", RunMode::standalone, true },
        { "not on screen", RunMode::plugin, true },
    };

    for (const auto& c : cases)
    {
        MainComponent editor (MainComponent::Links { c.mode });
        control<juce::ToggleButton> (*editor.getSideBar(), "keyboardFocusToggle").setToggleState (c.toggle, juce::dontSendNotification);

        // The editor listens to its views: the mouse coming into the track panel reaches it.
        editor.mouseEnter (mouseEvent (*editor.getTrackPanel()));

        SCOPED_TRACE (c.what);
        EXPECT_FALSE (editor.hasKeyboardFocus (true));
        EXPECT_EQ (editor.getFocusNoticeFade(), -1.0f);
    }
}

TEST_F (EditorFocus, FocusGoingElsewhereEndsTheHeldKeys)
{
    MainComponent editor (MainComponent::Links { RunMode::plugin });
    juce::Component parent, sibling;
    parent.addAndMakeVisible (editor);
    parent.addAndMakeVisible (sibling);
    auto& panel = *editor.getTrackPanel();

    const auto holdKeys = [&]
    {
        panel.setReferenceToFront (true);
        panel.setMidiNotesToFront (true);
        panel.setPreviewKeyDown (true);
    };

    // A view of the editor taking the focus keeps them.
    holdKeys();
    editor.globalFocusChanged (&panel);
    EXPECT_TRUE (panel.isReferenceToFront());
    EXPECT_TRUE (panel.areMidiNotesToFront());
    EXPECT_TRUE (panel.isPreviewKeyDown());

    for (auto* focused : { &sibling, &parent, static_cast<juce::Component*> (nullptr) })
    {
        holdKeys();
        editor.globalFocusChanged (focused);
        EXPECT_FALSE (panel.isReferenceToFront());
        EXPECT_FALSE (panel.areMidiNotesToFront());
        EXPECT_FALSE (panel.isPreviewKeyDown());
    }

    parent.removeAllChildren();
}
