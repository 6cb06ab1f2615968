/*
 * Builds a well-filled document, lets the host take it apart in one of six orders, and checks that
 * nothing is left. FullDocument does the setup in its constructor, an Order then acts on it, and
 * destroyDocument removes what the order left. The kept source reader, and the instance where it
 * still lives, are checked while FullDocument is in scope. The reader counts and the shared
 * reference count are checked only after its destructor has run.
 */
#include "AraDocumentFixture.h"

#include "plugin/AraSourceReader.h"

#include <optional>

namespace
{
    /** Every kind of object a host makes, bound roles holding some of them, and tracks of all three kinds. */
    struct FullDocument
    {
        // The host must already have a document, because the constructor uses its controller at
        // once. Roles are bound only after the edit cycle, when the regions they are given exist.
        explicit FullDocument (SimulatedAraHost& h) : host (h)
        {
            auto& controller = host.as<ARADocumentController>();
            // Stored before the source of this id arrives, so that it needs no analysis.
            AraDocumentFixture::storeResult ("analysed");
            controller.standaloneEditorTrack();

            host.edit ([&]
            {
                context = host.addMusicalContext ({ { 0.0, 0.0 }, { 0.5, 1.0 } }, { { 4, 4, 0.0 } });
                lead = host.addRegionSequence ("Lead", 0, context);
                harmony = host.addRegionSequence ("Harmony", 1, context);
                analysed = host.addAudioSource ("analysed", 44100);
                // This source starts without sample access and without a stored result, so the
                // document also holds one that is still waiting for its analysis.
                waiting = host.addAudioSource ("waiting", 44100, 2, 44100.0, false);
                auto* m = host.addModification (*analysed, "m");
                auto* clone = host.cloneModification (*m, "clone");
                auto* w = host.addModification (*waiting, "w");
                regions = { host.addRegion (*m, lead, 0.0, 1.0), host.addRegion (*clone, harmony, 1.0, 1.0),
                            host.addRegion (*w, lead, 2.0, 1.0) };
            });

            binding.emplace (host, *instance, SimulatedAraHost::allRoles, SimulatedAraHost::allRoles);
            EXPECT_TRUE (binding->hasPlaybackRenderer() && binding->hasEditorRenderer() && binding->hasEditorView());
            // The third kind of track: one that belongs to an editor renderer, next to the
            // standalone one and those of the sequences.
            controller.getOrCreateTrackFor (instance->getEditorRenderer());
            // Each role holds a different region, so every order that destroys regions takes
            // something away from the playback renderer, the editor renderer and the view's
            // selection.
            binding->addPlaybackRegion (*regions[0]);
            binding->addEditorRegion (*regions[1]);
            binding->notifySelection ({ { regions[2] }, {}, {} });

            // A reader the controller hands out and a caller keeps until the end.
            keptReader.reset (controller.findSourceReader (*analysed).reader);
        }

        /** The host destroys the plug-in instance. */
        void destroyInstance()
        {
            // The binding was made from the instance, so it is released first.
            binding.reset();
            instance.reset();
        }

        SimulatedAraHost& host;
        // Declared before the binding and the kept reader: members are destroyed in reverse order,
        // so the reader goes first, then the binding, then the instance.
        std::unique_ptr<ARA::PlugIn::PlugInExtension> instance = std::make_unique<ARA::PlugIn::PlugInExtension>();
        std::optional<SimulatedAraHost::Binding> binding;
        std::unique_ptr<AraSourceReader> keptReader;
        ARA::PlugIn::MusicalContext* context = nullptr;
        ARA::PlugIn::RegionSequence *lead = nullptr, *harmony = nullptr;
        ARA::PlugIn::AudioSource *analysed = nullptr, *waiting = nullptr;
        std::vector<ARA::PlugIn::PlaybackRegion*> regions;
    };

    using AraDocument = AraDocumentFixture;
    using Order = std::function<void (FullDocument&)>;
}

// ARA has the host destroy a document's objects, children first, before the controller; the
// instances may go before or after it. destroyDocument destroys what is left.
TEST_F (AraDocument, SurvivesEveryDestructionOrderAHostMayChoose)
{
    struct Case { const char* name; Order order; };
    const Case cases[] = {
        { "the document while everything lives", [] (FullDocument&) {} },
        { "the instance first", [] (FullDocument& d) { d.destroyInstance(); } },
        { "leaves first",
          [] (FullDocument& d)
          {
              d.host.edit ([&]
              {
                  // The pointers in regions are stale after this loop and are not read again.
                  for (auto* r : d.regions)
                      d.host.destroyRegion (*r);
                  // Destroying a modification shortens the source's list, so the list is asked
                  // anew on each pass instead of being iterated over.
                  for (auto* s : { d.analysed, d.waiting })
                      while (! s->getAudioModifications().empty())
                          d.host.destroyModification (*s->getAudioModifications().back());
                  d.host.destroyAudioSource (*d.analysed);
                  d.host.destroyAudioSource (*d.waiting);
                  d.host.destroyRegionSequence (*d.lead);
                  d.host.destroyRegionSequence (*d.harmony);
                  d.host.destroyMusicalContext (*d.context);
              });
          } },
        { "sequences with their regions on them, then the context",
          [] (FullDocument& d)
          {
              d.host.edit ([&]
              {
                  // Lead still carries two regions here and Harmony one.
                  d.host.destroyRegionSequence (*d.lead);
                  d.host.destroyRegionSequence (*d.harmony);
                  d.host.destroyMusicalContext (*d.context);
              });
          } },
        { "sources with everything on them",
          [] (FullDocument& d)
          {
              d.host.edit ([&] { d.host.destroyAudioSource (*d.analysed); d.host.destroyAudioSource (*d.waiting); });
          } },
        { "access withdrawn, then the host's undo of everything",
          [] (FullDocument& d)
          {
              // The waiting source never had access, so only this one can lose it.
              d.host.enableSamplesAccess (*d.analysed, false);
              d.host.removeTrackForUndo (*d.lead);
              d.host.removeTrackForUndo (*d.harmony);
          } },
    };

    host.destroyDocument();

    for (const auto& c : cases)
    {
        ASSERT_NE (host.createDocument(), nullptr);
        {
            // The inner block ends the kept reader and the instance before the counts below are
            // compared; while either lives, the counts need not be zero.
            FullDocument document (host);
            c.order (document);
            host.destroyDocument();

            // Null only after "the instance first", where no renderers are left to look at.
            if (document.instance != nullptr)
            {
                EXPECT_TRUE (document.instance->getPlaybackRenderer()->getPlaybackRegions().empty()) << c.name;
                EXPECT_TRUE (document.instance->getEditorRenderer()->getPlaybackRegions().empty()) << c.name;
            }

            // The test owns the reader object, so it can still be asked after the document has
            // gone, but it must have let go of its source.
            EXPECT_EQ (document.keptReader->getAudioSource(), nullptr) << c.name << ": a kept reader reads nothing any more";
            EXPECT_FALSE (document.keptReader->hasHostReader()) << c.name;
        }

        // The instance went last: the controller with it.
        EXPECT_EQ (host.liveAudioReaders(), 0) << c.name;
        EXPECT_EQ (host.contentReadersCreated, host.contentReadersDestroyed) << c.name;
        EXPECT_EQ (SharedObjects::referenceCount(), 0) << c.name << ": the controller and its shared objects are gone";
    }

    // Leaves the fixture's destructor a document to destroy.
    ASSERT_NE (host.createDocument(), nullptr);
}
