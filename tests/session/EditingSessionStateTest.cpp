/*
 * Writes the state of one session to a stream and reads it into another. A complete stream must
 * restore the values and produce the same bytes when written again; a shortened one must be
 * refused and leave the reader empty.
 */
#include "support/SessionStreams.h"

#include "session/EditingSession.h"

#include <gtest/gtest.h>

using namespace SessionStreams;

TEST (EditingSessionState, AHeadlessSessionRoundTripsItsStreamByteForByte)
{
    EditingSession writer;
    addDocument (writer);
    setVoiceParts (writer);
    writer.cycleEnabled = true;
    writer.stateValues.horizontalZoom = 310.0;
    const auto written = stateOf (writer);

    EditingSession reader;
    ASSERT_TRUE (readInto (reader, written));
    EXPECT_EQ (reader.model.getClips().size(), 1u);
    EXPECT_EQ (reader.trackRenderers.size(), 1u);
    EXPECT_DOUBLE_EQ (reader.renderParameters.mainVoiceValues().pitchShift, 1.5);
    EXPECT_DOUBLE_EQ (reader.renderParameters.mainVoiceValues().pan, -40.0);
    ASSERT_EQ (reader.renderParameters.voiceSettings()->size(), 2u);
    EXPECT_TRUE ((*reader.renderParameters.voiceSettings())[1].solo);
    // The pointer has to be checked before the next line reads through it.
    ASSERT_NE (reader.midiReference, nullptr);
    EXPECT_EQ (reader.midiReference->getInfo().fileName, "ref.mid");
    EXPECT_EQ (reader.voiceState.tempoText, "93.00");

    // Only the identifier says who wrote a stream.
    reader.stateValues.projectIdentifier = writer.stateValues.projectIdentifier;
    // Writing the reader's state again also covers values not checked one by one above; -1 means
    // that no byte differs.
    EXPECT_EQ (firstDifference (stateOf (reader), written), -1);
}

TEST (EditingSessionState, AHeadlessSessionRefusesADamagedStreamAndKeepsNothingOfIt)
{
    EditingSession writer;
    addDocument (writer);
    setVoiceParts (writer);
    const auto written = stateOf (writer);

    // Cut inside the document, inside the side bar's block and inside the harmony voices.
    for (const auto keep : { written.getSize() / 3, written.getSize() - 160, written.getSize() - 20 })
    {
        SCOPED_TRACE (static_cast<int> (keep));
        // A new reader for each cut starts empty, so anything found in it afterwards was left by
        // the refused stream.
        EditingSession reader;
        // Only the end is missing: what comes before the cut is intact and could be read before
        // the damage shows.
        const juce::MemoryBlock cut (written.getData(), keep);
        EXPECT_FALSE (readInto (reader, cut));
        EXPECT_TRUE (reader.stateValues.damaged.load());
        EXPECT_TRUE (reader.model.getClips().empty());
        EXPECT_TRUE (reader.trackRenderers.empty());
        EXPECT_EQ (reader.renderParameters.voiceSettings()->size(), 0u);
    }
}
