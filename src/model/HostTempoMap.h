#pragma once

#include "model/DefaultTempo.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ProjectIdentifier;

/** One tempo and time-signature change of the host, from the given time on. */
struct TempoPoint
{
    double seconds = 0.0;        // time on the host timeline
    double quarterNotes = 0.0;   // the host's quarter-note position at that time
    double bpm = DefaultTempo::bpm;   // quarter notes per minute
    int32_t numerator = 4;
    int32_t denominator = 4;
    bool initial = false;        // made from the first host position seen

    /** Finite times, a positive finite tempo and a signature of positive numbers: a point that
        the conversion and the grid can divide by. Points that fail are never stored. */
    bool isUsable() const noexcept;

    bool sameTempoAndSignature (const TempoPoint& other) const noexcept
    {
        return bpm == other.bpm && numerator == other.numerator && denominator == other.denominator;
    }
};

/** The host's tempo points of one group of editors (one owner key) and the beat and bar grid
    derived from them, for the editors that learn the host's tempo only from its position.

    The maps live in the process-wide registry hostTempoMaps under hostTempoMapLock. A pointer to a
    map is valid only while the lock is held: a reset replaces the map object.

    Lock use: readers share the lock; anything that changes a map or the registry takes it for
    writing. No operation here upgrades a read lock to a write lock (two threads doing that at once
    would wait for each other for ever): a missing entry is created after the read lock has been
    released, under the write lock, and looked up again there. The audio thread uses only the
    tryBeatsToSeconds reader, which never waits. */
class HostTempoMap
{
public:
    /** Editors that belong together share a key; the null key is a valid key of its own. */
    using OwnerKey = const ProjectIdentifier*;

    //==============================================================================
    bool hostInitialised = false;      // the points are valid (host, recording or stored state)
    bool pointsLocked = false;         // the points came from a recording: stored points are skipped
    std::vector<TempoPoint> points;    // ascending by seconds, every one usable
    std::vector<float> beatTimes;      // seconds, from quarter note 0 to the first beat at or past gridEnd
    std::vector<float> barTimes;       // seconds of the beats that start a bar
    std::vector<bool> barFlags;        // per beat: it starts a bar
    std::vector<float> reservedTimes;  // kept with the grid in stored layouts; every rebuild empties it
    float gridEnd = 0.0f;              // seconds the grid must reach; raised by the track panel

    /** The grid never holds more beats than this, whatever gridEnd and the signature ask for. */
    static constexpr size_t maxGridBeats = size_t { 1 } << 20;

    /** Seconds of a host position in quarter notes, following the points: 0 without points; one
        point gives its tempo from time 0; between points linear; past the last point at its
        tempo; 0 before the first. */
    double secondsAtQuarterNotes (double quarterNotes) const noexcept;

    /** Recomputes beatTimes, barTimes and barFlags from the points up to gridEnd (the default tempo in 4/4
        without points) and empties reservedTimes. */
    void rebuildGrid();

    //==============================================================================
    // The registry. Callers of exists and find hold hostTempoMapLock; the others take it.

    static bool exists (OwnerKey key);

    /** The key's map or null; valid only while the caller holds hostTempoMapLock. */
    static HostTempoMap* find (OwnerKey key);

    /** Installs a new empty map for the key, destroying the one it had. */
    static void ensureEntry (OwnerKey key);

    /** Gives the key an empty map unless it has one; a map that another thread installs meanwhile
        is kept. Takes the lock for writing only when the key has no map. */
    static void ensureExists (OwnerKey key);

    /** Merges the tempo points that a transfer recording saw into the key's map (created when
        missing): the map becomes initialised and locked against stored points, a placeholder is
        dropped, the recorded span replaces what it covers, repeats of the same tempo and
        signature go, and the grid is rebuilt. Unusable points are dropped first; nothing happens
        when none remains. */
    static void replaceRange (OwnerKey key, std::vector<TempoPoint> newPoints);

    /** Restores the stored block (int32 count, per point double seconds, quarter notes, tempo,
        int32 numerator, denominator, bool initial; then bool initialised) into the key's map
        (created when missing), unless the map is locked by a recording, and rebuilds the grid.
        Unusable points are dropped. Returns false, changing no points, when the block is damaged
        (a negative count, or one larger than the stream still holds). */
    static bool readPoints (OwnerKey key, juce::InputStream& input);

    /** Writes the key's map as the block readPoints restores, creating an empty map first when
        the key has none (an empty block then). */
    static void writePoints (OwnerKey key, juce::OutputStream& output);

    /** Gives the target key a copy of the source key's map (points, grid, gridEnd, initialised;
        not locked) when the source has a map and the target none. Then, unless the source key is
        still used by a registered editor, the source key's map is reset. */
    static void copyPoints (OwnerKey from, OwnerKey to, bool sourceKeyStillUsed);

    /** Stored size of one point: three doubles, two int32, one bool. */
    static constexpr int64_t storedPointSize = 3 * 8 + 2 * 4 + 1;

private:
    void mergeRecordedPoints (std::vector<TempoPoint> newPoints);
};

/** The registry's lock; process-wide, constructed at load. */
extern juce::ReadWriteLock hostTempoMapLock;

/** The registry: each owner key's map. Guarded by hostTempoMapLock. */
extern std::map<HostTempoMap::OwnerKey, std::unique_ptr<HostTempoMap>> hostTempoMaps;

/** Seconds of a host position in quarter notes with the key's map, read under the lock for
    reading; a key without a map gets an empty one (0 s). Do not call it while holding the lock. */
double beatsToSeconds (HostTempoMap::OwnerKey key, double quarterNotes);

/** The audio thread's beatsToSeconds: never waits and creates nothing. Empty while a writer holds
    or waits for the lock (the caller keeps its last value); 0 for a key without a map. */
std::optional<double> tryBeatsToSeconds (HostTempoMap::OwnerKey key, double quarterNotes);

/** Rebuilds the key's grid, creating a missing map. Takes no lock: the caller holds
    hostTempoMapLock for writing. */
void rebuildTempoGrid (HostTempoMap::OwnerKey key);

/** Replaces the key's map by an empty one when the key has a map; otherwise nothing. */
void resetTempoMap (HostTempoMap::OwnerKey key);
