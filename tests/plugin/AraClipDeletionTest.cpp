#include "AraDocumentFixture.h"

#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>

namespace
{
    using AraClipDeletion = AraDocumentFixture;

    bool panelShows (const TrackPanel& panel, int32_t clipId)
    {
        return std::find (panel.getItemClipIds().begin(), panel.getItemClipIds().end(), clipId) != panel.getItemClipIds().end();
    }
}

// A clip the host deletes in ARA mode leaves the panel's display lists when the host's edit cycle
// ends (the panel refreshes once for the whole cycle, not once per deleted clip), and a cycle that
// deletes nothing leaves the lists as they were.
TEST_F (AraClipDeletion, TheHostsDeletedClipLeavesThePanelAtTheEndOfItsEditCycle)
{
    const auto lead = addAnalysedTrack ("Lead", 0);
    host.edit ([&] { host.addRegion (*lead.modification, lead.sequence, 4.0, 1.0, 2.0); });

    auto& editor = editorOf (lead.sequence);
    ASSERT_NE (editor.getTrackPanel(), nullptr);
    const auto found = editor.getSession().regionToClipId.find (ARATrack::toHostObject (lead.region));
    ASSERT_NE (found, editor.getSession().regionToClipId.end()) << "the region became a clip";
    const auto deletedClip = found->second;
    editor.getTrackPanel()->refreshAfterModelChange (true, false, false);
    ASSERT_TRUE (panelShows (*editor.getTrackPanel(), deletedClip));
    const auto itemsBefore = editor.getTrackPanel()->getItemClipIds().size();

    host.edit ([] {});
    EXPECT_EQ (editor.getTrackPanel()->getItemClipIds().size(), itemsBefore) << "nothing deleted, nothing refreshed away";

    host.edit ([&] { host.destroyRegion (*lead.region); });

    EXPECT_FALSE (panelShows (*editor.getTrackPanel(), deletedClip)) << "the deleted clip's notes are gone from the panel";
    EXPECT_FALSE (editor.getTrackPanel()->getItemClipIds().empty()) << "the track's other clip is still shown";
}
