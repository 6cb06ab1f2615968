/*
 * Drives the editor's settings panel through its controls and checks the stored settings, the
 * layout and the update status. The fixture gives the editor a temporary settings file, and tests
 * open the panel, change its boxes and close it by OK or by cancelling; only OK may store the
 * choice. Update checks get their replies from a local HTTP server. A second fixture adds a device
 * manager with made-up devices, so the audio rows can be tested without hardware.
 */
#include "LocalHttpServer.h"
#include "ScratchSettings.h"
#include "support/SettingsTestDeviceType.h"

#include "ui/editor/MainComponent.h"
#include "ui/editor/SettingsPanel.h"
#include "ui/editor/UpdateChecker.h"

#include <gtest/gtest.h>

namespace
{
class SettingsPanelTest : public ::testing::Test
{
protected:
    SettingsPanelTest()
    {
        editor.setSize (900, 600);
        // The editor is given a pointer, so the settings have to outlive it; the member order
        // below sees to that, as members are destroyed in reverse.
        editor.setDialogSettings (&settings);
    }

    SettingsPanel& open()
    {
        editor.showSettingsPanel();
        return editor.getSettingsPanel();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ScratchSettings scratch;
    juce::PropertiesFile& settings = scratch.properties;
    MainComponent editor;
};

// Callers join the result with "|", so one string comparison checks the texts, their number and
// their order.
juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}
}

TEST_F (SettingsPanelTest, IntervalRowsReadAndWriteTheStoredValue)
{
    // A null stored value means that the key is absent, and a null choose leaves the selection as
    // the panel opened it.
    struct Case { const char* stored; const char* shown; const char* choose; const char* written; };
    const std::vector<Case> cases {
        { nullptr, "1 day", nullptr, "1" },
        { "0", "Every Start", nullptr, "0" },
        { "-1", "Never", nullptr, "-1" },
        { "14", "14 days", "30 days", "30" },
        { "7", "7 days", "Every Start", "0" },
        { "3", "3 days", "Never", "-1" },
        // No item for 5: nothing selected, and OK keeps the stored value instead of writing 0.
        { "5", "", nullptr, "5" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored ? c.stored : "absent");
        settings.clear();
        if (c.stored != nullptr)
            settings.setValue ("UpdateCheckInterval", c.stored);
        auto& panel = open();
        auto& box = panel.getIntervalBox();
        EXPECT_EQ (itemTexts (box).joinIntoString ("|"), "Every Start|1 day|3 days|7 days|14 days|30 days|Never");
        EXPECT_EQ (box.getText(), c.shown);
        // No notification is needed, because OK reads the box itself when it is pressed.
        if (c.choose != nullptr)
            box.setText (c.choose, juce::dontSendNotification);
        // Calling the handler directly runs it at once, without a mouse event or a message loop.
        panel.getOkButton().onClick();
        EXPECT_FALSE (panel.isVisible());
        EXPECT_EQ (settings.getValue ("UpdateCheckInterval"), juce::String (c.written));
    }
}

TEST_F (SettingsPanelTest, CancelAndEscapeDiscardTheChoice)
{
    settings.setValue ("UpdateCheckInterval", 7);
    // 0 closes with the Escape key and 1 through the editor; both must leave the stored 7 alone.
    for (const auto close : { 0, 1 })
    {
        auto& panel = open();
        panel.getIntervalBox().setText ("Never", juce::dontSendNotification);
        if (close == 0)
            panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            editor.closeModalPanel (panel);
        EXPECT_FALSE (panel.isVisible());
        EXPECT_FALSE (editor.isModalPanelShown());
        EXPECT_EQ (settings.getIntValue ("UpdateCheckInterval"), 7);
    }
    // A key the panel does not use must be reported as unhandled.
    EXPECT_FALSE (open().keyPressed (juce::KeyPress ('a')));
}

TEST_F (SettingsPanelTest, PluginPanelLayoutAndOpeningTwice)
{
    auto& panel = open();
    // The panel is centred in the 900 by 600 editor: (900 - 340) / 2 = 280 and (600 - 172) / 2 =
    // 214.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (280, 214, 340, 172));
    EXPECT_FALSE (panel.hasAudioSection());
    EXPECT_EQ (panel.getIntervalBox().getBounds(), juce::Rectangle<int> (170, 40, 152, 18));
    EXPECT_EQ (panel.getOkButton().getBounds(), juce::Rectangle<int> (268, 140, 60, 20));
    EXPECT_TRUE (editor.isModalPanelShown());
    EXPECT_EQ (panel.getParentComponent(), &editor);

    // Showing the panel while it is already open must do nothing, so the command status may not
    // change again.
    const auto changes = editor.getCommandStatusChangeCount();
    editor.showSettingsPanel();
    EXPECT_EQ (editor.getCommandStatusChangeCount(), changes);

    editor.setSize (500, 400);
    EXPECT_EQ (panel.getBounds().getCentre(), juce::Point<int> (250, 200));
}

TEST_F (SettingsPanelTest, CheckNowShowsEveryOutcomeAndOpeningResetsIt)
{
    // The switch is static and so outlives this test, which is why it is turned off again at the
    // end.
    UpdateChecker::allowPlainHttpForTests (true);
    LocalHttpServer server;
    UpdateChecker checker { settings, { server.baseAddress(), server.baseAddress() } };
    // The first reply offers this same version 2.0 and is still expected to show as available, so
    // a check by hand disregards the skipped version.
    settings.setValue ("SkipUpdateVersion", "2.0");

    auto& panel = open();
    EXPECT_EQ (panel.getLastCheckLabel().getText(), "Last Check: Never");
    EXPECT_EQ (panel.getStatusLabel().getText(), "Status: -");

    struct Case { LocalHttpServer::Reply reply; const char* status; bool download; };
    // The third reply has a readable body, but its 500 status alone makes it a connection error; a
    // body that is not XML counts as one too.
    const std::vector<Case> cases {
        { { "200 OK", "<u responseType=\"Available\" updateVersion=\"2.0\" link=\"https://x/\"/>" }, "Status: Available", true },
        { { "200 OK", "<u responseType=\"None\"/>" }, "Status: No update available", false },
        { { "500 Internal Server Error", "<u responseType=\"Available\"/>" }, "Status: Connection Error", false },
        { { "200 OK", "not xml" }, "Status: Connection Error", false },
    };
    for (const auto& c : cases)
    {
        server.setReply (c.reply);
        // Taken before the click, so a stored time at or after it must come from this check.
        // Failed checks are expected to store their time as well.
        const auto before = juce::Time::currentTimeMillis();
        panel.getCheckNowButton().onClick();
        EXPECT_EQ (panel.getStatusLabel().getText(), c.status);
        EXPECT_EQ (panel.getDownloadButton().isEnabled(), c.download);
        const auto stored = settings.getValue ("LastUpdateCheck").getLargeIntValue();
        EXPECT_GE (stored, before);
        EXPECT_EQ (panel.getLastCheckLabel().getText(), SettingsPanel::lastCheckText (stored));
    }

    // Brings the panel back to an available update first, so that the reset on reopening has
    // something to clear.
    server.setReply ({ "200 OK", "<u responseType=\"Available\"/>" });
    panel.getCheckNowButton().onClick();
    editor.closeModalPanel (panel);
    open();
    EXPECT_EQ (panel.getStatusLabel().getText(), "Status: -");
    EXPECT_FALSE (panel.getDownloadButton().isEnabled());
    UpdateChecker::allowPlainHttpForTests (false);
}

TEST (SettingsPanelText, LastCheckUsesTheTwelveHourClockWithSeconds)
{
    struct Case { int hour; const char* ending; };
    for (const auto c : { Case { 0, "12:05:09am" }, Case { 11, "11:05:09am" }, Case { 12, "12:05:09pm" }, Case { 23, "11:05:09pm" } })
    {
        // juce::Time counts months from 0, so 2 is March, and the final true takes the fields as
        // local time. Hours 0 and 12 both show as 12, told apart by am and pm.
        const juce::Time moment (2026, 2, 7, c.hour, 5, 9, 0, true);
        EXPECT_EQ (SettingsPanel::lastCheckText (moment.toMilliseconds()),
                   juce::String ("Last Check: 7 Mar 2026 ") + c.ending);
    }
}

namespace
{
class SettingsPanelAudioTest : public SettingsPanelTest
{
protected:
    SettingsPanelAudioTest()
    {
        auto type = std::make_unique<SettingsTestDeviceType> (
            "Test Engine",
            std::vector<SettingsTestDeviceType::Device> {
                { "Offers 44100", { 32000.0, 44100.0, 48000.0 }, { 256, 2048, 4096 }, 2, 96000.0, 100 },
                { "Offers neither", { 22050.0, 88200.0 }, { 64, 128 }, 3, 0.0, 0 },
                { "Current ones", { 44100.0, 48000.0 }, { 512, 2048 }, 4, 48000.0, 512 },
            });
        // The manager takes ownership on the next line, so the plain pointer is kept for the
        // checks; it is valid only as long as the manager holds the type.
        testType = type.get();
        manager.addAudioDeviceType (std::move (type));
        manager.setCurrentAudioDeviceType ("Test Engine", true);
        editor.setAudioDeviceManager (&manager);
    }

    // Closes the device while the manager and the test's device type still exist.
    ~SettingsPanelAudioTest() override { manager.closeAudioDevice(); }

    juce::AudioDeviceManager manager;
    SettingsTestDeviceType* testType = nullptr;
};
}

TEST_F (SettingsPanelAudioTest, DeviceRowsFollowTheChosenDevice)
{
    auto& panel = open();
    EXPECT_EQ (panel.getHeight(), SettingsPanel::heightWithAudio);
    // The audio rows push the interval row down from 40, its place in the panel without them.
    EXPECT_EQ (panel.getIntervalBox().getY(), 208);
    EXPECT_EQ (panel.getAudioBox (SettingsPanel::engineRow).getText(), "Test Engine");
    auto& devices = panel.getAudioBox (SettingsPanel::outputDeviceRow);
    EXPECT_EQ (itemTexts (devices).joinIntoString ("|"), "Offers 44100|Offers neither|Current ones");

    struct Case { const char* device; const char* rate; const char* buffer; const char* pairs; };
    // The first device offers 44100 and 2048, and these are chosen. The second offers neither, so
    // its first entries 22050 and 64 are. The third offers both, but its current 48000 and 512
    // win. Its sibling with three channels still gets two pairs, as an odd channel counts as a
    // pair.
    const std::vector<Case> cases {
        { "Offers 44100", "44100", "2048", "1 + 2" },
        { "Offers neither", "22050", "64", "1 + 2|3 + 4" },
        { "Current ones", "48000", "512", "1 + 2|3 + 4" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.device);
        // The other rows are refilled by this box's change callback; the synchronous notification
        // makes that happen before the next line reads them.
        devices.setText (c.device, juce::sendNotificationSync);
        EXPECT_EQ (panel.getAudioBox (SettingsPanel::sampleRateRow).getText(), c.rate);
        EXPECT_EQ (panel.getAudioBox (SettingsPanel::bufferSizeRow).getText(), c.buffer);
        EXPECT_EQ (itemTexts (panel.getAudioBox (SettingsPanel::outputChannelsRow)).joinIntoString ("|"), c.pairs);
    }
}

TEST_F (SettingsPanelAudioTest, OkAppliesTheSecondPairAndStoresTheSetup)
{
    auto& panel = open();
    // The device comes first, because choosing it refills the channel and rate boxes and would
    // undo choices already made there.
    panel.getAudioBox (SettingsPanel::outputDeviceRow).setText ("Offers neither", juce::sendNotificationSync);
    panel.getAudioBox (SettingsPanel::outputChannelsRow).setSelectedItemIndex (1, juce::dontSendNotification);
    panel.getAudioBox (SettingsPanel::sampleRateRow).setText ("88200", juce::dontSendNotification);
    panel.applyAndClose();

    juce::BigInteger expected;
    // The second pair starts at channel 2 counted from 0, so bits 2 and 3 are set, although this
    // device was given only three channels.
    expected.setRange (2, 2, true);
    EXPECT_EQ (testType->lastOpenedOutputChannels, expected);
    EXPECT_EQ (manager.getAudioDeviceSetup().outputDeviceName, "Offers neither");
    const auto stored = settings.getXmlValue ("AudioSettings");
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getTagName(), "DEVICESETUP");
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "Offers neither");
    EXPECT_FALSE (panel.isVisible());
}
