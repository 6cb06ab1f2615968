/*
 * Destroys documents while analysis jobs may still be reading host audio. Each case builds four
 * sources with no stored result, waits until a read has begun, runs its own teardown step and then
 * destroys the document. No host reader and no reference to the shared objects may be left after
 * that.
 */
#include "AraDocumentFixture.h"

namespace
{
    using AraDocumentThreads = AraDocumentFixture;

    constexpr int sourceCount = 4;
    // 132300 samples, which is three seconds at 44.1 kHz.
    constexpr int64_t sourceSamples = 3 * 44100;
    constexpr int readWaitMs = 30000;
}

// Analyses read host audio on pool threads while the host tears the document down: the
// controller withdraws its jobs (waiting for running ones) before readers and tracks go, so no
// job reads through a freed reader and every host reader is given back.
TEST_F (AraDocumentThreads, TeardownWhileAnalysesReadHostAudio)
{
    using Sources = std::vector<ARA::PlugIn::AudioSource*>;
    using Teardown = std::function<void (SimulatedAraHost&, Sources&)>;
    struct Case { const char* name; Teardown teardown; };
    const Case cases[] = {
        { "the document at once", [] (auto&, auto&) {} },
        { "sources removed",
          [] (SimulatedAraHost& h, Sources& sources)
          {
              h.edit ([&] { for (auto* s : sources) h.destroyAudioSource (*s); });
          } },
        { "access withdrawn",
          [] (SimulatedAraHost& h, Sources& sources)
          {
              for (auto* s : sources)
                  h.enableSamplesAccess (*s, false);
          } },
        { "access withdrawn and given back",
          [] (SimulatedAraHost& h, Sources& sources)
          {
              // Access comes back to each source at once, before the next source loses its own.
              for (auto* s : sources)
              {
                  h.enableSamplesAccess (*s, false);
                  h.enableSamplesAccess (*s, true);
              }
          } },
        { "deactivated for the undo history",
          [] (SimulatedAraHost& h, Sources& sources)
          {
              h.edit ([&] { for (auto* s : sources) h.deactivateForUndoHistory (*s, true); });
          } },
    };

    // The fixture's constructor has already made a document; it goes first, since each case makes
    // its own.
    host.destroyDocument();

    for (const auto& c : cases)
    {
        ASSERT_NE (host.createDocument(), nullptr);
        Sources sources;
        // Reset before any source exists: a signal left from the previous case would end the wait
        // below before this case has read anything.
        host.audioReadStarted.reset();

        host.edit ([&]
        {
            auto* sequence = host.addRegionSequence ("Lead", 0);

            for (int i = 0; i < sourceCount; ++i)
            {
                // storeResult is not called for these ids, unlike in addAnalysedTrack, so no ready
                // result spares the analysis its reading.
                auto* source = host.addAudioSource ("unanalysed-" + juce::String (i), sourceSamples);
                host.addRegion (*host.addModification (*source, "m" + juce::String (i)), sequence, double (i), 1.0);
                sources.push_back (source);
            }
        });

        ASSERT_TRUE (host.audioReadStarted.wait (readWaitMs)) << c.name << ": an analysis reads";
        c.teardown (host, sources);
        host.destroyDocument();

        EXPECT_EQ (host.liveAudioReaders(), 0) << c.name;
        EXPECT_EQ (SharedObjects::referenceCount(), 0) << c.name;
    }

    // The fixture's destructor destroys a document, so it is given one again.
    host.createDocument();
}
