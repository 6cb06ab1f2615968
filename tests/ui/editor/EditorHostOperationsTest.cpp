#include "EditorFixture.h"
#include "support/ComponentLookup.h"
#include "ScratchSettings.h"

#include "support/CentreClick.h"

#include "model/HostTempoMap.h"
#include "platform/HostEnvironment.h"
#include "ui/editor/ControlBar.h"
#include "ui/editor/ShortcutsPanel.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>

namespace
{
    class EditorHostOperations : public EditorFixture
    {
    protected:
        EditorHostOperations()
        {
            editor.setRunMode (RunMode::standalone);
            editor.getTrackPanel()->setDocumentLength (documentLength);
        }

        ~EditorHostOperations() override
        {
            const juce::ScopedWriteLock lock (hostTempoMapLock);
            hostTempoMaps.erase (editor.ownerId());
        }

        /** A plug-in editor that follows a host map holding just these bar lines. */
        void followHostBars (std::vector<float> bars)
        {
            editor.setRunMode (RunMode::plugin);
            {
                auto grid = editor.getTrackPanel()->getBeatGridSettings();
                grid.useHostTempo = true;
                editor.getTrackPanel()->setBeatGridSettings (grid);
            }
            editor.getTrackPanel()->setDocumentLength (documentLength);   // the run mode measured the clips again

            const juce::ScopedWriteLock lock (hostTempoMapLock);
            auto& map = hostTempoMaps[editor.ownerId()];
            map = std::make_unique<HostTempoMap>();
            map->gridEnd = 2.0f * documentLength;   // covers the document: the grid is taken as it is
            map->barTimes = std::move (bars);
            map->beatTimes = map->barTimes;
            map->barFlags.assign (map->barTimes.size(), true);
        }

        static constexpr float documentLength = 30.0f;
    };

    std::vector<float> barsEveryTwoSecondsUpTo (float last)
    {
        std::vector<float> bars;
        for (float t = 0.0f; t <= last; t += 2.0f)
            bars.push_back (t);
        return bars;
    }
}

TEST_F (EditorHostOperations, ForwardGoesToTheNextBarLine)
{
    struct Case { std::vector<float> bars; float from, to; };
    const Case cases[] = {
        { barsEveryTwoSecondsUpTo (20.0f), 12.0f, 14.0f },    // on a bar line: the next one
        { barsEveryTwoSecondsUpTo (20.0f), 11.5f, 12.0f },
        { barsEveryTwoSecondsUpTo (20.0f), 11.995f, 14.0f },  // within 0.01 s of a bar counts as on it
        { barsEveryTwoSecondsUpTo (20.0f), 25.0f, 20.0f },    // after the last bar: the last
        { barsEveryTwoSecondsUpTo (20.0f), 20.0f, 20.0f },
        { { 4.0f, 8.0f }, 1.0f, 4.0f },                       // before the first bar: the first
        { {}, 12.0f, 0.0f },                                  // no bars
        { barsEveryTwoSecondsUpTo (60.0f), 29.5f, documentLength },   // never past the document
    };

    addClip (addSource(), 0.0, 2.0);   // a track the seek moves and shows

    for (const auto& c : cases)
    {
        followHostBars (c.bars);
        editor.getSession().currentPlayTime = c.from;
        editor.jumpToNearestGridPoint();
        EXPECT_FLOAT_EQ (editor.getSession().currentPlayTime.load(), c.to) << c.from << " over " << c.bars.size() << " bars";
        EXPECT_EQ (editor.getSession().playHeadPosition.load(), juce::roundToInt (c.to * editor.getSession().outputSampleRate.load())) << c.from;
    }
}

TEST_F (EditorHostOperations, ForwardButtonClickMovesTheStandalonePlayPositionToTheNextBar)
{
    // The track panel's own grid: 120 BPM in 4/4, bars every 2 s.
    editor.getSession().currentPlayTime = 12.0f;
    click (editor.getControlBar()->forwardButton);
    EXPECT_FLOAT_EQ (editor.getSession().currentPlayTime.load(), 14.0f);

    click (editor.getControlBar()->forwardButton);
    EXPECT_FLOAT_EQ (editor.getSession().currentPlayTime.load(), 16.0f);

    // The track panel's grid runs a bar past the document; the jump stops at its end.
    editor.getSession().currentPlayTime = documentLength - 0.5f;
    click (editor.getControlBar()->forwardButton);
    EXPECT_FLOAT_EQ (editor.getSession().currentPlayTime.load(), documentLength);
}

TEST_F (EditorHostOperations, ForwardInAPlainPlugInChangesNothing)
{
    followHostBars (barsEveryTwoSecondsUpTo (20.0f));
    editor.onPluginBaseAttached();
    editor.getSession().hostTransport.playPosition = 12.0f;
    editor.periodicUpdate();
    ASSERT_FLOAT_EQ (editor.getHostPlayPosition(), 12.0f);
    editor.getSession().currentPlayTime = 12.0f;
    editor.getSession().playHeadPosition = 1234;

    editor.jumpToNearestGridPoint();

    EXPECT_FLOAT_EQ (editor.getSession().currentPlayTime.load(), 12.0f);
    EXPECT_FLOAT_EQ (editor.getHostPlayPosition(), 12.0f);
    EXPECT_EQ (editor.getSession().playHeadPosition.load(), 1234);
}

TEST_F (EditorHostOperations, HostLimitationNamesGarageBandAndLogicWithoutAra)
{
    using HostType = HostEnvironment::HostType;
    struct Case { HostType host; RunMode mode; const char* name; };
    const Case cases[] = {
        { HostType::AppleLogic, RunMode::plugin, "Logic Pro without ARA" },
        { HostType::AppleLogic, RunMode::ara, "" },
        { HostType::AppleLogic, RunMode::standalone, "" },
        { HostType::AppleGarageBand, RunMode::plugin, "GarageBand" },
        { HostType::AppleGarageBand, RunMode::ara, "GarageBand" },
        { HostType::Reaper, RunMode::plugin, "" },
        { HostType::UnknownHost, RunMode::plugin, "" },
    };

    for (const auto& c : cases)
    {
        // The editor reads its host when it is made.
        const HostEnvironment::ScopedOverride host ({ c.host, juce::AudioProcessor::wrapperType_VST3 });
        ScratchSettings settings;
        MainComponent hosted;
        hosted.setRunMode (c.mode);
        hosted.setDialogSettings (&settings.properties);
        EXPECT_EQ (hosted.hostLimitationName(), juce::String (c.name)) << c.name << " in mode " << int (c.mode);

        // The shortcuts list leaves out what such a host cannot serve.
        const auto& entries = hosted.getShortcutsPanel().getEntries();
        const auto preview = std::any_of (entries.begin(), entries.end(),
                                          [] (const auto& entry) { return entry.name == "Preview Sound"; });
        EXPECT_EQ (preview, juce::String (c.name).isEmpty()) << c.name;
    }
}

// A host selection puts its region's clip at the panel's left edge and in front, only with the
// side bar's toggle on and only for a region the editor knows.
TEST_F (EditorHostOperations, AHostSelectionScrollsToItsClipAndBringsItToTheFront)
{
    const auto source = addSource (2000);
    const auto early = addClip (source, 0.0, 6.0);
    const auto late = addClip (source, 4.0, 9.0);
    int region = 0, unknown = 0;
    editor.getSession().regionToClipId[&region] = early;
    editor.getSession().model.bringClipToFront (late, true);
    const int y = editor.getTrackPanel()->getY();

    control<juce::ToggleButton> (*editor.getSideBar(), "scrollToDawSelectionToggle").setToggleState (false, juce::dontSendNotification);
    editor.scrollToHostSelection (&region);
    EXPECT_EQ (editor.getSession().model.getClipOrder().front(), late) << "toggle off";

    control<juce::ToggleButton> (*editor.getSideBar(), "scrollToDawSelectionToggle").setToggleState (true, juce::dontSendNotification);
    editor.scrollToHostSelection (&unknown);
    EXPECT_EQ (editor.getSession().model.getClipOrder().front(), late) << "a region without a clip";

    editor.getSession().regionToClipId[&region] = late;
    editor.scrollToHostSelection (&region);
    EXPECT_EQ (editor.getSession().model.getClipOrder().front(), late);
    EXPECT_EQ (editor.getTrackPanel()->getX(), -static_cast<int> (editor.getTrackPanel()->xOfTime (4.0)));
    EXPECT_EQ (editor.getTrackPanel()->getY(), y);

    editor.getSession().regionToClipId[&region] = early;
    editor.scrollToHostSelection (&region);
    EXPECT_EQ (editor.getSession().model.getClipOrder().front(), early);
    EXPECT_EQ (editor.getTrackPanel()->getX(), 0);
}
