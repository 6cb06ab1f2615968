/*
 * Keeps one lazily made chooser per owner key in a file-local map that owns them. Registering an
 * editor creates the chooser if needed; the other queries look it up without creating one and fall
 * back to null, false or 0. References handed out stay valid until deleteAllTrackChoosers runs.
 */
#include "TrackChoosersByOwner.h"

#include "model/RestoredStateRegistry.h"
#include "session/HostTrackServices.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/TrackChooser.h"

#include <map>
#include <memory>

namespace
{
    std::map<TrackChooserOwnerKey, std::unique_ptr<TrackChooser>> trackChoosersByOwner;
}

TrackChooser& createTrackChooserFor (TrackChooserOwnerKey owner)
{
    // operator[] inserts an empty pointer for a new key, which the null test then fills. An entry
    // emptied by a reset is filled again the same way.
    auto& chooser = trackChoosersByOwner[owner];

    if (chooser == nullptr)
        chooser = std::make_unique<TrackChooser>();

    return *chooser;
}

TrackChooser* trackChooserFor (TrackChooserOwnerKey owner)
{
    // find, unlike operator[], leaves the map unchanged, so asking about an unknown owner adds no
    // empty entry.
    const auto found = trackChoosersByOwner.find (owner);
    return found != trackChoosersByOwner.end() ? found->second.get() : nullptr;
}

void registerWithTrackChooser (TrackChooserOwnerKey owner, MainComponent* editor)
{
    createTrackChooserFor (owner).addTrack (editor, trackOrderValueOf (editor));
}

void unregisterFromTrackChooser (TrackChooserOwnerKey owner, MainComponent* editor)
{
    if (auto* chooser = trackChooserFor (owner))
        chooser->removeTrack (editor);
}

bool trackChooserHasRows (TrackChooserOwnerKey owner)
{
    const auto* chooser = trackChooserFor (owner);
    return chooser != nullptr && chooser->getNumRows() > 0;
}

int32_t trackChooserValueFor (TrackChooserOwnerKey owner)
{
    const auto* chooser = trackChooserFor (owner);
    return chooser != nullptr ? chooser->refTrackColorType : 0;
}

int32_t trackOrderValueOf (const MainComponent* editor)
{
    // An ARA track's row takes the track's key, a plug-in instance its host track index.
    if (editor != nullptr && ! editor->getSession().isAraMode() && editor->getPluginBase() != nullptr)
        return editor->getPluginBase()->trackIdentity().order;
    return RestoredStateRegistry::trackKeyOf (editor != nullptr ? &editor->getSession() : nullptr);
}

void deleteAllTrackChoosers()
{
    // std::map walks its keys in order.
    for (auto& [owner, chooser] : trackChoosersByOwner)
        chooser.reset();

    trackChoosersByOwner.clear();
}
