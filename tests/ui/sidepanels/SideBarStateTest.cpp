/*
 * Pins down the state block a side bar writes and reads: its default bytes, a full round trip into
 * a second side bar, and the refusal of damaged or shortened input. blockOf turns a bar into bytes
 * and read feeds bytes back, so a whole state can be compared in one step. putInt damages a good
 * block at a fixed offset, which is valid for the default layout alone. A change of the format
 * therefore has to update the golden file, the size of 96 and the offsets together.
 */
#include "SideBarFixture.h"
#include "support/ComponentLookup.h"

#include "persistence/MidiReference.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    // Two bars can be compared through their blocks, since equal blocks mean that everything the
    // state stores is equal.
    juce::MemoryBlock blockOf (const SideBar& bar)
    {
        juce::MemoryOutputStream out;
        bar.writeState (out);
        return out.getMemoryBlock();
    }

    bool read (SideBar& bar, const juce::MemoryBlock& block)
    {
        // The stream reads the caller's bytes in place, without a copy, so the block has to
        // outlive the call. A temporary passed as the argument does.
        juce::MemoryInputStream in (block, false);
        return bar.readState (in);
    }

    // Overwrites four bytes and leaves the size as it is, so every later field keeps its place.
    // The value is stored little-endian, the order JUCE streams use for integers.
    void putInt (juce::MemoryBlock& block, size_t offset, int32_t value)
    {
        const auto v = juce::ByteOrder::swapIfBigEndian (static_cast<uint32_t> (value));
        block.copyFrom (&v, static_cast<int> (offset), sizeof (v));
    }

    // Offsets in the default block: two bools, "4/4", "120.00", the grid id ...
    constexpr size_t gridOffset = 13, noteIdOffset = 22, scaleIdOffset = 26, candidateCountOffset = 38;
    // A text takes its characters and a closing zero byte, so the grid id starts at 2 + 4 + 7 =
    // 13. The offsets shift with the content: a beat of "12/8" would move all of them by one, and
    // stored scale candidates would push the track count further back.
    constexpr size_t trackCountOffset = 79;
}

class SideBarState : public SideBarFixture {};

// The same file serves all three run modes, so the default block must not depend on the mode. A
// failure here means that blocks stored earlier may no longer match what the side bar writes.
TEST_F (SideBarState, DefaultBlockIsTheNinetySixByteGoldenFile)
{
    for (const auto mode : { RunMode::standalone, RunMode::plugin, RunMode::ara })
    {
        auto editor = makeEditor (mode);
        const auto block = blockOf (*editor->getSideBar());

        juce::MemoryBlock golden;
        ASSERT_TRUE (juce::File (PELINOR_SIDEBAR_TEST_DATA).getChildFile ("default-side-bar-block.bin").loadFileAsData (golden));
        EXPECT_EQ (block.getSize(), 96u);
        EXPECT_TRUE (block == golden) << "mode " << int (mode);
    }
}

TEST_F (SideBarState, EveryOptionRoundTrips)
{
    auto writer = makeEditor (RunMode::plugin);
    auto& w = *writer->getSideBar();
    // The controls are set without notification, so their listeners do not run. The values reach
    // the block because writeState collects them, not because a callback passed them on.
    child<juce::ToggleButton> (w, "timeToggle").setToggleState (true, juce::dontSendNotification);
    child<juce::ToggleButton> (w, "useDawTempoToggle").setToggleState (false, juce::dontSendNotification);
    child<juce::Label> (w, "beatValueLabel").setText ("6/8", juce::dontSendNotification);
    child<juce::Label> (w, "tempoValueLabel").setText ("87.25", juce::dontSendNotification);
    child<juce::ComboBox> (w, "gridComboBox").setSelectedId (5, juce::dontSendNotification);
    child<juce::ToggleButton> (w, "scaleToggle").setToggleState (true, juce::dontSendNotification);
    child<juce::Label> (w, "referenceValueLabel").setText ("432", juce::dontSendNotification);
    w.setScale (7, 1, false);
    w.setDetectedScales ({ { 7, 1, 0.9f }, { 2, 0, 0.4f } });
    MidiImportInfo reference;
    reference.fileName = "ref.mid";
    reference.path = "/somewhere/ref.mid";
    reference.tempo = 96.0;
    reference.numerator = 3;
    // The second track has no name but does have a note. It must survive in the data although the
    // track box gives it no item.
    reference.tracks = { { "Lead", { { 0.5f, 0.25f, 64, 0.8f }, { 1.0f, 0.5f, 67, 0.6f } } }, { {}, { { 2.0f, 1.0f, 60, 1.0f } } } };
    writer->getSession().getMidiReferenceData().install (reference);
    child<juce::ToggleButton> (w, "showMidiReferenceToggle").setToggleState (true, juce::dontSendNotification);
    w.updateMidiReferenceControls();
    child<juce::ComboBox> (w, "midiTrackComboBox").addItem ("Lead", 1);
    child<juce::ComboBox> (w, "midiTrackComboBox").setSelectedId (1, juce::dontSendNotification);
    child<juce::Slider> (w, "transposeSlider").setValue (-12.0, juce::dontSendNotification);
    child<juce::ComboBox> (w, "doubleClickSnapComboBox").setSelectedId (3, juce::dontSendNotification);
    // These four go into the session's render parameters and not through the sliders, so the
    // reader's slider can show 64 only if reading also updates the controls.
    writer->getSession().renderParameters.setMainPitchShift (1.5);
    writer->getSession().renderParameters.setMainFormantShift (-2.3);
    writer->getSession().renderParameters.setMainVolume (64.0);
    writer->getSession().renderParameters.setMainPan (-40.0);

    // Into a side bar that already holds another reference: its tracks are replaced.
    auto reader = makeEditor (RunMode::plugin);
    auto& r = *reader->getSideBar();
    MidiImportInfo old;
    old.fileName = "old.mid";
    // Three old tracks against two in the block: tracks that were appended or left over would show
    // up in the comparison of the track lists.
    old.tracks = { { "Old", {} }, { "Older", {} }, { "Oldest", {} } };
    reader->getSession().getMidiReferenceData().install (old);
    ASSERT_TRUE (read (r, blockOf (w)));

    EXPECT_TRUE (child<juce::ToggleButton> (r, "timeToggle").getToggleState());
    EXPECT_FALSE (child<juce::ToggleButton> (r, "beatsToggle").getToggleState());
    EXPECT_FALSE (child<juce::ToggleButton> (r, "useDawTempoToggle").getToggleState());
    EXPECT_EQ (child<juce::Label> (r, "beatValueLabel").getText(), "6/8");
    EXPECT_EQ (child<juce::Label> (r, "tempoValueLabel").getText(), "87.25");
    EXPECT_EQ (child<juce::ComboBox> (r, "gridComboBox").getSelectedId(), 5);
    EXPECT_TRUE (child<juce::ToggleButton> (r, "scaleToggle").getToggleState());
    EXPECT_EQ (child<juce::Label> (r, "referenceValueLabel").getText(), "432");
    // The text of the label alone is not enough: reading must also pass the frequency on to the
    // model.
    EXPECT_EQ (reader->getSession().model.getReferenceFrequency(), 432.0f);
    EXPECT_EQ (r.selectedScale(), std::make_pair (7, 1));
    ASSERT_EQ (r.detectedScaleCandidates().size(), 2u);
    EXPECT_EQ (r.detectedScaleCandidates()[1].tonic, 2);
    EXPECT_EQ (r.detectedScaleCandidates()[1].score, 0.4f);
    // The detected key is not set separately here. It agrees with the first candidate, tonic 7
    // with score 0.9.
    EXPECT_EQ (r.detectedKey().first, 7);
    EXPECT_TRUE (child<juce::TextButton> (r, "showDetectedScalesButton").isEnabled());
    EXPECT_EQ (r.doubleClickSnapChoice(), 3);
    EXPECT_FLOAT_EQ (static_cast<float> (reader->getSession().renderParameters.mainVoiceValues().pitchShift), 1.5f);
    // -2.3 has no exact binary form, so it is compared with a float's tolerance. 64 and -40 are
    // exact and can be compared directly.
    EXPECT_FLOAT_EQ (static_cast<float> (reader->getSession().renderParameters.mainVoiceValues().formantShift), -2.3f);
    EXPECT_EQ (reader->getSession().renderParameters.mainVoiceValues().volume, 64.0);
    EXPECT_EQ (reader->getSession().renderParameters.mainVoiceValues().pan, -40.0);
    EXPECT_EQ (child<juce::Slider> (r, "mainVolumeSlider").getValue(), 64.0) << "the slider shows the restored value";
    const auto& restored = reader->getSession().getMidiReferenceData();
    EXPECT_EQ (restored.getInfo().fileName, "ref.mid");
    EXPECT_EQ (restored.getInfo().tempo, 96.0);
    EXPECT_EQ (restored.getInfo().numerator, 3);
    EXPECT_EQ (restored.getInfo().tracks, reference.tracks);
    EXPECT_TRUE (restored.getInfo().path.isEmpty()) << "the path is not stored";
    // Track ids count from 1, as the combo box items do, because JUCE reserves item id 0 for
    // "nothing selected".
    EXPECT_EQ (restored.getSelectedTrackId(), 1) << "the painted reference follows the block";
    EXPECT_TRUE (restored.isShown());
    EXPECT_EQ (restored.midiReferenceTranspose(), -12.0);
    EXPECT_TRUE (child<juce::Label> (r, "midiReferenceNameLabel").getTooltip().isEmpty());
    EXPECT_EQ (child<juce::ComboBox> (r, "midiTrackComboBox").getNumItems(), 1) << "a track without a name keeps no item";
    EXPECT_EQ (child<juce::ComboBox> (r, "midiTrackComboBox").getSelectedId(), 1);
    EXPECT_TRUE (child<juce::ToggleButton> (r, "showMidiReferenceToggle").getToggleState());
    EXPECT_EQ (child<juce::Slider> (r, "transposeSlider").getValue(), -12.0);
    EXPECT_EQ (child<juce::TextButton> (r, "midiReferenceOpenButton").getButtonText(), "Remove");
    // The button text is built from the restored reference: numerator 3 and tempo 96.0 come from
    // the block's data, the 4 is the denominator the test left at its default.
    EXPECT_EQ (child<juce::TextButton> (r, "applyMidiReferenceTempoButton").getButtonText(), "Use 3/4 Beat and 96.00 BPM");
    EXPECT_TRUE (blockOf (r) == blockOf (w)) << "a second write gives the same block";

    // The panel follows what was read.
    EXPECT_FALSE (reader->getTrackPanel()->getBeatGridSettings().showBeats);
    // The expected grid and tempo are the writer's choices, 5 and 87.25. The reference's own tempo
    // of 96 must not take over the grid by being loaded.
    EXPECT_EQ (reader->getTrackPanel()->getBeatGridSettings().gridDivision, 5);
    EXPECT_EQ (reader->getTrackPanel()->getBeatGridSettings().tempo, 87.25);

    // An edit after the read has to start its history record at 64. A start value remembered from
    // before the read would make undo return to the wrong volume.
    typeIntoSlider (child<juce::Slider> (r, "mainVolumeSlider"), "30");
    EXPECT_EQ (reader->getSession().model.getHistory().back().records.front().rangeStart, 64.0f)
        << "the next drag records from the restored value";
}

// Reads a bar's own default block back, so the controls pass through the restoring code with no
// reference present. That code must not enable them.
TEST_F (SideBarState, EmptyReferenceLeavesItsControlsDisabled)
{
    auto editor = makeEditor (RunMode::plugin);
    auto& bar = *editor->getSideBar();
    ASSERT_TRUE (read (bar, blockOf (bar)));

    EXPECT_EQ (child<juce::Label> (bar, "midiReferenceNameLabel").getText(), "-");
    EXPECT_EQ (child<juce::TextButton> (bar, "midiReferenceOpenButton").getButtonText(), "Open");
    // The element type is spelled out because the pointers are of different component classes,
    // from which no common type could be deduced.
    for (const auto* c : std::initializer_list<const juce::Component*> { &child<juce::Label> (bar, "midiTrackLabel"), &child<juce::ComboBox> (bar, "midiTrackComboBox"),
                                                                         &child<juce::ToggleButton> (bar, "showMidiReferenceToggle"), &child<juce::Slider> (bar, "transposeSlider"),
                                                                         &child<juce::TextButton> (bar, "applyMidiReferenceTempoButton") })
        EXPECT_FALSE (c->isEnabled());
}

TEST_F (SideBarState, DamagedBlocksAreRefusedWithoutChangingTheSideBar)
{
    auto editor = makeEditor (RunMode::plugin);
    auto& bar = *editor->getSideBar();
    // A value other than the default makes a bar that was reset by a failed read differ from the
    // one before it.
    editor->getSession().renderParameters.setMainPitchShift (2.0);
    const auto before = blockOf (bar);
    // The changed pitch shift must not alter the size, or the default offsets would no longer
    // point at the intended fields.
    ASSERT_EQ (before.getSize(), 96u);

    struct Case { const char* what; size_t offset; int32_t value; };
    // Each case spoils one field and keeps the rest valid. The ids lie outside their lists, with 0
    // as the lower edge, and the counts promise far more entries than 96 bytes can hold, so they
    // must be refused before memory is reserved for them.
    const Case cases[] = {
        { "grid id 99", gridOffset, 99 },
        { "key note id 99", noteIdOffset, 99 },
        { "scale id 99", scaleIdOffset, 99 },
        { "scale id 0", scaleIdOffset, 0 },
        { "candidate count 0x7fffffff", candidateCountOffset, 0x7fffffff },
        { "track count 0x7fffffff", trackCountOffset, 0x7fffffff },
    };
    for (const auto& c : cases)
    {
        auto damaged = before;
        putInt (damaged, c.offset, c.value);
        EXPECT_FALSE (read (bar, damaged)) << c.what;
        EXPECT_TRUE (blockOf (bar) == before) << c.what;
        EXPECT_TRUE (bar.detectedScaleCandidates().empty()) << c.what;
    }

    // Every truncation, down to nothing.
    for (size_t length = 0; length < before.getSize(); ++length)
    {
        // Lengths 0 to 95 are tried, so the cut falls inside every field as well as between
        // fields. Each must be refused, as a partly read state is not accepted.
        const juce::MemoryBlock cut (before.getData(), length);
        EXPECT_FALSE (read (bar, cut)) << length << " bytes";
    }
    EXPECT_TRUE (blockOf (bar) == before);
    EXPECT_EQ (editor->getSession().renderParameters.mainVoiceValues().pitchShift, 2.0);

    // A huge count on a stream of unknown length still stops where the data ends.
    auto huge = before;
    putInt (huge, candidateCountOffset, 0x7fffffff);
    // JUCE streams return -1 when their length is not known. The reader then cannot weigh the
    // count against the bytes left and has to notice the end of the data while reading.
    struct UnknownLength : juce::MemoryInputStream
    {
        using juce::MemoryInputStream::MemoryInputStream;
        juce::int64 getTotalLength() override { return -1; }
    } unknown (huge, false);
    EXPECT_FALSE (bar.readState (unknown));
    EXPECT_TRUE (bar.detectedScaleCandidates().empty());
}

// Guards the damage test: if a field moves, this one fails and names the offset, where putInt
// would silently overwrite some other field.
TEST_F (SideBarState, TheOffsetsUsedAboveAreTheDefaultBlocksFields)
{
    auto editor = makeEditor (RunMode::plugin);
    const auto block = blockOf (*editor->getSideBar());
    const auto intAt = [&block] (size_t offset)
    {
        // Reads byte-wise from any address, which is needed because offsets such as 13 are not
        // aligned for an integer.
        return static_cast<int32_t> (juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset));
    };
    EXPECT_EQ (intAt (gridOffset), 1);
    EXPECT_EQ (intAt (noteIdOffset), 1);
    EXPECT_EQ (intAt (scaleIdOffset), 1);
    EXPECT_EQ (intAt (candidateCountOffset), 0);
    EXPECT_EQ (intAt (trackCountOffset), 0);
}
