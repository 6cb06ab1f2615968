#include "AraDocumentFixture.h"

#include "model/Clip.h"
#include "persistence/SerializationInputStream.h"
#include "persistence/SerializationOutputStream.h"
#include "ui/editor/MainComponentManager.h"

namespace
{
    using AraArchive = AraDocumentFixture;

    struct Index
    {
        int32_t version = 0, modifications = 0, analyses = 0, tracks = 0, dataSize = 0, removedTracks = 0;
        std::vector<int32_t> modificationKeys, trackKeys;
    };

    /** The index of a stored archive, read as a host never would: to check what went in. */
    Index readIndex (const juce::MemoryBlock& archive)
    {
        juce::MemoryInputStream raw (archive, false);
        SerializationInputStream in (raw);
        Index index;
        EXPECT_FALSE (in.isDamaged());
        index.version = in.readInt();
        index.modifications = in.readInt();
        for (int i = 0; i < index.modifications; ++i)
        {
            in.readString();
            index.modificationKeys.push_back (in.readInt());
            in.readInt();
            in.readInt();
        }
        index.analyses = in.readInt();
        for (int i = 0; i < index.analyses; ++i)
        {
            in.readString();
            in.readInt();
        }
        index.tracks = in.readInt();
        for (int i = 0; i < index.tracks; ++i)
        {
            index.trackKeys.push_back (in.readInt());
            in.readInt();
            in.readInt();
        }
        index.dataSize = in.readInt();
        in.skipNextBytes (index.dataSize);
        index.removedTracks = in.readInt();
        return index;
    }

    /** A container holding the given payload. */
    juce::MemoryBlock archiveOf (const std::function<void (juce::OutputStream&)>& payload)
    {
        juce::MemoryOutputStream target;
        {
            SerializationOutputStream out (&target);
            payload (out);
        }
        return target.getMemoryBlock();
    }
}

TEST_F (AraArchive, TwoTracksStoreEveryEntryAndARestoreBringsSourcesResultsAndStatesBack)
{
    const auto lead = addAnalysedTrack ("Lead", 0);
    addAnalysedTrack ("Second", 1);
    editorOf (lead.sequence).getSession().setProcessingRegions ({ 0.5f, 1.5f });

    const auto stored = host.storeArchive();
    ASSERT_GE (stored, 0);
    const auto index = readIndex (host.archives[size_t (stored)]);
    EXPECT_EQ (index.version, 1);
    EXPECT_EQ (index.modifications, 2);
    EXPECT_EQ (index.modificationKeys, (std::vector<int32_t> { 0, 1 }));
    EXPECT_EQ (index.analyses, 2);
    EXPECT_EQ (index.tracks, 2);
    EXPECT_EQ (index.trackKeys, (std::vector<int32_t> { 0, 1 }));
    EXPECT_GT (index.dataSize, 0);
    EXPECT_EQ (index.removedTracks, 0);

    // A seed of the fuzz run.
    const juce::File corpus (PELINOR_FUZZ_CORPUS_DIR);
    ASSERT_TRUE (corpus.createDirectory());
    EXPECT_TRUE (corpus.getChildFile ("ara-archive").replaceWithData (host.archives[size_t (stored)].getData(),
                                                                      host.archives[size_t (stored)].getSize()));

    // A new session of the host (the process-wide objects and their results went with the last
    // document): the same objects, no analysis yet, no sample access.
    host.destroyDocument();
    host.createDocument();
    EXPECT_FALSE (hasPitchTrackResult ("source-Lead"));

    ARA::PlugIn::RegionSequence* sequences[2] {};
    host.edit ([&]
    {
        int i = 0;
        for (const juce::String name : { "Lead", "Second" })
        {
            sequences[i] = host.addRegionSequence (name, i);
            auto* source = host.addAudioSource ("source-" + name, 4 * 44100, 1, 44100.0, false);
            host.addRegion (*host.addModification (*source, "modification-" + name), sequences[i], 1.0, 2.0);
            ++i;
        }
    });

    ASSERT_TRUE (host.restoreArchive (stored));
    EXPECT_TRUE (hasPitchTrackResult ("source-Lead"));
    EXPECT_TRUE (hasPitchTrackResult ("source-Second"));

    for (auto* sequence : sequences)
        EXPECT_EQ (editorOf (sequence).getSession().model.getSources().size(), 1u) << "the stored source data, not a new analysis";
    EXPECT_EQ (editorOf (sequences[0]).getSession().processingRegionValues(), (std::vector<float> { 0.5f, 1.5f })) << "the track's state";
}

TEST_F (AraArchive, AStateForATrackNotMadeYetIsParkedAndAppliedWhenItComes)
{
    addAnalysedTrack ("Lead", 0);
    const auto second = addAnalysedTrack ("Second", 1);
    editorOf (second.sequence).getSession().setProcessingRegions ({ 2.0f, 3.0f });
    const auto stored = host.storeArchive();

    host.destroyDocument();
    host.createDocument();
    host.edit ([&] { host.addRegionSequence ("Lead", 0); });
    ASSERT_TRUE (host.restoreArchive (stored));

    auto* manager = MainComponentManager::getInstance();
    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (manager->parkedStates.count (1), 1u) << "no track has key 1 yet";

    ARA::PlugIn::RegionSequence* later = nullptr;
    host.edit ([&] { later = host.addRegionSequence ("Second", 1); });
    EXPECT_EQ (manager->parkedStates.count (1), 0u);
    EXPECT_EQ (editorOf (later).getSession().processingRegionValues(), (std::vector<float> { 2.0f, 3.0f }));
}

TEST_F (AraArchive, EmptyNewerDamagedAndUnwritableArchives)
{
    const auto lead = addAnalysedTrack ("Lead", 0);
    auto& editor = editorOf (lead.sequence);

    struct Case { const char* name; juce::MemoryBlock archive; bool restored, damaged, newer; };
    const auto emptyIndex = [] (int32_t version)
    {
        return archiveOf ([version] (juce::OutputStream& out)
        {
            out.writeInt (version);
            out.writeInt (0);
            out.writeInt (0);
            out.writeInt (0);
            out.writeInt (0);   // no data section
        });
    };
    auto damaged = emptyIndex (1);
    static_cast<char*> (damaged.getData())[damaged.getSize() - 1] ^= 0x5a;

    const Case cases[] = {
        { "empty archive", {}, true, false, false },
        { "data size 0", emptyIndex (1), true, false, false },
        { "version 2", emptyIndex (2), true, false, true },
        { "damaged", damaged, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.getSession().damagedData = false;
        editor.getSession().newerVersion = false;
        host.archives.push_back (c.archive);
        EXPECT_EQ (host.restoreArchive (int (host.archives.size()) - 1), c.restored);
        EXPECT_EQ (editor.getSession().damagedData.load(), c.damaged);
        EXPECT_EQ (editor.getSession().newerVersion.load(), c.newer);
        EXPECT_EQ (editor.getSession().model.getClips().size(), 1u) << "nothing of the document changed";
    }

    host.failArchiveWrites = true;
    EXPECT_EQ (host.storeArchive(), -1) << "a failing host writer fails the store";
}

TEST_F (AraArchive, HostileIndexCountsAndOffsetsReadNoMoreThanTheArchiveHolds)
{
    addAnalysedTrack ("Lead", 0);

    const auto hostile = archiveOf ([] (juce::OutputStream& out)
    {
        out.writeInt (1);
        out.writeInt (0x7fffffff);   // modification entries
        out.writeString ("modification-Lead");
        out.writeInt (0);
        out.writeInt (-50);          // offset before the section
        out.writeInt (0x7fffffff);   // size beyond it
    });
    host.archives.push_back (hostile);
    EXPECT_TRUE (host.restoreArchive (int (host.archives.size()) - 1));

    const auto beyond = archiveOf ([] (juce::OutputStream& out)
    {
        out.writeInt (1);
        out.writeInt (0);
        out.writeInt (1);
        out.writeString ("source-Lead");
        out.writeInt (1 << 30);      // analysis block far past the section
        out.writeInt (1);
        out.writeInt (7);            // a track key nobody has
        out.writeInt (-1);
        out.writeInt (0x7fffffff);
        out.writeInt (0x7fffffff);   // announced data size
        out.writeInt (12345);        // the only four bytes there are
    });
    host.archives.push_back (beyond);
    EXPECT_TRUE (host.restoreArchive (int (host.archives.size()) - 1));

    auto* manager = MainComponentManager::getInstance();
    ASSERT_NE (manager, nullptr);
    ASSERT_EQ (manager->parkedStates.count (7), 1u);
    EXPECT_LE (manager->parkedStates[7].getSize(), 4u) << "clamped to the section";
    EXPECT_TRUE (hasPitchTrackResult ("source-Lead")) << "an unreadable result does not replace the stored one";
}
