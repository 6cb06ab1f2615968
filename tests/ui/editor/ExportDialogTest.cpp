/*
 * Exercises the export dialog from its bare controls up to a finished sound file. Some tests build
 * a dialog of their own over a temporary settings file, through makeDialog; others use the one the
 * editor owns, whose choices live in the global settings file. A synthesised voice clip gives the
 * session something to export, and the fixture's handlers answer file questions and messages so
 * that no real window waits for a user. Exports run on another thread, so a test waits for the
 * task before it looks at the written file.
 */
#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "ui/editor/MainComponent.h"
#include "support/SungVoice.h"
#include "support/TemporaryHome.h"

#include "session/ExportTask.h"
#include "persistence/GlobalPropertiesFile.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/ExportDialog.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/sidepanels/SideBar.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace
{
    juce::StringArray itemTexts (const juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));
        return texts;
    }

    // The members are constructed from top to bottom: JUCE first, then the file name that the
    // settings need, then the editor. They are destroyed in reverse, so JUCE outlives the editor
    // and the settings.
    class ExportDialogFixture : public ::testing::Test
    {
    protected:
        ExportDialogFixture()
        {
            editor.setSize (800, 600);
            // Answers with whatever chosenFile holds at the moment of the question, so a test must
            // set it before it triggers an export. Questions are also kept, which lets a test
            // prove that none was asked.
            editor.setFileQuestionHandler ([this] (const FileQuestion& q) { questions.push_back (q); return chosenFile; });
            editor.setMessageHandler ([] (const EditorMessage&, juce::String&) { return 0; });
        }

        ~ExportDialogFixture() override { settingsFile.deleteFile(); }

        /** A dialog over fresh settings, or over settings with the given stored indices. */
        std::unique_ptr<ExportDialog> makeDialog (std::initializer_list<std::pair<const char*, int>> stored = {})
        {
            for (const auto& [key, value] : stored)
                settings.setValue (key, value);
            return std::make_unique<ExportDialog> (editor, settings);
        }

        // Puts an analysed voice into the editor's session. The ASSERT returns only from this
        // helper, so after a failed analysis the test goes on without the clip.
        void addVoiceClip (int channels)
        {
            auto settingsOfVoice = SungVoiceSettings::melody ({ 57.0f, 60.0f }, 0.4, 0.0, 44100.0);
            settingsOfVoice.numChannels = channels;
            const auto voice = generateSungVoice (settingsOfVoice);
            MemoryAudioReader reader (voice.audio, voice.sampleRate);
            PitchTrackResult result;
            ASSERT_TRUE (PlaybackRenderSession::analyse (reader, result));
            PlaybackRenderSession::addAnalysedClip (editor.getSession(), result, std::make_unique<MemoryAudioReader> (voice.audio, voice.sampleRate), "v");
        }

        juce::ScopedJuceInitialiser_GUI framework;
        juce::File settingsFile = juce::File::createTempFile ("settings");
        juce::PropertiesFile settings { settingsFile, juce::PropertiesFile::Options() };
        MainComponent editor;
        std::vector<FileQuestion> questions;
        juce::File chosenFile;
    };
}

TEST_F (ExportDialogFixture, FreshDialogOffersEachFormatsDepthsAndRates)
{
    // Nothing is stored here, so the dialog shows its own defaults, 16 Bit and 44.100 kHz. These
    // are the second items of their lists, whereas a key missing beside stored ones reads as the
    // first item.
    auto dialog = makeDialog();
    EXPECT_EQ (dialog->formatBox.getText(), "Aiff");
    EXPECT_EQ (dialog->resolutionBox.getText(), "16 Bit");
    EXPECT_EQ (dialog->sampleRateBox.getText(), "44.100 kHz");
    EXPECT_EQ (dialog->channelsBox.getText(), "1 (Mono)");
    EXPECT_FALSE (dialog->backgroundToggle.getToggleState());
    EXPECT_FALSE (dialog->cycleToggle.getToggleState());
    EXPECT_EQ (dialog->getWidth(), 280);
    EXPECT_EQ (dialog->getHeight(), 256);

    const juce::StringArray rates { "22.050 kHz", "44.100 kHz", "48.000 kHz", "88.200 kHz", "96.000 kHz", "192.000 kHz" };
    const std::pair<int, juce::StringArray> formats[] = {
        { 1, { "8 Bit", "16 Bit", "24 Bit" } },
        { 2, { "8 Bit", "16 Bit", "24 Bit", "32 Bit (Float)" } },
        { 3, { "16 Bit", "24 Bit" } },
    };

    for (const auto& [id, depths] : formats)
    {
        // The synchronous notification makes the dialog refill its lists before the call returns,
        // so the checks can follow directly. Id 1 is already selected in the first pass, where
        // JUCE sends no change and the initial lists are checked.
        dialog->formatBox.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (itemTexts (dialog->resolutionBox), depths) << id;
        EXPECT_EQ (itemTexts (dialog->sampleRateBox), rates) << id;
        EXPECT_EQ ((int) dialog->bitDepths.size(), depths.size());
    }
}

TEST_F (ExportDialogFixture, ChangingTheFormatKeepsOfferedValuesAndFallsBackOtherwise)
{
    auto dialog = makeDialog();
    struct Step
    {
        int format;
        const char* pick;       // null: keep what is selected
        const char* expected;
    };

    // A depth the new format lacks falls back to the second item of its list: from 32 Bit (Float),
    // Aiff gives 16 Bit, and from 8 Bit, Flac gives 24 Bit. A depth that both formats offer stays.
    // The last step goes from Flac's first item to Aiff's second, both 16 Bit, so the match is by
    // value and not by position.
    const Step steps[] = {
        { 2, "32 Bit (Float)", "32 Bit (Float)" }, { 1, nullptr, "16 Bit" }, { 2, nullptr, "16 Bit" },
        { 2, "8 Bit", "8 Bit" }, { 3, nullptr, "24 Bit" }, { 3, "16 Bit", "16 Bit" }, { 1, nullptr, "16 Bit" },
    };

    for (const auto& s : steps)
    {
        dialog->formatBox.setSelectedId (s.format, juce::sendNotificationSync);
        if (s.pick != nullptr)
            dialog->resolutionBox.setSelectedItemIndex (itemTexts (dialog->resolutionBox).indexOf (s.pick), juce::dontSendNotification);
        EXPECT_EQ (dialog->resolutionBox.getText(), s.expected) << s.format << " " << (s.pick ? s.pick : "");
    }

    dialog->sampleRateBox.setSelectedItemIndex (5, juce::dontSendNotification);
    dialog->formatBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (dialog->sampleRateBox.getText(), "192.000 kHz");
}

TEST_F (ExportDialogFixture, StoredChoicesAreRestoredAndIndicesOutsideTheListsNeverReadOutside)
{
    {
        // Index 2 is Flac, and index 1 is 24 Bit only in Flac's list; in Aiff's it would be 16
        // Bit. The format therefore has to be restored before the depth.
        auto dialog = makeDialog ({ { ExportDialog::formatKey, 2 }, { ExportDialog::resolutionKey, 1 } });
        EXPECT_EQ (dialog->formatBox.getText(), "Flac");
        EXPECT_EQ (dialog->resolutionBox.getText(), "24 Bit");
        EXPECT_EQ (dialog->sampleRateBox.getText(), "22.050 kHz") << "a missing key reads 0, the first item";
    }

    // Wav has four depths and there are six rates, so 9 lies past the end and -3 before the start.
    auto dialog = makeDialog ({ { ExportDialog::formatKey, 1 }, { ExportDialog::resolutionKey, 9 }, { ExportDialog::sampleRateKey, -3 } });
    EXPECT_EQ (dialog->formatBox.getText(), "Wav");
    EXPECT_EQ (dialog->resolutionBox.getSelectedId(), 0) << "an index outside the items selects nothing";
    EXPECT_EQ (dialog->sampleRateBox.getSelectedId(), 0);

    // Export then uses the default items rather than reading outside the lists.
    const auto choices = dialog->currentChoices();
    EXPECT_EQ (choices.format, "Wav");
    EXPECT_EQ (choices.bitsPerSample, 16);
    EXPECT_EQ (choices.sampleRate, 44100.0);
}

TEST_F (ExportDialogFixture, OpeningFollowsTheEditorAndExportStoresTheChoicesAndWritesTheFile)
{
    // The editor's dialog keeps its choices in the per-user settings file, here in a fresh home.
    const TemporaryHome home;
    addVoiceClip (2);
    auto& dialog = editor.getExportDialog();
    auto& stored = getGlobalPropertiesFile();
    // These three settings are the opposite of what the opening should produce, so the checks
    // below can't pass on values that were there already.
    dialog.cycleToggle.setToggleState (true, juce::dontSendNotification);
    dialog.backgroundToggle.setToggleState (true, juce::dontSendNotification);
    dialog.channelsBox.setSelectedId (1, juce::dontSendNotification);

    const auto before = editor.getCommandStatusChangeCount();
    editor.showExportDialog();
    EXPECT_EQ (dialog.getParentComponent(), &editor);
    EXPECT_TRUE (dialog.isCurrentlyModal (false));
    EXPECT_TRUE (editor.isModalPanelShown());
    EXPECT_GT (editor.getCommandStatusChangeCount(), before);
    EXPECT_EQ (dialog.getBounds().getCentre(), editor.getLocalBounds().getCentre());
    EXPECT_EQ (dialog.channelsBox.getText(), "2 (Stereo)") << "a stereo first clip exports both channels";
    EXPECT_FALSE (dialog.cycleToggle.isEnabled()) << "no cycle area";
    EXPECT_FALSE (dialog.cycleToggle.getToggleState());
    EXPECT_FALSE (dialog.backgroundToggle.isEnabled()) << "no background track";
    EXPECT_FALSE (dialog.backgroundToggle.getToggleState());

    // Escape closes without exporting; the dialog and its choices stay.
    dialog.formatBox.setSelectedId (2, juce::sendNotificationSync);
    // True means that the key was consumed. The editor keeps the dialog object when it closes, so
    // the reference stays valid and the Wav choice is still there at the next opening.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (dialog.getParentComponent(), nullptr);
    EXPECT_FALSE (editor.isModalPanelShown());
    EXPECT_TRUE (questions.empty());

    // Follows the editor's size while open.
    editor.getTimeBar().setCycle (0.1f, 0.5f, true);
    editor.showExportDialog();
    EXPECT_TRUE (dialog.cycleToggle.isEnabled());
    editor.setSize (1000, 700);
    EXPECT_EQ (dialog.getBounds().getCentre(), editor.getLocalBounds().getCentre());
    EXPECT_EQ (dialog.formatBox.getText(), "Wav");

    // Return exports: the choices go to the settings and the file is written.
    dialog.cycleToggle.setToggleState (true, juce::dontSendNotification);
    // Set before Return, because the question is asked while the key is handled.
    chosenFile = settingsFile.getSiblingFile ("dialog-export.wav");
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (dialog.getParentComponent(), nullptr);
    // The stored values are zero-based indices: 1 stands for Wav, for 16 Bit and for 44.100 kHz.
    EXPECT_EQ (stored.getIntValue (ExportDialog::formatKey), 1);
    EXPECT_EQ (stored.getIntValue (ExportDialog::resolutionKey), 1);
    EXPECT_EQ (stored.getIntValue (ExportDialog::sampleRateKey), 1);
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].title, "Export...");
    EXPECT_EQ (questions[0].pattern, "*.wav");
    EXPECT_EQ (questions[0].initialFile.getFileName(), "Export.wav");

    ASSERT_NE (editor.getSession().exportTask, nullptr);
    editor.getSession().exportTask->waitUntilFinished();
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; true has the format delete it if the file can't
    // be opened as Wav.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (chosenFile.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    // The cycle runs from 0.1 to 0.5 seconds, and 0.4 times 44100 is 17640 samples.
    EXPECT_EQ (reader->lengthInSamples, std::llround (0.4 * 44100.0)) << "the cycle area only";
    EXPECT_EQ (editor.getSession().lastExportFolder, chosenFile.getParentDirectory().getFullPathName());
    chosenFile.deleteFile();

    // The next export proposes the folder of the last one.
    EXPECT_EQ (editor.getSession().defaultExportFile (".flac"), chosenFile.getParentDirectory().getChildFile ("Export.flac"));
    // Runs while home still exists, because that local is destroyed when the test body ends.
    GlobalPropertiesFile::saveAndDelete();
}

TEST_F (ExportDialogFixture, OpeningWhileAnExportRunsDoesNothing)
{
    const TemporaryHome home;
    addVoiceClip (1);
    const auto target = settingsFile.getSiblingFile ("running.wav");
    {
        // The export thread waits for the render lock this thread holds, so it is running throughout.
        const juce::ScopedLock hold (editor.getSession().renderLockA);
        juce::String error;
        ASSERT_TRUE (editor.getSession().exportAudioTo (target, "Wav", 44100.0, 16, 1, false, false, error)) << error;
        ASSERT_TRUE (editor.getSession().isExportRunning());

        editor.showExportDialog();
        EXPECT_EQ (editor.getExportDialog().getParentComponent(), nullptr);
        EXPECT_FALSE (editor.isModalPanelShown());

        juce::String second;
        EXPECT_FALSE (editor.getSession().exportAudioTo (target, "Wav", 44100.0, 16, 1, false, false, second));
        EXPECT_EQ (second, "An export is already running.");
    }

    // Waits outside the block, after the lock is released; inside it the export thread could not
    // go on and the wait would have nothing to end it.
    editor.getSession().exportTask->waitUntilFinished();
    EXPECT_TRUE (target.existsAsFile());
    target.deleteFile();
    GlobalPropertiesFile::saveAndDelete();
}

TEST_F (ExportDialogFixture, ChildrenSitWhereTheLayoutPutsThem)
{
    auto dialog = makeDialog();
    // The rectangles below belong to this size: rows are 32 pixels apart, and the boxes and the
    // export button end at 270, which leaves a margin of 10.
    dialog->setSize (280, 256);
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &dialog->formatLabel, { 10, 36, 100, 20 } },      { &dialog->formatBox, { 130, 36, 140, 20 } },
        { &dialog->sampleRateLabel, { 10, 68, 100, 20 } },  { &dialog->sampleRateBox, { 130, 68, 140, 20 } },
        { &dialog->resolutionLabel, { 10, 100, 100, 20 } }, { &dialog->resolutionBox, { 130, 100, 140, 20 } },
        { &dialog->channelsLabel, { 10, 132, 100, 20 } },   { &dialog->channelsBox, { 130, 132, 140, 20 } },
        { &dialog->backgroundToggle, { 10, 168, 240, 18 } }, { &dialog->cycleToggle, { 10, 194, 240, 18 } },
        { &dialog->exportButton, { 210, 226, 60, 20 } },    { &dialog->cancelButton, { 140, 226, 60, 20 } },
    };

    for (const auto& [child, bounds] : expected)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();
}

TEST_F (ExportDialogFixture, PaintedPictureShowsTitleStripBodyAndBorder)
{
    auto dialog = makeDialog();
    dialog->setVisible (true);
    const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f);

    writeTestPicture (image, "export-dialog.png");

    // Expected colours pass through the same brightness scaling as the painted ones, so the check
    // doesn't depend on the brightness setting.
    const auto expectColour = [] (juce::Colour actual, juce::uint32 argb, const char* what)
    {
        const auto wanted = BrightnessManager::scaled (juce::Colour (argb));
        EXPECT_NEAR (actual.getRed(), wanted.getRed(), 2) << what;
        EXPECT_NEAR (actual.getGreen(), wanted.getGreen(), 2) << what;
        EXPECT_NEAR (actual.getBlue(), wanted.getBlue(), 2) << what;
    };

    // The points avoid the children: y 160 lies between the channels row, which ends at 152, and
    // the background toggle, which starts at 168. The point at x 5 lies left of the centred title.
    expectColour (image.getPixelAt (0, 0), 0xff1e1e1e, "border");
    expectColour (image.getPixelAt (5, 12), 0xff2a2a2a, "title strip");
    expectColour (image.getPixelAt (140, 160), 0xff2e2e2e, "body");

    // The title's text is drawn light in the middle of the strip.
    int lightPixels = 0;
    for (int x = 100; x < 180; ++x)
        for (int y = 4; y < 20; ++y)
            lightPixels += image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT (lightPixels, 20);
}
