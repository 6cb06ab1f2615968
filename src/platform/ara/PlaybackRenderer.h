/*
 * Keeps a renderer's list of regions and brackets each change with two virtual notices that
 * subclasses can override. The regions are not owned, so each must be removed here before it is
 * destroyed.
 */
#pragma once

#include "platform/ara/ModelObjects.h"

#include <algorithm>
#include <vector>

namespace ara
{
    /** The playback-renderer role of a bound plug-in instance: it plays the regions the host gives it. */
    class PlaybackRenderer
    {
    public:
        explicit PlaybackRenderer (DocumentControllerBase& c) : owningController (c) {}
        virtual ~PlaybackRenderer() = default;

        DocumentControllerBase& getDocumentController() const noexcept { return owningController; }
        const std::vector<PlaybackRegion*>& getPlaybackRegions() const noexcept { return regions; }

        /** Host entry points; a region is held once. */
        void addPlaybackRegion (PlaybackRegion& region)
        {
            if (std::find (regions.begin(), regions.end(), &region) != regions.end())
                return;

            /* The first notice sees the list without the region and the second sees it included; a
               repeated add returns above and raises neither. */
            willAddPlaybackRegion (region);
            regions.push_back (&region);
            didAddPlaybackRegion (region);
        }

        void removePlaybackRegion (PlaybackRegion& region)
        {
            const auto found = std::find (regions.begin(), regions.end(), &region);

            if (found == regions.end())
                return;

            willRemovePlaybackRegion (region);
            /* Searched again because the notice is overridable and may have changed the list,
               which would leave the earlier iterator invalid. The notice must leave this region in
               the list. */
            regions.erase (std::find (regions.begin(), regions.end(), &region));
            didRemovePlaybackRegion (region);
        }

    protected:
        virtual void willAddPlaybackRegion (PlaybackRegion&) {}
        virtual void didAddPlaybackRegion (PlaybackRegion&) {}
        virtual void willRemovePlaybackRegion (PlaybackRegion&) {}
        virtual void didRemovePlaybackRegion (PlaybackRegion&) {}

    private:
        DocumentControllerBase& owningController;
        std::vector<PlaybackRegion*> regions;

        JUCE_DECLARE_NON_COPYABLE (PlaybackRenderer)
    };
}
