// The menu of the "Change Clip Order" button: overlapping clips, one row each. The highlighted
// row's clip is shown in front while the menu is open; a chosen row stays in front and is what
// playback uses; a dismissed menu brings back the order it opened with.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "ui/editor/MainComponent.h"
#include "ui/trackpanel/ClipOrderMenuItem.h"

#include <algorithm>

namespace
{
    constexpr int highlightPollMs = 30;
}

juce::PopupMenu::Options TrackPanel::clipOrderMenuOptions()
{
    auto options = juce::PopupMenu::Options().withTargetComponent (viewOrderButton)
                                             .withTargetScreenArea (viewOrderButton.getScreenBounds())
                                             .withMinimumWidth (viewOrderButton.getWidth())
                                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards)
                                             .withDeletionCheck (*this);
    return clipOrderMenuParent != nullptr ? options.withParentComponent (clipOrderMenuParent) : options;
}

void TrackPanel::showClipOrderMenu()
{
    if (model == nullptr)
        return;

    clipOrderMenu.clear();
    clipOrderItems.clear();
    clipOrderItemIds.clear();

    for (const auto clipId : model->overlappingClipIds())
    {
        const auto* clip = model->findClip (clipId);
        if (clip == nullptr)
            continue;

        auto item = std::make_unique<ClipOrderMenuItem> (clipId, clip->name);
        clipOrderItems.emplace_back (item.get());
        clipOrderItemIds.push_back (clipId);
        clipOrderMenu.addCustomItem (clipId + 1, std::move (item), nullptr, clip->name);
    }

    if (clipOrderItems.empty())
        return;

    clipOrderAtOpen = model->getClipOrder();
    previewedClipOrderId = -1;
    clipOrderMenuOpen = true;
    clipOrderPoll.tick = [this] { pollClipOrderHighlight(); };
    clipOrderPoll.startTimer (highlightPollMs);

    juce::Component::SafePointer<TrackPanel> self (this);
    clipOrderMenu.showMenuAsync (clipOrderMenuOptions(), [self] (int result)
    {
        if (self != nullptr)
            self->clipOrderMenuClosed (result);
    });
}

void TrackPanel::pollClipOrderHighlight()
{
    if (! clipOrderMenuOpen)
        return;

    auto highlighted = -1;
    for (size_t i = 0; i < clipOrderItems.size(); ++i)
        if (clipOrderItems[i] != nullptr && clipOrderItems[i]->isItemHighlighted())
            highlighted = clipOrderItemIds[i];

    if (highlighted == previewedClipOrderId)
        return;

    previewedClipOrderId = highlighted;
    if (highlighted >= 0)
        previewClipOrder (highlighted, false);
    else
        restoreClipOrder();
}

void TrackPanel::clipOrderMenuClosed (int result)
{
    clipOrderPoll.stopTimer();
    clipOrderMenuOpen = false;
    previewedClipOrderId = -1;

    if (result > 0)
    {
        previewClipOrder (result - 1, true);
        return;
    }

    // Previews moved clips to the front of the stacking order; put back the one the menu opened with.
    if (model != nullptr)
        for (auto it = clipOrderAtOpen.rbegin(); it != clipOrderAtOpen.rend(); ++it)
            model->bringClipToFront (*it, false);

    restoreClipOrder();
}

void TrackPanel::previewClipOrder (int clipId, bool final)
{
    if (model == nullptr)
        return;

    if (final)
    {
        // Playback reads the published hidden ranges: they change only under the render locks.
        {
            ScopedRenderLocks locks (owner != nullptr ? &owner->getSession().getRenderLocks() : nullptr);
            model->bringClipToFront (clipId, true);
        }
        if (owner != nullptr)
            owner->getSession().notifyContentChanged (DocumentOwner::allSources, true);
    }
    else
    {
        model->bringClipToFront (clipId, false);
    }

    rebuildDisplayLists();
    layoutOverlayControls();

    // Only a chosen order drops what it hides; a highlighted row merely shows it.
    if (final)
    {
        const auto* current = model->findClip (currentClipId);
        const auto* source = current != nullptr ? current->source() : nullptr;

        if (editMode == pitchDrawingMode && ! drawingCurve.empty() && current != nullptr
            && current->hidesAnyOf (drawingCurve.front().first, drawingCurve.back().first))
            cancelPendingEdit();
        else if (editMode == temporaryNoteMode && temporaryNoteActive && source != nullptr
                 && current->hidesAnyOf (source->temporaryNote.firstFrame, source->temporaryNote.endFrame))
            cancelPendingEdit();

        for (size_t i = 0; i < itemInactive.size(); ++i)
            if (itemInactive[i] && selection.isSelected (static_cast<int> (i)))
                selection.deselect (static_cast<int> (i));
    }

    repaint();
}

void TrackPanel::restoreClipOrder()
{
    if (model == nullptr)
        return;

    for (const auto& [id, clip] : model->getClips())
        clip->hiddenRanges = clip->savedHiddenRanges;

    rebuildDisplayLists();
    layoutOverlayControls();
    repaint();
}
