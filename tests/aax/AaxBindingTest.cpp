#include "aax/AaxDescription.h"
#include "aax/JuceAAX_Processor.h"
#include "plugin/ARADocumentController.h"
#include "plugin/ARAFactoryConfig.h"
#include "plugin/PluginProcessor.h"
#include "plugin/SharedObjects.h"
#include "support/SimulatedAraHost.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    /** An AAX host's side of one effect: its controller (rate and block size) and, when it speaks
        ARA, its binding interface with scripted answers; it keeps what the effect handed it. */
    class FakeAaxHost : public aax::HostUnknown,
                        public aax::HostController,
                        public aax::HostAraBinding
    {
    public:
        void* queryInterface (const aax::Uid& id) override
        {
            if (id == aax::hostControllerInterfaceId)
                return static_cast<aax::HostController*> (this);
            if (id == aax::araBindingInterfaceId && offersAra)
                return static_cast<aax::HostAraBinding*> (this);
            return nullptr;
        }

        double getSampleRate() const override       { return 48000.0; }
        int32_t getMaximumBlockSize() const override { return 512; }

        aax::Result getRoles (ara::RoleBits& known, ara::RoleBits& assigned) override
        {
            known = knownRoles;
            assigned = assignedRoles;
            return rolesResult;
        }

        aax::Result getDocumentController (ara::DocumentControllerBase*& c) override
        {
            c = controller;
            return controllerResult;
        }

        aax::Result bind (const ara::PlugInExtensionInstance& instance) override
        {
            received = instance;
            return bindResult;
        }

        bool offersAra = true;
        ara::RoleBits knownRoles = ara::Role::all, assignedRoles = ara::Role::all;
        aax::Result rolesResult = aax::success, controllerResult = aax::success, bindResult = aax::success;
        ara::DocumentControllerBase* controller = nullptr;
        std::optional<ara::PlugInExtensionInstance> received;
    };

    struct AaxBinding : ::testing::Test
    {
        AaxBinding() { araHost.createDocument(); fakeHost.controller = &araHost.controller(); }
        ~AaxBinding() override { araHost.destroyDocument(); }

        TemporaryHome home;
        juce::ScopedJuceInitialiser_GUI juce;
        SimulatedAraHost araHost { ARAFactoryConfig::factory() };
        FakeAaxHost fakeHost;
    };

    PluginProcessor& processorOf (const JuceAAX_Processor& effect)
    {
        return dynamic_cast<PluginProcessor&> (effect.getPluginInstance());
    }
}

TEST (AaxDescription, OneDescriptionPerAcceptedLayoutEachWithTheFactory)
{
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    aax::EffectDescription description;
    AaxDescription::describeEffect (description);

    EXPECT_EQ (description.effectId, "com.pelinor.pelinor");
    // Under AAX the main input must match the output, which is mono or stereo.
    ASSERT_EQ (description.getDescriptors().size(), 2u);

    const auto probe = JuceAAX_Processor::createPluginInstance();
    const aax::StemFormat stems[] = { aax::Stem::mono, aax::Stem::stereo };
    const auto* factory = &ARAFactoryConfig::factory();

    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        const auto& d = *description.getDescriptors()[i];
        using K = aax::ComponentDescriptor::FieldKind;
        struct Expected { K kind; int32_t port, size; };
        const Expected fields[] = { { K::audioInput, 0, 0 }, { K::audioOutput, 1, 0 }, { K::audioBufferLength, 2, 0 },
                                    { K::dataInput, 3, 4 }, { K::privateData, 4, 8 }, { K::privateData, 5, 4 },
                                    { K::privateData, 6, 8 }, { K::privateData, 7, 8 } };
        ASSERT_EQ (d.getFields().size(), std::size (fields));
        for (size_t f = 0; f < std::size (fields); ++f)
        {
            EXPECT_EQ (d.getFields()[f].kind, fields[f].kind) << f;
            EXPECT_EQ (d.getFields()[f].port, fields[f].port) << f;
            EXPECT_EQ (d.getFields()[f].size, fields[f].size) << f;
        }
        EXPECT_TRUE (d.getFields()[3].buffered);

        ASSERT_EQ (d.getProcessProcedures().size(), 1u);
        const auto& map = *d.getProcessProcedures()[0];
        const auto channels = AaxDescription::channelSetFor (stems[i]);
        const int64_t expectedId = probe->getAAXPluginIDForMainBusConfig (channels, channels, false);

        const std::pair<int32_t, int64_t> values[] = { { 11, 0x4B524157 }, { 12, 0x50454C4E }, { 60, 0 },
                                                       { 51, stems[i] }, { 52, stems[i] }, { 13, expectedId },
                                                       { 304, 0 }, { 351, 1 }, { 352, 1 }, { 308, 1 }, { 309, 1 },
                                                       { 306, 1 }, { 301, 1 } };
        const auto& entries = map.getEntries();
        ASSERT_EQ (entries.size(), std::size (values) + 1) << "the values, then the factory; no side chain";
        for (size_t e = 0; e < std::size (values); ++e)
        {
            EXPECT_EQ (entries[e].id, values[e].first) << e;
            EXPECT_EQ (entries[e].value, values[e].second) << "property " << values[e].first;
        }
        EXPECT_EQ (entries.back().id, 9000);
        EXPECT_TRUE (entries.back().isPointer);
        EXPECT_EQ (entries.back().pointer, factory) << "every description publishes the one factory";
    }

    EXPECT_NE (description.getDescriptors()[0]->getProcessProcedures()[0]->findValue (13),
               description.getDescriptors()[1]->getProcessProcedures()[0]->findValue (13));
}

TEST (AaxDescription, MetersAndAMonoSideChainChangeTheirPorts)
{
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    const auto processor = JuceAAX_Processor::createPluginInstance();

    struct Case { const char* name; int32_t meters; bool monoSideChain; };
    const Case cases[] = { { "plain", 0, false }, { "two meters", 2, false }, { "mono side chain", 0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto layout = processor->getBusesLayout();
        if (c.monoSideChain)
            layout.inputBuses.add (juce::AudioChannelSet::mono());

        aax::ComponentDescriptor d;
        std::vector<int32_t> ids;
        AaxDescription::createDescriptor (d, layout, *processor, ids, c.meters);
        ASSERT_EQ (ids.size(), 1u);

        const auto& fields = d.getFields();
        ASSERT_GE (fields.size(), 8u);
        using K = aax::ComponentDescriptor::FieldKind;
        EXPECT_EQ (fields[6].kind, c.meters > 0 ? K::meters : K::privateData);
        EXPECT_EQ (fields[6].port, 6);
        if (c.meters > 0)
        {
            EXPECT_EQ (fields[6].meterIds, (std::vector<uint32_t> { 0x4D657472, 0x4D657473 }));
        }

        EXPECT_EQ (fields[7].kind, c.monoSideChain ? K::sideChainInput : K::privateData);
        EXPECT_EQ (fields[7].port, 7);
        const auto& map = *d.getProcessProcedures()[0];
        EXPECT_EQ (map.findValue (116), c.monoSideChain ? std::optional<int64_t> (1) : std::nullopt);
    }
}

TEST_F (AaxBinding, RolesBindTheProcessorToTheHostsController)
{
    struct Case { const char* name; ara::RoleBits known, assigned, created; };
    const Case cases[] = {
        { "host knows only the playback renderer", ara::Role::playbackRenderer, ara::Role::playbackRenderer, ara::Role::all },
        { "only the editor view assigned", ara::Role::all, ara::Role::editorView, ara::Role::editorView },
        { "bits above the three roles ignored", ara::Role::all, ara::Role::all | 0x18, ara::Role::all },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fakeHost.knownRoles = c.known;
        fakeHost.assignedRoles = c.assigned;
        fakeHost.received.reset();

        JuceAAX_Processor effect;
        ASSERT_EQ (effect.Initialize (&fakeHost), aax::success);
        EXPECT_TRUE (effect.isPrepared());
        EXPECT_EQ (effect.getAssignedRoles(), c.assigned & ara::Role::all);
        EXPECT_EQ (effect.getDocumentControllerRef(), &araHost.controller());

        auto& processor = processorOf (effect);
        EXPECT_TRUE (processor.isBound());
        EXPECT_EQ (processor.getCreatedRoles(), c.created);
        EXPECT_EQ (processor.getPluginBase(), nullptr) << "an instance bound to ARA never gets a plug-in base";
        EXPECT_EQ (processor.getPreparedSampleRate(), 48000.0);

        ASSERT_TRUE (fakeHost.received.has_value());
        const auto& instance = *fakeHost.received;
        EXPECT_EQ (instance.structSize, 72u);
        EXPECT_EQ (instance.reservedFirst, nullptr);
        EXPECT_EQ (instance.reservedSecond, nullptr);
        const auto has = [&] (ara::RoleBits r) { return (c.created & r) != 0; };
        EXPECT_EQ (instance.playbackRendererRef != nullptr, has (ara::Role::playbackRenderer));
        EXPECT_EQ (instance.playbackRendererInterface != nullptr, has (ara::Role::playbackRenderer));
        EXPECT_EQ (instance.editorRendererRef != nullptr, has (ara::Role::editorRenderer));
        EXPECT_EQ (instance.editorRendererInterface != nullptr, has (ara::Role::editorRenderer));
        EXPECT_EQ (instance.editorViewRef != nullptr, has (ara::Role::editorView));
        EXPECT_EQ (instance.editorViewInterface != nullptr, has (ara::Role::editorView));
        EXPECT_EQ (static_cast<void*> (instance.playbackRendererRef), static_cast<void*> (processor.getPlaybackRenderer()));
        EXPECT_EQ (static_cast<void*> (instance.editorViewRef), static_cast<void*> (processor.getEditorView()));
    }
}

TEST_F (AaxBinding, WithoutARAOrRolesTheEffectRunsPlainAndHostErrorsAreReturned)
{
    struct Case
    {
        const char* name;
        bool offersAra;
        aax::Result roles, controller, bind;
        ara::RoleBits assigned;
        aax::Result expected;
        bool bound, prepared;
    };
    constexpr aax::Result hostError = -20001, refused = -20002;
    const Case cases[] = {
        { "no ARA interface", false, aax::success, aax::success, aax::success, ara::Role::all, aax::success, false, true },
        { "roles call unimplemented", true, aax::errorUnimplemented, aax::success, aax::success, ara::Role::all, aax::success, false, true },
        { "no role assigned", true, aax::success, aax::success, aax::success, 0, aax::success, false, true },
        { "controller call fails", true, aax::success, hostError, aax::success, ara::Role::all, hostError, false, false },
        { "host refuses the instance", true, aax::success, aax::success, refused, ara::Role::all, refused, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fakeHost.offersAra = c.offersAra;
        fakeHost.rolesResult = c.roles;
        fakeHost.controllerResult = c.controller;
        fakeHost.bindResult = c.bind;
        fakeHost.assignedRoles = c.assigned;

        JuceAAX_Processor effect;
        EXPECT_EQ (effect.Initialize (&fakeHost), c.expected);
        EXPECT_EQ (processorOf (effect).isBound(), c.bound) << "role objects made before a refusal stay";
        EXPECT_EQ (effect.isPrepared(), c.prepared);

        if (c.prepared)
        {
            ASSERT_EQ (effect.getParameters().size(), 1u) << "the hidden save-notification parameter";
            EXPECT_EQ (effect.getParameters()[0].id, "saveNotificationDummy");
        }
    }
}

TEST_F (AaxBinding, ASecondBindOfOneInstanceFailsAndANullHostObjectIsPlain)
{
    JuceAAX_Processor effect;
    ASSERT_EQ (effect.Initialize (&fakeHost), aax::success);
    EXPECT_EQ (effect.EffectInit(), aax::errorNullObject) << "the extension is bound already";

    JuceAAX_Processor plain;
    EXPECT_EQ (plain.Initialize (nullptr), aax::success);
    EXPECT_FALSE (processorOf (plain).isBound());
    EXPECT_TRUE (plain.isPrepared()) << "a host that passes no object gets the default rate";
}
