/*
 * Checks how the editor copes when audio files named in its state cannot be found or opened. The
 * fixture's message handler stands in for the user: it records every box, answers blocking ones
 * from a queue and leaves the others to be answered later through answer(). The transfer file
 * tests save a state from a second editor, move the files and load that state into the fixture's
 * editor. The remaining tests call the path helpers directly or let the main audio question repeat
 * over the queued answers.
 */
#include "support/AudioFileChecks.h"
#include "support/PlaybackRenderSession.h"
#include "ui/editor/MainComponent.h"
#include "support/SungVoice.h"

#include "model/Clip.h"
#include "persistence/SerializationInputStream.h"
#include "persistence/SerializationOutputStream.h"
#include "resynthesis/TrackRenderState.h"

#include <gtest/gtest.h>

namespace
{
    const GeneratedVoice& voice()
    {
        // Generated on first use and shared by all tests, so every file written from it holds the
        // same audio.
        static const auto generated = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 60.0f }, 0.4, 0.0, 44100.0));
        return generated;
    }

    void writeVoice (const juce::File& file)
    {
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE (AudioFileChecks::writeWav (file, voice().audio, 44100.0, 16));
    }

    struct Shown
    {
        int kind;
        juce::String title, text;
        // A copy of the whole message, which keeps its onResult callback usable after the handler
        // has returned.
        EditorMessage box;
    };

    class MissingSources : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (folder.createDirectory());
            editor.setMessageHandler ([this] (const EditorMessage& m, juce::String& path)
            {
                shown.push_back ({ m.kind, m.title, m.text, m });

                // Returns at once without using up a queued answer; the test replies through the
                // stored callback.
                if (! m.blocking)
                    return EditorMessage::answeredLater;

                // An empty queue means cancel, which ends a question that would otherwise repeat.
                // The cast keeps the return type int, as all returns of the lambda must agree.
                if (answers.empty())
                    return (int) EditorMessage::cancel;

                // The chosen path goes back through the reference parameter, the button through
                // the return value.
                path = answers.front().second;
                const auto result = answers.front().first;
                answers.erase (answers.begin());
                return result;
            });
        }

        void TearDown() override { folder.deleteRecursively(); }

        /** Answers a box that did not wait; a copy, as the answer may show the next box. */
        void answer (size_t box, int result, const juce::String& path)
        {
            // A new box is pushed onto shown, which may reallocate it and leave a reference to the
            // running callback dangling.
            const auto callback = shown.at (box).box.onResult;
            ASSERT_TRUE (callback);
            callback (result, path);
        }

        /** An editor state whose two clips play their own transfer files, which are then moved away. */
        juce::MemoryBlock stateWithTwoTransferFiles (const juce::File& first, const juce::File& second)
        {
            writeVoice (first);
            writeVoice (second);
            // A separate editor that is gone on return, so the fixture's editor learns of the
            // clips only from the saved bytes.
            MainComponent writer;
            PlaybackRenderSession::AnalysedFile analysed;
            EXPECT_TRUE (PlaybackRenderSession::analyseFile (first, analysed)) << analysed.error;
            // Copied because analysed is filled again for the second file. Both clips use this
            // first result, which fits since both files hold the same voice; only the readers
            // differ.
            const auto result = analysed.result;
            const auto a = PlaybackRenderSession::addAnalysedClip (writer.getSession(), result, std::move (analysed.renderReader), "a");
            EXPECT_TRUE (PlaybackRenderSession::analyseFile (second, analysed));
            const auto b = PlaybackRenderSession::addAnalysedClip (writer.getSession(), result, std::move (analysed.renderReader), "b", 2.0);
            // The full paths are recorded per clip id, so moving the files afterwards makes them
            // point to nothing.
            writer.getSession().stateValues.rendererPaths[a] = first.getFullPathName();
            writer.getSession().stateValues.rendererPaths[b] = second.getFullPathName();

            juce::MemoryOutputStream out;
            writer.getSession().writeState (out);
            return out.getMemoryBlock();
        }

        /** Reads the editor's state after its two transfer files went to another folder. */
        void loadWithFilesMovedTo (const juce::File& moved, const char* firstName, const char* secondName)
        {
            const auto first = folder.getChildFile (firstName);
            const auto second = folder.getChildFile (secondName);
            // Taken while the files are still in place, because building the state analyses them.
            const auto state = stateWithTwoTransferFiles (first, second);
            ASSERT_TRUE (moved.createDirectory());
            ASSERT_TRUE (first.moveFileTo (moved.getChildFile (firstName)));
            ASSERT_TRUE (second.moveFileTo (moved.getChildFile (secondName)));

            // The stream reads straight from state without copying it, so state has to outlive it.
            juce::MemoryInputStream in (state, false);
            ASSERT_TRUE (editor.getSession().readState (in));
        }

        // Declared before the editor, so the framework is up before any component is built and
        // goes down after the editor is destroyed.
        juce::ScopedJuceInitialiser_GUI framework;
        // Only a free name in the temporary directory; SetUp() creates the folder itself.
        juce::File folder = juce::File::createTempFile ("missing");
        MainComponent editor;
        std::vector<Shown> shown;
        std::vector<std::pair<int, juce::String>> answers;
    };
}

TEST_F (MissingSources, MissingFilesAreForeignRelativeOrAbsentPathsAndEmptyOnesAreSkipped)
{
    const auto here = folder.getChildFile ("here.wav");
    // One letter of text is enough: the check is about existence, not about readable audio.
    ASSERT_TRUE (here.replaceWithText ("x"));

    const std::vector<std::pair<int32_t, juce::String>> entries {
        { 3, here.getFullPathName() },
        { 4, "C:\\Users\\singer\\take.wav" },         // written on the other kind of system
        { 5, {} },
        { 6, folder.getChildFile ("gone.wav").getFullPathName() },
        { 7, "relative/take.wav" },
        { 4, "C:\\again.wav" },                       // an id goes in once
    };

    // Id 3 exists and id 5 is empty, so both drop out; id 4 is listed twice but appears once in
    // the set.
    EXPECT_EQ (MainComponent::findMissingSourceFiles (entries), (std::set<int32_t> { 4, 6, 7 }));
}

TEST_F (MissingSources, FileNamePartOfEitherKindOfPath)
{
    // A path that starts with a slash or contains a backslash is cut down to its last part; other
    // text comes back unchanged, including the empty string.
    const std::pair<const char*, const char*> cases[] = {
        { "/home/singer/take.wav", "take.wav" },
        { "C:\\Users\\singer\\take.wav", "take.wav" },
        { "take.wav", "take.wav" },
        { "C:/Users/singer/take.wav", "C:/Users/singer/take.wav" },   // no backslash and no leading slash
        { "", "" },
    };

    for (const auto& [path, name] : cases)
        EXPECT_EQ (MainComponent::missingFileMessage (path), name) << path;
}

TEST_F (MissingSources, TheMainAudioQuestionRepeatsUntilAReadableFileIsChosen)
{
    const auto garbage = folder.getChildFile ("broken.wav");
    ASSERT_TRUE (garbage.replaceWithText ("not audio"));
    const auto good = folder.getChildFile ("found.wav");
    writeVoice (good);

    // A path of the other system is never opened: the question comes at once.
    editor.getSession().stateValues.mainAudioPath = "C:\\takes\\lost.wav";
    editor.getSession().missingSources = true;
    // The first answer names a file that exists but is not audio, which forces the second
    // question; the second answer ends the loop.
    answers = { { EditorMessage::setPath, garbage.getFullPathName() }, { EditorMessage::setPath, good.getFullPathName() } };

    const auto reader = editor.reopenMissingSource (true, true);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[0].kind, EditorMessage::cancelOrSetPath);
    EXPECT_EQ (shown[0].title, "Error");
    EXPECT_EQ (shown[0].text, "Could not find the source audio file:\n\nlost.wav\n\nYou can set a path where the audio file is located.");
    EXPECT_EQ (shown[1].text, "Could not find the source audio file:\n\nbroken.wav\n\nYou can set a path where the audio file is located.")
        << "the question names the file that could not be read";
    // The path that finally opened replaces the lost one in the state.
    EXPECT_EQ (editor.getSession().stateValues.mainAudioPath, good.getFullPathName());
    EXPECT_TRUE (editor.getSession().projectFlag);
    EXPECT_FALSE (editor.getSession().missingSources.load());

    // Cancel keeps the flags; without asking, no question at all.
    MainComponent other;
    // The shared handler still records into this fixture. Both queued answers are used up by now,
    // so the next question is cancelled.
    other.setMessageHandler (editor.getMessageHandler());
    other.getSession().stateValues.mainAudioPath = folder.getChildFile ("nowhere.wav").getFullPathName();
    other.getSession().missingSources = true;
    // Cleared so that the counts below cover only the second editor's questions.
    shown.clear();
    EXPECT_EQ (other.reopenMissingSource (false, false), nullptr);
    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (other.reopenMissingSource (true, true), nullptr);
    EXPECT_EQ (shown.size(), 1u);
    EXPECT_TRUE (other.getSession().missingSources.load());
    EXPECT_FALSE (other.getSession().projectFlag);
}

TEST_F (MissingSources, TransferFilesAreListedThenFoundInAChosenFolder)
{
    const auto moved = folder.getChildFile ("moved");
    loadWithFilesMovedTo (moved, "2026-12-01--10-00-00.wav", "2026-12-01--10-05-00.wav");
    // Loading succeeds without the files: both renderers are parked and none is live until the
    // files turn up.
    ASSERT_EQ (editor.getSession().parkedTrackRenderers.size(), 2u);
    EXPECT_TRUE (editor.getSession().trackRenderers.empty());
    EXPECT_TRUE (editor.getSession().stateValues.missingRendererFiles.load());

    // The call returns with the box still open; the test answers it by its index in shown.
    editor.showMissingTransferFilesDialog();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].kind, EditorMessage::retryDiscardOrSetPath);
    EXPECT_EQ (shown[0].title, "Error");
    EXPECT_EQ (shown[0].text, "Could not find following Pelinor transfer files:\n\n"
                              "    2026-12-01--10-00-00.wav\n    2026-12-01--10-05-00.wav\n"
                              "\nPlease copy these files to:\n\n    " + editor.getSession().transferFolder.getFullPathName()
                              + "\n\nand click Retry. \n\nYou can also set a directory where these audio files are located.");

    // Retry while nothing changed asks again.
    answer (0, EditorMessage::retry, {});
    ASSERT_EQ (shown.size(), 2u);

    // The folder without a trailing separator finds both files directly inside it.
    answer (1, EditorMessage::setPath, moved.getFullPathName());
    EXPECT_EQ (shown.size(), 2u) << "nothing is missing any more";
    EXPECT_EQ (editor.getSession().trackRenderers.size(), 2u);
    EXPECT_TRUE (editor.getSession().parkedTrackRenderers.empty());
    // Relinking restores the clips in place, unlike a discard, which leaves a clip among the
    // removed ones.
    EXPECT_TRUE (editor.getSession().model.getRemovedClips().empty());
    EXPECT_EQ (editor.getSession().model.getClips().size(), 2u);
    EXPECT_FALSE (editor.getSession().stateValues.missingRendererFiles.load());
    // A live renderer alone is not enough; each must have its audio source again.
    for (const auto& [clipId, s] : editor.getSession().trackRenderers)
        EXPECT_NE (s->getSharedSource(), nullptr);
}

TEST_F (MissingSources, AnUnreadableRelinkedFileStaysMissingAndDiscardKeepsTheClipsParked)
{
    const auto moved = folder.getChildFile ("elsewhere");
    loadWithFilesMovedTo (moved, "a.wav", "b.wav");
    // The file is still found by name in the chosen folder, so only opening it can fail.
    ASSERT_TRUE (moved.getChildFile ("b.wav").replaceWithText ("no audio here"));

    editor.showMissingTransferFilesDialog();
    ASSERT_EQ (shown.size(), 1u);

    answer (0, EditorMessage::setPath, moved.getFullPathName());
    ASSERT_EQ (shown.size(), 2u) << "b.wav exists but cannot be opened";
    // The indent and line break match a whole entry of the list, so a similar name elsewhere in
    // the text does not count.
    EXPECT_TRUE (shown[1].text.contains ("    b.wav\n"));
    EXPECT_FALSE (shown[1].text.contains ("    a.wav\n"));
    // The renderer of a.wav is restored even though its neighbour failed; a partial success is
    // kept.
    EXPECT_EQ (editor.getSession().trackRenderers.size(), 1u);

    answer (1, EditorMessage::discard, {});
    EXPECT_EQ (shown.size(), 2u) << "the dialog does not return";
    // Discard empties the list of waiting renderers, while the clip itself is kept among the
    // model's removed clips.
    EXPECT_TRUE (editor.getSession().parkedTrackRenderers.empty());
    EXPECT_EQ (editor.getSession().model.getRemovedClips().size(), 1u) << "the clip stays parked";
    // Cleared although b.wav was never opened, because no renderer is waiting for a file any more.
    EXPECT_FALSE (editor.getSession().stateValues.missingRendererFiles.load());
}
