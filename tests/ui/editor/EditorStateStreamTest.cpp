/*
 * Writes a filled editor's state to memory, reads it into other editors and compares the two
 * sides, then feeds the reader streams that are refused, cut short, given impossible counts or
 * altered by one byte. The tests start from fillEditor, which sets the model, the view values, the
 * side bar and the harmony voices. A stream goes through the session's writeState and readState,
 * either bare or inside a serialization container that can carry further rows after it. The last
 * test saves such streams as seeds for the fuzz run.
 */
#include "EditorFixture.h"
#include "support/ComponentLookup.h"

#include "persistence/MidiReference.h"
#include "persistence/SerializationInputStream.h"
#include "persistence/SerializationOutputStream.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"

namespace
{
    class EditorStateStream : public EditorFixture
    {
    protected:
        /** A small document with every part of the stream set to something not default. */
        void fillEditor (int32_t frames)
        {
            // The index list follows the frame count and ends on the last valid frame: 60 frames
            // give 0, 30 and 59, and 24 frames give 0, 12 and 23.
            const auto sourceId = editor.getSession().addSourceFromResult (
                makeConstantResult (frames, 44100.0, 220.0f, { 0, frames / 2, frames - 1 }), nullptr, {}, {}, false);
            // A failed ASSERT returns from this helper only; the calling test goes on with a
            // partly filled editor.
            ASSERT_TRUE (editor.getSession().model.findSource (sourceId)->isConsistent());
            // Both clips use the same source, so a restored document must hold two clips but one
            // source.
            addClip (sourceId, 0.25, 0.5);
            addClip (sourceId, 1.0, 1.2);
            editor.getSession().setProcessingRegions ({ 0.1f, 0.4f, 1.0f, 2.0f });
            editor.getSession().model.setTempo (93.0);

            auto& v = editor.getSession().stateValues;
            v.mainAudioPath = {};
            v.horizontalZoom = 310.0;
            v.verticalZoom = 42.5;
            v.amplitudeZoom = 7.0;
            v.scrollX = -120;
            v.scrollY = 64;
            v.colourRelativeToNote = false;
            v.amplitudeZoomFitted = true;
            v.linkPlayback = true;
            v.noteView = false;
            v.outputVolume = -3.5;
            v.lastSourceAnalysisValue = 12;
            editor.getSession().cycleEnabled = true;

            auto& c = *editor.getSideBar();
            // The widgets are set without notification, so their listeners do not react while the
            // document is still half built.
            child<juce::ToggleButton> (c, "timeToggle").setToggleState (true, juce::dontSendNotification);
            child<juce::ToggleButton> (c, "useDawTempoToggle").setToggleState (false, juce::dontSendNotification);
            child<juce::Label> (c, "tempoValueLabel").setText ("93.00", juce::dontSendNotification);
            child<juce::ComboBox> (c, "gridComboBox").setSelectedId (3, juce::dontSendNotification);
            c.setDetectedScales ({ { 2, 1, 0.75f }, { 9, 0, 0.5f } });
            MidiImportInfo reference;
            reference.fileName = "ref.mid";
            // One track with a single note and one with nothing in it, so the stream also has to
            // carry an empty track.
            reference.tracks = { { "Lead", { { 0.5f, 0.25f, 64, 0.8f } } }, { {}, {} } };
            editor.getSession().getMidiReferenceData().install (reference);
            c.updateMidiReferenceControls();
            // A combo box can only select the id of an item it holds, so the item is added first.
            child<juce::ComboBox> (c, "midiTrackComboBox").addItem ("Lead", 1);
            child<juce::ComboBox> (c, "midiTrackComboBox").setSelectedId (1, juce::dontSendNotification);
            child<juce::Slider> (c, "transposeSlider").setValue (-12.0, juce::dontSendNotification);
            editor.getSession().renderParameters.setMainPitchShift (1.5);
            editor.getSession().renderParameters.setMainPan (-40.0);

            VoiceSettings third;
            third.pitch = 7.0f;
            third.solo = true;
            editor.getHarmonizerPanel()->publishVoiceSettings ({ VoiceSettings(), third });
            editor.getSession().harmonyVoiceCount = 1;   // differs from the entries on purpose
        }

        // Writes the bare stream without a container. Writing has a side effect: it clears the
        // session's modified flag.
        juce::MemoryBlock stateOf (MainComponent& writer)
        {
            juce::MemoryOutputStream out;
            writer.getSession().writeState (out);
            return out.getMemoryBlock();
        }
    };
}

TEST_F (EditorStateStream, AnotherEditorRestoresEverythingAndTheStreamIsConsumedExactly)
{
    fillEditor (60);
    editor.getSession().setModified (true);

    juce::MemoryOutputStream target;
    {
        // The container lives only in this block, so it is closed before the target's bytes are
        // read.
        SerializationOutputStream out (&target);
        editor.getSession().writeState (out);
        MainComponent::writeTrackChooserRow (nullptr, &editor, out);
        // A marker behind the last row. If a reader took one byte too many or too few, the integer
        // read back would no longer match.
        out.writeInt (0x5eed);
    }
    EXPECT_FALSE (editor.getSession().isModified()) << "writing clears the modified flag";

    MainComponent other;
    // The stream reads the target's memory without copying it, so the target must outlive it and
    // stay unchanged.
    juce::MemoryInputStream source (target.getData(), target.getDataSize(), false);
    SerializationInputStream in (source);
    ASSERT_FALSE (in.isDamaged());
    ASSERT_TRUE (other.getSession().readState (in));
    // The rows have no order of their own: they must be read as they were written, first the
    // state, then this row, then the marker.
    MainComponent::readTrackChooserRow (nullptr, &other, in);
    EXPECT_EQ (in.readInt(), 0x5eed) << "a row written after the stream reads back intact";
    EXPECT_FALSE (other.getSession().stateValues.damaged.load());

    EXPECT_EQ (other.getSession().model.getClips().size(), 2u);
    EXPECT_EQ (other.getSession().model.getSources().size(), 1u);
    EXPECT_EQ (other.getSession().trackRenderers.size(), 2u);
    // Clip ids survive the round trip, so both editors' renderers can be matched by key. The count
    // is asserted first because at() throws for a missing key.
    for (const auto& [clipId, state] : editor.getSession().trackRenderers)
    {
        ASSERT_EQ (other.getSession().trackRenderers.count (clipId), 1u);
        const auto& copy = *other.getSession().trackRenderers.at (clipId);
        EXPECT_EQ (copy.sourceId, state->sourceId);
        EXPECT_EQ (copy.startSample, state->startSample);
        EXPECT_EQ (copy.endSample, state->endSample);
        EXPECT_EQ (copy.sourceOffset, state->sourceOffset);
        EXPECT_EQ (copy.leadInSamples, state->leadInSamples);
    }
    EXPECT_EQ (other.getSession().processingRegionValues(), editor.getSession().processingRegionValues());
    EXPECT_EQ (other.getSession().model.getTempo(), 93.0);

    const auto& v = other.getSession().stateValues;
    EXPECT_EQ (v.horizontalZoom, 310.0);
    EXPECT_EQ (v.verticalZoom, 42.5);
    EXPECT_EQ (v.amplitudeZoom, 7.0);
    EXPECT_EQ (v.scrollX, -120);
    EXPECT_EQ (v.scrollY, 64);
    EXPECT_FALSE (v.colourRelativeToNote);
    EXPECT_TRUE (v.amplitudeZoomFitted);
    EXPECT_TRUE (v.linkPlayback);
    EXPECT_FALSE (v.noteView);
    EXPECT_EQ (v.outputVolume, -3.5);
    EXPECT_EQ (v.lastSourceAnalysisValue, 12);
    EXPECT_TRUE (other.getSession().cycleEnabled.load());
    EXPECT_TRUE (other.getSession().clipsApplied);

    const auto& c = *other.getSideBar();
    EXPECT_TRUE (child<juce::ToggleButton> (c, "timeToggle").getToggleState());
    EXPECT_EQ (child<juce::Label> (c, "tempoValueLabel").getText(), "93.00");
    EXPECT_EQ (child<juce::ComboBox> (c, "gridComboBox").getSelectedId(), 3);
    // Asserted before the second entry is indexed below.
    ASSERT_EQ (c.detectedScaleCandidates().size(), 2u);
    EXPECT_EQ (c.detectedScaleCandidates()[1].tonic, 9);
    EXPECT_EQ (c.detectedScaleCandidates()[1].score, 0.5f);
    EXPECT_EQ (c.midiReferenceInfo().fileName, "ref.mid");
    EXPECT_EQ (c.midiReferenceInfo().tracks, editor.getSideBar()->midiReferenceInfo().tracks);
    EXPECT_EQ (child<juce::ComboBox> (c, "midiTrackComboBox").getSelectedId(), 1);
    EXPECT_EQ (child<juce::Slider> (c, "transposeSlider").getValue(), -12.0);
    EXPECT_EQ (other.getSession().renderParameters.mainVoiceValues().pitchShift, 1.5);
    EXPECT_EQ (other.getSession().renderParameters.mainVoiceValues().pan, -40.0);

    const auto voices = other.getHarmonizerPanel()->voiceSettings();
    ASSERT_EQ (voices->size(), 2u);
    EXPECT_EQ ((*voices)[1].pitch, 7.0f);
    EXPECT_TRUE ((*voices)[1].solo);
    EXPECT_EQ (other.getSession().harmonyVoiceCount.load(), 1) << "a stored voice count below the entries wins over them";

    // Only the sizes are compared: the two editors have different project identifiers, so their
    // bytes cannot be equal.
    EXPECT_EQ (stateOf (other).getSize(), stateOf (editor).getSize()) << "the restored editor writes as much";
}

TEST_F (EditorStateStream, AStoredVoiceCountAboveTheEntriesStopsAtThem)
{
    // Each counted voice gets engines on every lane: a damaged count must not ask for billions.
    fillEditor (24);

    // The document stores two voices. A count of 3 is just above them, the other is the largest a
    // signed 32-bit integer can hold, and both must come back as 2. A count below the entries,
    // such as the 1 set by fillEditor, is kept.
    for (const auto stored : { 3, 0x7fffffff })
    {
        SCOPED_TRACE (stored);
        editor.getSession().harmonyVoiceCount = stored;
        const auto state = stateOf (editor);
        juce::MemoryInputStream in (state, false);
        // A new reader for each count, so a result from the round before cannot satisfy the check.
        MainComponent reader;
        ASSERT_TRUE (reader.getSession().readState (in));
        EXPECT_EQ (reader.getSession().harmonyVoiceCount.load(), 2) << "the two stored voices";
    }
}

TEST_F (EditorStateStream, RefusedStreamsChangeNothing)
{
    fillEditor (40);
    const auto own = stateOf (editor);
    const auto clips = editor.getSession().model.getClips().size();

    // A session refuses a state with its own identifier, which keeps it from loading its own
    // document over itself.
    juce::MemoryInputStream ownIn (own, false);
    EXPECT_FALSE (editor.getSession().readState (ownIn)) << "its own identifier";
    EXPECT_EQ (editor.getSession().model.getClips().size(), clips);

    auto newer = own;
    // The stream starts with the version as a little-endian integer, so changing its first byte
    // turns version 1 into 2.
    static_cast<uint8_t*> (newer.getData())[0] = 2;
    juce::MemoryInputStream newerIn (newer, false);
    EXPECT_FALSE (editor.getSession().readState (newerIn));
    // A newer version has its own flag, separate from damage, and the loaded document stays as it
    // was.
    EXPECT_TRUE (editor.getSession().stateValues.newerVersion.load());
    EXPECT_FALSE (editor.getSession().stateValues.damaged.load());
    EXPECT_EQ (editor.getSession().model.getClips().size(), clips);
}

TEST_F (EditorStateStream, EveryTruncationAndHostileCountEndsDamagedWithACleanDocument)
{
    fillEditor (24);
    const auto state = stateOf (editor);

    // One reader takes all the streams in turn, so each failed read must also leave it fit for the
    // next one.
    MainComponent reader;
    const auto readsDamaged = [&reader] (const void* data, size_t size)
    {
        // Cleared before each read; a flag left over from the previous stream would make the check
        // pass without this one being noticed.
        reader.getSession().stateValues.damaged = false;
        juce::MemoryInputStream in (data, size, false);
        const bool loaded = reader.getSession().readState (in);
        // A read that fails halfway must not leave parts behind: active and parked renderers,
        // clips and, below, sources must all be gone.
        const bool clean = reader.getSession().trackRenderers.empty() && reader.getSession().parkedTrackRenderers.empty()
                        && reader.getSession().model.getClips().empty();
        return ! loaded && reader.getSession().stateValues.damaged.load() && clean && reader.getSession().model.getSources().empty();
    };

    // Cut anywhere after the identifier, the stream is damaged (before it, it is an unknown editor's).
    const auto identifierEnd = size_t (4 + 33);
    // The first cut is at byte 37, after 4 bytes of version and 33 of identifier with its
    // terminating zero. The full size is left out, since the whole stream loads. There is one read
    // per byte, which is why the document is small.
    for (size_t cut = identifierEnd; cut < state.getSize(); ++cut)
        ASSERT_TRUE (readsDamaged (state.getData(), cut)) << "cut at " << cut << " of " << state.getSize();

    // Counts no stream holds, at the renderer count and, behind a container, with unknown length.
    for (int32_t count : { -1, 0x7fffffff, 1000000000 })
    {
        // The fields before the count are well formed and the identifier is foreign, so the reader
        // gets as far as the count before anything is wrong.
        juce::MemoryOutputStream hostile;
        hostile.writeInt (1);
        hostile.writeString ("someone else");
        hostile.writeDouble (44100.0);
        hostile.writeString ({});
        hostile.writeInt (count);
        hostile.writeInt (0);
        hostile.writeShort (0);
        EXPECT_TRUE (readsDamaged (hostile.getData(), hostile.getDataSize())) << count;

        juce::MemoryOutputStream target;
        {
            SerializationOutputStream out (&target);
            out.write (hostile.getData(), hostile.getDataSize());
        }
        // The same bytes again through a container, where the number of bytes left is not known
        // and cannot expose the count.
        juce::MemoryInputStream source (target.getData(), target.getDataSize(), false);
        SerializationInputStream in (source);
        reader.getSession().stateValues.damaged = false;
        EXPECT_FALSE (reader.getSession().readState (in)) << count;
        EXPECT_TRUE (reader.getSession().stateValues.damaged.load()) << count;
    }

    // Every flipped byte after the identifier ends in a loaded or a damaged state, never a crash or
    // renderers without their clips.
    for (size_t at = identifierEnd; at < state.getSize(); at += 7)
    {
        // Starts from the intact state each time, so exactly one byte is wrong. The positions step
        // by seven: 37, 44, 51 and so on.
        auto flipped = state;
        // XOR with a value other than zero changes whatever byte is there; 0x00 becomes 0xa5, for
        // example.
        static_cast<uint8_t*> (flipped.getData())[at] ^= 0xa5;
        juce::MemoryInputStream in (flipped, false);
        reader.getSession().readState (in);

        // Whether the altered stream loaded or not, each remaining renderer must have its clip in
        // the model.
        for (const auto& entry : reader.getSession().trackRenderers)
            EXPECT_NE (reader.getSession().model.findClip (entry.first), nullptr) << "flip at " << at;
    }
}

// The fuzz run starts from real streams: this writes them where the test command looks.
TEST_F (EditorStateStream, WritesTheFuzzSeedCorpus)
{
    fillEditor (24);
    // The build supplies the folder as a macro, so the test and the fuzz run have to be configured
    // with the same path.
    const juce::File folder (PELINOR_FUZZ_CORPUS_DIR);
    ASSERT_TRUE (folder.createDirectory());

    // Collects a stream in memory and replaces the file of that name, so running the test again
    // renews the seeds instead of adding to them.
    const auto save = [&folder] (const char* name, const auto& writer)
    {
        juce::MemoryOutputStream out;
        writer (out);
        EXPECT_TRUE (folder.getChildFile (name).replaceWithData (out.getData(), out.getDataSize())) << name;
    };

    save ("editor-state-container", [this] (juce::OutputStream& out)
    {
        // The container is destroyed when this lambda returns, before save takes the bytes from
        // the stream.
        SerializationOutputStream container (&out);
        editor.getSession().writeState (container);
        MainComponent::writeTrackChooserRow (nullptr, &editor, container);
    });
    save ("editor-state", [this] (juce::OutputStream& out) { editor.getSession().writeState (out); });
    save ("document-model", [this] (juce::OutputStream& out) { editor.getSession().model.write (out, false); });
    save ("source-data", [this] (juce::OutputStream& out) { editor.getSession().model.getSources().begin()->second->write (out); });
    save ("side-bar", [this] (juce::OutputStream& out) { editor.getSideBar()->writeState (out); });
    save ("harmony-voices", [this] (juce::OutputStream& out) { editor.getHarmonizerPanel()->writeState (out); });
    // Nothing is written into the container, so the seed holds just what opening and closing one
    // produces.
    save ("empty-container", [] (juce::OutputStream& out) { SerializationOutputStream container (&out); });
}
