#pragma once

#include "platform/ara/ViewSelection.h"

#include <algorithm>
#include <vector>

namespace ara
{
    /** The editor-view role: the plug-in's window follows the host's selection. */
    class EditorView
    {
    public:
        explicit EditorView (DocumentControllerBase& c) : owningController (c) {}
        virtual ~EditorView() = default;

        DocumentControllerBase& getDocumentController() const noexcept { return owningController; }

        /** The host's last selection, as stored before the hook ran. */
        const ViewSelection& getViewSelection() const noexcept { return selection; }
        const std::vector<RegionSequence*>& getHiddenRegionSequences() const noexcept { return hidden; }

        void notifySelection (const ViewSelection& newSelection)
        {
            selection = newSelection;
            doNotifySelection (selection);
        }

        void notifyHideRegionSequences (const std::vector<RegionSequence*>& sequences)
        {
            hidden = sequences;
            doNotifyHideRegionSequences (hidden);
        }

        /** The base drops a region or sequence the host destroys from the stored selection. */
        void forget (const void* object)
        {
            auto drop = [object] (auto& list) { list.erase (std::remove (list.begin(), list.end(), object), list.end()); };
            drop (selection.playbackRegions);
            drop (selection.regionSequences);
            drop (hidden);
        }

    protected:
        virtual void doNotifySelection (const ViewSelection&) {}
        virtual void doNotifyHideRegionSequences (const std::vector<RegionSequence*>&) {}

    private:
        DocumentControllerBase& owningController;
        ViewSelection selection;
        std::vector<RegionSequence*> hidden;

        JUCE_DECLARE_NON_COPYABLE (EditorView)
    };
}
