/*
 * Tests the harmonizer panel's rows of voices from the mouse down to the published settings. Edits
 * go in through synthetic mouse events, menu results or direct calls, and each test then compares
 * the widgets, the settings published for the renderer and the edit history. Undo and redo go
 * through the editor, which has to find the right row even after rows were deleted and put back.
 * Further tests cover solo and mute, text colours, the pixel layout and the binary state block.
 */
#include "model/DocumentModel.h"
#include "model/EditRecord.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/VoicePanel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Builds a left-button event whose position and press point are both in the target's own
    // coordinates. The target is also named as the originator, so no conversion between components
    // is involved.
    juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, juce::Point<float> downAt, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, downAt, now, 1, dragged };
    }

    // Calls the mouse handlers directly, so the click has been handled when this returns. The
    // button is not touched after mouseUp, because handling the click may delete it.
    void click (juce::Component& button)
    {
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        button.mouseDown (mouseAt (button, centre, centre, false));
        button.mouseUp (mouseAt (button, centre, centre, false));
    }

    /** Presses the slider at its current value, drags it through a middle value to the target and
        releases it, as the mouse would. */
    void dragSlider (juce::Slider& slider, double target)
    {
        // Positions come from the slider's own mapping of values to pixels, so the slider must
        // have been laid out with a real width first.
        const auto y = static_cast<float> (slider.getHeight()) / 2.0f;
        const juce::Point<float> from (slider.getPositionOfValue (slider.getValue()), y);
        const juce::Point<float> to (slider.getPositionOfValue (target), y);
        slider.mouseDown (mouseAt (slider, from, from, false));
        // Both drag events keep the original press point, as the events of one real gesture do.
        slider.mouseDrag (mouseAt (slider, (from + to) / 2.0f, from, true));
        slider.mouseDrag (mouseAt (slider, to, from, true));
        slider.mouseUp (mouseAt (slider, to, from, true));
    }

    // Holds a complete editor with its harmonizer panel and offers short ways to read the rows,
    // the published settings and the latest history step.
    class HarmonizerPanelFixture : public ::testing::Test
    {
    protected:
        HarmonizerPanelFixture()
        {
            // Gives the rows a width to lay their sliders out in, which dragSlider depends on.
            panel.setSize (1000, 300);
        }

        // The row must exist: the expectation only reports a missing one, and the reference is
        // formed regardless.
        VoicePanel& row (int index) const
        {
            auto* voice = panel.getVoicePanel (index);
            EXPECT_NE (voice, nullptr);
            return *voice;
        }

        // Returns a copy, so values read before an edit can be compared with those after it.
        std::vector<VoiceSettings> published() const   { return *panel.voiceSettings(); }

        size_t historySize() const   { return editor.getSession().model.getHistory().size(); }

        // The history index is that of the last applied step, counted from 0: with two steps
        // applied it is 1. After an undo this therefore gives the step before the undone one. At
        // least one step must be applied.
        const EditRecord& lastRecord() const
        {
            return editor.getSession().model.getHistory()[static_cast<size_t> (editor.getSession().model.getHistoryIndex())].records.front();
        }

        juce::String lastStepName() const   { return editor.getSession().model.editKindName (lastRecord().kind, false); }

        // Declared first, so JUCE is running before the editor is built and shuts down only after
        // the editor is gone.
        juce::ScopedJuceInitialiser_GUI juce;
        MainComponent editor;
        HarmonizerPanel& panel { *editor.getHarmonizerPanel() };
    };
}

TEST_F (HarmonizerPanelFixture, SliderDragsRecordOneStepEachThatUndoAndRedoApply)
{
    // Two voices, so that edits to row 1 can be shown to leave row 0 alone.
    panel.addVoice (true);
    panel.addVoice (true);
    panel.resized();

    struct Case
    {
        VoicePanel::ValueType type;
        double target;
        const char* stepName;
        // A pointer to the member lets one loop check whichever setting the case's slider
        // controls.
        float VoiceSettings::*field;
    };

    const Case cases[] = { { VoicePanel::volumeType, 80.0, "Harmony Voice Volume", &VoiceSettings::volume },
                           { VoicePanel::panType, -40.0, "Harmony Voice Pan", &VoiceSettings::pan },
                           { VoicePanel::pitchType, 4.0, "Harmony Voice Pitch", &VoiceSettings::pitch },
                           { VoicePanel::formantsType, -3.0, "Harmony Voice Formants", &VoiceSettings::formants },
                           { VoicePanel::phaseType, 1.5, "Harmony Voice Phase", &VoiceSettings::phase } };

    for (const auto& c : cases)
    {
        auto& voice = row (1);
        auto& slider = voice.slider (c.type);
        const auto before = published()[1].*c.field;
        const auto steps = historySize();

        dragSlider (slider, c.target);

        const auto after = static_cast<float> (slider.getValue());
        ASSERT_EQ (historySize(), steps + 1) << c.stepName << ": one step at the end of the drag, none during it";
        // The drag lands on a pixel and the slider snaps to its interval, so the value may miss
        // the target slightly. The exact comparisons below use the value reached, not the target.
        EXPECT_NEAR (after, c.target, slider.getInterval()) << c.stepName;
        EXPECT_EQ (lastStepName(), c.stepName);
        // The record kinds for the sliders run parallel to ValueType, starting at 16, so the two
        // enumerations must keep the same order.
        EXPECT_EQ (static_cast<int> (lastRecord().kind), 16 + static_cast<int> (c.type));
        EXPECT_EQ (lastRecord().voiceRow(), 1);
        EXPECT_EQ (lastRecord().valueBefore(), before);
        EXPECT_EQ (lastRecord().valueAfter(), after);
        EXPECT_EQ (published()[1].*c.field, after) << c.stepName << ": the renderer hears the drag";

        editor.undo (1);
        EXPECT_EQ (published()[1].*c.field, before) << c.stepName << " undone";
        EXPECT_EQ (slider.getValue(), before);
        // A freshly built VoicePanel supplies the default to compare with, since row 0 was never
        // edited.
        EXPECT_EQ (published()[0].*c.field, VoicePanel (panel).values().*c.field) << "the other row keeps its value";

        editor.redo (1);
        EXPECT_EQ (published()[1].*c.field, after) << c.stepName << " redone";
        EXPECT_EQ (voice.lastValues[static_cast<size_t> (c.type)], after) << "the next drag records from the redone value";
    }
}

TEST_F (HarmonizerPanelFixture, ADeletedVoiceComesBackAtItsOwnRow)
{
    for (int i = 0; i < 3; ++i)
        panel.addVoice (true);

    // The fields are volume, pan, pitch, formants, phase, solo and mute. Every voice has its own
    // pitch, which identifies it when rows move.
    const VoiceSettings values[] = { { 10.0f, -20.0f, 3.0f, 1.0f, 0.5f, false, false },
                                     { 70.0f, 40.0f, 7.0f, -2.0f, 1.0f, false, true },
                                     { 90.0f, 0.0f, -5.0f, 0.0f, 2.0f, false, false } };
    for (int i = 0; i < 3; ++i)
        row (i).setValues (values[i]);

    // A later edit of the third voice: its record names row 2.
    row (2).intervalMenuResult (12 + 13);
    ASSERT_EQ (lastRecord().voiceRow(), 2);

    ASSERT_NE (panel.getMinusButton (1), nullptr);
    click (*panel.getMinusButton (1));
    ASSERT_EQ (panel.getNumVoices(), 2);
    EXPECT_EQ (lastStepName(), "Delete Harmony Voice");
    EXPECT_EQ (published()[1].pitch, 12.0f) << "the third voice moved up to row 1";
    EXPECT_EQ (panel.getMinusButton (1)->voiceIndex, 1) << "delete buttons are renumbered";

    editor.undo (1);
    ASSERT_EQ (panel.getNumVoices(), 3);
    // The five slider values return as they were, but the voice was muted when deleted and comes
    // back unmuted.
    const auto restored = published()[1];
    EXPECT_EQ (restored.volume, 70.0f);
    EXPECT_EQ (restored.pan, 40.0f);
    EXPECT_EQ (restored.pitch, 7.0f);
    EXPECT_EQ (restored.formants, -2.0f);
    EXPECT_EQ (restored.phase, 1.0f);
    EXPECT_FALSE (restored.mute) << "restored unmuted";
    EXPECT_FALSE (restored.solo);
    EXPECT_EQ (published()[2].pitch, 12.0f) << "the third voice is at row 2 again";

    // The older record of row 2 still finds its own voice.
    editor.undo (1);
    // -5 is the pitch setValues gave the third voice before the menu set it to 12. The 7 at row 1
    // shows that the restored voice was not touched by mistake.
    EXPECT_EQ (published()[2].pitch, -5.0f);
    EXPECT_EQ (published()[1].pitch, 7.0f);

    // Reapplies the interval change at row 2 and then the deletion of row 1, in that order, which
    // leaves pitches 3 and 12.
    editor.redo (2);
    ASSERT_EQ (panel.getNumVoices(), 2) << "redo deletes the same row again";
    EXPECT_EQ (published()[0].pitch, 3.0f);
    EXPECT_EQ (published()[1].pitch, 12.0f);
    // The session's atomic count has to follow the number of rows through undo and redo as well as
    // through direct edits.
    EXPECT_EQ (editor.getSession().harmonyVoiceCount.load(), 2);
}

TEST_F (HarmonizerPanelFixture, NewVoicesUndoAndRedoAtTheEnd)
{
    panel.addVoice (true);
    EXPECT_EQ (lastStepName(), "New Harmony Voice");
    EXPECT_EQ (lastRecord().voiceRow(), 0);
    panel.addVoice (true);
    EXPECT_EQ (lastRecord().voiceRow(), 1);
    EXPECT_EQ (editor.getSession().harmonyVoiceCount.load(), 2);

    const auto defaults = published()[1];
    EXPECT_EQ (defaults.volume, 50.0f);
    EXPECT_EQ (defaults.pitch, 0.0f);

    editor.undo (2);
    EXPECT_EQ (panel.getNumVoices(), 0);
    EXPECT_EQ (editor.getSession().harmonyVoiceCount.load(), 0);
    EXPECT_TRUE (published().empty());
    editor.undo (1);
    EXPECT_EQ (panel.getNumVoices(), 0) << "nothing to undo, nothing removed";

    editor.redo (2);
    EXPECT_EQ (panel.getNumVoices(), 2);
    panel.buttonClicked (nullptr);
    EXPECT_EQ (panel.getNumVoices(), 1) << "no button: the last row goes without a record";
    // The index still names the second redone step, so the removal above added nothing to the
    // history.
    EXPECT_EQ (editor.getSession().model.getHistoryIndex(), 1);
}

TEST_F (HarmonizerPanelFixture, IntervalMenuSetsThePitchAndDismissingRecordsNothing)
{
    // Passing false adds the row without a history step, so the counts below concern the menu
    // alone.
    panel.addVoice (false);
    const auto steps = historySize();

    // A JUCE popup menu returns 0 when dismissed, which is why the item ids start at 1 (for -12)
    // and an interval of 0 has id 13.
    row (0).intervalMenuResult (0);
    EXPECT_EQ (historySize(), steps);

    row (0).intervalMenuResult (7 + 13);
    EXPECT_EQ (row (0).pitchSlider.getValue(), 7.0);
    ASSERT_EQ (historySize(), steps + 1);
    EXPECT_EQ (lastStepName(), "Harmony Voice Pitch");
    EXPECT_EQ (lastRecord().valueBefore(), 0.0f);
    EXPECT_EQ (lastRecord().valueAfter(), 7.0f);
    EXPECT_EQ (published()[0].pitch, 7.0f);

    // Items from +12 st down to -12 st, ids n + 13.
    const auto& menu = row (0).intervalMenu;
    juce::PopupMenu::MenuItemIterator items (menu);
    std::vector<std::pair<int, juce::String>> seen;
    while (items.next())
        seen.emplace_back (items.getItem().itemID, items.getItem().text);
    // Position i holds id 25 - i, so the middle entry, position 12, is id 13 with an interval of
    // 0.
    ASSERT_EQ (seen.size(), 25u);
    EXPECT_EQ (seen.front(), std::make_pair (25, juce::String ("+12 st")));
    EXPECT_EQ (seen[12], std::make_pair (13, juce::String ("+0 st")));
    EXPECT_EQ (seen.back(), std::make_pair (1, juce::String ("-12 st")));
}

TEST_F (HarmonizerPanelFixture, SoloMutesTheOthersAndUnsoloUnmutesThem)
{
    for (int i = 0; i < 3; ++i)
        panel.addVoice (false);
    panel.resized();

    // Writes two characters for each voice, S if soloed and M if muted, with a dash for off. "-M
    // S- -M" means the middle voice is soloed and its neighbours are muted.
    const auto flags = [this] {
        juce::String s;
        for (const auto& v : published())
            s << (v.solo ? "S" : "-") << (v.mute ? "M" : "-") << " ";
        return s.trim();
    };

    click (row (1).soloButton);
    EXPECT_EQ (flags(), "-M S- -M");
    // Soloing another row moves the solo: row 1 loses its own and becomes muted like row 0.
    // Clicking the same button again clears solo and mute on all three rows.
    click (row (2).soloButton);
    EXPECT_EQ (flags(), "-M -M S-");
    click (row (2).soloButton);
    EXPECT_EQ (flags(), "-- -- --");
    click (row (0).muteButton);
    EXPECT_EQ (flags(), "-M -- --") << "mute alone reaches the renderer too";
    EXPECT_EQ (editor.getSession().model.getHistory().size(), 0u) << "mute and solo are not recorded";

    // The clicked button of the last row goes with its row while its click is handled.
    click (*panel.getMinusButton (2));
    EXPECT_EQ (panel.getNumVoices(), 2);
    EXPECT_EQ (panel.getMinusButton (2), nullptr);
}

TEST_F (HarmonizerPanelFixture, TextBoxColoursFollowTheValue)
{
    // The argument is a proportion of the colour range: 0 gives blue, 1 gives red and the middle a
    // neutral grey.
    EXPECT_EQ (VoicePanel::valueColour (0.5).getARGB(), 0xffd2d2d2u);
    EXPECT_EQ (VoicePanel::valueColour (1.0).getARGB(), juce::Colour (255, 76, 76).getARGB());
    EXPECT_EQ (VoicePanel::valueColour (0.0).getARGB(), juce::Colour (76, 76, 255).getARGB());

    panel.addVoice (false);
    auto& voice = row (0);
    const auto textColour = [] (juce::Slider& s) { return s.findColour (juce::Slider::textBoxTextColourId).getARGB(); };
    EXPECT_EQ (textColour (voice.pitchSlider), 0xffd2d2d2u);
    EXPECT_EQ (textColour (voice.phaseSlider), 0xffd2d2d2u) << "phase 0 is the middle of its colour range";

    // A pitch above zero must lean towards red and formants below zero towards blue. The channels
    // are compared and not exact colours, so the blend itself may change.
    voice.setValues ({ 50.0f, 0.0f, 6.0f, -6.0f, 1.0f, false, false });
    const auto reddish = juce::Colour (textColour (voice.pitchSlider));
    const auto bluish = juce::Colour (textColour (voice.formantsSlider));
    EXPECT_GT (reddish.getRed(), reddish.getBlue());
    EXPECT_GT (bluish.getBlue(), bluish.getRed());
    EXPECT_GT (juce::Colour (textColour (voice.phaseSlider)).getRed(), juce::Colour (textColour (voice.phaseSlider)).getBlue());
}

TEST_F (HarmonizerPanelFixture, HeightAndLayoutFollowTheRows)
{
    editor.setSize (1000, 600);
    editor.getHarmonizerViewport().setBounds (0, 0, 800, 200);

    struct Case { int rows; int expected; };
    // With no rows the panel fills the viewport's height of 200. Ten rows need 30 + 10 * 46 + 44 =
    // 534, which exceeds it.
    for (const auto c : { Case { 0, 200 }, Case { 10, 534 } })
    {
        // Adds only the missing rows, so the second case builds on the panel left by the first.
        while (panel.getNumVoices() < c.rows)
            panel.addVoice (false);

        panel.updateHeight();
        EXPECT_EQ (panel.getHeight(), std::max (200, c.expected)) << c.rows << " rows";
        EXPECT_EQ (panel.getWidth(), 800);
    }

    // Row k at (40, 30 + 46 k, W - 52, 36), its delete button beside it, the add button below.
    EXPECT_EQ (row (3).getBounds(), juce::Rectangle<int> (40, 30 + 3 * 46, 748, 36));
    EXPECT_EQ (panel.getMinusButton (3)->getBounds(), juce::Rectangle<int> (8, 30 + 3 * 46 + 8, 22, 22));
    EXPECT_EQ (panel.addButton.getBounds(), juce::Rectangle<int> (8, 30 + 10 * 46 + 8, 22, 22));

    // Header labels: a = 748, c = 673, L = 135, G = -2.
    EXPECT_EQ (panel.volumeLabel.getBounds(), juce::Rectangle<int> (70, 10, 135, 18));
    // Neighbouring labels are L + G = 135 - 2 = 133 apart. Formants sits after the pitch column,
    // whose interval button shifts it by a further 16, from 70 to 86.
    EXPECT_EQ (panel.formantsLabel.getBounds(), juce::Rectangle<int> (86 + 3 * 133, 10, 135, 18));

    // Row sliders: w = 748, s = 589, S = 118, g = 15.
    auto& voice = row (0);
    EXPECT_EQ (voice.volumeSlider.getBounds(), juce::Rectangle<int> (60, 10, 118, 18));
    EXPECT_EQ (voice.pitchSlider.getBounds(), juce::Rectangle<int> (60 + 2 * 133, 10, 118, 18));
    EXPECT_EQ (voice.intervalButton.getBounds(), juce::Rectangle<int> (60 + 2 * 133 + 118 + 2, 10, 18, 18));
    // Sliders are S + g = 118 + 15 = 133 apart. Those after pitch start from 78 instead of 60,
    // making room for the 18-pixel interval button, so phase begins at 78 + 532 = 610.
    EXPECT_EQ (voice.phaseSlider.getBounds(), juce::Rectangle<int> (78 + 4 * 133, 10, 118, 18));
}

TEST_F (HarmonizerPanelFixture, StateBlockRecreatesTheRowsWithoutHistory)
{
    // The block is a row count followed, for each voice, by five floats and one byte each for solo
    // and mute. Two voices take 4 + 2 * 22 = 48 bytes.
    juce::MemoryOutputStream out;
    out.writeInt (2);
    for (const auto& v : { VoiceSettings { 30.0f, -50.0f, 4.0f, 2.0f, 0.25f, true, false },
                           VoiceSettings { 60.0f, 25.0f, -7.0f, 0.0f, 3.0f, false, true } })
    {
        for (auto f : { v.volume, v.pan, v.pitch, v.formants, v.phase })
            out.writeFloat (f);
        out.writeBool (v.solo);
        out.writeBool (v.mute);
    }

    // A row already exists, so ending with two rows and not three shows that reading replaces the
    // rows.
    panel.addVoice (false);
    // The stream reads the buffer in place without copying it, so the output stream must stay
    // alive and unchanged meanwhile.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    EXPECT_EQ (panel.readState (in), 2);
    ASSERT_EQ (panel.getNumVoices(), 2);
    EXPECT_EQ (editor.getSession().model.getHistory().size(), 0u);
    EXPECT_EQ (editor.getSession().harmonyVoiceCount.load(), 2);
    EXPECT_EQ (published()[0].pan, -50.0f);
    EXPECT_TRUE (published()[0].solo);
    EXPECT_TRUE (published()[1].mute);
    // Loading must also set the last values, since the next drag takes its "before" value from
    // them.
    EXPECT_EQ (row (1).lastValues[VoicePanel::pitchType], -7.0f);

    juce::MemoryOutputStream written;
    panel.writeState (written);
    EXPECT_EQ (written.getMemoryBlock(), out.getMemoryBlock()) << "what was read is written back unchanged";

    // A hostile count and a value that is not finite leave the rows as they are.
    for (const auto& damaged : { std::vector<int32_t> { 0x7fffffff }, std::vector<int32_t> { 1, 0x7fc00000 } })
    {
        // The first block claims 2147483647 rows with only 24 bytes behind the count. The second
        // claims one row whose volume has the bit pattern of a NaN.
        juce::MemoryOutputStream bad;
        for (auto word : damaged)
            bad.writeInt (word);
        // These 24 bytes exceed the 18 that the second block's voice still needs after its volume,
        // so it is refused for the value and not for running out of data.
        for (int i = 0; i < 6; ++i)
            bad.writeInt (0);
        juce::MemoryInputStream badIn (bad.getData(), bad.getDataSize(), false);
        EXPECT_EQ (panel.readState (badIn), -1);
        EXPECT_EQ (panel.getNumVoices(), 2);
    }
}
