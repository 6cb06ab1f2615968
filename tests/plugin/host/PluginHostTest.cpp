/*
 * Loads the built VST3 bundle through JUCE's hosting classes and checks, from the host's side,
 * what the plug-in reports, how it processes audio, how its state round-trips and when its shared
 * objects live and die. Audio tests fill a buffer with a tone or silence, pass it through
 * processBlock in place and reduce the result to a peak and a finite flag. Lifetime tests clear an
 * event log, create and destroy instances, then compare the log with the expected creation and
 * deletion order. The log outlasts a single instance, so it has to be cleared before the events
 * being counted. The last test asks the format for the ARA factory and compares its fields with
 * fixed values.
 */
#include "HostTransferFixture.h"

#include "support/SharedObjectsEvents.h"

#include <cmath>
#include <cstring>
#include <random>

namespace
{
    using Set = juce::AudioChannelSet;

    // One input and one output bus, which is the bus count the instance reports in the tests
    // below.
    juce::AudioProcessor::BusesLayout layoutOf (const Set& input, const Set& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        return layout;
    }

    struct BlockFigures
    {
        // Kept apart from the peak because a NaN would not show there: std::max (peak, NaN)
        // compares false and returns the old peak.
        bool finite = true;
        float peak = 0.0f;
    };

    BlockFigures figuresOf (const juce::AudioBuffer<float>& buffer, int numChannels)
    {
        BlockFigures figures;

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto sample = buffer.getSample (channel, i);
                // Once false it stays false, so one bad sample anywhere marks the whole buffer.
                figures.finite = figures.finite && std::isfinite (sample);
                figures.peak = std::max (figures.peak, std::abs (sample));
            }

        return figures;
    }

    // A 440 Hz tone at half scale, continued across blocks.
    void fillTone (juce::AudioBuffer<float>& buffer, double sampleRate, int64_t& position)
    {
        constexpr double frequency = 440.0;
        constexpr float amplitude = 0.5f;

        // The caller owns the position and it advances by one per sample frame, so the next call
        // carries on the phase: after a 64-sample block the next one starts at sample 64.
        // Restarting at 0 would put a step between blocks.
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            const auto value = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency
                                                              * (double) position / sampleRate);
            // The channels all get the same value, so the peak does not depend on the channel
            // count.
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, value);
        }
    }

    const auto creationOrder = sharedObjectsCreationEvents();
    const auto deletionOrder = sharedObjectsDeletionEvents();

    // The log must be whole cycles: the creations in order, later the deletions in order.
    void expectWholeCycles (const juce::StringArray& log, int expectedCycles)
    {
        // One cycle is a full set of creations followed by a full set of deletions. With 3 of
        // each, cycle 1 would start at entry 6 and its deletions at entry 9.
        const auto cycleLength = creationOrder.size() + deletionOrder.size();
        // The length is checked first so that the indices below stay inside the log. A failed
        // ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ (log.size(), expectedCycles * cycleLength) << log.joinIntoString ("\n");

        for (int cycle = 0; cycle < expectedCycles; ++cycle)
        {
            const auto start = cycle * cycleLength;

            for (int i = 0; i < creationOrder.size(); ++i)
                EXPECT_EQ (log[start + i], creationOrder[i]) << "cycle " << cycle;

            for (int i = 0; i < deletionOrder.size(); ++i)
                EXPECT_EQ (log[start + creationOrder.size() + i], deletionOrder[i]) << "cycle " << cycle;
        }
    }
}

//==============================================================================
class PluginHost : public HostTransferFixture {};

TEST_F (PluginHost, FindsOneEffectWithStereoBuses)
{
    const auto types = findTypes();
    // Fatal, because types[0] is read next.
    ASSERT_EQ (types.size(), 1);

    const auto& type = *types[0];
    EXPECT_EQ (type.name, "Pelinor");
    EXPECT_EQ (type.pluginFormatName, "VST3");
    EXPECT_EQ (type.manufacturerName, "Pelinor");
    EXPECT_FALSE (type.isInstrument);
    EXPECT_TRUE (type.category.contains ("Pitch Shift")) << type.category;
    EXPECT_EQ (type.numInputChannels, 2);
    EXPECT_EQ (type.numOutputChannels, 2);
}

TEST_F (PluginHost, InstanceReportsNameBusesAndNoParameters)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Pelinor");
    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), Set::stereo());
    // The VST3 wrapper adds its own bypass parameter; the processor adds none.
    for (auto* parameter : instance->getParameters())
        EXPECT_EQ (parameter, instance->getBypassParameter()) << parameter->getName (100);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
}

TEST_F (PluginHost, AcceptsMonoAndStereoRefusesThreeChannelOutput)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // The order matters: stereo is accepted last, so it is the layout that must still be there
    // after the two refusals.
    EXPECT_TRUE (instance->setBusesLayout (layoutOf (Set::mono(), Set::mono())));
    EXPECT_TRUE (instance->setBusesLayout (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (instance->setBusesLayout (layoutOf (Set::stereo(), Set::createLCR())));
    // Input and output match here, so this refusal cannot come from a mismatch between them, as
    // the previous one could.
    EXPECT_FALSE (instance->setBusesLayout (layoutOf (Set::createLCR(), Set::createLCR())));

    // A refused layout leaves the last accepted one in place.
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), Set::stereo());
}

TEST_F (PluginHost, ProcessesSilenceAndToneAtEveryRateBlockSizeAndLayout)
{
    constexpr int blocksPerCase = 4;

    // 2 layouts, 3 rates and 4 block sizes make 24 cases, each with a new instance so that nothing
    // carries over from the case before.
    for (const auto& layout : { Set::mono(), Set::stereo() })
        for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
            for (const auto caseBlockSize : { 1, 64, 512, 4096 })
            {
                SCOPED_TRACE (layout.getDescription() + " " + juce::String (sampleRate) + " Hz, block " + juce::String (caseBlockSize));

                auto instance = createInstance (sampleRate, caseBlockSize);
                ASSERT_NE (instance, nullptr);
                // The layout is settled before prepareToPlay, since JUCE expects bus changes while
                // the processor is not prepared.
                ASSERT_TRUE (instance->setBusesLayout (layoutOf (layout, layout)));
                instance->setRateAndBufferSizeDetails (sampleRate, caseBlockSize);
                instance->prepareToPlay (sampleRate, caseBlockSize);

                const auto channels = layout.size();
                juce::AudioBuffer<float> buffer (channels, caseBlockSize);
                juce::MidiBuffer midi;
                int64_t position = 0;

                for (int block = 0; block < blocksPerCase; ++block)
                {
                    // processBlock writes its output over its input, so the buffer still holds the
                    // previous tone and must be cleared again.
                    buffer.clear();
                    instance->processBlock (buffer, midi);
                    const auto silence = figuresOf (buffer, channels);
                    EXPECT_TRUE (silence.finite);
                    // Exactly zero, not merely quiet. From the second round on this block directly
                    // follows a tone, so a delayed or ringing remainder would show up here.
                    EXPECT_EQ (silence.peak, 0.0f);

                    fillTone (buffer, sampleRate, position);
                    instance->processBlock (buffer, midi);
                    const auto tone = figuresOf (buffer, channels);
                    EXPECT_TRUE (tone.finite);
                    // The input peaks at 0.5, so this bound leaves a factor of two; it catches
                    // runaway gain and does not check for an exact pass-through.
                    EXPECT_LE (tone.peak, 1.0f);
                }

                instance->releaseResources();
            }
}

TEST_F (PluginHost, SavesAndRestoresItsState)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    // The comparison is byte for byte, so the saved form has to be deterministic: a timestamp or
    // an unordered listing in it would fail here.
    EXPECT_EQ (savedAgain, saved);

    // Bytes that are no state of ours are refused without harm.
    std::mt19937 random (17);
    // The fixed seed gives the same 257 bytes on every run, so a failure can be repeated.
    juce::MemoryBlock hostile (257);
    for (size_t i = 0; i < hostile.getSize(); ++i)
        hostile[i] = (char) (random() & 0xff);

    second->setStateInformation (hostile.getData(), (int) hostile.getSize());
    second->setStateInformation (nullptr, 0);
    juce::MemoryBlock afterHostile;
    second->getStateInformation (afterHostile);
    // Checked after both the random bytes and the null block, so neither may have altered the
    // state restored above.
    EXPECT_EQ (afterHostile, saved);
}

TEST_F (PluginHost, TwoInstancesShareOneSetOfObjectsCreatedByTheFirstDeletedByTheLast)
{
    // Drops events left by earlier tests, so the log read below starts with this test's own.
    clearEventLog();
    {
        auto first = createInstance();
        ASSERT_NE (first, nullptr);
        const auto afterFirst = readEventLog();

        auto second = createInstance();
        ASSERT_NE (second, nullptr);
        EXPECT_EQ (readEventLog(), afterFirst) << "the second instance only adds a reference";

        // Released in the order of creation, so the instance that made the objects goes first
        // while the other still needs them.
        first.reset();
        EXPECT_EQ (readEventLog(), afterFirst) << "the first release leaves the objects to the second instance";
    }

    // Read after the inner scope has closed: the second instance is destroyed there, and only then
    // can the deletions be in the log.
    const auto log = readEventLog();
    // An empty log would otherwise pass as zero whole cycles, and the next line needs a last
    // entry.
    ASSERT_FALSE (log.isEmpty());
    EXPECT_EQ (log[log.size() - 1], "delete GlobalPropertiesFile");

    // Loading may scan the bundle with an instance of its own first; every cycle is whole.
    expectWholeCycles (log, log.size() / (creationOrder.size() + deletionOrder.size()));
}

TEST_F (PluginHost, InstancesCreatedAndDestroyedInALoopLeaveNothingBehind)
{
    constexpr int rounds = 5;
    // The types are looked up before the log is cleared and reused in the loop, so events from the
    // lookup do not enter the count.
    const auto types = findTypes();
    ASSERT_EQ (types.size(), 1);

    clearEventLog();
    juce::VST3PluginFormat format;

    for (int round = 0; round < rounds; ++round)
    {
        juce::String error;
        // The instance is local to the round and no other is held here, so its end should delete
        // the shared objects and the next round create them anew.
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();
        instance->processBlock (buffer, midi);
        instance->releaseResources();
    }

    // Here the count is exact, one cycle per round. Objects kept alive between rounds would give
    // fewer entries, an extra instance more.
    expectWholeCycles (readEventLog(), rounds);
}

//==============================================================================
TEST_F (PluginHost, WithADocumentAStoppedHostHearsOnlyThePreviewAndAPlayingOneItsInputOutsideRegions)
{
    constexpr double rate = 44100.0;
    auto instance = createInstance (rate, blockSize);
    ASSERT_NE (instance, nullptr);

    ScriptedPlayHead head;
    // The processor keeps only a pointer to the play head, which lives on this stack frame; it is
    // taken back at the end of the test.
    instance->setPlayHead (&head);
    instance->prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The tone's phase runs separately from the host's position, so a transport jump in the cases
    // below does not break the waveform.
    int64_t tonePosition = 0;

    // Without a document the input passes whatever the host does.
    head.info.setIsPlaying (false);
    fillTone (buffer, rate, tonePosition);
    instance->processBlock (buffer, midi);
    // The tolerance covers sampling of the crest. At 44100 Hz the phase moves about 0.063 rad per
    // sample, so the nearest sample is at most 0.031 rad off and reads at least 0.4997, provided
    // the block spans a half period of about 50 samples.
    EXPECT_NEAR (figuresOf (buffer, 2).peak, 0.5f, 1e-3f);

    // From here on the same instance has a document, and a stopped transport no longer lets the
    // input through.
    ASSERT_TRUE (giveEmptyDocument (*instance));

    struct Case { bool playing; int64_t position; float peak; };
    // The cases share one instance and run in order, so they also cover the changes from stopped
    // to playing and back.
    const Case cases[] = {
        { false, 0, 0.0f },            // stopped: silence plus the (idle) preview
        { false, 44100, 0.0f },
        { true, 0, 0.5f },             // playing, no processing region: the input
        { true, 512, 0.5f },
        { true, 100000, 0.5f },        // a jump
        { true, -300, 0.5f },          // a pre-roll
        { false, 100000, 0.0f },
    };

    for (const auto& c : cases)
    {
        head.info.setIsPlaying (c.playing);
        head.info.setTimeInSamples (c.position);
        // Both time fields describe the same moment: sample 44100 is 1 second, and the pre-roll at
        // -300 is about -0.0068 seconds.
        head.info.setTimeInSeconds ((double) c.position / rate);
        fillTone (buffer, rate, tonePosition);
        instance->processBlock (buffer, midi);

        const auto figures = figuresOf (buffer, 2);
        EXPECT_TRUE (figures.finite);
        EXPECT_NEAR (figures.peak, c.peak, 1e-3f) << (c.playing ? "playing at " : "stopped at ") << c.position;
    }

    instance->releaseResources();
    // Cleared before the play head goes out of scope: it was declared after the instance and is
    // therefore destroyed first.
    instance->setPlayHead (nullptr);
}

TEST_F (PluginHost, ADocumentsStateRoundTripsAndItsOwnBlockChangesNothing)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (giveEmptyDocument (*first));

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    // The block goes back into the instance that wrote it, with its document still present, and
    // must leave the next save identical.
    first->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    first->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    // The second instance was given no document, so only a non-empty state is required of it, not
    // the same bytes.
    EXPECT_GT (restored.getSize(), 0u);
}

//==============================================================================
class PluginBundle : public VST3HostFixture {};

// What an ARA host reads from the bundle's "ARA Main Factory Class" before it makes a document.
TEST_F (PluginBundle, OffersTheAraFactoryWithItsValues)
{
    const auto types = findTypes();
    ASSERT_EQ (types.size(), 1);
    EXPECT_TRUE (types[0]->hasARAExtension) << "the factory lists an ARA main factory for the component";

    juce::VST3PluginFormat format;
    juce::ARAFactoryResult result;
    // The result is read straight after this call with no message loop run in between, so the test
    // relies on the callback having been called before it returns.
    format.createARAFactoryAsync (*types[0], [&] (juce::ARAFactoryResult r) { result = std::move (r); });
    // A raw pointer borrowed from the result, which stays in scope for as long as the pointer is
    // used.
    const auto* factory = result.araFactory.get();
    ASSERT_NE (factory, nullptr) << result.errorMessage;

    EXPECT_EQ (factory->lowestSupportedApiGeneration, ARA::kARAAPIGeneration_2_0_Draft);
    EXPECT_EQ (factory->highestSupportedApiGeneration, ARA::kARAAPIGeneration_2_X_Draft);
    // These fields are C strings, so EXPECT_STREQ compares the text where EXPECT_EQ would compare
    // addresses.
    EXPECT_STREQ (factory->factoryID, "com.pelinor.pelinor.arafactory");
    EXPECT_STREQ (factory->plugInName, "Pelinor");
    EXPECT_STREQ (factory->manufacturerName, "Pelinor");
    EXPECT_STREQ (factory->version, "1.0.16");
    // Fatal, because strlen on a null pointer is undefined.
    ASSERT_NE (factory->informationURL, nullptr);
    EXPECT_GT (std::strlen (factory->informationURL), 0u);
    EXPECT_STREQ (factory->documentArchiveID, "com.pelinor.pelinor.aradocumentarchive.version1");
    // The count is fixed before the first element is read. The one compatible archive ID must be
    // the factory's own, so no other document archive is declared readable.
    ASSERT_EQ (factory->compatibleDocumentArchiveIDsCount, 1u);
    EXPECT_STREQ (factory->compatibleDocumentArchiveIDs[0], factory->documentArchiveID);
    ASSERT_EQ (factory->analyzeableContentTypesCount, 1u);
    EXPECT_EQ (factory->analyzeableContentTypes[0], ARA::kARAContentTypeNotes) << "notes only";
    // Equality rather than a bit test, so a further transformation flag set beside time stretching
    // would fail.
    EXPECT_EQ (factory->supportedPlaybackTransformationFlags, (ARA::ARAPlaybackTransformationFlags) ARA::kARAPlaybackTransformationTimestretch)
        << "time stretching only";
    EXPECT_FALSE (factory->supportsStoringAudioFileChunks);

    juce::ARAFactoryResult again;
    format.createARAFactoryAsync (*types[0], [&] (juce::ARAFactoryResult r) { again = std::move (r); });
    // Compares addresses while the first result is still held, so a second factory object could
    // not happen to reuse the same memory.
    EXPECT_EQ (again.araFactory.get(), factory) << "one factory for the binary's life";
}
