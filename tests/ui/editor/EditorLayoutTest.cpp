/*
 * Builds complete editors for several sizes, run modes, hosts and stored settings and compares the
 * bounds, visibility and button states of their views with exact pixel values. The tests change
 * view flags first and then call resized themselves, since setting a size the editor already has
 * triggers no layout. The numbers hang together: the panels start at y 84, the side bar takes 240
 * pixels from y 50 down, and the note ruler is 36 wide. The last test paints the editor into an
 * image and probes single pixels, so it also covers which view lies in front.
 */
#include "ScratchSettings.h"
#include "platform/HostEnvironment.h"
#include "ui/editor/ControlBar.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/OvertonePanel.h"
#include "ui/sidepanels/OverviewPanel.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/NoteBar.h"
#include "ui/trackpanel/TrackPanel.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace
{
    using Host = juce::PluginHostType::HostType;
    using Wrapper = juce::AudioProcessor::WrapperType;

    // Puts host, wrapper and the luna flag into one value, so that a table row can vary one of
    // them and leave the rest.
    HostEnvironment environment (Host host, Wrapper wrapper, bool luna = false)
    {
        HostEnvironment env { host, wrapper };
        env.luna = luna;
        return env;
    }

    /** Bounds of a view relative to the editor. */
    juce::Rectangle<int> inEditor (const MainComponent& editor, const juce::Component& view)
    {
        // Converts through the parents in between, so views nested in the upper or lower area can
        // be compared with pixels of the whole editor.
        return editor.getLocalArea (&view, view.getLocalBounds());
    }

    class EditorLayout : public ::testing::Test
    {
    protected:
        // A member of the fixture, so JUCE is up before a test body builds its editor and shuts
        // down after that editor is gone.
        juce::ScopedJuceInitialiser_GUI juce;
    };
}

// The side bar's content has a base height per mode and host and stretches when the viewport is
// taller. Plugin gives 1150, ARA adds 26, and ARA under AAX or with luna adds another 26: 1150 +
// 26 + 26 = 1202. Standalone adds 38 to the base and gives 1188.
TEST_F (EditorLayout, SideBarContentHeightPerRunModeAndHost)
{
    struct Case { RunMode mode; HostEnvironment env; int height; int expected; };
    const auto vst3 = environment (Host::UnknownHost, Wrapper::wrapperType_VST3);
    const Case cases[] = {
        { RunMode::plugin, vst3, 600, 1150 },
        { RunMode::ara, vst3, 600, 1176 },
        { RunMode::ara, environment (Host::UnknownHost, Wrapper::wrapperType_AAX), 600, 1202 },
        { RunMode::ara, environment (Host::UnknownHost, Wrapper::wrapperType_VST3, true), 600, 1202 },
        { RunMode::plugin, environment (Host::UnknownHost, Wrapper::wrapperType_AAX), 600, 1150 },  // AAX alone adds nothing
        { RunMode::standalone, vst3, 600, 1188 },
        { RunMode::plugin, vst3, 1400, 1350 },      // a taller editor stretches it to H - 50
        { RunMode::standalone, vst3, 1300, 1250 },
    };

    for (const auto& c : cases)
    {
        // In force before the editor is constructed and until after it is destroyed, so the editor
        // sees one host throughout.
        const HostEnvironment::ScopedOverride host (c.env);
        MainComponent editor;
        editor.setRunMode (c.mode);
        editor.setSideBarShown (true);
        editor.setSize (1000, c.height);
        // Needed for the 600 pixel rows: the editor already has its default size of 1000 x 600, so
        // setSize alone would not lay out the new flags.
        editor.resized();

        SCOPED_TRACE (testing::Message() << "mode " << int (c.mode) << " height " << c.height);
        EXPECT_EQ (editor.getSideBar()->getHeight(), c.expected);
        EXPECT_EQ (editor.getSideBar()->getWidth(), 240);
        // x is 1000 - 240 = 760. At height 600 the viewport shows 550 of the content's 1150
        // pixels; at 1400 it has 1350, which is more than 1150, so the content grows to match.
        EXPECT_EQ (editor.getSideBarViewport().getBounds(), juce::Rectangle<int> (760, 50, 240, c.height - 50));
        EXPECT_TRUE (editor.getSideBarViewport().isVisible());
    }
}

TEST_F (EditorLayout, AreasWithoutLowerPanelOrSideBar)
{
    MainComponent editor;
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1000, 600)) << "default size";

    // The bar is 90 high while the upper area starts at 84, so the two overlap by 6 rows.
    EXPECT_EQ (editor.getControlBar()->getBounds(), juce::Rectangle<int> (0, 0, 1000, 90));
    EXPECT_FALSE (editor.getSideBarViewport().isVisible());
    EXPECT_FALSE (editor.getLowerArea().isVisible());
    EXPECT_FALSE (editor.getLayoutResizer()->isVisible());
    EXPECT_EQ (editor.getUpperArea().getBounds(), juce::Rectangle<int> (0, 84, 1000, 516));
    // Starts right of the 36 pixel note ruler and leaves 10 pixels free at the right: 1000 - 36 -
    // 10 = 954. It ends at 50 + 34 = 84, where the upper area begins.
    EXPECT_EQ (editor.getTimeBarViewport().getBounds(), juce::Rectangle<int> (36, 50, 954, 34));
    // Relative to the upper area, hence y 0, and as tall as that area: 600 - 84 = 516.
    EXPECT_EQ (editor.getTrackViewport().getBounds(), juce::Rectangle<int> (36, 0, 964, 516));

    // The note ruler stops above the track viewport's horizontal scroll bar.
    EXPECT_EQ (editor.getNoteBarViewport().getBounds(), juce::Rectangle<int> (0, 0, 36, 506));
    EXPECT_FALSE (editor.getOverviewPanel()->isVisible());

    editor.setSideBarShown (true);
    editor.resized();
    // The side bar's 240 pixels come off the width: 1000 - 240 = 760, and the time ruler shrinks
    // with it to 760 - 36 - 10 = 714.
    EXPECT_EQ (editor.getUpperArea().getBounds(), juce::Rectangle<int> (0, 84, 760, 516));
    EXPECT_EQ (editor.getTimeBarViewport().getBounds(), juce::Rectangle<int> (36, 50, 714, 34));
}

// One editor goes through four sizes, larger and smaller, with the side views changing too, so a
// ruler that kept its size from an earlier layout would show up. A ruler shorter than its viewport
// would leave a bare strip.
TEST_F (EditorLayout, RulersCoverTheirViewportsAfterEveryLayout)
{
    MainComponent editor;
    editor.setRunMode (RunMode::plugin);

    struct Case { int width, height; bool sideBar, overview; };
    for (const auto c : { Case { 1000, 600, false, false }, Case { 1800, 1100, false, true }, Case { 1200, 700, true, false },
                          Case { 800, 360, true, true } })
    {
        editor.setSideBarShown (c.sideBar);
        editor.setOverviewShown (c.overview);
        editor.setSize (c.width, c.height);
        editor.resized();

        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height);
        EXPECT_GE (editor.getTimeBar().getWidth(), editor.getTimeBarViewport().getWidth());
        EXPECT_GE (editor.getNoteBar()->getHeight(), editor.getNoteBarViewport().getHeight());
    }
}

// The rows fit 13 percent of the editor's height, kept between 90 and 160: 700 gives 91, 1000
// gives 130, 600 would give 78 and is raised to 90, and 2000 would give 260 and is cut to 160. 692
// lies just below the point where the strip starts to grow.
TEST_F (EditorLayout, OverviewStripHeights)
{
    struct Case { int height; int strip; };
    for (const auto [height, strip] : { Case { 600, 90 }, Case { 1000, 130 }, Case { 2000, 160 }, Case { 692, 90 }, Case { 700, 91 } })
    {
        MainComponent editor;
        editor.setOverviewShown (true);
        editor.setSize (1000, height);
        editor.resized();

        SCOPED_TRACE (height);
        EXPECT_EQ (MainComponent::overviewHeightFor (height), strip);
        const auto upper = height - 84;
        // The strip is taken from the bottom of the upper area. At height 1000 that area has 916
        // pixels, the strip 130, and the track viewport keeps 786.
        EXPECT_EQ (editor.getTrackViewport().getBounds(), juce::Rectangle<int> (36, 0, 964, upper - strip));
        EXPECT_EQ (editor.getNoteBarViewport().getBounds(), juce::Rectangle<int> (0, 0, 36, upper - strip)) << "both end together";
        // Inside its strip the panel has a margin of 5 pixels above, below and at the left, and 10
        // at the right: 1000 - 5 - 10 = 985.
        EXPECT_EQ (editor.getOverviewPanel()->getBounds(), juce::Rectangle<int> (5, upper - strip + 5, 985, strip - 10));
        EXPECT_TRUE (editor.getOverviewPanel()->isVisible());
    }
}

// Turns on the overtone panel and then the harmony list, which take turns in the lower area, and
// checks that the areas follow one another without a gap.
TEST_F (EditorLayout, LowerAreaWithOvertonePanelOrHarmonyList)
{
    MainComponent editor;
    editor.setOvertonePanelShown (true);
    editor.resized();

    // 516 pixels: the upper area keeps its preferred 400 within its bounds, the resizer 4, the rest below.
    const auto upper = editor.getUpperArea().getBounds();
    const auto resizer = editor.getLayoutResizer()->getBounds();
    const auto lower = editor.getLowerArea().getBounds();
    EXPECT_EQ (upper.getY(), 84);
    // Each area must start where the one above ends. An upper area of 400 would leave 516 - 400 -
    // 4 = 112 pixels for the lower one, above its minimum of 56.
    EXPECT_EQ (resizer.getY(), upper.getBottom());
    EXPECT_EQ (resizer.getHeight(), 4);
    EXPECT_EQ (lower.getY(), resizer.getBottom());
    EXPECT_EQ (lower.getBottom(), 600);
    EXPECT_GE (lower.getHeight(), 56);
    EXPECT_GE (upper.getHeight(), 200);
    EXPECT_TRUE (editor.getOvertoneViewport().isVisible());
    EXPECT_TRUE (editor.getFrequencyBarViewport().isVisible());
    EXPECT_FALSE (editor.getHarmonizerViewport().isVisible());
    // Relative to the lower area: the frequency ruler takes the left 36 pixels, as the note ruler
    // does above, and the overtone view the other 964.
    EXPECT_EQ (editor.getOvertoneViewport().getBounds(), juce::Rectangle<int> (36, 0, 964, lower.getHeight()));
    EXPECT_EQ (editor.getFrequencyBarViewport().getBounds(), juce::Rectangle<int> (0, 0, 36, lower.getHeight()));

    // The harmony list: header 44 (74 expanded) plus 46 per voice, at least the viewport's height.
    editor.setOvertonePanelShown (false);
    // The overtone panel is switched off first; the loop below checks that just the harmony list
    // is visible in the area they share.
    editor.setHarmonizerPanelShown (true);
    struct Case { bool expanded; int voices; int expectedHeight; };
    for (const auto c : { Case { false, 0, -1 }, Case { false, 5, 44 + 5 * 46 }, Case { true, 5, 74 + 5 * 46 } })
    {
        // These fields are written directly, so the new height appears only with the resized call
        // below.
        editor.getHarmonizerPanel()->expanded = c.expanded;
        editor.getSession().harmonyVoiceCount = c.voices;
        editor.resized();

        const auto viewport = editor.getHarmonizerViewport().getHeight();
        EXPECT_TRUE (editor.getHarmonizerViewport().isVisible());
        EXPECT_FALSE (editor.getOvertoneViewport().isVisible());
        EXPECT_EQ (editor.getHarmonizerViewport().getBounds(), juce::Rectangle<int> (0, 0, 1000, editor.getLowerArea().getHeight()));
        // The -1 of the first row makes the maximum pick the viewport, so a list without voices
        // fills it. Five voices need 44 + 230 = 274 pixels, or 304 when expanded.
        EXPECT_EQ (editor.getHarmonizerPanel()->getHeight(), std::max (viewport, c.expectedHeight));
        EXPECT_EQ (editor.getHarmonizerPanel()->getWidth(), editor.getHarmonizerViewport().getWidth());
    }
}

// Here resized is not called: the constructor alone must read the settings, set the flags and
// buttons and lay the views out. A null string stands for a setting that was never stored.
TEST_F (EditorLayout, ConstructedForItsRunModeWithTheStoredViewToggles)
{
    struct Case { RunMode mode; const char* sideBar; const char* overview; bool burger; };
    const Case cases[] = {
        { RunMode::plugin, "1", "1", true },
        { RunMode::standalone, "1", "0", false },
        { RunMode::plugin, nullptr, nullptr, true },     // nothing stored: both stay hidden
        { RunMode::standalone, "0", "1", false },
    };

    for (const auto& c : cases)
    {
        ScratchSettings scratch;
        // A null entry is skipped and not written as "0", so a missing key and a stored "off" are
        // tested separately.
        if (c.sideBar != nullptr)
            scratch.properties.setValue ("ShowSidebar", c.sideBar);
        if (c.overview != nullptr)
            scratch.properties.setValue ("ShowOverview", c.overview);

        // The mode and the settings go in through the constructor, in contrast to the tests that
        // call setRunMode later. The scratch settings are declared first and so outlive the
        // editor.
        MainComponent editor (MainComponent::Links { c.mode, nullptr, nullptr, 44100.0, nullptr, &scratch.properties });
        const auto sideBar = c.sideBar != nullptr && juce::String (c.sideBar) == "1";
        const auto overview = c.overview != nullptr && juce::String (c.overview) == "1";

        SCOPED_TRACE (testing::Message() << "mode " << int (c.mode) << " side bar " << sideBar << " overview " << overview);
        EXPECT_EQ (editor.getSession().getRunMode(), c.mode);
        EXPECT_EQ (editor.getControlBar()->showsBurgerButton(), c.burger) << "the bar is built for the mode";
        EXPECT_EQ (editor.isSideBarShown(), sideBar);
        EXPECT_EQ (editor.getSideBarViewport().isVisible(), sideBar);
        EXPECT_EQ (editor.getControlBar()->sideBarButton.getToggleState(), sideBar);
        EXPECT_EQ (editor.isOverviewShown(), overview);
        EXPECT_EQ (editor.getOverviewPanel()->isVisible(), overview);
        EXPECT_EQ (editor.getTrackPanel()->getOverviewButton().getToggleState(), overview);
        // Ties the stored flag to the geometry: a side bar that is shown narrows the upper area
        // from 1000 to 760.
        EXPECT_EQ (editor.getUpperArea().getWidth(), sideBar ? 760 : 1000);
    }
}

// A stored "Quick Help on" shows the quick help on the track panel from the start, before anyone
// opens the shortcuts panel.
TEST_F (EditorLayout, StoredQuickHelpShowsFromTheStart)
{
    for (const bool stored : { true, false })
    {
        // New settings and a new editor for both values, so the second round cannot inherit the
        // entries of the first.
        ScratchSettings scratch;
        scratch.properties.setValue ("ShortcutsQuickHelp", stored);
        MainComponent editor (MainComponent::Links { RunMode::plugin, nullptr, nullptr, 44100.0, nullptr, &scratch.properties });
        EXPECT_EQ (editor.getTrackPanel()->getQuickHelpEntries().empty(), ! stored) << stored;
    }
}

TEST_F (EditorLayout, ButtonsShowTheViewFlagsTheLayoutFollows)
{
    MainComponent editor;

    // Flags set directly (a copied view state): the next layout shows them on the buttons.
    for (const auto shown : { true, false, true })
    {
        // The two flags get opposite values, so a layout that mixed up the buttons would fail.
        editor.setSideBarShown (shown);
        editor.setOverviewShown (! shown);
        editor.resized();
        EXPECT_EQ (editor.getControlBar()->sideBarButton.getToggleState(), shown);
        EXPECT_EQ (editor.getTrackPanel()->getOverviewButton().getToggleState(), ! shown);
    }

    // Switching the button off then hides what it showed, and stores it.
    ScratchSettings scratch;
    // The settings are handed over only now, so the "0" found below has to come from the button
    // and not from the rounds above.
    editor.setDialogSettings (&scratch.properties);
    // The last round left the side bar on, so this is a real change; setting the same state again
    // would send no notification. The synchronous form runs the handler before the call returns,
    // and that handler must also lay out, as no resized call follows.
    editor.getControlBar()->sideBarButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (editor.isSideBarShown());
    EXPECT_EQ (scratch.properties.getValue ("ShowSidebar"), "0");
    EXPECT_FALSE (editor.getSideBarViewport().isVisible());
}

//==============================================================================
// The painted editor: every view's own colour where the layout puts it.


class EditorPaintGui : public EditorLayout {};

// Switches on the side bar, overview and harmony list together, so that one picture holds every
// area the probes below ask for.
TEST_F (EditorPaintGui, DefaultSizeShowsEveryAreaWhereItBelongs)
{
    MainComponent editor;
    editor.setRunMode (RunMode::plugin);
    editor.setSideBarShown (true);
    editor.setOverviewShown (true);
    editor.setHarmonizerPanelShown (true);
    editor.getSession().harmonyVoiceCount = 2;
    editor.resized();

    // Painted at scale 1, so a pixel in the image has the same coordinates as in the editor.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // Asserts, because the probes below use fixed positions that mean something only at this size.
    ASSERT_EQ (image.getWidth(), 1000);
    ASSERT_EQ (image.getHeight(), 600);

    // Written before the colours are checked, so the picture is there to look at when a probe
    // fails.
    writeTestPicture (image, "editor-default-size.png");

    // The expected colour goes through the brightness scaling as well, since a view's plain colour
    // constant need not be what ends up on the screen.
    const auto expectColourAt = [&] (juce::Point<int> p, juce::uint32 colour, const char* what)
    {
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), BrightnessManager::scaled (juce::Colour (colour)).getARGB())
            << what << " at " << p.toString();
    };

    // The piano roll's rows alternate between two colours; either says the panel is painted there.
    const auto expectTrackPanelAt = [&] (juce::Point<int> p, const char* what)
    {
        const auto argb = image.getPixelAt (p.x, p.y).getARGB();
        EXPECT_TRUE (argb == BrightnessManager::scaled (juce::Colour (TrackPanel::naturalRowColour)).getARGB()
                     || argb == BrightnessManager::scaled (juce::Colour (TrackPanel::sharpRowColour)).getARGB())
            << what << " at " << p.toString() << ": " << juce::String::toHexString (argb);
    };

    // The bar paints a gradient with its groups: what shows there must be the bar's own picture.
    const auto bar = editor.getControlBar()->createComponentSnapshot (editor.getControlBar()->getLocalBounds(), true, 1.0f);
    const auto expectControlBarAt = [&] (juce::Point<int> p, const char* what)
    {
        // Both pictures are read at the same point, which works because the bar sits at the
        // editor's origin.
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), bar.getPixelAt (p.x, p.y).getARGB()) << what << " at " << p.toString();
    };

    const auto lower = inEditor (editor, editor.getLowerArea());
    const auto overview = inEditor (editor, *editor.getOverviewPanel());
    expectControlBarAt ({ 500, 20 }, "control bar");
    // Row 81 is within the last pixels of the time ruler, which covers y 50 to 84.
    expectColourAt ({ 400, 81 }, TimeBar::lowerBackgroundColour, "time ruler's cycle half");
    {
        // Left of the side bar's group panels: its background gradient.
        const auto side = image.getPixelAt (765, 300);
        // The probe at x 765 lies 5 pixels inside the side bar, which starts at 760. The exact
        // shade depends on the position in the gradient, so the red value just has to lie between
        // the end colours.
        const auto top = BrightnessManager::scaled (juce::Colour (SideBar::topColour));
        const auto bottom = BrightnessManager::scaled (juce::Colour (SideBar::bottomColour));
        EXPECT_LE (side.getRed(), top.getRed()) << "side bar";
        EXPECT_GE (side.getRed(), bottom.getRed()) << "side bar";
        EXPECT_EQ (side.getRed(), side.getBlue()) << "side bar";
    }
    // x 33 is near the right edge of the 36 pixel wide ruler.
    expectColourAt ({ 33, 150 }, NoteBar::backgroundColour, "note ruler right of its names");
    expectTrackPanelAt ({ 400, 150 }, "track panel");
    expectColourAt (overview.getCentre(), OverviewPanel::backgroundColour, "overview");
    // The harmony list's grey gradient, between its bottom and top colours.
    const auto harmony = image.getPixelAt (300, lower.getCentreY());
    // Equal red and blue, as expected of a grey; a coloured view in this place would fail here.
    EXPECT_EQ (harmony.getRed(), harmony.getBlue()) << "harmony list";
    EXPECT_GE (harmony.getRed(), BrightnessManager::scaled (juce::Colour (HarmonizerPanel::bottomColour)).getRed());
    EXPECT_LE (harmony.getRed(), BrightnessManager::scaled (juce::Colour (HarmonizerPanel::topColour)).getRed());
    // x 995 is in the side bar's columns, but y 20 is above its top edge at 50, so the control bar
    // must show.
    expectControlBarAt ({ 995, 20 }, "control bar beside the time ruler");

    // The side bar starts at y 50 over the control bar, the time ruler ends where the panels start.
    expectControlBarAt ({ 880, 49 }, "control bar above the side bar");
    // Row 84 still belongs to the control bar's bounds, which reach to 90, so this pixel proves
    // that the upper area is drawn in front of it.
    expectTrackPanelAt ({ 400, 84 }, "track panel below the ruler");
    // The overview's lower margin of 5 pixels, this time measured in the coordinates of the
    // editor.
    EXPECT_EQ (overview.getBottom() + 5, inEditor (editor, editor.getUpperArea()).getBottom());
}
