/*
 * Tracks sources and restored data blocks by host modification in a single shared instance.
 * Registered entries belong to an editor whose track is asked for at lookup time, while parked
 * entries carry a stored track key; registering a source destroys the parked ones of the same
 * modification. Lookups try the current track before they settle for a looser match. The lists
 * hold raw pointers, and destroyEntry frees a source together with its place in the editor's
 * model. Without an instance, lookups find nothing and changes are ignored.
 */
#include "RestoredStateRegistry.h"

#include "model/AraTrackServices.h"
#include "model/DocumentModel.h"
#include "model/DocumentOwner.h"
#include "model/SourceData.h"

#include <algorithm>

RestoredStateRegistry* RestoredStateRegistry::instance = nullptr;

namespace
{
    bool isAraEditor (const DocumentOwner& editor) noexcept
    {
        return editor.getRunMode() == RunMode::ara;
    }
}

RestoredStateRegistry::~RestoredStateRegistry()
{
    for (auto* list : { &registeredSources, &parkedSources })
        for (auto& entry : *list)
            destroyEntry (entry);
}

RestoredStateRegistry* RestoredStateRegistry::createInstance()
{
    if (instance == nullptr)
        instance = new RestoredStateRegistry();

    return instance;
}

void RestoredStateRegistry::deleteInstance()
{
    // The pointer is cleared before the destructor runs, so static calls made during the teardown
    // find no instance and return early.
    delete std::exchange (instance, nullptr);
}

// Frees the entry's source exactly once, either through the model that owns it or by the delete at
// the end. The entry's pointer is cleared first, so a second call on the same entry does nothing.
void RestoredStateRegistry::destroyEntry (SourceEntry& entry)
{
    auto* source = std::exchange (entry.source, nullptr);

    if (source == nullptr)
        return;

    if (entry.editor != nullptr)
    {
        auto& model = entry.editor->getDocument();

        for (const auto& [id, shown] : model.getSources())
        {
            if (shown.get() != source)
                continue;

            // Its clips and render states go first; a model that owns the source frees it itself.
            const bool modelOwnsIt = ! model.isAraMode();
            model.removeSource (id);

            if (modelOwnsIt)
                return;

            break;
        }
    }

    // Reached when there is no editor, when its model does not list the source, or when an ARA
    // model has dropped it without owning it.
    delete source;
}

void RestoredStateRegistry::registerSource (HostObject modification, DocumentOwner* editor, SourceData* source)
{
    // Without an instance the source is not recorded, so it stays the caller's to free.
    if (instance == nullptr)
        return;

    // The track key stays -1 because lookups of registered entries ask the editor instead.
    instance->registeredSources.push_back ({ modification, editor, source, -1 });

    auto& parked = instance->parkedSources;

    for (size_t i = parked.size(); i-- > 0;)
    {
        if (parked[i].modification != modification)
            continue;

        // Copied out and erased first, so the list no longer holds the pointer once the source is
        // freed.
        auto entry = parked[i];
        parked.erase (parked.begin() + static_cast<std::ptrdiff_t> (i));
        destroyEntry (entry);
    }
}

// Gives -1 for a null editor, one outside ARA mode and one without a track.
int32_t RestoredStateRegistry::trackKeyOf (const DocumentOwner* editor)
{
    if (editor == nullptr || ! isAraEditor (*editor) || editor->getAraTrack() == nullptr)
        return -1;

    return editor->getAraTrack()->regionSequenceIndex();
}

// Searches in three passes: parked entries, then registered entries of ARA editors, both limited
// to the current track unless anyTrack is set, and last any registered entry of the modification.
// The last pass ignores the track, so a result need not belong to the current one.
SourceData* RestoredStateRegistry::findSource (HostObject modification, bool anyTrack)
{
    if (instance == nullptr)
        return nullptr;

    const auto key = instance->currentTrackKey;

    for (const auto& entry : instance->parkedSources)
        if (entry.modification == modification && (anyTrack || entry.trackKey == key))
            return entry.source;

    for (const auto& entry : instance->registeredSources)
    {
        if (entry.modification != modification || entry.editor == nullptr || ! isAraEditor (*entry.editor))
            continue;

        if (anyTrack || trackKeyOf (entry.editor) == key)
            return entry.source;
    }

    for (const auto& entry : instance->registeredSources)
        if (entry.modification == modification)
            return entry.source;

    return nullptr;
}

int32_t RestoredStateRegistry::indexOfDataBlock (HostObject modification, int32_t trackKey)
{
    if (instance == nullptr)
        return -1;

    const auto& blocks = instance->restoredBlocks;
    // A modification with a single block matches whatever its track key is; the key decides only
    // between several. With blocks for tracks 0 and 1, asking for track 2 gives -1.
    const auto count = std::count_if (blocks.begin(), blocks.end(),
                                      [modification] (const DataBlock& b) { return b.modification == modification; });

    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].modification == modification && (count == 1 || blocks[i].trackKey == trackKey))
            return static_cast<int32_t> (i);

    return -1;
}

// Unlike findSource, the second pass accepts editors outside ARA mode; their key is -1, so they
// match when the current key is -1.
SourceData* RestoredStateRegistry::findFallbackSource (HostObject modification)
{
    if (instance == nullptr)
        return nullptr;

    const auto key = instance->currentTrackKey;

    for (const auto& entry : instance->parkedSources)
        if (entry.modification == modification && entry.trackKey == key)
            return entry.source;

    for (const auto& entry : instance->registeredSources)
        if (entry.modification == modification && entry.editor != nullptr && trackKeyOf (entry.editor) == key)
            return entry.source;

    for (const auto& entry : instance->registeredSources)
        if (entry.modification == modification)
            return entry.source;

    return nullptr;
}

// Looks at registered entries only: a source that is merely parked is left alone and gives false.
// The source is deleted directly, without telling the entry's editor, so no model may still use
// it.
bool RestoredStateRegistry::destroyRegisteredSource (const SourceData* source)
{
    if (instance == nullptr || source == nullptr)
        return false;

    auto& registered = instance->registeredSources;
    const auto listed = std::remove_if (registered.begin(), registered.end(),
                                        [source] (const SourceEntry& entry) { return entry.source == source; });

    if (listed == registered.end())
        return false;

    registered.erase (listed, registered.end());
    delete source;
    return true;
}

// Destroys the modification's sources in both lists and then drops its data blocks, so later
// lookups for it find nothing.
void RestoredStateRegistry::removeFor (HostObject modification)
{
    if (instance == nullptr)
        return;

    for (auto* list : { &instance->registeredSources, &instance->parkedSources })
    {
        for (size_t i = list->size(); i-- > 0;)
        {
            if ((*list)[i].modification != modification)
                continue;

            auto entry = (*list)[i];
            list->erase (list->begin() + static_cast<std::ptrdiff_t> (i));
            destroyEntry (entry);
        }
    }

    auto& blocks = instance->restoredBlocks;
    blocks.erase (std::remove_if (blocks.begin(), blocks.end(),
                                  [modification] (const DataBlock& b) { return b.modification == modification; }),
                  blocks.end());
}

// The editor must still be alive, because its run mode is read here. ARA entries stay listed
// without an editor, so their sources can still be found by modification and freed later.
void RestoredStateRegistry::forgetEditor (const DocumentOwner* editor)
{
    if (instance == nullptr)
        return;

    for (auto* list : { &instance->registeredSources, &instance->parkedSources })
    {
        for (size_t i = list->size(); i-- > 0;)
        {
            auto& entry = (*list)[i];

            if (entry.editor != editor)
                continue;

            // A model that owns its sources has freed them itself.
            if (! isAraEditor (*editor))
                list->erase (list->begin() + static_cast<std::ptrdiff_t> (i));
            else
                entry.editor = nullptr;
        }
    }
}
