#include "AraDocumentFixture.h"

namespace
{
    using AraDocumentThreads = AraDocumentFixture;

    constexpr int sourceCount = 4;
    constexpr int64_t sourceSamples = 3 * 44100;
    constexpr int readWaitMs = 30000;
}

// Analyses read host audio on pool threads while the host tears the document down: the
// controller withdraws its jobs (waiting for running ones) before readers and tracks go, so no
// job reads through a freed reader and every host reader is given back.
TEST_F (AraDocumentThreads, TeardownWhileAnalysesReadHostAudio)
{
    using Teardown = std::function<void (SimulatedAraHost&, ARADocumentController&, std::vector<ara::AudioSource*>&)>;
    struct Case { const char* name; Teardown teardown; };
    const Case cases[] = {
        { "the document at once", [] (auto&, auto&, auto&) {} },
        { "sources removed",
          [] (SimulatedAraHost& h, ARADocumentController& c, std::vector<ara::AudioSource*>& sources)
          {
              h.edit ([&] { for (auto* s : sources) c.destroyAudioSource (*s); });
          } },
        { "access withdrawn",
          [] (SimulatedAraHost&, ARADocumentController& c, std::vector<ara::AudioSource*>& sources)
          {
              for (auto* s : sources)
                  c.enableAudioSourceSamplesAccess (*s, false);
          } },
        { "access withdrawn and given back",
          [] (SimulatedAraHost&, ARADocumentController& c, std::vector<ara::AudioSource*>& sources)
          {
              for (auto* s : sources)
              {
                  c.enableAudioSourceSamplesAccess (*s, false);
                  c.enableAudioSourceSamplesAccess (*s, true);
              }
          } },
        { "deactivated for the undo history",
          [] (SimulatedAraHost& h, ARADocumentController& c, std::vector<ara::AudioSource*>& sources)
          {
              h.edit ([&] { for (auto* s : sources) c.deactivateAudioSourceForUndoHistory (*s, true); });
          } },
    };

    host.destroyDocument();

    for (const auto& c : cases)
    {
        auto& controller = dynamic_cast<ARADocumentController&> (*host.createDocument());
        std::vector<ara::AudioSource*> sources;
        host.audioReadStarted.reset();

        host.edit ([&]
        {
            auto* sequence = host.addRegionSequence ("Lead", 0);

            for (int i = 0; i < sourceCount; ++i)
            {
                auto* source = host.addAudioSource ("unanalysed-" + juce::String (i), sourceSamples);
                host.addRegion (*host.addModification (*source, "m" + juce::String (i)), sequence, double (i), 1.0);
                sources.push_back (source);
            }
        });

        ASSERT_TRUE (host.audioReadStarted.wait (readWaitMs)) << c.name << ": an analysis reads";
        c.teardown (host, controller, sources);
        host.destroyDocument();

        EXPECT_EQ (host.liveAudioReaders(), 0) << c.name;
        EXPECT_EQ (SharedObjects::referenceCount(), 0) << c.name;
    }

    host.createDocument();
}
