/*
 * Works the side bar through its child widgets, found by name, and checks that each action arrives
 * in the session, the track panel, the settings, the shortcut list or a second instance, and that
 * the widgets follow changes made elsewhere. Clicks and values set with a synchronous notification
 * are checked straight away. Changes that travel through the settings or the project properties
 * arrive as posted messages, so dispatchPending has to run before they are read.
 */
#include "MidiTestFiles.h"
#include "support/ComponentLookup.h"
#include "SideBarFixture.h"

#include "support/CentreClick.h"

#include "persistence/MidiReference.h"
#include "persistence/ProjectProperties.h"
#include "plugin/HostIdentifierMap.h"
#include "plugin/PluginBase.h"
#include "plugin/PluginProcessor.h"
#include "ui/editor/ShortcutsPanel.h"
#include "ui/trackpanel/TrackPanel.h"

#include <juce_audio_formats/juce_audio_formats.h>

// What the side bar's groups hand to their controls: the MIDI reference, the background track, the
// preview popup, cycle snapping and the shortcut list, driven through the side bar's own widgets.
class SideBarHandOver : public SideBarFixture
{
protected:
    /** Half a second of a 220 Hz tone. */
    static juce::File writeTone (const juce::File& file)
    {
        // Half of 44100 gives 22050 samples, in one channel with a peak of 0.5.
        constexpr double rate = 44100.0;
        juce::AudioBuffer<float> tone (1, static_cast<int> (rate / 2));
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate)));

        // A FileOutputStream adds to the end of an existing file, so an earlier one has to go
        // first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // The writer owns the stream. Both are destroyed when the function returns, which
        // completes the file before the caller opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        return file;
    }

    // Asks the bar as the command manager would and reads the answer from the flags: the command
    // counts as active when a fresh info comes back without isDisabled.
    static bool midiReferenceCommandActive (SideBar& bar)
    {
        juce::ApplicationCommandInfo info (SideBar::showMidiReferenceCommand);
        bar.getCommandInfo (SideBar::showMidiReferenceCommand, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    // Reads the list as it stands at the call and compares whole names, so "Snap Cycle" does not
    // match the row "No Snap Cycle". Tests can therefore tell an option's two states apart by its
    // row.
    static bool hasRow (MainComponent& editor, const juce::String& name)
    {
        const auto& entries = editor.getShortcutsPanel().getEntries();
        return std::any_of (entries.begin(), entries.end(), [&name] (const ShortcutEntry& e) { return e.name == name; });
    }

    // Each test gets paths of its own. The files are deleted with the fixture, after the test body
    // has destroyed its editor.
    juce::TemporaryFile midiFile { ".mid" }, toneFile { ".wav" };
};

TEST_F (SideBarHandOver, ADroppedMidiFileReachesTheGroupAndRemoveEmptiesIt)
{
    auto editor = makeEditor (RunMode::plugin);
    auto& bar = *editor->getSideBar();
    EXPECT_EQ (child<juce::TextButton> (bar, "midiReferenceOpenButton").getButtonText(), "Open");
    EXPECT_FALSE (child<juce::Slider> (bar, "transposeSlider").isEnabled());
    EXPECT_FALSE (midiReferenceCommandActive (bar)) << "View command 30 waits for a reference";

    // The drop handler's path: the editor reads the file, the side bar's group follows.
    const auto file = writeTwoTrackFile (midiFile.getFile());
    // An assertion that ends the test, since the checks below would all fail for the same reason
    // without a reference.
    ASSERT_TRUE (editor->importMidiReference (file.getFullPathName()));
    EXPECT_EQ (child<juce::ComboBox> (bar, "midiTrackComboBox").getNumItems(), 2);
    EXPECT_EQ (child<juce::ComboBox> (bar, "midiTrackComboBox").getSelectedId(), 2) << "the track whose name holds vocal";
    EXPECT_TRUE (child<juce::ToggleButton> (bar, "showMidiReferenceToggle").getToggleState());
    EXPECT_EQ (child<juce::Label> (bar, "midiReferenceNameLabel").getText(), file.getFileName());
    EXPECT_EQ (child<juce::TextButton> (bar, "midiReferenceOpenButton").getButtonText(), "Remove");
    EXPECT_TRUE (child<juce::Slider> (bar, "transposeSlider").isEnabled());
    EXPECT_TRUE (midiReferenceCommandActive (bar));

    // The group's double-click choice "Midi Ref." is offered while the reference shows.
    child<juce::ComboBox> (bar, "doubleClickSnapComboBox").setSelectedId (3, juce::dontSendNotification);
    // The pick with id 3 stays in the combo box while the reference is hidden, so the choice in
    // force has to be read from doubleClickSnapChoice and not from the box.
    child<juce::ToggleButton> (bar, "showMidiReferenceToggle").setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (editor->getSession().getMidiReferenceData().isShown());
    EXPECT_EQ (bar.doubleClickSnapChoice(), 1) << "Midi Ref. falls back with the reference hidden";
    // Shown again before the removal, so that the toggle found off further down was switched off
    // by the removal and not by this test.
    child<juce::ToggleButton> (bar, "showMidiReferenceToggle").setToggleState (true, juce::sendNotificationSync);

    // A value other than 0, without which the reset after the removal could not be seen.
    child<juce::Slider> (bar, "transposeSlider").setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (editor->getSession().getMidiReferenceData().midiReferenceTranspose(), 5.0);

    // One button serves both ways: while a reference is loaded it reads "Remove", and the click
    // empties the group.
    click (child<juce::TextButton> (bar, "midiReferenceOpenButton"));
    EXPECT_EQ (child<juce::Label> (bar, "midiReferenceNameLabel").getText(), "-");
    EXPECT_EQ (child<juce::TextButton> (bar, "midiReferenceOpenButton").getButtonText(), "Open");
    EXPECT_FALSE (child<juce::ToggleButton> (bar, "showMidiReferenceToggle").getToggleState());
    EXPECT_EQ (child<juce::ComboBox> (bar, "midiTrackComboBox").getNumItems(), 0);
    EXPECT_FALSE (midiReferenceCommandActive (bar));
    dispatchPending();   // the transpose slider goes back to 0 asynchronously
    EXPECT_EQ (child<juce::Slider> (bar, "transposeSlider").getValue(), 0.0);
    EXPECT_EQ (editor->getSession().getMidiReferenceData().midiReferenceTranspose(), 0.0);
}

TEST_F (SideBarHandOver, TheTempoButtonHandsTheReferenceTempoToTheTempoFieldsUnlessTheDawRules)
{
    const auto reference = threeFourReference ("Melody");

    auto standalone = makeEditor (RunMode::standalone);
    auto& bar = *standalone->getSideBar();
    // The data is installed directly, without a file, and the bar is then told to read it.
    standalone->getSession().getMidiReferenceData().install (reference);
    bar.midiReferenceImported();
    EXPECT_EQ (child<juce::TextButton> (bar, "applyMidiReferenceTempoButton").getButtonText(), "Use 3/4 Beat and 96.00 BPM");

    // One click has to reach two places: the fields in the side bar and the beat grid of the track
    // panel, which are checked separately.
    click (child<juce::TextButton> (bar, "applyMidiReferenceTempoButton"));
    EXPECT_EQ (child<juce::Label> (bar, "tempoValueLabel").getText(), "96.00");
    EXPECT_EQ (bar.timeSignatureText(), "3/4");
    EXPECT_EQ (standalone->getTrackPanel()->getBeatGridSettings().tempo, 96.0);
    EXPECT_EQ (standalone->getTrackPanel()->getBeatGridSettings().beatsPerBar, 3);

    // In a plug-in following the DAW's tempo the button explains why it is off.
    auto plugin = makeEditor (RunMode::plugin);
    // This editor's DAW tempo toggle has not been touched, so the disabled button shows that
    // following the DAW is the starting state of a plug-in.
    auto& pluginBar = *plugin->getSideBar();
    plugin->getSession().getMidiReferenceData().install (reference);
    pluginBar.midiReferenceImported();
    EXPECT_FALSE (child<juce::TextButton> (pluginBar, "applyMidiReferenceTempoButton").isEnabled());
    EXPECT_EQ (child<juce::TextButton> (pluginBar, "applyMidiReferenceTempoButton").getTooltip(), MidiReferenceControls::dawTempoTooltip);
    // The toggle's synchronous notification updates button and tooltip within this call, so no
    // messages are dispatched before the checks.
    child<juce::ToggleButton> (pluginBar, "useDawTempoToggle").setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (child<juce::TextButton> (pluginBar, "applyMidiReferenceTempoButton").isEnabled());
    EXPECT_TRUE (child<juce::TextButton> (pluginBar, "applyMidiReferenceTempoButton").getTooltip().isEmpty());
}

TEST_F (SideBarHandOver, TheBackgroundGroupExistsInTheStandaloneProgramOnlyAndItsButtonRemovesTheTrack)
{
    // The temporary editor lives until the end of this statement, so its side bar still exists
    // while the pointer is compared.
    EXPECT_EQ (makeEditor (RunMode::plugin)->getSideBar()->backgroundTrack(), nullptr);

    auto editor = makeEditor (RunMode::standalone);
    auto& bar = *editor->getSideBar();
    ASSERT_NE (bar.backgroundTrack(), nullptr);

    const auto file = writeTone (toneFile.getFile());
    // The file is handed to the group directly, and the label, the button's text and the source
    // must follow from that call alone.
    ASSERT_TRUE (bar.backgroundTrack()->open (file));
    EXPECT_EQ (child<juce::Label> (bar, "backgroundFileLabel").getText(), file.getFileName());
    EXPECT_EQ (child<juce::TextButton> (bar, "backgroundOpenButton").getButtonText(), "Remove");
    EXPECT_NE (bar.getBackgroundSource(), nullptr);

    // The slider's value arrives unscaled: -40 on the slider is -40 from getBackgroundPan.
    child<juce::Slider> (bar, "backgroundPanSlider").setValue (-40.0, juce::sendNotificationSync);
    EXPECT_EQ (bar.getBackgroundPan(), -40.0);

    // With a track loaded, the button that opens one removes it, as in the MIDI reference group.
    click (child<juce::TextButton> (bar, "backgroundOpenButton"));
    EXPECT_EQ (bar.getBackgroundSource(), nullptr);
    EXPECT_EQ (child<juce::Label> (bar, "backgroundFileLabel").getText(), "-");
    EXPECT_EQ (child<juce::TextButton> (bar, "backgroundOpenButton").getButtonText(), "Open");
}

TEST_F (SideBarHandOver, ThePreviewButtonOpensTheChooserWhoseChoicesTheSideBarKeeps)
{
    auto editor = makeEditor (RunMode::standalone);
    editor->setSize (1000, 1300);
    auto& bar = *editor->getSideBar();
    // setSideBarShown is not called here, so the bar gets its bounds by hand, at the full content
    // height so that the whole column is laid out. The editor's 1300 px leave room for it.
    bar.setBounds (0, 0, 240, bar.contentHeight());
    auto& chooser = bar.previewChooser();
    // The chooser reads its time from this variable, so the test moves the clock itself and needs
    // no waiting. It starts 1000 ms after the last closing, beyond the 300 ms in which a click
    // would not reopen the chooser.
    juce::int64 now = chooser.closedMs + 1000;
    chooser.clock = [&now] { return now; };

    click (child<juce::TextButton> (bar, "previewAutoCycleButton"));
    ASSERT_EQ (chooser.getParentComponent(), &bar);
    EXPECT_TRUE (child<juce::TextButton> (bar, "previewAutoCycleButton").getToggleState());
    EXPECT_EQ (chooser.getY(), child<juce::TextButton> (bar, "previewAutoCycleButton").getBottom());
    EXPECT_TRUE (chooser.previewButtons[1]->getToggleState()) << "the side bar's fresh preview row";

    // Each pick is checked in three places below: the values the side bar keeps, the track panel
    // that uses them, and the stored settings.
    click (*chooser.previewButtons[3]);
    click (*chooser.autoCycleButtons[4]);
    chooser.firstRangeComboBox.setSelectedId (-5, juce::sendNotificationSync);
    EXPECT_EQ (bar.previewAutoCycleValues().previewMode, 3);
    EXPECT_EQ (bar.previewAutoCycleValues().autoCycleMode, 4);
    EXPECT_EQ (editor->getTrackPanel()->getPreviewMode(), 3);
    EXPECT_EQ (editor->getTrackPanel()->getAutoCycleMode(), 4);
    EXPECT_EQ (settings().getIntValue ("PreviewMode"), 3);
    EXPECT_EQ (settings().getIntValue ("AutoCycleMode"), 4);
    // The pair is stored as one text. The test picks only the first value, -5; the -2 comes from
    // the chooser.
    EXPECT_EQ (settings().getValue ("PreviewAutoCycleAdd"), "-5,-2");
    EXPECT_EQ (editor->getTrackPanel()->getPreviewAutoCycleAddFirst(), -5);

    // P with the chooser open: its toggle and the editing column follow.
    EXPECT_FALSE (chooser.editingButtons[1]->isEnabled());
    // The editing column is enabled only while the editing sound is on, so this comes before the
    // click on one of its buttons.
    bar.togglePreviewEditingSound();
    EXPECT_TRUE (chooser.editingSoundToggle.getToggleState());
    EXPECT_TRUE (chooser.editingButtons[1]->isEnabled());
    click (*chooser.editingButtons[2]);
    EXPECT_EQ (bar.previewAutoCycleValues().previewEditingMode, 2);
    EXPECT_TRUE (settings().getBoolValue ("PreviewEditingSound"));

    // Escape closes it; the button opens it again only once 300 ms have passed.
    EXPECT_TRUE (chooser.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (chooser.getParentComponent(), nullptr);
    EXPECT_FALSE (child<juce::TextButton> (bar, "previewAutoCycleButton").getToggleState());
    // The clock has not moved since Escape, so 0 ms have passed and the click leaves the chooser
    // closed.
    click (child<juce::TextButton> (bar, "previewAutoCycleButton"));
    EXPECT_EQ (chooser.getParentComponent(), nullptr);
    // One millisecond past the guard, the first moment at which a click is sure to open the
    // chooser again.
    now += PreviewAutoCycleChooser::reopenGuardMs + 1;
    click (child<juce::TextButton> (bar, "previewAutoCycleButton"));
    EXPECT_EQ (chooser.getParentComponent(), &bar);
    // The pick made before the closing is still there, so the reopened chooser shows the side
    // bar's values and not the fresh ones.
    EXPECT_TRUE (chooser.previewButtons[3]->getToggleState());

    // Closing from the side bar has to release the button's toggle state as Escape does.
    bar.closeChoosers();
    EXPECT_EQ (chooser.getParentComponent(), nullptr);
    EXPECT_FALSE (child<juce::TextButton> (bar, "previewAutoCycleButton").getToggleState());
}

TEST_F (SideBarHandOver, ClickingSnapCycleSnapsTheCycleAndLoadingTheOptionDoesNot)
{
    auto editor = makeEditor (RunMode::standalone);
    editor->setSize (1000, 600);
    auto& bar = *editor->getSideBar();
    auto& ruler = editor->getTimeBar();
    EXPECT_TRUE (hasRow (*editor, "Snap Cycle"));

    // Beats at 120 BPM with a quarter grid: every half second.
    ruler.setCycle (2.2f, 2.4f, true);
    click (child<juce::ToggleButton> (bar, "snapCycleToggle"));
    EXPECT_TRUE (editor->getTrackPanel()->snapsCycle());
    EXPECT_TRUE (settings().getBoolValue ("SnapCycle"));
    // A beat lasts 0.5 s, and both ends go to the nearest one: 2.2 is 4.4 beats and becomes 4, or
    // 2.0 s; 2.4 is 4.8 beats and becomes 5, or 2.5 s.
    EXPECT_FLOAT_EQ (ruler.cycleStart, 2.0f);
    EXPECT_FLOAT_EQ (ruler.cycleEnd, 2.5f);
    EXPECT_TRUE (hasRow (*editor, "No Snap Cycle")) << "the shortcut list follows the option";

    // With the option off again, the later change of the stored value is a real change and sends a
    // message.
    click (child<juce::ToggleButton> (bar, "snapCycleToggle"));
    EXPECT_FALSE (editor->getTrackPanel()->snapsCycle());
    EXPECT_TRUE (hasRow (*editor, "Snap Cycle"));

    // Another editor stores the option: this one takes it without moving its cycle.
    ruler.setCycle (3.3f, 3.6f, true);
    // Writing to the shared settings file stands in for the other editor. This editor hears of it
    // by a posted change message, hence the dispatch before the checks.
    settings().setValue ("SnapCycle", true);
    dispatchPending();
    EXPECT_TRUE (child<juce::ToggleButton> (bar, "snapCycleToggle").getToggleState());
    EXPECT_TRUE (editor->getTrackPanel()->snapsCycle());
    // Rounding to the half-second beats would have taken both 3.3 and 3.6 to 3.5, so the untouched
    // values show that no snapping took place.
    EXPECT_FLOAT_EQ (ruler.cycleStart, 3.3f);
    EXPECT_FLOAT_EQ (ruler.cycleEnd, 3.6f);
    EXPECT_TRUE (hasRow (*editor, "No Snap Cycle"));
}

TEST_F (SideBarHandOver, TheShortcutListShowsTheStoredOptionsAndFollowsTheirToggles)
{
    // Stored before the editor is built, so the option is loaded during construction and not
    // through a change message.
    settings().setValue ("SnapToSemitones", true);
    auto editor = makeEditor (RunMode::plugin);
    auto& bar = *editor->getSideBar();
    EXPECT_TRUE (hasRow (*editor, "No Snap To Semitones")) << "a list built later reads the loaded options";
    // A row names what its shortcut would do next: an option that is off is listed by its plain
    // name, one that is on with "No" before it.
    EXPECT_TRUE (hasRow (*editor, "Sibilants Editing"));

    click (child<juce::ToggleButton> (bar, "sibilantsEditingToggle"));
    EXPECT_TRUE (hasRow (*editor, "No Sibilants Editing"));
    // The option was loaded as on, so this click switches it off and the "No" disappears.
    click (child<juce::ToggleButton> (bar, "snapToSemitonesToggle"));
    EXPECT_TRUE (hasRow (*editor, "Snap To Semitones"));
}

TEST_F (SideBarHandOver, InstancesGivenOneTrackIdentifierShareTheirProjectProperties)
{
    PluginProcessor first, second;
    for (auto* p : { &first, &second })
    {
        // The plug-in base has to exist before it can be given the identifier. Both instances get
        // the same one, which is what makes them share.
        p->createPluginBaseIfNeeded();
        p->getPluginBase()->setHostTrackIdentifier ("shared track");
    }

    // The properties are looked up under the key that belongs to the identifier, not under one
    // instance, so the check below reads what both share.
    const auto* key = HostIdentifierMap::ownerKeyFor ("shared track");
    auto& a = *first.getPluginBase()->getEditor().getSideBar();
    auto& b = *second.getPluginBase()->getEditor().getSideBar();
    ASSERT_NE (projectPropertiesFor (key), nullptr);

    // The DAW's tempo is switched off first, so that the tempo typed next is the one that counts.
    child<juce::ToggleButton> (a, "useDawTempoToggle").setToggleState (false, juce::sendNotificationSync);
    child<juce::Label> (a, "tempoValueLabel").setText ("88", juce::sendNotificationSync);
    dispatchPending();
    // A dispatch runs only what was posted before it, so this second one delivers messages that
    // the first one caused.
    dispatchPending();
    // The typed "88" is stored with two decimals, and the second instance shows the same text.
    EXPECT_EQ (projectPropertiesFor (key)->getValue ("BPM"), "88.00");
    EXPECT_FALSE (child<juce::ToggleButton> (b, "useDawTempoToggle").getToggleState());
    EXPECT_EQ (child<juce::Label> (b, "tempoValueLabel").getText(), "88.00");
    // Past the label, the shared tempo must also reach the second instance's beat grid.
    EXPECT_EQ (second.getPluginBase()->getEditor().getTrackPanel()->getBeatGridSettings().tempo, 88.0);
}
