/*
 * Checks where the side bar puts its controls: their order, spacing and alignment in each run
 * mode, what a narrower column changes, and the toggle that Logic Pro disables. layoutOf turns a
 * bar into a map from names to bounds, which is held against the order in columnRows and the sizes
 * in runModeCases. The first test keeps the map of each mode and compares them at the end, so a
 * row that only some modes have must account for the exact shift of what lies below it. A named
 * control added to the bar also needs its place in columnRows, or the count of placed controls no
 * longer matches.
 */
#include "SideBarFixture.h"
#include "support/ComponentLookup.h"

#include <map>

namespace
{
    // A run mode and host with the column it should give. contentHeight is the full height in
    // pixels, and followZoom tells whether the zoom toggle is one of the hostToggles.
    struct RunModeCase
    {
        const char* name;
        RunMode mode;
        HostEnvironment env;
        int contentHeight;
        int hostToggles;         // "Scroll To DAW Clip Selection" and "Follow DAW Zoom" shown
        bool followZoom;
    };

    std::vector<RunModeCase> runModeCases()
    {
        using Host = juce::PluginHostType::HostType;
        using Wrapper = juce::AudioProcessor::WrapperType;
        // LUNA is told apart by its own flag: host and wrapper are the same as in the plain ARA
        // case, yet it gets the second DAW toggle.
        auto luna = HostEnvironment { Host::UnknownHost, Wrapper::wrapperType_VST3 };
        luna.luna = true;
        // The ARA heights are the plug-in's 1150 plus 26 for each DAW toggle: 1176 with one and
        // 1202 with two. A changed row height therefore has to be carried into these numbers too.
        return {
            { "standalone", RunMode::standalone, {}, 1188, 0, false },
            { "plug-in", RunMode::plugin, {}, 1150, 0, false },
            { "ARA", RunMode::ara, {}, 1176, 1, false },
            { "ARA under AAX", RunMode::ara, HostEnvironment { Host::UnknownHost, Wrapper::wrapperType_AAX }, 1202, 2, true },
            { "ARA in LUNA", RunMode::ara, luna, 1202, 2, true },
        };
    }

    /** The column from top to bottom; the controls of one entry share a row, left to right. A
        run mode leaves some out. */
    const std::vector<std::vector<const char*>>& columnRows()
    {
        // Built on the first call and shared by later ones. The names have to match the component
        // names exactly, as they are the keys of a Layout.
        static const std::vector<std::vector<const char*>> rows {
            { "timeHeading" }, { "beatsToggle", "timeToggle" }, { "useDawTempoToggle" },
            { "beatLabel", "beatValueLabel", "beatMenuButton", "tempoLabel", "tempoValueLabel" },
            { "gridLabel", "gridComboBox", "snapCycleToggle" },
            { "pitchHeading" }, { "chromaticToggle", "scaleToggle" },
            { "referenceLabel", "referenceValueLabel", "referenceMenuButton" }, { "scaleNoteComboBox", "scaleTypeComboBox" },
            { "showDetectedScalesButton" }, { "showScaleColorsToggle" }, { "snapToSemitonesToggle" },
            { "doubleClickSnapLabel", "doubleClickSnapComboBox" },
            { "mainVoiceHeading" }, { "mainPitchLabel" }, { "mainPitchSlider" }, { "mainFormantsLabel" }, { "mainFormantsSlider" },
            { "mainVolumeLabel" }, { "mainVolumeSlider" }, { "mainPanLabel" }, { "mainPanSlider" },
            { "brightnessLabel" }, { "brightnessSlider" }, { "previewAutoCycleButton" },
            { "sibilantsEditingToggle" }, { "showFormantsToggle" }, { "followCursorToggle" }, { "scrollToDawSelectionToggle" },
            { "followDawZoomToggle" }, { "showTrackNameToggle" }, { "showPitchLinesToggle" }, { "showTooltipsToggle" },
            { "keyboardFocusToggle" }, { "keyboardShortcutsButton" },
            { "midiReferenceHeading" }, { "midiReferenceNameLabel", "midiReferenceOpenButton" }, { "midiTrackLabel", "midiTrackComboBox" },
            { "showMidiReferenceToggle" }, { "transposeLabel" }, { "transposeSlider" }, { "applyMidiReferenceTempoButton" },
            { "backgroundTrackLabel" }, { "backgroundFileLabel", "backgroundOpenButton" }, { "backgroundPanLabel" },
            { "backgroundPanSlider" },
        };
        return rows;
    }

    /** The toggles between the preview button and the shortcut button, evenly spaced rows. */
    const char* const toggleRows[] = { "sibilantsEditingToggle", "showFormantsToggle", "followCursorToggle",
                                       "scrollToDawSelectionToggle", "followDawZoomToggle", "showTrackNameToggle",
                                       "showPitchLinesToggle", "showTooltipsToggle", "keyboardFocusToggle" };

    using Layout = std::map<juce::String, juce::Rectangle<int>>;

    /** The bounds of every child of the side bar, by name. */
    Layout layoutOf (const SideBar& bar)
    {
        // Children without a name are left out. Names have to be unique, since a second child of
        // the same name would replace the first in the map.
        Layout layout;
        for (const auto* c : bar.getChildren())
            if (c->getName().isNotEmpty())
                layout[c->getName()] = c->getBounds();
        return layout;
    }

    // Neighbours may touch by this much: a caption the slider under it, a name label its button.
    constexpr int touching = 2;
}

class SideBarLayout : public SideBarFixture {};

TEST_F (SideBarLayout, EachRunModeStacksItsControlsInOrderInsideTheColumnWithoutOverlap)
{
    // Filled by the loop and read after it, when the modes are compared with one another.
    std::map<juce::String, Layout> layouts;

    for (const auto& c : runModeCases())
    {
        SCOPED_TRACE (c.name);
        // The host override ends when makeEditor returns, so the case's controls have to follow
        // from what the editor took up while it was built.
        auto editor = makeEditor (c.mode, c.env);
        editor->setSideBarShown (true);
        editor->resized();
        auto& bar = *editor->getSideBar();
        constexpr int w = 240;
        // These two end the test at once, because the bounds checked below make sense only in a
        // column of the expected size.
        ASSERT_EQ (bar.getWidth(), w);
        ASSERT_EQ (bar.getHeight(), c.contentHeight);
        EXPECT_EQ (bar.contentHeight(), c.contentHeight);
        const auto layout = layoutOf (bar);
        layouts[c.name] = layout;

        // The run-mode controls: present where the mode has them.
        const bool standalone = c.mode == RunMode::standalone, ara = c.mode == RunMode::ara;
        // Comparing presence with the expectation fails both ways: when a control is missing and
        // when one turns up in a mode that should not have it.
        for (const auto* name : { "useDawTempoToggle", "showTrackNameToggle", "keyboardFocusToggle" })
            EXPECT_EQ (layout.count (name) == 1, ! standalone) << name;
        EXPECT_EQ (layout.count ("scrollToDawSelectionToggle") == 1, ara);
        EXPECT_EQ (layout.count ("followDawZoomToggle") == 1, c.followZoom);
        for (const auto* name : { "backgroundTrackLabel", "backgroundFileLabel", "backgroundOpenButton", "backgroundPanLabel",
                                  "backgroundPanSlider" })
            EXPECT_EQ (layout.count (name) == 1, standalone) << name;

        // Every control of the column is there once, and only those.
        size_t placed = 0;
        // Counts the listed names that the bar holds. As no name is listed twice, the sum equals
        // the size of the map only if the list covers each named control.
        for (const auto& row : columnRows())
            placed += static_cast<size_t> (std::count_if (row.begin(), row.end(), [&] (const char* n) { return layout.count (n) == 1; }));
        EXPECT_EQ (placed, layout.size());

        // Inside the column, none over another (captions may touch their sliders).
        for (const auto& [name, bounds] : layout)
        {
            EXPECT_FALSE (bounds.isEmpty()) << name;
            EXPECT_TRUE (juce::Rectangle<int> (w, c.contentHeight).contains (bounds)) << name << " " << bounds.toString();
            // The order of the names picks each pair once and keeps a control from being compared
            // with itself.
            for (const auto& [other, otherBounds] : layout)
                if (name < other)
                {
                    // Taking 1 px off each side of both lets them overlap by the 2 px that
                    // touching allows.
                    EXPECT_FALSE (bounds.reduced (1).intersects (otherBounds.reduced (1))) << name << " and " << other;
                }
        }

        // Rows from top to bottom in the column's order; within a row left to right on one line.
        const juce::Rectangle<int>* previousRow = nullptr;
        // Used only in failure messages, while previousRow carries the comparison. It points into
        // this round's layout and is declared anew for each mode.
        juce::String previousName;
        for (const auto& row : columnRows())
        {
            // first is the row's leftmost control that the mode shows and sets the line for the
            // others; left is the one just passed, which the next may not overlap by more than
            // touching.
            const juce::Rectangle<int>* first = nullptr;
            const juce::Rectangle<int>* left = nullptr;
            for (const auto* name : row)
            {
                const auto found = layout.find (name);
                // A row with none of its controls leaves previousRow as it was. In the standalone
                // program, without the DAW tempo toggle, the beat label is thus held against the
                // beats toggle above.
                if (found == layout.end())
                    continue;
                const auto& bounds = found->second;
                if (left != nullptr)
                {
                    EXPECT_LE (left->getRight(), bounds.getX() + touching) << name << " lies right of its row's previous control";
                    // Controls in a row may differ in height, so their centres are compared. The 1
                    // px allows for rounding when an odd height is halved.
                    EXPECT_NEAR (bounds.getCentreY(), first->getCentreY(), 1) << name << " shares its row's line";
                }
                else
                {
                    // Reached for the first control shown in a row, so only that one is compared
                    // with the row above; the others are tied to it by their centres.
                    if (previousRow != nullptr)
                    {
                        EXPECT_GE (bounds.getY(), previousRow->getBottom() - touching) << name << " below " << previousName;
                    }
                    first = &bounds;
                }
                left = &bounds;
            }
            if (first != nullptr)
            {
                // Set only after the whole row is done, so controls of one row are not compared
                // with each other as if they were stacked.
                previousRow = first;
                previousName = row.front();
            }
        }

        // The four parameters of the main voice: evenly spaced caption and slider pairs, each
        // caption over its slider, the sliders equally wide.
        const char* const captions[] = { "mainPitchLabel", "mainFormantsLabel", "mainVolumeLabel", "mainPanLabel" };
        const char* const sliders[] = { "mainPitchSlider", "mainFormantsSlider", "mainVolumeSlider", "mainPanSlider" };
        // The distance of the first two captions sets the spacing, so the check below proves
        // something for the third and fourth.
        const auto step = layout.at (captions[1]).getY() - layout.at (captions[0]).getY();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (layout.at (captions[i]).getY(), layout.at (captions[0]).getY() + i * step) << captions[i];
            // Each slider must lie as far below its caption as the first one does, which with even
            // captions makes the sliders even too.
            EXPECT_EQ (layout.at (sliders[i]).getY() - layout.at (captions[i]).getY(),
                       layout.at (sliders[0]).getY() - layout.at (captions[0]).getY()) << sliders[i];
            EXPECT_EQ (layout.at (sliders[i]).getX(), layout.at (captions[i]).getX()) << sliders[i];
            EXPECT_EQ (layout.at (sliders[i]).getWidth(), layout.at (sliders[0]).getWidth()) << sliders[i];
        }
        // With the column at 240 this asks for more than 120 px, so equally narrow sliders would
        // not pass.
        EXPECT_GT (layout.at (sliders[0]).getWidth(), w / 2) << "the sliders span the column";

        // The toggle rows are evenly spaced, whichever of them the mode shows.
        std::vector<int> toggleTops;
        // Toggles that the mode leaves out are skipped, so a gap left open for one of them would
        // show as uneven spacing.
        for (const auto* name : toggleRows)
            if (layout.count (name) == 1)
                toggleTops.push_back (layout.at (name).getY());
        // Starts at 2 because the distance between the first two is the measure. Each mode shows
        // at least five of these toggles, so both exist.
        for (size_t i = 2; i < toggleTops.size(); ++i)
            EXPECT_EQ (toggleTops[i] - toggleTops[i - 1], toggleTops[1] - toggleTops[0]) << "toggle row " << i;

        // In an ARA document the host owns tempo and signature; the reference is always typed.
        EXPECT_EQ (child<juce::Label> (bar, "beatValueLabel").isEditableOnSingleClick(), ! ara);
        EXPECT_EQ (child<juce::Label> (bar, "tempoValueLabel").isEditableOnSingleClick(), ! ara);
        EXPECT_TRUE (child<juce::Label> (bar, "referenceValueLabel").isEditableOnSingleClick());
        if (standalone)
        {
            EXPECT_TRUE (control<juce::ToggleButton> (bar, "showTrackNameToggle").getButtonText().isEmpty())
                << "set up only in the plug-ins";
        }
    }

    // Each row a mode adds moves everything below it down by that row and nothing above it.
    const auto& plugin = layouts.at ("plug-in");
    // The standalone column lacks three rows of the plug-in's: the DAW tempo toggle near the top
    // and two among the toggles further down.
    const auto& standalone = layouts.at ("standalone");
    // These two toggles are neighbours in the plug-in, so their distance is one toggle row with
    // its spacing.
    const auto toggleStep = plugin.at ("showPitchLinesToggle").getY() - plugin.at ("showTrackNameToggle").getY();
    // The beat label lies directly below the tempo toggle's row, so the difference between the
    // modes is what that row adds.
    const auto tempoRow = plugin.at ("beatLabel").getY() - standalone.at ("beatLabel").getY();
    EXPECT_EQ (plugin.at ("timeHeading"), standalone.at ("timeHeading"));
    EXPECT_EQ (plugin.at ("beatsToggle"), standalone.at ("beatsToggle"));
    EXPECT_GE (tempoRow, plugin.at ("useDawTempoToggle").getHeight()) << "the tempo toggle's row";
    // These lie below the tempo toggle but above the track-name toggle, so only the tempo row may
    // move them.
    for (const auto* name : { "pitchHeading", "mainVoiceHeading", "followCursorToggle" })
        EXPECT_EQ (plugin.at (name).getY() - standalone.at (name).getY(), tempoRow) << name;
    for (const auto* name : { "keyboardShortcutsButton", "midiReferenceHeading", "applyMidiReferenceTempoButton" })
        EXPECT_EQ (plugin.at (name).getY() - standalone.at (name).getY(), tempoRow + 2 * toggleStep)
            << name << ": below the track-name and keyboard-focus rows";

    for (const auto& c : runModeCases())
    {
        if (c.mode != RunMode::ara)
            continue;
        const auto& layout = layouts.at (c.name);
        // Whole bounds are compared here: above the first DAW toggle an ARA column has to match
        // the plug-in's exactly.
        EXPECT_EQ (layout.at ("followCursorToggle"), plugin.at ("followCursorToggle")) << c.name;
        // The DAW toggles are inserted before the track-name toggle, so the first of them stands
        // where the plug-in has that one.
        EXPECT_EQ (layout.at ("scrollToDawSelectionToggle").getY(), plugin.at ("showTrackNameToggle").getY()) << c.name;
        for (const auto* name : { "showTrackNameToggle", "keyboardShortcutsButton", "applyMidiReferenceTempoButton" })
            EXPECT_EQ (layout.at (name).getY() - plugin.at (name).getY(), c.hostToggles * toggleStep) << c.name << " " << name;
        // Ties the fixed heights to the measured rows: 1176 less 1150 is one step of 26, and 1202
        // less 1150 is two.
        EXPECT_EQ (c.contentHeight - 1150, c.hostToggles * toggleStep) << c.name << ": the column grows by the rows";
    }
}

TEST_F (SideBarLayout, NarrowerColumnShrinksOnlyTheRelativeWidths)
{
    auto editor = makeEditor (RunMode::plugin);
    auto& bar = *editor->getSideBar();
    // The height stays the same in both layouts, so a difference between them can only come from
    // the 40 px taken off the width.
    bar.setSize (240, 1150);
    const auto wide = layoutOf (bar);
    bar.setSize (200, 1150);
    const auto narrow = layoutOf (bar);

    // Each control keeps its row and height; it either stays, narrows with the column, or keeps
    // its width at the right edge.
    ASSERT_EQ (narrow.size(), wide.size());
    // Both maps have the same number of entries, and at throws for a missing name, so each control
    // is found in both layouts.
    for (const auto& [name, before] : wide)
    {
        const auto after = narrow.at (name);
        EXPECT_EQ (after.getY(), before.getY()) << name;
        EXPECT_EQ (after.getHeight(), before.getHeight()) << name;
        // A control at x 130 that is 100 wide may stay as it is, shrink to 60 at the same x, or
        // keep its 100 and move to x 90. Shrinking by another amount, or moving and shrinking
        // together, fails.
        const bool stays = after == before;
        const bool narrows = after.getX() == before.getX() && after.getWidth() == before.getWidth() - 40;
        const bool moves = after.getWidth() == before.getWidth() && after.getX() == before.getX() - 40;
        EXPECT_TRUE (stays || narrows || moves) << name << " " << before.toString() << " -> " << after.toString();
    }

    // The loop accepts any of the three for any control, so these name which one applies: the grid
    // box stays, the snap toggle and the pitch slider narrow, and the reference value moves.
    EXPECT_EQ (narrow.at ("gridComboBox"), wide.at ("gridComboBox"));
    EXPECT_EQ (narrow.at ("snapCycleToggle").getWidth(), wide.at ("snapCycleToggle").getWidth() - 40);
    EXPECT_EQ (narrow.at ("mainPitchSlider").getWidth(), wide.at ("mainPitchSlider").getWidth() - 40);
    EXPECT_EQ (narrow.at ("referenceValueLabel").getX(), wide.at ("referenceValueLabel").getX() - 40);
    EXPECT_EQ (narrow.at ("scaleNoteComboBox"), wide.at ("scaleNoteComboBox"));
}

TEST_F (SideBarLayout, LogicProShowsScrollToSelectionDisabledWithItsReason)
{
    auto editor = makeEditor (RunMode::ara, environment (Host::AppleLogic));
    // Stored after the editor was built, so the value arrives as a change message, and the toggle
    // has to ignore it on that path.
    settings().setValue ("FollowHostSelection", true);
    dispatchPending();

    auto& toggle = control<juce::ToggleButton> (*editor->getSideBar(), "scrollToDawSelectionToggle");
    // The toggle keeps its place in the bar: in Logic Pro it is disabled, not left out as in the
    // modes without ARA.
    EXPECT_EQ (toggle.getParentComponent(), editor->getSideBar());
    EXPECT_FALSE (toggle.isEnabled());
    EXPECT_FALSE (toggle.getToggleState()) << "a stored value is not applied in Logic Pro";
    EXPECT_EQ (toggle.getTooltip(), "Not available in Logic Pro");
    EXPECT_EQ (toggle.getComponentID(), "alwaysToolTip");
}
