/*
 * Keeps one chooser model per editor and answers track questions from it. Each query looks the
 * model up under the lock and then calls it unlocked, so an owner must unregister its chooser
 * before destroying it.
 */
#include "TrackChooserRegistry.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace
{
    std::mutex registryLock;
    std::map<const MainComponent*, TrackChooserModel*>& registry()
    {
        static std::map<const MainComponent*, TrackChooserModel*> choosers;
        return choosers;
    }

    TrackChooserModel* chooserOf (const MainComponent* editor)
    {
        const std::lock_guard<std::mutex> lock (registryLock);
        const auto found = registry().find (editor);
        return found != registry().end() ? found->second : nullptr;
    }
}

void registerTrackChooser (const MainComponent* editor, TrackChooserModel* chooser)
{
    const std::lock_guard<std::mutex> lock (registryLock);
    // Registering an editor again replaces its earlier chooser.
    registry()[editor] = chooser;
}

void unregisterTrackChooser (const MainComponent* editor)
{
    const std::lock_guard<std::mutex> lock (registryLock);
    registry().erase (editor);
}

std::vector<MainComponent*> trackChooserEntries (const MainComponent* editor)
{
    const auto* chooser = chooserOf (editor);

    if (chooser == nullptr)
        return {};

    auto tracks = chooser->sortedTracks (true);
    // A model order of A, B, C reaches the caller as C, B, A.
    std::reverse (tracks.begin(), tracks.end());
    return tracks;
}

juce::String currentTrackName (const MainComponent* editor)
{
    const auto* chooser = chooserOf (editor);

    if (chooser == nullptr)
        return {};

    const auto names = chooser->rowNames();
    const auto row = chooser->currentRow();
    // With three names, rows 0 to 2 give a name; -1 or 3 gives an empty string.
    return row >= 0 && static_cast<size_t> (row) < names.size() ? names[static_cast<size_t> (row)] : juce::String();
}
