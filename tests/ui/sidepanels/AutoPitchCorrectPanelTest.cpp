/*
 * Tests the automatic pitch correction panel on a synthesised melody whose eight notes are each
 * off pitch by a known amount. The fixture adds that voice beside the document's lead voice and
 * keeps copies of both pitch curves. A typical test selects notes, opens the panel, moves a slider
 * or toggle and then measures the model's live pitch curve, where the preview already shows. OK
 * turns the preview into one history step, while Cancel, Escape, a mode change or an undo puts the
 * exact curve back.
 */
#include "ui/support/TrackPanelDocument.h"
#include "support/CentreClick.h"

#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "ui/sidepanels/AutoPitchCorrectPanel.h"
#include "ui/sidepanels/SideBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    /** A melody sung off pitch: each note its cents away from a semitone. 61.2 is nearest to C#
        but nearer to D than to C among the notes of C major. The sixth note is short. */
    struct DetunedNote { float sung; float nearestInCMajor; double duration; };
    const DetunedNote detunedMelody[] = { { 60.30f, 60.0f, 0.40 }, { 61.20f, 62.0f, 0.40 }, { 64.35f, 64.0f, 0.40 },
                                          { 65.30f, 65.0f, 0.40 }, { 66.70f, 67.0f, 0.40 }, { 69.40f, 69.0f, 0.15 },
                                          { 71.30f, 71.0f, 0.40 }, { 71.65f, 72.0f, 0.40 } };
    constexpr double detunedClipStart = 12.0;

    /** The median of the live pitch curve over a note's voiced frames: the pitch a listener hears. */
    float measuredPitch (const SourceData& source, const Note& note, const std::vector<float>* curve = nullptr)
    {
        // Passing an older copy of the curve measures the same frames as they were before; it must
        // have the same frame numbering as the source.
        const auto& pitch = curve != nullptr ? *curve : source.pitch.values();
        std::vector<float> values;
        for (auto f = note.firstFrame; f < note.endFrame; ++f)
            if (source.voiced[static_cast<size_t> (f)])
                values.push_back (pitch[static_cast<size_t> (f)]);

        // Puts only the middle element in its place, which is cheaper than a full sort. With an
        // even count this is the upper of the two middle values. The note needs at least one
        // voiced frame.
        std::nth_element (values.begin(), values.begin() + static_cast<long> (values.size() / 2), values.end());
        return values[values.size() / 2];
    }

    class AutoPitchCorrection : public ::testing::Test
    {
    protected:
        AutoPitchCorrection()
        {
            SungVoiceSettings settings;
            settings.seed = 5;
            // Notes follow each other with gaps of 0.1 s: the first starts at 0.2 s, the second at
            // 0.2 + 0.4 + 0.1 = 0.7 s.
            double start = 0.2;
            for (const auto& n : detunedMelody)
            {
                VoiceNote note;
                note.start = start;
                note.duration = n.duration;
                note.midiNote = n.sung;
                settings.notes.push_back (note);
                start += n.duration + 0.1;
            }

            detunedSource = document.addVoice (settings);
            const auto& source = *document.model().findSource (detunedSource);
            // The time of the last frame serves as the clip's length, so the clip spans the whole
            // source.
            const auto length = static_cast<double> (source.frameTimes[static_cast<size_t> (source.frameCount() - 1)]);
            detunedClip = document.addClip (detunedSource, detunedClipStart, detunedClipStart + length);
            panel.refreshAfterModelChange (false, true, false);
            // Copies, taken before a test edits anything, so they stay as the reference while the
            // live curves change.
            originalPitch = source.pitch.values();
            leadPitch = document.model().findSource (document.leadSource)->pitch.values();
        }

        // Looks the source up at each call instead of keeping a reference, so a test reads the
        // model as it is now.
        const SourceData& detuned() const { return *document.model().findSource (detunedSource); }

        void selectDetunedNotes()
        {
            panel.getLassoSelection().deselectAll();
            for (const auto item : panel.getItemIndexByNote().at (detunedClip))
                if (item >= 0)
                    panel.getLassoSelection().addToSelection (item);
        }

        void chooseCMajor()
        {
            document.editor->getSideBar()->setScale (0, 0, true);   // C, "Major"
        }

        /** Which detuned notes moved from where they were sung (their measured pitch, so that a
            neighbour's transition reaching into a note does not count), as their indices. */
        juce::String movedNotes() const
        {
            juce::String moved;
            const auto& source = detuned();

            // Differences up to 0.05 semitones, or 5 cents, count as unmoved. If the first, third
            // and sixth notes moved, the result is "0 2 5".
            for (size_t i = 0; i < source.notes.size(); ++i)
                if (std::abs (measuredPitch (source, source.notes[i]) - measuredPitch (source, source.notes[i], &originalPitch)) > 0.05f)
                    moved << (moved.isEmpty() ? "" : " ") << static_cast<int> (i);

            return moved;
        }

        // Must stay first: the two references below are initialised from it, in order of
        // declaration.
        TrackPanelDocument document;
        TrackPanel& panel { document.panel() };
        AutoPitchCorrectPanel& correction { *panel.getAutoPitchCorrectPanel() };
        int32_t detunedSource = -1, detunedClip = -1;
        std::vector<float> originalPitch, leadPitch;
    };
}

TEST_F (AutoPitchCorrection, FullStrengthSnapsTheSelectedMelodyToTheScaleAsOneStep)
{
    // The other checks pair the detected notes with the melody by index, so the counts have to
    // agree first.
    ASSERT_EQ (detuned().notes.size(), std::size (detunedMelody));
    chooseCMajor();
    selectDetunedNotes();
    const auto steps = document.model().getHistory().size();

    panel.showAutoPitchCorrectPanel();
    ASSERT_TRUE (correction.isVisible());
    EXPECT_EQ (correction.getParentComponent(), &panel);
    EXPECT_EQ (correction.titleLabel.getText(), "Automatic Pitch Correction - (8 Selected Notes)");
    EXPECT_EQ (correction.snapToScaleToggle.getButtonText(), "Snap To Scale (C - Major)");
    EXPECT_TRUE (correction.snapToScaleToggle.isEnabled());
    EXPECT_FALSE (correction.snapToMidiToggle.isEnabled()) << "no MIDI reference";
    EXPECT_EQ (movedNotes(), "") << "opening changes nothing";

    click (correction.snapToScaleToggle);
    ASSERT_TRUE (correction.snapToScaleToggle.getToggleState());
    // The synchronous notification runs the slider's callback before setValue returns, so the
    // preview is in the model by the next line.
    correction.amountSlider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (movedNotes(), "0 1 2 3 4 5 6 7") << "every note is previewed";
    EXPECT_EQ (document.model().getHistory().size(), steps) << "a preview records nothing";

    click (correction.okButton);
    EXPECT_FALSE (correction.isVisible());
    ASSERT_EQ (document.model().getHistory().size(), steps + 1);
    const auto& step = document.model().getHistory().back();
    EXPECT_EQ (document.model().editKindName (step.records.front().kind, false), "Auto Pitch Correct");

    for (size_t i = 0; i < std::size (detunedMelody); ++i)
    {
        // One semitone is 100 cents. The second note, sung at 61.2, has to rise by 80 cents to D
        // at 62, because C# is not in C major.
        const auto cents = 100.0f * (measuredPitch (detuned(), detuned().notes[i]) - detunedMelody[i].nearestInCMajor);
        EXPECT_LT (std::abs (cents), 10.0f) << "note " << i << " sung at " << detunedMelody[i].sung;
    }
    EXPECT_EQ (document.model().findSource (document.leadSource)->pitch.values(), leadPitch) << "unselected notes stay";

    document.editor->undo (1);
    EXPECT_EQ (detuned().pitch.values(), originalPitch) << "one undo brings the sung notes back";
}

TEST_F (AutoPitchCorrection, WithoutAScaleTheNearestSemitoneIsTheTarget)
{
    selectDetunedNotes();
    panel.showAutoPitchCorrectPanel();
    EXPECT_EQ (correction.snapToScaleToggle.getButtonText(), "Snap To Scale");
    EXPECT_FALSE (correction.snapToScaleToggle.isEnabled());

    correction.amountSlider.setValue (100.0, juce::sendNotificationSync);
    // The same second note now falls by 20 cents to 61, as all twelve semitones are allowed.
    const auto cents = 100.0f * (measuredPitch (detuned(), detuned().notes[1]) - 61.0f);
    EXPECT_LT (std::abs (cents), 10.0f) << "61.2 goes to C#, not D";
    correction.cancel();
}

TEST_F (AutoPitchCorrection, CancelEscapeAndContextChangesRestoreTheExactNotes)
{
    chooseCMajor();
    selectDetunedNotes();
    const auto steps = document.model().getHistory().size();

    struct Case { const char* what; std::function<void()> leave; };
    // Each way of leaving must give the same result, so the loop applies one set of checks to all
    // four.
    const Case cases[] = {
        { "Cancel", [this] { click (correction.cancelButton); } },
        { "Escape", [this] { EXPECT_TRUE (correction.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "mode change", [this] { panel.setEditMode (TrackPanel::timingMode, false); panel.setEditMode (0, false); } },
        { "undo", [this] { document.editor->undo (1); } },
    };

    for (const auto& c : cases)
    {
        panel.showAutoPitchCorrectPanel();
        correction.amountSlider.setValue (70.0, juce::sendNotificationSync);
        // Makes sure there is a preview to take back; otherwise the checks after leaving would
        // prove nothing.
        ASSERT_NE (movedNotes(), "") << c.what;

        c.leave();
        EXPECT_FALSE (correction.isVisible()) << c.what;
        // Compares every frame for equality, with no tolerance, so the old values must be put back
        // and not recalculated.
        EXPECT_EQ (detuned().pitch.values(), originalPitch) << c.what;
        EXPECT_EQ (detuned().dirtyFirstFrame, -1) << c.what << ": no pending edit left for the renderer";
        EXPECT_EQ (document.model().getHistory().size(), steps) << c.what;
    }

    // Return is OK.
    panel.showAutoPitchCorrectPanel();
    correction.amountSlider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_TRUE (correction.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (document.model().getHistory().size(), steps + 1);
}

TEST_F (AutoPitchCorrection, NotesAndMinimumLengthChooseWhichNotesMove)
{
    selectDetunedNotes();
    panel.showAutoPitchCorrectPanel();

    // Notes p % corrects notes at least 0.5 - p / 200 semitones off; shorter notes than the minimum stay.
    struct Case { double notes; double minLength; const char* moved; };
    // At 50 % the limit is 0.25 semitones, so note 1, only 0.20 off, stays. At 36 % it is 0.32,
    // which leaves notes 2, 5 and 7 at 0.35, 0.40 and 0.35. At 24 % it is 0.38 and only note 5
    // passes; at 0 % it is 0.5 and none does. In the last case note 5 stays because its 0.15 s is
    // below the minimum of 0.2 s.
    for (const auto& c : { Case { 100.0, 0.0, "0 1 2 3 4 5 6 7" }, Case { 50.0, 0.0, "0 2 3 4 5 6 7" },
                           Case { 36.0, 0.0, "2 5 7" }, Case { 24.0, 0.0, "5" },
                           Case { 0.0, 0.0, "" }, Case { 100.0, 0.2, "0 1 2 3 4 6 7" } })
    {
        correction.notesSlider.setValue (c.notes, juce::dontSendNotification);
        correction.minNoteLengthSlider.setValue (c.minLength, juce::dontSendNotification);
        // A slider notifies only when its value changes. Going silently to 0 first makes the 100
        // below a real change in each round, so the preview is recalculated with the new settings.
        correction.amountSlider.setValue (0.0, juce::dontSendNotification);
        correction.amountSlider.setValue (100.0, juce::sendNotificationSync);
        EXPECT_EQ (movedNotes(), c.moved) << "Notes " << c.notes << " %, minimum " << c.minLength << " s";
    }

    correction.cancel();
}

TEST_F (AutoPitchCorrection, TitleTogglesAndTheMidiOption)
{
    panel.showAutoPitchCorrectPanel();
    EXPECT_EQ (correction.titleLabel.getText(), "Automatic Pitch Correction") << "nothing selected: every note";
    correction.cancel();

    panel.getLassoSelection().selectOnly (panel.getItemIndexByNote().at (detunedClip)[0]);
    panel.showAutoPitchCorrectPanel();
    EXPECT_EQ (correction.titleLabel.getText(), "Automatic Pitch Correction - (1 Selected Note)");

    // The scale option follows the side bar's choice while open.
    chooseCMajor();
    // Gives the track panel the same scale as the side bar, and the open panel's caption then
    // names it.
    panel.setScale (0, 0);
    EXPECT_EQ (correction.snapToScaleToggle.getButtonText(), "Snap To Scale (C - Major)");

    panel.setAutoPitchCorrectionEnabled (true);
    ASSERT_TRUE (correction.snapToMidiToggle.isEnabled());
    click (correction.snapToMidiToggle);
    EXPECT_TRUE (correction.snapToMidiToggle.getToggleState());
    click (correction.snapToScaleToggle);
    EXPECT_TRUE (correction.snapToScaleToggle.getToggleState());
    EXPECT_FALSE (correction.snapToMidiToggle.getToggleState()) << "the two options exclude each other";
    click (correction.snapToScaleToggle);
    EXPECT_FALSE (correction.snapToScaleToggle.getToggleState()) << "both may be off";

    // Switches the MIDI option on again, so that disabling it has something to clear.
    click (correction.snapToMidiToggle);
    panel.setAutoPitchCorrectionEnabled (false);
    EXPECT_FALSE (correction.snapToMidiToggle.isEnabled());
    EXPECT_FALSE (correction.snapToMidiToggle.getToggleState()) << "disabling switches it off";

    // While open the panel takes the mouse: the track panel ignores presses.
    const auto selected = panel.getLassoSelection().getNumSelected();
    // Calls the handler directly, as a press on the track panel would; the selection made earlier
    // must keep its size.
    panel.mouseDown (mouseEvent (panel));
    EXPECT_EQ (panel.getLassoSelection().getNumSelected(), selected);
    correction.cancel();
}
