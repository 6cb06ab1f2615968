/*
 * Builds one track's editor and carries what the host reports about the track into atomics, the
 * editor's session and the track switcher. The owner key, set by setHostTrackIdentifier, selects
 * the tempo map with which setHostLoop turns quarters into seconds. setHostLoop skips a loop equal
 * to the stored one, so applyPendingHostLoop clears the stored ends to force a new conversion.
 * setHostTempo only stores values; hostTempoChanged polls them and remembers what it saw.
 */
#include "PluginBase.h"

#include "model/EngineGeometry.h"
#include "persistence/BracketedIdentifier.h"
#include "persistence/GlobalPropertiesFile.h"
#include "platform/HostEnvironment.h"
#include "plugin/HostIdentifierMap.h"
#include "plugin/InstanceUseCounts.h"
#include "plugin/PluginProcessor.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/sidepanels/TrackChoosersByOwner.h"

#include <cmath>

namespace
{
    constexpr const char* recentFilesKey = "RecentFiles";

    MainComponent::Links editorLinks (PluginBase* base, juce::ApplicationCommandManager& commands)
    {
        auto* settings = GlobalPropertiesFile::getInstance();
        // Without a settings file the editor gets a null property set.
        return { RunMode::plugin, base, nullptr, EngineGeometry::defaultSampleRate, &commands,
                 settings != nullptr ? &settings->getProperties() : nullptr };
    }

    double outputRateOf (const MainComponent& editor)
    {
        // A session whose output rate is not set yet (0 or less) counts as running at the default
        // rate.
        const double rate = editor.getSession().outputSampleRate.load();
        return rate > 0.0 ? rate : EngineGeometry::defaultSampleRate;
    }
}

// commandManager is declared before editor, so it is already constructed when the editor receives
// its address, and it outlives the editor.
PluginBase::PluginBase (int32_t mode, PluginProcessor* owningProcessor)
    : trackMode (mode),
      processor (owningProcessor),
      editor (std::make_unique<MainComponent> (editorLinks (this, commandManager)))
{
    restoreRecentFiles();
    InstanceUseCounts::add (editor.get());
}

PluginBase::~PluginBase()
{
    // The entry goes first, so that no audio callback can still count itself in on an editor that
    // is being destroyed.
    InstanceUseCounts::erase (editor.get());
    editor.reset();
}

EditingSession& PluginBase::getSession() const noexcept
{
    return editor->getSession();
}

void PluginBase::restoreRecentFiles()
{
    recentFiles.setMaxNumberOfItems (maxRecentFiles);

    auto* settings = GlobalPropertiesFile::getInstance();

    if (settings == nullptr)
        return;

    auto& properties = settings->getProperties();
    // Held over both the key test and the read, so that they see the same set of properties.
    const juce::ScopedLock lock (properties.getLock());

    if (properties.containsKey (recentFilesKey))
    {
        recentFiles.restoreFromString (properties.getValue (recentFilesKey));
        recentFiles.setMaxNumberOfItems (std::max (1, maxRecentFiles));
    }
}

//==============================================================================
void PluginBase::setHostLoop (double startQuarters, double endQuarters, bool on)
{
    // The audio callback comes here for each chunk; an unchanged loop leaves before the tempo map
    // is touched.
    if (startQuarters == hostLoopStart.load() && endQuarters == hostLoopEnd.load() && on == hostLoopOn.load())
        return;

    const auto key = getOwnerKey();
    const auto start = tryBeatsToSeconds (key, startQuarters);
    const auto end = tryBeatsToSeconds (key, endQuarters);

    // A busy tempo map: nothing is stored, so the next block converts the loop again.
    if (! start.has_value() || ! end.has_value())
        return;

    // A reversed loop skips the conversion but is still stored below, so the test at the top stops
    // it from being tried again each block.
    if (*start <= *end)
    {
        const double rate = outputRateOf (*editor);
        const auto startSeconds = static_cast<float> (*start);
        const auto endSeconds = static_cast<float> (*end);
        loopEndSeconds = endSeconds;
        loopStartSeconds = startSeconds;
        // A loop start of 2 s at 48000 Hz becomes sample 96000.
        loopStartSample = static_cast<int32_t> (std::lround (startSeconds * rate));
        loopEndSample = static_cast<int32_t> (std::lround (endSeconds * rate));
    }

    // Stored only after both conversions succeeded, because the comparison at the top takes stored
    // values as done.
    hostLoopStart = startQuarters;
    hostLoopEnd = endQuarters;
    hostLoopOn = on;

    auto& transport = editor->getSession().hostTransport;
    transport.loopStart = loopStartSeconds.load();
    transport.loopEnd = loopEndSeconds.load();
    transport.loopOn = on;
    transport.loopChanged = true;
    // Set after the base's own loop fields, which are atomics, so a reader that sees the flag also
    // sees the new loop.
    loopChanged = true;
}

void PluginBase::applyPendingHostLoop()
{
    // All three are read before the clearing below, since setHostLoop compares its arguments with
    // these same fields.
    const double start = hostLoopStart.load();
    const double end = hostLoopEnd.load();
    const bool on = hostLoopOn.load();

    // Cleared so that the same loop is converted again with the changed tempo.
    hostLoopStart = 0.0;
    hostLoopEnd = 0.0;
    // A loop from 4 to 8 quarters now differs from the stored zeros and is converted. If the map
    // is busy the zeros stay, and the host's next report of 4 to 8 still counts as new.
    setHostLoop (start, end, on);

    // Components may only be repainted on the message thread. The editor can be gone before the
    // posted call runs, hence the SafePointer.
    if (juce::MessageManager::existsAndIsCurrentThread())
        editor->repaint();
    else
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (editor.get())]
                                         {
                                             if (safe != nullptr)
                                                 safe->repaint();
                                         });
}

//==============================================================================
void PluginBase::setHostTempo (double bpm, int32_t numerator, int32_t denominator) noexcept
{
    // NaN fails this comparison too, so the last usable tempo stays.
    if (bpm > lowestHostTempo)
        hostTempo = bpm;

    if (numerator != 0)
        hostNumerator = numerator;

    if (denominator != 0)
        hostDenominator = denominator;
}

bool PluginBase::hostTempoChanged()
{
    // Each atomic is loaded once, so the values compared are the values remembered; a change
    // arriving in between shows up in the next call.
    const double tempo = hostTempo.load();
    const int32_t numerator = hostNumerator.load();
    const int32_t denominator = hostDenominator.load();

    if (tempo == seenTempo && numerator == seenNumerator && denominator == seenDenominator)
        return false;

    seenTempo = tempo;
    seenNumerator = numerator;
    seenDenominator = denominator;
    return true;
}

//==============================================================================
juce::String PluginBase::getHostTrackName() const
{
    const juce::SpinLock::ScopedLockType lock (nameLock);
    return hostTrackName;
}

void PluginBase::setHostTrackName (const juce::String& name)
{
    const auto& environment = editor->getHostEnvironment();
    auto cleaned = name;

    if (environment.hostType == HostEnvironment::HostType::AppleLogic)
        extractBracketedIdentifier (cleaned);

    // Compared after the cleaning, so a name whose cleaned form is unchanged causes no refresh.
    if (cleaned == getHostTrackName() || (cleaned.isEmpty() && ! environment.isLogicOrGarageBand()))
        return;

    {
        // juce::SpinLock is not re-entrant and getHostTrackName takes it as well, so it is
        // released before the editor and the panels are told.
        const juce::SpinLock::ScopedLockType lock (nameLock);
        hostTrackName = cleaned;
    }

    editor->notifyAndRepaint();
    MainComponentManager::refreshAllTrackPanels();
}

void PluginBase::setHostTrackIdentifier (const juce::String& identifier)
{
    if (identifier.isEmpty() || identifier == hostTrackIdentifier)
        return;

    // Read before the change, because copying the tempo points and leaving the old switcher both
    // need it. It is null when the first identifier arrives.
    const auto* oldKey = getOwnerKey();
    hostTrackIdentifier = identifier;
    const auto* newKey = HostIdentifierMap::ownerKeyFor (identifier);
    ownerKey = newKey;
    editor->getSession().ownerKey = newKey;

    // containsOwner is asked only after this session has taken the new key.
    HostTempoMap::copyPoints (oldKey, newKey, MainComponentManager::containsOwner (oldKey));

    // The editor's switcher row moves to the switcher of its new key.
    unregisterFromTrackChooser (oldKey, editor.get());
    registerWithTrackChooser (newKey, editor.get());

    // Told last, when key, tempo map and switcher already agree.
    editor->ownerKeyChanged();
    editor->refreshOtherInstances();
}
