// Feeds one input to the container and to every reader of stored state, each on its own: the
// plain bytes and, where they open as one, the payload of a container; and to an ARA document as
// its host's archive. Built with PELINOR_FUZZ_RENDER, it instead opens each input as a project of
// a standalone session beside a small real audio file and renders a second of what loads: a
// sample that is not finite or above the renderer's limit is a finding as well. Any crash,
// sanitizer report, hang or allocation beyond the fuzzer's limits is a finding.

#include "analysis/PitchTrackTask.h"
#include "model/DocumentModel.h"
#include "model/RestoredStateRegistry.h"
#include "model/SourceData.h"
#include "persistence/SerializationInputStream.h"
#include "persistence/StreamVectors.h"
#include "plugin/ARAFactoryConfig.h"
#include "support/HostileProjects.h"
#include "support/PlaybackRenderSession.h"
#include "support/SimulatedAraHost.h"
#include "session/EditingSession.h"
#include "session/HarmonyVoiceBlock.h"
#include "session/VoiceStateValues.h"
#include "ui/editor/MainComponentManager.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
                     const uint8_t* data, size_t size, EditingSession& session)
    {
        const auto each = [&] (auto&& reader)
        {
            juce::MemoryInputStream source (data, size, false);
            std::unique_ptr<juce::InputStream> holder;
            reader (open (source, holder));
        };

        each ([] (juce::InputStream& in) { SourceData::readChecked (nullptr, in, 1); });
        each ([] (juce::InputStream& in) { DocumentModel model (nullptr); model.read (in, 1, { 0 }); });
        each ([] (juce::InputStream& in) { VoiceStateValues().read (in); });
        each ([] (juce::InputStream& in) { RenderParameters::VoiceSettingsList voices; HarmonyVoiceBlock::read (in, voices); });
        each ([&] (juce::InputStream& in) { session.readState (in); });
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

    /** Everything one run keeps, in one object, so that it goes in the reverse order of making. */
    struct StateTarget
    {
        Process process;
        EditingSession session;
        AraDocument araDocument;

        void run (const uint8_t* data, size_t size)
        {
            readVectors (data, size);
            readBlocks (plain, data, size, session);

            juce::MemoryInputStream source (data, size, false);
            SerializationInputStream container (source);

            // Callers read nothing from a damaged container; an intact one is read by every reader.
            if (! container.isDamaged() && (container.getTag() == 2 || container.getTag() == 4))
                readBlocks (contained, data, size, session);

            araDocument.restore (data, size);
        }
    };

    /** A standalone session that opens each input as its project, beside the seeds' audio file. */
    struct RenderTarget
    {
        static constexpr float largestSample = 20.0f;   // the renderer's output limit
        static constexpr double renderSeconds = 1.0;

        RenderTarget()
        {
            if (! HostileProjects::writeVoice (HostileProjects::fuzzVoiceFile()))
                std::abort();

            // Without a view it shows no message: every question counts as cancelled.
            session.setRunMode (RunMode::standalone);
        }

        void run (const uint8_t* data, size_t size)
        {
            juce::MemoryInputStream source (data, size, false);
            SerializationInputStream container (source);

            session.stateValues.damaged = false;
            session.stateValues.newerVersion = false;

            if (container.isDamaged() || ! session.readState (container) || session.trackRenderers.empty())
                return;

            const auto audio = PlaybackRenderSession::renderClip (session, session.trackRenderers.begin()->first, 44100.0, renderSeconds);

            float peak = 0.0f;

            for (int c = 0; c < audio.getNumChannels(); ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                {
                    const auto x = audio.getSample (c, i);

                    if (! (std::abs (x) <= largestSample))
                    {
                        std::fprintf (stderr, "rendered sample %d of channel %d is %g\n", i, c, static_cast<double> (x));
                        std::abort();
                    }

                    peak = std::max (peak, std::abs (x));
                }

            // For whoever replays a corpus by hand: which inputs rendered, and how loud.
            if (std::getenv ("PELINOR_FUZZ_VERBOSE") != nullptr)
                std::fprintf (stderr, "rendered %d samples, peak %g\n", audio.getNumSamples(), static_cast<double> (peak));
        }

        Process process;
        EditingSession session;
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
   #if PELINOR_FUZZ_RENDER
    static RenderTarget target;
   #else
    static StateTarget target;
   #endif

    target.run (data, size);
    return 0;
}
