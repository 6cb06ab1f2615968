// Feeds one input to the container and to every reader of stored state, each on its own: the
// plain bytes and, where they open as one, the payload of a container; and to an ARA document as
// its host's archive. Any crash, sanitizer report, hang or allocation beyond the fuzzer's limits
// is a finding.

#include "analysis/PitchTrackTask.h"
#include "model/DocumentModel.h"
#include "model/RestoredStateRegistry.h"
#include "model/SourceData.h"
#include "persistence/SerializationInputStream.h"
#include "persistence/StreamVectors.h"
#include "plugin/ARAFactoryConfig.h"
#include "support/SimulatedAraHost.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"

#include <cstddef>
#include <cstdint>

namespace
{
    struct Process
    {
        Process()
        {
            // The framework's shutdown list is a static made by the first object that joins it: made
            // here, it outlives this object, whose destructor still needs it at exit.
            juce::Desktop::getInstance();
            PitchTrackTask::createInstance();
        }
        ~Process() { PitchTrackTask::deleteInstance(); }

        juce::ScopedJuceInitialiser_GUI juce;
    };

    void readVectors (const uint8_t* data, size_t size)
    {
        juce::MemoryInputStream in (data, size, false);
        std::vector<float> floats;
        std::vector<int32_t> ints;
        std::vector<bool> flags;
        std::vector<int64_t> wide;
        std::vector<Note> notes;
        readFloatVector (floats, in);
        readIntVector (ints, in);
        readBoolVector (flags, in);
        readInt64Vector (wide, in);
        readNoteVector (notes, in);
    }

    void readBlocks (juce::InputStream& (*open) (juce::MemoryInputStream&, std::unique_ptr<juce::InputStream>&),
                     const uint8_t* data, size_t size, MainComponent& editor)
    {
        const auto each = [&] (auto&& reader)
        {
            juce::MemoryInputStream source (data, size, false);
            std::unique_ptr<juce::InputStream> holder;
            reader (open (source, holder));
        };

        each ([] (juce::InputStream& in) { SourceData::readChecked (nullptr, in, 1); });
        each ([] (juce::InputStream& in) { DocumentModel model (nullptr); model.read (in, 1, { 0 }); });
        each ([&] (juce::InputStream& in) { editor.sideBar->readState (in); });
        each ([&] (juce::InputStream& in) { editor.harmonizerPanel->readState (in); });
        each ([&] (juce::InputStream& in)
        {
            editor.readState (in);
            MainComponent::readTrackChooserRow (nullptr, &editor, in);
        });
    }

    juce::InputStream& plain (juce::MemoryInputStream& source, std::unique_ptr<juce::InputStream>&)
    {
        return source;
    }

    juce::InputStream& contained (juce::MemoryInputStream& source, std::unique_ptr<juce::InputStream>& holder)
    {
        holder = std::make_unique<SerializationInputStream> (source);
        return *holder;
    }

    /** An ARA document of one track that restores each input as its host's archive. */
    struct AraDocument
    {
        AraDocument()
        {
            host.createDocument();
            host.edit ([this]
            {
                auto* sequence = host.addRegionSequence ("Lead", 0);
                auto* source = host.addAudioSource ("source-Lead", 44100, 1, 44100.0, false);
                host.addRegion (*host.addModification (*source, "modification-Lead"), sequence, 0.0, 1.0);
            });
        }

        ~AraDocument() { host.destroyDocument(); }

        void restore (const uint8_t* data, size_t size)
        {
            host.archives.assign (1, juce::MemoryBlock (data, size));
            host.restoreArchive (0);

            // Each input is a session of its own: what it parked for later tracks goes with it.
            if (auto* manager = MainComponentManager::getInstance())
            {
                manager->parkedStates.clear();
                manager->removedTrackStates.clear();
            }
            if (auto* registry = RestoredStateRegistry::getInstance())
                registry->restoredBlocks.clear();
        }

        SimulatedAraHost host { ARAFactoryConfig::factory() };
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Process process;
    static MainComponent editor;
    static AraDocument araDocument;

    readVectors (data, size);
    readBlocks (plain, data, size, editor);

    juce::MemoryInputStream source (data, size, false);
    SerializationInputStream container (source);

    // Callers read nothing from a damaged container; an intact one is read by every reader.
    if (! container.isDamaged() && (container.getTag() == 2 || container.getTag() == 4))
        readBlocks (contained, data, size, editor);

    araDocument.restore (data, size);

    return 0;
}
