/*
 * Writes a document model to bytes, reads it back into a fresh model and compares the two, both
 * through the serialization container and from a plain memory block. The same stored document
 * serves most tests; they vary how it is written (ARA-bound or not), which clip ids are reported
 * missing on reading, and how the bytes are damaged. Reading must consume exactly the bytes of the
 * block, since other data may follow it. When reading fails, the model must still have no sources
 * and no clips.
 */
#include "support/AnalysisResultFixtures.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "persistence/SerializationInputStream.h"
#include "persistence/SerializationOutputStream.h"

#include <gtest/gtest.h>

namespace
{
    /** Two sources, of which only the first has clips, two clips, two voice rows, 98 BPM, 442 Hz. */
    struct StoredDocument
    {
        DocumentModel model { nullptr };

        StoredDocument()
        {
            model.initTables();
            const auto used = model.addSource (SourceData (nullptr, 5, makeRandomResult (3, 300), 440.0f));
            model.addSource (SourceData (nullptr, 6, makeConstantResult (40, 44100.0, 330.0f, { 0, 20 }), 440.0f));
            model.addClip (used, 0.5, 1.5, 0.0, 1.0, 1.0, "Clip 1");
            model.addClip (used, 2.0, 2.8, 0.25, 1.05, 1.0, "Zweiter Clip");
            model.restoreHarmonyTimelines ({ { { 0.0f, 1.0f }, { 2.0f, 3.5f } }, { { 0.5f, 0.75f } } });
            model.setTempo (98.0);
            // Changed after the sources were added at 440 Hz, so the curves that get written
            // belong to another reference than the one the sources came with. A reader that
            // applied the 442 Hz to them a second time would be noticed.
            model.setReferenceFrequency (442.0f);
        }
    };

    // Gives the bare bytes of the model without the container, so that tests can look at fields,
    // cut the block or overwrite parts of it.
    juce::MemoryBlock blockOf (const DocumentModel& model, bool araBound = false)
    {
        juce::MemoryOutputStream out;
        model.write (out, araBound);
        return out.getMemoryBlock();
    }
}

TEST (DocumentModelStream, RoundTripThroughTheContainer)
{
    StoredDocument stored;
    juce::MemoryOutputStream target;
    {
        // The inner scope ends the container stream before the bytes of target are read, so
        // nothing is taken from a container that is still being written.
        SerializationOutputStream out (&target);
        stored.model.write (out, false);
        out.writeInt (0x5eed);   // whatever follows the block stays readable
    }

    juce::MemoryInputStream source (target.getData(), target.getDataSize(), false);
    SerializationInputStream in (source);
    ASSERT_FALSE (in.isDamaged());

    DocumentModel read (nullptr);
    // The last argument holds the ids of clips to set aside; empty here, so both clips must come
    // back as present.
    ASSERT_TRUE (read.read (in, 1, {}));
    EXPECT_EQ (in.readInt(), 0x5eed) << "the block is consumed exactly";

    ASSERT_EQ (read.getSources().size(), 1u) << "a source without clips is not stored";
    // Ids survive the round trip, which is why the id read back can be looked up in the stored
    // model.
    const auto& [sourceId, readSource] = *read.getSources().begin();
    const auto* original = stored.model.findSource (sourceId);
    ASSERT_NE (original, nullptr);
    EXPECT_EQ (readSource->pitch.values(), original->pitch.values());
    EXPECT_EQ (readSource->unvoicedSegments, original->unvoicedSegments);
    EXPECT_FALSE (readSource->unvoicedSegments.empty()) << "the fixture exercises the int64 ranges";

    ASSERT_EQ (read.getClips().size(), 2u);
    for (const auto& [clipId, clip] : stored.model.getClips())
    {
        const auto* copy = read.findClip (clipId);
        ASSERT_NE (copy, nullptr) << clipId;
        EXPECT_EQ (copy->sourceId, clip->sourceId);
        EXPECT_EQ (copy->start, clip->start);
        EXPECT_EQ (copy->end, clip->end);
        EXPECT_EQ (copy->sourceStart, clip->sourceStart);
        EXPECT_EQ (copy->sourceEnd, clip->sourceEnd);
        EXPECT_EQ (copy->firstFrame, clip->firstFrame);
        EXPECT_EQ (copy->lastFrame, clip->lastFrame);
        EXPECT_EQ (copy->name, clip->name);
    }

    EXPECT_EQ (read.getHarmonyTimelines(), stored.model.getHarmonyTimelines());
    EXPECT_EQ (read.getWorkingHarmonyTimelines(), stored.model.getHarmonyTimelines());
    EXPECT_EQ (read.getTempo(), 98.0);
    EXPECT_EQ (read.getReferenceFrequency(), 442.0f);
    EXPECT_EQ (readSource->pitch.values(), original->pitch.values()) << "the stored curves already refer to 442 Hz";
    EXPECT_TRUE (read.isRestoredFromState());

    // Comparing the bytes also covers stored fields that have no check of their own above.
    EXPECT_EQ (blockOf (read), blockOf (stored.model)) << "written again, the same bytes";
}

TEST (DocumentModelStream, AraBoundBlockAndMissingClips)
{
    StoredDocument stored;
    const auto araBlock = blockOf (stored.model, true);

    // The integers are read by hand to pin the layout: three zeros, then 2 for the two voice rows
    // of the fixture.
    juce::MemoryInputStream counts (araBlock, false);
    EXPECT_EQ (counts.readInt(), 0);
    EXPECT_EQ (counts.readInt(), 0);
    EXPECT_EQ (counts.readInt(), 0) << "the unused field";
    EXPECT_EQ (counts.readInt(), 2) << "the timelines follow as always";

    DocumentModel fromAra (nullptr);
    juce::MemoryInputStream araIn (araBlock, false);
    ASSERT_TRUE (fromAra.read (araIn, 1, {}));
    EXPECT_TRUE (fromAra.getClips().empty());
    EXPECT_EQ (fromAra.getHarmonyTimelines(), stored.model.getHarmonyTimelines());
    // Without a container the block is the whole stream, so exact consumption shows as an
    // exhausted stream.
    EXPECT_TRUE (araIn.isExhausted());

    const auto block = blockOf (stored.model);
    // The last key of the clip map; one of the two clips is thus missing and the other stays.
    const auto missingId = stored.model.getClips().rbegin()->first;
    DocumentModel parked (nullptr);
    juce::MemoryInputStream in (block, false);
    ASSERT_TRUE (parked.read (in, 1, { missingId }));
    EXPECT_EQ (parked.getClips().size(), 1u);
    // A missing clip is not dropped: it waits among the removed clips under its old id until
    // restoreClip brings it back.
    ASSERT_NE (parked.findRemovedClip (missingId), nullptr);
    parked.restoreClip (missingId);
    EXPECT_NE (parked.findClip (missingId), nullptr) << "restorable later";
}

TEST (DocumentModelStream, SourceWithoutFramesReadsBackEmpty)
{
    DocumentModel model (nullptr);
    model.initTables();
    const auto id = model.addSource (SourceData (nullptr, 1, makeConstantResult (0, 44100.0, 220.0f), 440.0f));
    model.addClip (id, 0.0, 1.0, 0.0, 1.0, 1.0, "Empty");

    DocumentModel read (nullptr);
    const auto block = blockOf (model);
    juce::MemoryInputStream in (block, false);
    ASSERT_TRUE (read.read (in, 1, {}));
    const auto* source = read.findSource (id);
    ASSERT_NE (source, nullptr);
    EXPECT_TRUE (source->pitch.empty());
    EXPECT_TRUE (source->notes.empty());
    // With no frames the hop cannot be worked out from the pitch data, yet it must survive: 256
    // samples at 44100 Hz, about 5.8 ms.
    EXPECT_FLOAT_EQ (source->hopSeconds, 256.0f / 44100.0f);
}

TEST (DocumentModelStream, EveryTruncationAndHostileCountIsDamagedAndChangesNothing)
{
    StoredDocument stored;
    const auto block = blockOf (stored.model);

    // True only if the read failed and left neither sources nor clips behind. A new model is used
    // for every attempt, so no attempt sees the remains of another.
    const auto refused = [] (const void* data, size_t size)
    {
        DocumentModel model (nullptr);
        juce::MemoryInputStream in (data, size, false);
        const bool loaded = model.read (in, 1, {});
        return ! loaded && model.getSources().empty() && model.getClips().empty();
    };

    // Tries every proper prefix, from no bytes up to one byte short; the full block is left out
    // because it loads. ASSERT ends the test at the first bad cut instead of reporting thousands.
    for (size_t cut = 0; cut < block.getSize(); ++cut)
        ASSERT_TRUE (refused (block.getData(), cut)) << "cut at " << cut;

    // Counts that no stream of this size can hold, first at the source count, then at a clip count.
    for (int32_t count : { -1, 0x7fffffff, 1000000000 })
    {
        // Ten bytes in all, with the count in front: -1 tests the sign, and the two large values
        // ask for far more entries than the six bytes behind them could hold.
        juce::MemoryOutputStream hostile;
        hostile.writeInt (count);
        hostile.writeInt (1);
        hostile.writeShort (0);
        EXPECT_TRUE (refused (hostile.getData(), hostile.getDataSize())) << count;

        // The same behind a container, where the length is unknown.
        juce::MemoryOutputStream target;
        {
            SerializationOutputStream out (&target);
            out.write (hostile.getData(), hostile.getDataSize());
        }
        juce::MemoryInputStream source (target.getData(), target.getDataSize(), false);
        SerializationInputStream in (source);
        DocumentModel model (nullptr);
        EXPECT_FALSE (model.read (in, 1, {})) << count;
    }

    // The tail is the tempo (double) and the reference (float): a tempo of 0 and a NaN reference.
    struct Overwrite { size_t offsetFromEnd, size; int byte; };
    // The double starts 12 bytes before the end because the 4-byte float follows it. Eight zero
    // bytes are 0.0 and four 0xff bytes are a NaN, whatever the byte order.
    for (const auto& o : { Overwrite { 12, 8, 0 }, Overwrite { 4, 4, 0xff } })
    {
        // Works on a copy, so each case damages one field and leaves the other as it was.
        auto damaged = block;
        std::memset (static_cast<uint8_t*> (damaged.getData()) + damaged.getSize() - o.offsetFromEnd, o.byte, o.size);
        EXPECT_TRUE (refused (damaged.getData(), damaged.getSize())) << o.offsetFromEnd;
    }
}
