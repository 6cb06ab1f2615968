#include "SideBarFixture.h"
#include "support/ComponentLookup.h"

namespace
{
    struct RunModeCase
    {
        const char* name;
        RunMode mode;
        HostEnvironment env;
        int contentHeight;
        int b, d;                // the two running positions of the column
        bool followZoom;
    };

    std::vector<RunModeCase> runModeCases()
    {
        using Host = juce::PluginHostType::HostType;
        using Wrapper = juce::AudioProcessor::WrapperType;
        auto luna = HostEnvironment { Host::UnknownHost, Wrapper::wrapperType_VST3 };
        luna.luna = true;
        return {
            { "standalone", RunMode::standalone, {}, 1188, 38, 806, false },
            { "plug-in", RunMode::plugin, {}, 1150, 72, 892, false },
            { "ARA", RunMode::ara, {}, 1176, 72, 918, false },
            { "ARA under AAX", RunMode::ara, HostEnvironment { Host::UnknownHost, Wrapper::wrapperType_AAX }, 1202, 72, 944, true },
            { "ARA in LUNA", RunMode::ara, luna, 1202, 72, 944, true },
        };
    }

    enum Base { top, fromB, fromD };
}

class SideBarLayout : public SideBarFixture {};

TEST_F (SideBarLayout, ContentHeightAndEveryControlsBoundsInEachRunMode)
{
    for (const auto& c : runModeCases())
    {
        SCOPED_TRACE (c.name);
        auto editor = makeEditor (c.mode, c.env);
        editor->sideBarShown = true;
        editor->resized();
        auto& bar = *editor->sideBar;
        ASSERT_EQ (bar.getWidth(), 240);
        ASSERT_EQ (bar.getHeight(), c.contentHeight);
        EXPECT_EQ (bar.contentHeight(), c.contentHeight);
        constexpr int w = 240;

        struct Row { juce::Component* control; int x, base, dy, width, height; };
        const Row rows[] = {
            { &child<juce::Label> (bar, "timeHeading"), 10, top, 10, 120, 18 }, { &child<juce::ToggleButton> (bar, "beatsToggle"), 20, top, 38, 65, 18 },
            { &child<juce::ToggleButton> (bar, "timeToggle"), 90, top, 38, 65, 18 }, { &child<juce::Label> (bar, "beatLabel"), 20, fromB, 35, 38, 18 },
            { &child<juce::Label> (bar, "beatValueLabel"), 58, fromB, 34, 38, 18 }, { &child<VoicePitchSelectButton> (bar, "beatMenuButton"), 100, fromB, 34, 18, 18 },
            { &child<juce::Label> (bar, "tempoLabel"), 128, fromB, 35, 48, 18 }, { &child<juce::Label> (bar, "tempoValueLabel"), 176, fromB, 34, 44, 18 },
            { &child<juce::Label> (bar, "gridLabel"), 20, fromB, 68, 38, 18 }, { &child<juce::ComboBox> (bar, "gridComboBox"), 58, fromB, 68, 60, 18 },
            { &child<juce::ToggleButton> (bar, "snapCycleToggle"), 128, fromB, 68, -144, 18 }, { &child<juce::Label> (bar, "pitchHeading"), 10, fromB, 114, 120, 18 },
            { &child<juce::ToggleButton> (bar, "chromaticToggle"), 20, fromB, 142, 90, 18 }, { &child<juce::ToggleButton> (bar, "scaleToggle"), 115, fromB, 142, 65, 18 },
            { &child<juce::Label> (bar, "referenceLabel"), 20, fromB, 176, 100, 18 }, { &child<juce::Label> (bar, "referenceValueLabel"), w - 92, fromB, 177, 50, 18 },
            { &child<VoicePitchSelectButton> (bar, "referenceMenuButton"), w - 38, fromB, 177, 18, 18 }, { &child<ScaleComboBox> (bar, "scaleNoteComboBox"), 22, fromB, 210, 54, 18 },
            { &child<ScaleComboBox> (bar, "scaleTypeComboBox"), w - 150, fromB, 210, 130, 18 }, { &child<juce::TextButton> (bar, "showDetectedScalesButton"), 22, fromB, 242, -42, 20 },
            { &child<juce::ToggleButton> (bar, "showScaleColorsToggle"), 20, fromB, 274, 150, 20 }, { &child<juce::ToggleButton> (bar, "snapToSemitonesToggle"), 20, fromB, 302, 150, 20 },
            { &child<juce::Label> (bar, "doubleClickSnapLabel"), 19, fromB, 332, 100, 20 }, { &child<juce::ComboBox> (bar, "doubleClickSnapComboBox"), 122, fromB, 332, -142, 20 },
            { &child<juce::Label> (bar, "mainVoiceHeading"), 10, fromB, 378, 120, 18 },
            { &child<juce::Label> (bar, "mainPitchLabel"), 20, fromB, 408, 150, 18 }, { &child<juce::Slider> (bar, "mainPitchSlider"), 20, fromB, 424, -40, 18 },
            { &child<juce::Label> (bar, "mainFormantsLabel"), 20, fromB, 444, 150, 18 }, { &child<juce::Slider> (bar, "mainFormantsSlider"), 20, fromB, 460, -40, 18 },
            { &child<juce::Label> (bar, "mainVolumeLabel"), 20, fromB, 480, 150, 18 }, { &child<juce::Slider> (bar, "mainVolumeSlider"), 20, fromB, 496, -40, 18 },
            { &child<juce::Label> (bar, "mainPanLabel"), 20, fromB, 516, 150, 18 }, { &child<juce::Slider> (bar, "mainPanSlider"), 20, fromB, 532, -40, 18 },
            { &child<juce::Label> (bar, "brightnessLabel"), 12, fromB, 574, 150, 18 }, { &child<juce::Slider> (bar, "brightnessSlider"), 14, fromB, 592, -34, 18 },
            { &child<juce::TextButton> (bar, "previewAutoCycleButton"), 17, fromB, 630, -37, 18 }, { &child<juce::ToggleButton> (bar, "sibilantsEditingToggle"), 14, fromB, 664, 130, 18 },
            { &child<juce::ToggleButton> (bar, "showFormantsToggle"), 14, fromB, 690, 125, 18 }, { &child<juce::ToggleButton> (bar, "followCursorToggle"), 14, fromB, 716, 115, 18 },
            { &child<juce::TextButton> (bar, "keyboardShortcutsButton"), 17, fromD, 32, -37, 18 }, { &child<juce::Label> (bar, "midiReferenceHeading"), 10, fromD, 64, 150, 18 },
            { &child<juce::Label> (bar, "midiReferenceNameLabel"), 18, fromD, 92, 150, 18 }, { &child<juce::TextButton> (bar, "midiReferenceOpenButton"), w - 72, fromD, 92, 52, 18 },
            { &child<juce::Label> (bar, "midiTrackLabel"), 18, fromD, 119, 50, 18 }, { &child<juce::ComboBox> (bar, "midiTrackComboBox"), 70, fromD, 119, -90, 18 },
            { &child<juce::ToggleButton> (bar, "showMidiReferenceToggle"), 18, fromD, 146, 160, 18 }, { &child<juce::Label> (bar, "transposeLabel"), 18, fromD, 173, 60, 18 },
            { &child<juce::Slider> (bar, "transposeSlider"), 20, fromD, 189, -42, 18 }, { &child<juce::TextButton> (bar, "applyMidiReferenceTempoButton"), 20, fromD, 219, -40, 18 },
        };

        for (const auto& r : rows)
        {
            const auto y = r.dy + (r.base == fromB ? c.b : r.base == fromD ? c.d : 0);
            const auto width = r.width < 0 ? w + r.width : r.width;
            EXPECT_EQ (r.control->getBounds(), juce::Rectangle<int> (r.x, y, width, r.height))
                << r.control->getName() << " " << r.x << "," << r.dy;
            EXPECT_EQ (r.control->getParentComponent(), &bar);
            EXPECT_LE (r.control->getBottom(), c.contentHeight);
        }

        // The run-mode rows: present where the mode has them, each one moving the rest down.
        const bool standalone = c.mode == RunMode::standalone, ara = c.mode == RunMode::ara;
        EXPECT_EQ (control<juce::ToggleButton> (bar, "useDawTempoToggle").getParentComponent() == &bar, ! standalone);
        EXPECT_EQ (control<juce::ToggleButton> (bar, "showTrackNameToggle").getParentComponent() == &bar, ! standalone);
        EXPECT_EQ (control<juce::ToggleButton> (bar, "keyboardFocusToggle").getParentComponent() == &bar, ! standalone);
        EXPECT_EQ (control<juce::ToggleButton> (bar, "scrollToDawSelectionToggle").getParentComponent() == &bar, ara);
        EXPECT_EQ (control<juce::ToggleButton> (bar, "followDawZoomToggle").getParentComponent() == &bar, c.followZoom);
        EXPECT_EQ (control<juce::Slider> (bar, "backgroundPanSlider").getParentComponent() == &bar, standalone);

        if (! standalone)
        {
            EXPECT_EQ (control<juce::ToggleButton> (bar, "useDawTempoToggle").getBounds(), juce::Rectangle<int> (20, 72, 170, 18));
            EXPECT_EQ (control<juce::ToggleButton> (bar, "keyboardFocusToggle").getBounds(), juce::Rectangle<int> (14, c.d, 200, 18));
            EXPECT_EQ (control<juce::ToggleButton> (bar, "showTrackNameToggle").getBounds(), juce::Rectangle<int> (14, c.d - 78, 135, 18));
            EXPECT_EQ (child<juce::ToggleButton> (bar, "showPitchLinesToggle").getBounds(), juce::Rectangle<int> (14, c.d - 52, 135, 18));
        }
        else
        {
            EXPECT_EQ (child<juce::ToggleButton> (bar, "showPitchLinesToggle").getBounds(), juce::Rectangle<int> (14, c.d - 26, 135, 18));
            EXPECT_EQ (control<juce::Label> (bar, "backgroundTrackLabel").getBounds(), juce::Rectangle<int> (10, c.d + 265, 150, 18));
            EXPECT_EQ (control<juce::TextButton> (bar, "backgroundOpenButton").getBounds(), juce::Rectangle<int> (w - 72, c.d + 293, 52, 18));
            EXPECT_EQ (control<juce::Slider> (bar, "backgroundPanSlider").getBounds(), juce::Rectangle<int> (20, c.d + 337, w - 40, 18));
            EXPECT_TRUE (control<juce::ToggleButton> (bar, "showTrackNameToggle").getButtonText().isEmpty()) << "set up only in the plug-ins";
        }
        EXPECT_EQ (child<juce::ToggleButton> (bar, "showTooltipsToggle").getY(), standalone ? c.d : c.d - 26);

        if (ara)
        {
            EXPECT_EQ (control<juce::ToggleButton> (bar, "scrollToDawSelectionToggle").getBounds(), juce::Rectangle<int> (14, c.b + 742, 185, 18));
        }
        if (c.followZoom)
        {
            EXPECT_EQ (control<juce::ToggleButton> (bar, "followDawZoomToggle").getBounds(), juce::Rectangle<int> (14, c.b + 768, 185, 18));
        }

        // In an ARA document the host owns tempo and signature; the reference is always typed.
        EXPECT_EQ (child<juce::Label> (bar, "beatValueLabel").isEditableOnSingleClick(), ! ara);
        EXPECT_EQ (child<juce::Label> (bar, "tempoValueLabel").isEditableOnSingleClick(), ! ara);
        EXPECT_TRUE (child<juce::Label> (bar, "referenceValueLabel").isEditableOnSingleClick());
    }
}

TEST_F (SideBarLayout, NarrowerColumnShrinksOnlyTheRelativeWidths)
{
    auto editor = makeEditor (RunMode::plugin);
    auto& bar = *editor->sideBar;
    bar.setSize (200, 1150);

    EXPECT_EQ (child<juce::ComboBox> (bar, "gridComboBox").getWidth(), 60);
    EXPECT_EQ (child<juce::ToggleButton> (bar, "snapCycleToggle").getWidth(), 200 - 144);
    EXPECT_EQ (child<juce::Slider> (bar, "mainPitchSlider").getWidth(), 160);
    EXPECT_EQ (child<juce::Label> (bar, "referenceValueLabel").getX(), 108);
    EXPECT_EQ (child<ScaleComboBox> (bar, "scaleNoteComboBox").getBounds(), juce::Rectangle<int> (22, 282, 54, 18));
}

TEST_F (SideBarLayout, LogicProShowsScrollToSelectionDisabledWithItsReason)
{
    auto editor = makeEditor (RunMode::ara, environment (Host::AppleLogic));
    settings().setValue ("FollowHostSelection", true);
    dispatchPending();

    auto& toggle = control<juce::ToggleButton> (*editor->sideBar, "scrollToDawSelectionToggle");
    EXPECT_EQ (toggle.getParentComponent(), editor->sideBar.get());
    EXPECT_FALSE (toggle.isEnabled());
    EXPECT_FALSE (toggle.getToggleState()) << "a stored value is not applied in Logic Pro";
    EXPECT_EQ (toggle.getTooltip(), "Not available in Logic Pro");
    EXPECT_EQ (toggle.getComponentID(), "alwaysToolTip");
}
