/*
 * Feeds simulated host audio to the real pitch analysis and checks what reaches the editors. Each
 * test builds its tracks inside one host edit, then runs the message loop in short slices until
 * clips appear, because the editors pick up finished results there. The second test also withdraws
 * and restores sample access, and follows the source in and out of the controller's waiting set.
 */
#include "AraDocumentFixture.h"

#include "model/Clip.h"

namespace
{
    /** Host audio analysed through the real pitch-track job (no stored results). */
    using AraContents = AraDocumentFixture;
}

TEST_F (AraContents, HostAudioOfTwoTracksIsAnalysedAndBecomesClips)
{
    // No stored results: the real analysis reads the host's samples. The lead region plays its
    // 2 s source stretched over 3 s.
    ARA::PlugIn::RegionSequence* sequences[2] {};
    ARA::PlugIn::PlaybackRegion* regions[2] {};
    host.edit ([&]
    {
        for (int i = 0; i < 2; ++i)
        {
            const juce::String name = i == 0 ? "Lead" : "Second";
            sequences[i] = host.addRegionSequence (name, i);
            auto* source = host.addAudioSource ("voice-" + name, 2 * 44100);
            auto* modification = host.addModification (*source, "modification-" + name);
            // The lead region starts at 1 s and lasts 3 s over 2 s of source, so its clip must get
            // a stretch of 3 / 2 = 1.5; the other keeps 1.0.
            regions[i] = i == 0 ? host.addStretchedRegion (*modification, sequences[i], 1.0, 3.0, 2.0)
                                : host.addRegion (*modification, sequences[i], 0.5, 2.0);
        }
    });

    const auto clipOf = [&] (int i) -> const Clip*
    {
        const auto& clips = editorOf (sequences[i]).getSession().model.getClips();
        return clips.empty() ? nullptr : clips.begin()->second.get();
    };

    // The analysis runs on the pool; the editors take the results in their periodic update.
    for (int i = 0; i < 1200 && (clipOf (0) == nullptr || clipOf (1) == nullptr); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_NE (clipOf (0), nullptr);
    ASSERT_NE (clipOf (1), nullptr);
    EXPECT_NEAR (clipOf (0)->stretch, 1.5, 1e-9);
    EXPECT_NEAR (clipOf (1)->stretch, 1.0, 1e-9);
    EXPECT_NEAR (clipOf (0)->start, 1.0, 1e-6);

    for (auto* region : regions)
        EXPECT_TRUE (plugIn().isPlaybackRegionContentAvailable (SimulatedAraHost::ref (region), ARA::kARAContentTypeNotes));
}

TEST_F (AraContents, AccessWithdrawnDuringTheAnalysisCancelsItAndAccessBackRequeuesIt)
{
    ARA::PlugIn::RegionSequence* sequence = nullptr;
    ARA::PlugIn::AudioSource* source = nullptr;
    host.edit ([&]
    {
        sequence = host.addRegionSequence ("Lead", 0);
        source = host.addAudioSource ("voice-long", 30 * 44100, 1, 44100.0, false);
        host.addRegion (*host.addModification (*source, "modification-long"), sequence, 0.0, 30.0);
    });

    auto& c = controller();
    auto& editor = editorOf (sequence);
    EXPECT_EQ (c.pendingSources.count (source), 1u) << "no access: the source waits";

    // 30 s take far longer to analyse than these two calls.
    host.enableSamplesAccess (*source, true);
    EXPECT_EQ (c.pendingSources.count (source), 0u) << "requested";
    host.enableSamplesAccess (*source, false);
    EXPECT_EQ (c.pendingSources.count (source), 1u) << "withdrawn: waiting again";
    EXPECT_FALSE (hasPitchTrackResult ("voice-long"));

    host.enableSamplesAccess (*source, true);
    for (int i = 0; i < 2400 && editor.getSession().model.getClips().empty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_TRUE (hasPitchTrackResult ("voice-long"));
    // Exactly one clip: the cancelled run must not leave a second one beside that of the repeated
    // run.
    EXPECT_EQ (editor.getSession().model.getClips().size(), 1u);
}
