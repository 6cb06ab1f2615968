/*
 * Checks the AAX wrapper from two sides: the descriptions it publishes to a host, and the binding
 * of an effect's processor to the host's ARA document controller. The description tests compare
 * fields and properties, position by position, with literal tables. The binding tests share a
 * fixture in which a simulated ARA host supplies a live document controller and a scripted AAX
 * host passes on its ref. Each case sets the scripted answers first and then runs Initialize. What
 * the effect hands over in bind is kept, and compared with the roles its processor reports.
 */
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
            // Each branch casts to the requested base before the result becomes a void pointer.
            // With several base classes, the base subobjects can lie at different addresses, and
            // the void pointer no longer carries a type to correct that.
            if (id == aax::hostControllerInterfaceId)
                return static_cast<aax::HostController*> (this);
            // With offersAra off, the query ends in null exactly as for an unknown id, which is
            // how a host without ARA looks to the effect.
            if (id == aax::araBindingInterfaceId && offersAra)
                return static_cast<aax::HostAraBinding*> (this);
            return nullptr;
        }

        double getSampleRate() const override       { return 48000.0; }
        int32_t getMaximumBlockSize() const override { return 512; }

        // The flags are written even when rolesResult is an error, so an effect that ignored the
        // result would still find roles to bind and fail the unimplemented case.
        aax::Result getRoles (ARA::ARAPlugInInstanceRoleFlags& known, ARA::ARAPlugInInstanceRoleFlags& assigned) override
        {
            known = knownRoles;
            assigned = assignedRoles;
            return rolesResult;
        }

        // Hands out the ref together with a failing result too, so only the result tells the
        // effect not to bind.
        aax::Result getDocumentController (ARA::ARADocumentControllerRef& c) override
        {
            c = controller;
            return controllerResult;
        }

        // Stores the instance before answering, so it is kept even when bindResult refuses it. The
        // copy is shallow: its refs and interface pointers still refer to the effect's own objects
        // and must not be followed once that effect is gone.
        aax::Result bind (const ARA::ARAPlugInExtensionInstance& instance) override
        {
            received = instance;
            return bindResult;
        }

        // The defaults describe a host on which everything succeeds: it knows and assigns all
        // three roles. A test changes only what its case is about.
        bool offersAra = true;
        ARA::ARAPlugInInstanceRoleFlags knownRoles = SimulatedAraHost::allRoles, assignedRoles = SimulatedAraHost::allRoles;
        aax::Result rolesResult = aax::success, controllerResult = aax::success, bindResult = aax::success;
        ARA::ARADocumentControllerRef controller = nullptr;
        // Empty until bind is called, which keeps "never called" apart from "called with null
        // entries".
        std::optional<ARA::ARAPlugInExtensionInstance> received;
    };

    struct AaxBinding : ::testing::Test
    {
        // The document has to exist before its controller ref can be handed to the AAX side.
        AaxBinding() { araHost.createDocument(); fakeHost.controller = araHost.documentControllerRef(); }
        // Effects are locals of the test bodies, so they are already destroyed when the document
        // goes here, ahead of the fixture's members.
        ~AaxBinding() override { araHost.destroyDocument(); }

        // Members are built in this order and destroyed in reverse, so the temporary home and JUCE
        // are in place before the host takes the factory, and outlast it.
        TemporaryHome home;
        juce::ScopedJuceInitialiser_GUI juce;
        SimulatedAraHost araHost { ARAFactoryConfig::factory() };
        FakeAaxHost fakeHost;
    };

    // A cast to a reference throws on a wrong type instead of yielding null, so an effect holding
    // another processor fails the test at this point.
    PluginProcessor& processorOf (const JuceAAX_Processor& effect)
    {
        return dynamic_cast<PluginProcessor&> (effect.getPluginInstance());
    }

    constexpr ARA::ARAPlugInInstanceRoleFlags playback = ARA::kARAPlaybackRendererRole, editing = ARA::kARAEditorRendererRole,
                                              view = ARA::kARAEditorViewRole, all = SimulatedAraHost::allRoles;

    /** The roles the processor's ARA extension holds. */
    ARA::ARAPlugInInstanceRoleFlags createdRoles (const PluginProcessor& processor)
    {
        // Folds the three separate answers into one mask, so that a case can compare them with its
        // expected flags in one step.
        return (processor.isPlaybackRenderer() ? playback : 0) | (processor.isEditorRenderer() ? editing : 0)
             | (processor.isEditorView() ? view : 0);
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

    // The plug-in ID depends on the bus layout, so an instance computes the expected value for
    // each layout instead of a literal standing in the table.
    const auto probe = JuceAAX_Processor::createPluginInstance();
    // The order is part of the check: descriptor 0 must be the mono one and descriptor 1 the
    // stereo one.
    const aax::StemFormat stems[] = { aax::Stem::mono, aax::Stem::stereo };
    const auto* factory = ARAFactoryConfig::factory();

    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        const auto& d = *description.getDescriptors()[i];
        using K = aax::ComponentDescriptor::FieldKind;
        struct Expected { K kind; int32_t port, size; };
        // Kind, port and size in the order of registration. The ports run from 0 to 7 without a
        // gap, so a field that is added, dropped or moved shows up here. Audio ports and the
        // buffer length carry size 0.
        const Expected fields[] = { { K::audioInput, 0, 0 }, { K::audioOutput, 1, 0 }, { K::audioBufferLength, 2, 0 },
                                    { K::dataInput, 3, 4 }, { K::privateData, 4, 8 }, { K::privateData, 5, 4 },
                                    { K::privateData, 6, 8 }, { K::privateData, 7, 8 } };
        // Stops the test on a mismatch, because the loop below indexes the descriptor's fields by
        // the table's length.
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

        // Compared by position, so the order of the properties counts as well as their values.
        // Only 51, 52 and 13 vary with the layout; the others are the same for mono and stereo.
        const std::pair<int32_t, int64_t> values[] = { { 11, 0x4B524157 }, { 12, 0x50454C4E }, { 60, 0 },
                                                       { 51, stems[i] }, { 52, stems[i] }, { 13, expectedId },
                                                       { 304, 0 }, { 351, 1 }, { 352, 1 }, { 308, 1 }, { 309, 1 },
                                                       { 306, 1 }, { 301, 1 } };
        const auto& entries = map.getEntries();
        // The table holds 13 values, so 14 entries are expected with the factory. One more
        // property, such as the one a side chain adds, would fail here.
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

    // The loop compares each ID with a computed one, which would also pass if both layouts gave
    // the same number. This check makes sure that they differ.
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
        // A copy, so adding a bus to it leaves the shared processor's own layout as it was for the
        // next case.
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
        // Without meters, port 6 is still filled, with private data. That keeps the port numbers
        // fixed, and port 7 stays the side chain's place in each case.
        EXPECT_EQ (fields[6].kind, c.meters > 0 ? K::meters : K::privateData);
        EXPECT_EQ (fields[6].port, 6);
        if (c.meters > 0)
        {
            // Two meters give two consecutive ids, the second one higher than the first.
            EXPECT_EQ (fields[6].meterIds, (std::vector<uint32_t> { 0x4D657472, 0x4D657473 }));
        }

        EXPECT_EQ (fields[7].kind, c.monoSideChain ? K::sideChainInput : K::privateData);
        EXPECT_EQ (fields[7].port, 7);
        const auto& map = *d.getProcessProcedures()[0];
        // Without a side chain the property is absent altogether, not present with the value 0.
        EXPECT_EQ (map.findValue (116), c.monoSideChain ? std::optional<int64_t> (1) : std::nullopt);
    }
}

TEST_F (AaxBinding, RolesBindTheProcessorToTheHostsController)
{
    struct Case { const char* name; ARA::ARAPlugInInstanceRoleFlags known, assigned, created; };
    // In the first case the host cannot assign roles it does not know, so the two editor roles are
    // created as well. In the second it knows all three, and the two it leaves out are not
    // created. In the third, 7 | 0x18 is 0x1F, and masking with the three known bits gives 7
    // again.
    const Case cases[] = {
        { "host knows only the playback renderer", playback, playback, all },
        { "only the editor view assigned", all, view, view },
        { "bits above the three roles ignored", all, all | 0x18, all },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fakeHost.knownRoles = c.known;
        fakeHost.assignedRoles = c.assigned;
        // Drops the instance of the previous case, which would otherwise satisfy the has_value
        // check even if bind were not called.
        fakeHost.received.reset();

        JuceAAX_Processor effect;
        ASSERT_EQ (effect.Initialize (&fakeHost), aax::success);
        EXPECT_TRUE (effect.isPrepared());
        // The assigned roles are the host's answer cut to the known bits, not the roles created:
        // in the first case this is playback alone while all three objects exist.
        EXPECT_EQ (effect.getAssignedRoles(), c.assigned & all);
        EXPECT_EQ (effect.getDocumentControllerRef(), araHost.documentControllerRef());

        auto& processor = processorOf (effect);
        EXPECT_TRUE (processor.isBound());
        EXPECT_EQ (createdRoles (processor), c.created);
        EXPECT_EQ (processor.getPluginBase(), nullptr) << "an instance bound to ARA never gets a plug-in base";
        EXPECT_EQ (processor.getPreparedSampleRate(), 48000.0);

        ASSERT_TRUE (fakeHost.received.has_value());
        const auto& instance = *fakeHost.received;
        // Nine members of 8 bytes each on a 64-bit build: the size itself, two ARA 1 entries, and
        // a ref and an interface for each of three roles.
        EXPECT_EQ (instance.structSize, 72u) << "hosts read 72 bytes";
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        EXPECT_EQ (instance.plugInExtensionRef, nullptr) << "the ARA 1 entries are left empty";
        EXPECT_EQ (instance.plugInExtensionInterface, nullptr);
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        const auto has = [&] (ARA::ARAPlugInInstanceRoleFlags r) { return (c.created & r) != 0; };
        // A ref and its interface come as a pair: both are set for a created role, and both are
        // null for a role left out.
        EXPECT_EQ (instance.playbackRendererRef != nullptr, has (playback));
        EXPECT_EQ (instance.playbackRendererInterface != nullptr, has (playback));
        EXPECT_EQ (instance.editorRendererRef != nullptr, has (editing));
        EXPECT_EQ (instance.editorRendererInterface != nullptr, has (editing));
        EXPECT_EQ (instance.editorViewRef != nullptr, has (view));
        EXPECT_EQ (instance.editorViewInterface != nullptr, has (view));

        // In process a ref is the role object's interface.
        const auto* playbackRenderer = static_cast<ARA::PlugIn::PlaybackRendererInterface*> (processor.getPlaybackRenderer());
        // The cast to the interface comes before toRef because the ref is the address of that
        // base, which need not equal the address of the whole object. For a role that was not
        // created, both sides are null.
        const auto* editorView = static_cast<ARA::PlugIn::EditorViewInterface*> (processor.getEditorView());
        EXPECT_EQ (instance.playbackRendererRef, ARA::PlugIn::toRef (playbackRenderer));
        EXPECT_EQ (instance.editorViewRef, ARA::PlugIn::toRef (editorView));
    }
}

TEST_F (AaxBinding, WithoutARAOrRolesTheEffectRunsPlainAndHostErrorsAreReturned)
{
    struct Case
    {
        const char* name;
        bool offersAra;
        aax::Result roles, controller, bind;
        ARA::ARAPlugInInstanceRoleFlags assigned;
        aax::Result expected;
        bool bound, prepared;
    };
    // Two different codes, so a result shows which of the host's calls it came from.
    constexpr aax::Result hostError = -20001, refused = -20002;
    // The first three cases mean that the host does not want ARA here: the effect reports success
    // and runs unbound. In the last two the host's own error code must come back unchanged, and
    // the effect stays unprepared. Known roles remain at all three throughout, so assigning 0
    // really declines each of them.
    const Case cases[] = {
        { "no ARA interface", false, aax::success, aax::success, aax::success, all, aax::success, false, true },
        { "roles call unimplemented", true, aax::errorUnimplemented, aax::success, aax::success, all, aax::success, false, true },
        { "no role assigned", true, aax::success, aax::success, aax::success, 0, aax::success, false, true },
        { "controller call fails", true, aax::success, hostError, aax::success, all, hostError, false, false },
        { "host refuses the instance", true, aax::success, aax::success, refused, all, refused, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fake host outlives the iterations, so each case sets all of its answers anew.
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
    // The host would still answer every call with success, so this error arises on the effect's
    // side.
    EXPECT_EQ (effect.EffectInit(), aax::errorNullObject) << "the extension is bound already";

    JuceAAX_Processor plain;
    EXPECT_EQ (plain.Initialize (nullptr), aax::success);
    EXPECT_FALSE (processorOf (plain).isBound());
    EXPECT_TRUE (plain.isPrepared()) << "a host that passes no object gets the default rate";
}
