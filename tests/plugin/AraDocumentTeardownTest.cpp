#include "AraDocumentFixture.h"

#include "plugin/AraSourceReader.h"

namespace
{
    /** Every kind of object a host makes, bound roles holding some of them, and tracks of all three kinds. */
    struct FullDocument
    {
        explicit FullDocument (SimulatedAraHost& h) : host (h)
        {
            auto& controller = host.as<ARADocumentController>();
            AraDocumentFixture::storeResult ("analysed");
            controller.standaloneEditorTrack();

            host.edit ([&]
            {
                context = host.addMusicalContext ({ { 0.0, 0.0 }, { 0.5, 1.0 } }, { { 4, 4, 0.0 } });
                lead = host.addRegionSequence ("Lead", 0, context);
                harmony = host.addRegionSequence ("Harmony", 1, context);
                analysed = host.addAudioSource ("analysed", 44100);
                waiting = host.addAudioSource ("waiting", 44100, 2, 44100.0, false);
                auto* m = host.addModification (*analysed, "m");
                auto* clone = host.cloneModification (*m, "clone");
                auto* w = host.addModification (*waiting, "w");
                regions = { host.addRegion (*m, lead, 0.0, 1.0), host.addRegion (*clone, harmony, 1.0, 1.0),
                            host.addRegion (*w, lead, 2.0, 1.0) };
            });

            EXPECT_TRUE (instance.bindToDocumentController (controller, ara::Role::all, ara::Role::all));
            controller.getOrCreateTrackFor (instance.getEditorRenderer());
            instance.getPlaybackRenderer()->addPlaybackRegion (*regions[0]);
            instance.getEditorRenderer()->addPlaybackRegion (*regions[1]);
            instance.getEditorView()->notifySelection ({ { regions[2] }, {}, {} });

            // A reader the controller hands out and a caller keeps until the end.
            keptReader.reset (controller.findSourceReader (*analysed).reader);
        }

        SimulatedAraHost& host;
        ara::PlugInExtension instance;
        std::unique_ptr<AraSourceReader> keptReader;
        ara::MusicalContext* context = nullptr;
        ara::RegionSequence *lead = nullptr, *harmony = nullptr;
        ara::AudioSource *analysed = nullptr, *waiting = nullptr;
        std::vector<ara::PlaybackRegion*> regions;
    };

    using AraDocument = AraDocumentFixture;
    using Order = std::function<void (FullDocument&, ara::DocumentControllerBase&)>;
}

TEST_F (AraDocument, SurvivesEveryDestructionOrderAHostMayChoose)
{
    struct Case { const char* name; Order order; };
    const Case cases[] = {
        { "the document while everything lives", [] (FullDocument&, ara::DocumentControllerBase&) {} },
        { "the instance first", [] (FullDocument& d, ara::DocumentControllerBase&) { d.instance.unbind(); } },
        { "leaves first",
          [] (FullDocument& d, ara::DocumentControllerBase& c)
          {
              d.host.edit ([&]
              {
                  for (auto* r : d.regions)
                      c.destroyPlaybackRegion (*r);
                  for (auto* s : { d.analysed, d.waiting })
                      while (! s->audioModifications.empty())
                          c.destroyAudioModification (*s->audioModifications.back());
                  c.destroyAudioSource (*d.analysed);
                  c.destroyAudioSource (*d.waiting);
                  c.destroyRegionSequence (*d.lead);
                  c.destroyRegionSequence (*d.harmony);
                  c.destroyMusicalContext (*d.context);
              });
          } },
        { "context and sequences before their regions",
          [] (FullDocument& d, ara::DocumentControllerBase& c)
          {
              d.host.edit ([&]
              {
                  c.destroyMusicalContext (*d.context);
                  c.destroyRegionSequence (*d.lead);
                  c.destroyRegionSequence (*d.harmony);
              });
          } },
        { "sources with everything on them",
          [] (FullDocument& d, ara::DocumentControllerBase& c)
          {
              d.host.edit ([&] { c.destroyAudioSource (*d.analysed); c.destroyAudioSource (*d.waiting); });
          } },
        { "access withdrawn, then the host's undo of everything",
          [] (FullDocument& d, ara::DocumentControllerBase& c)
          {
              c.enableAudioSourceSamplesAccess (*d.analysed, false);
              d.host.removeTrackForUndo (*d.lead);
              d.host.removeTrackForUndo (*d.harmony);
          } },
    };

    host.destroyDocument();

    for (const auto& c : cases)
    {
        auto& controller = *host.createDocument();
        {
            FullDocument document (host);
            c.order (document, controller);
            host.destroyDocument();
            EXPECT_FALSE (document.instance.isBound()) << c.name;
            EXPECT_EQ (document.keptReader->getAudioSource(), nullptr) << c.name << ": a kept reader reads nothing any more";
            EXPECT_FALSE (document.keptReader->hasHostReader()) << c.name;
        }

        EXPECT_EQ (host.liveAudioReaders(), 0) << c.name;
        EXPECT_EQ (host.contentReadersCreated, host.contentReadersDestroyed) << c.name;
        EXPECT_EQ (SharedObjects::referenceCount(), 0) << c.name;
        EXPECT_EQ (ARAFactoryConfig::factory().liveControllerCount(), 0u) << c.name;
    }

    host.createDocument();
}
