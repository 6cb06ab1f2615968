#include "AraDocumentFixture.h"

#include <algorithm>

using AraEditorLinks = AraDocumentFixture;

// The editors of one ARA document are its controller's sequence tracks; the track of an editor
// view without a sequence belongs to none of them.
TEST_F (AraEditorLinks, OtherTracksAreTheControllersOtherSequenceTracksInItsOrder)
{
    ARA::PlugIn::RegionSequence *lead = nullptr, *harmony = nullptr, *double_ = nullptr;
    host.edit ([&] { lead = host.addRegionSequence ("Lead", 0); });
    host.edit ([&] { harmony = host.addRegionSequence ("Harmony", 1); });
    host.edit ([&] { double_ = host.addRegionSequence ("Double", 2); });

    std::vector<MainComponent*> inOrder;
    for (auto* track : controller().collectTracks())
        inOrder.push_back (&track->getEditor());
    ASSERT_EQ (inOrder.size(), 3u);

    for (auto* sequence : { lead, harmony, double_ })
    {
        auto& editor = editorOf (sequence);
        auto expected = inOrder;
        expected.erase (std::find (expected.begin(), expected.end(), &editor));
        EXPECT_EQ (editor.otherTracks(), expected) << sequence->getOrderIndex();
    }

    // The track of a bare editor view is registered with the same key, yet it is no sequence track.
    auto& bare = controller().standaloneEditorTrack()->getEditor();
    EXPECT_EQ (bare.ownerId(), editorOf (lead).ownerId());
    EXPECT_TRUE (bare.otherTracks().empty());
    for (auto* sequence : { lead, harmony, double_ })
    {
        const auto others = editorOf (sequence).otherTracks();
        EXPECT_EQ (std::count (others.begin(), others.end(), &bare), 0);
    }
}
