/*
 * Keeps the lists of regions and sequences an editor preview has to cover, and tells a subclass
 * about each change through hooks. Both lists work alike: adding twice or removing something
 * unlisted is ignored without a hook call. The listed objects are not owned, so they must be
 * removed before they are destroyed.
 */
#pragma once

#include "platform/ara/ModelObjects.h"

#include <algorithm>
#include <vector>

namespace ara
{
    /** The editor-renderer role: it previews what the plug-in's editor shows of the regions and
        region sequences the host gives it. */
    class EditorRenderer
    {
    public:
        /* Only a reference is stored, so the controller has to outlive the renderer. */
        explicit EditorRenderer (DocumentControllerBase& c) : owningController (c) {}
        virtual ~EditorRenderer() = default;

        DocumentControllerBase& getDocumentController() const noexcept { return owningController; }
        const std::vector<PlaybackRegion*>& getPlaybackRegions() const noexcept  { return regions; }
        const std::vector<RegionSequence*>& getRegionSequences() const noexcept  { return sequences; }

        void addPlaybackRegion (PlaybackRegion& region)
        {
            if (contains (regions, &region))
                return;

            /* Stored before the hook runs, so an override already finds the region in
               getPlaybackRegions(). */
            regions.push_back (&region);
            didAddPlaybackRegion (region);
        }

        void removePlaybackRegion (PlaybackRegion& region)
        {
            if (! contains (regions, &region))
                return;

            /* Runs while the region is still listed, the mirror image of adding, so an override
               can look it up one last time. */
            willRemovePlaybackRegion (region);
            /* The position is searched for only after the hook, so no iterator is held across
               derived code. */
            regions.erase (std::find (regions.begin(), regions.end(), &region));
        }

        void addRegionSequence (RegionSequence& sequence)
        {
            if (contains (sequences, &sequence))
                return;

            sequences.push_back (&sequence);
            didAddRegionSequence (sequence);
        }

        void removeRegionSequence (RegionSequence& sequence)
        {
            if (! contains (sequences, &sequence))
                return;

            willRemoveRegionSequence (sequence);
            sequences.erase (std::find (sequences.begin(), sequences.end(), &sequence));
        }

    protected:
        virtual void didAddPlaybackRegion (PlaybackRegion&) {}
        virtual void willRemovePlaybackRegion (PlaybackRegion&) {}
        virtual void didAddRegionSequence (RegionSequence&) {}
        virtual void willRemoveRegionSequence (RegionSequence&) {}

    private:
        template <typename T>
        static bool contains (const std::vector<T*>& list, const T* item)
        {
            return std::find (list.begin(), list.end(), item) != list.end();
        }

        DocumentControllerBase& owningController;
        std::vector<PlaybackRegion*> regions;
        /* Kept in the order of adding, as are the regions. */
        std::vector<RegionSequence*> sequences;

        JUCE_DECLARE_NON_COPYABLE (EditorRenderer)
    };
}
