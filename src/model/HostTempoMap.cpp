/*
 * Keeps one tempo map per key and turns its tempo points into seconds for a quarter-note position
 * and into a beat and bar grid. Points arrive through replaceRange or readPoints, which filter and
 * order them, store them in the map and then rebuild the grid through TempoSegmentCursor. Position
 * conversion reads the points directly and does not use the grid. Points merged by replaceRange
 * lock the map, so a later readPoints leaves them in place until a reset installs a fresh map. The
 * functions share the registry and its lock, and the helpers that take no lock rely on their
 * caller holding it.
 */
#include "HostTempoMap.h"

#include <algorithm>
#include <cmath>
#include <iterator>

juce::ReadWriteLock hostTempoMapLock;
std::map<HostTempoMap::OwnerKey, std::unique_ptr<HostTempoMap>> hostTempoMaps;

namespace
{
    // Where the host tells nothing.
    constexpr int32_t defaultNumerator = 4;
    constexpr int32_t defaultDenominator = 4;
    constexpr double secondsPerMinute = 60.0;
    constexpr double quarterNotesPerWhole = 4.0;

    // Lock held for writing by the caller.
    HostTempoMap& installEmptyMap (HostTempoMap::OwnerKey key)
    {
        // Assigning the new object destroys the previous map, so pointers and references to it
        // dangle from here on. The new map starts unlocked, with no points and gridEnd 0, so it
        // has no grid until gridEnd is raised.
        auto& entry = hostTempoMaps[key];
        entry = std::make_unique<HostTempoMap>();
        return *entry;
    }

    // Lock held for writing by the caller.
    HostTempoMap& mapCreatedWhenMissing (HostTempoMap::OwnerKey key)
    {
        // Unlike installEmptyMap, this keeps a map that is already there, which makes it the
        // second lookup after a caller has swapped the read lock for the write lock.
        if (auto* map = HostTempoMap::find (key))
            return *map;

        return installEmptyMap (key);
    }

    /** Walks the tempo segments of the usable points along quarter-note positions, for the grid.
        A segment starts at a point and ends at the next one; the last runs on for ever. Without
        points one fixed segment of the default tempo reaches the grid end. */
    class TempoSegmentCursor
    {
    public:
        TempoSegmentCursor (std::vector<TempoPoint> usablePoints, float gridEnd)
            : usable (std::move (usablePoints))
        {
            if (usable.empty())
            {
                segmentStart = { 0.0, 0.0, DefaultTempo::bpm, defaultNumerator, defaultDenominator, false };
                next = { double (gridEnd), 0.0, DefaultTempo::bpm, defaultNumerator, defaultDenominator, false };
                fixed = true;
            }
            else if (usable.size() == 1)
            {
                segmentStart = usable.front();
                // The end point is made up by running the tempo up to gridEnd: at 120 bpm and a
                // gridEnd of 10 s it lies at 10 * 120 / 60 = 20 quarter notes.
                next = segmentStart;
                next.seconds = gridEnd;
                next.quarterNotes = gridEnd * segmentStart.bpm / secondsPerMinute;
                followingIndex = 1;
            }
            else
            {
                segmentStart = usable[0];
                next = usable[1];
                followingIndex = 2;
            }
        }

        /** Moves on to the segment that holds the position; true when a change of signature was
            passed on the way, which starts a new bar. */
        bool advanceTo (double position)
        {
            bool signatureChanged = false;

            // The fixed segment's end sits at quarter note 0, so without this return the first
            // call would step onto it and the grid would start at gridEnd instead of 0 s.
            if (fixed)
                return signatureChanged;

            // One beat can pass several points, hence the loop. Neighbours are compared one by
            // one, so a signature that changes and changes back within a single beat still reports
            // a change.
            while (hasNext && next.quarterNotes <= position)
            {
                signatureChanged = signatureChanged || segmentStart.numerator != next.numerator
                                                    || segmentStart.denominator != next.denominator;
                segmentStart = next;
                hasNext = followingIndex < usable.size();

                if (hasNext)
                    next = usable[followingIndex++];
            }

            return signatureChanged;
        }

        const TempoPoint& start() const noexcept   { return segmentStart; }

        // Tempo counts quarter notes while a beat follows the denominator: in 6/8 a beat is 4 / 8
        // = 0.5 quarter notes.
        double beatLength() const noexcept         { return quarterNotesPerWhole / segmentStart.denominator; }

        /** The time of the position: the segment's own span where its ends tell one, else its tempo. */
        float timeAt (double position) const noexcept
        {
            double secondsPerQuarter = secondsPerMinute / segmentStart.bpm;

            // Both spans must be positive, which keeps the division below defined when two points
            // share a time or a position. A position before the first point is extrapolated
            // backwards along the first segment.
            if (hasNext && next.seconds > segmentStart.seconds && next.quarterNotes > segmentStart.quarterNotes)
            {
                const double ratio = (next.seconds - segmentStart.seconds) / (next.quarterNotes - segmentStart.quarterNotes);

                if (ratio > 0.0)
                    secondsPerQuarter = ratio;
            }

            return float (segmentStart.seconds + (position - segmentStart.quarterNotes) * secondsPerQuarter);
        }

    private:
        std::vector<TempoPoint> usable;
        TempoPoint segmentStart;
        TempoPoint next;              // the point that ends the segment; the start itself for the last
        bool hasNext = true;
        bool fixed = false;
        size_t followingIndex = 0;
    };

    void dropUnusablePoints (std::vector<TempoPoint>& points)
    {
        // Filtering has to come before sorting: a NaN time would break the ordering that the
        // sort's comparison must provide.
        points.erase (std::remove_if (points.begin(), points.end(),
                                      [] (const TempoPoint& p) { return ! p.isUsable(); }),
                      points.end());
    }

    void sortTempoPoints (std::vector<TempoPoint>& points)
    {
        // The stable sort keeps points of equal time in list order, so in a merge an older point
        // stays ahead of a newly recorded one.
        std::stable_sort (points.begin(), points.end(),
                          [] (const TempoPoint& a, const TempoPoint& b) { return a.seconds < b.seconds; });
    }

    bool readTempoPoint (juce::InputStream& input, TempoPoint& point)
    {
        point.seconds = input.readDouble();
        point.quarterNotes = input.readDouble();
        point.bpm = input.readDouble();
        point.numerator = input.readInt();
        point.denominator = input.readInt();

        // The last flag is still to come, so a stream that is already at its end here was cut
        // short within this point.
        if (input.isExhausted())
            return false;

        point.initial = input.readBool();
        return true;
    }

    void writeTempoPoint (juce::OutputStream& output, const TempoPoint& point)
    {
        output.writeDouble (point.seconds);
        output.writeDouble (point.quarterNotes);
        output.writeDouble (point.bpm);
        output.writeInt (point.numerator);
        output.writeInt (point.denominator);
        output.writeBool (point.initial);
    }
}

//==============================================================================
bool TempoPoint::isUsable() const noexcept
{
    return std::isfinite (seconds) && std::isfinite (quarterNotes)
        && std::isfinite (bpm) && bpm > 0.0
        && numerator > 0 && denominator > 0;
}

//==============================================================================
double HostTempoMap::secondsAtQuarterNotes (double q) const noexcept
{
    if (points.empty())
        return 0.0;

    if (points.size() == 1)
        return points.front().bpm > 0.0 ? q * secondsPerMinute / points.front().bpm : 0.0;

    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& a = points[i];
        const auto& b = points[i + 1];

        // The half-open test also guarantees a positive divisor, so points sharing a position are
        // passed over. With points at 0 s / 0 quarters and 2 s / 4 quarters, q = 1 gives 0.5 s.
        if (a.quarterNotes <= q && q < b.quarterNotes)
            return a.seconds + (q - a.quarterNotes) * (b.seconds - a.seconds) / (b.quarterNotes - a.quarterNotes);
    }

    const auto& last = points.back();

    if (q >= last.quarterNotes && last.bpm > 0.0)
        return last.seconds + (q - last.quarterNotes) * secondsPerMinute / last.bpm;

    return 0.0;
}

void HostTempoMap::rebuildGrid()
{
    beatTimes.clear();
    barTimes.clear();
    barFlags.clear();
    reservedTimes.clear();

    // Written as a negation so that a NaN gridEnd also leaves the grid empty.
    if (! (gridEnd > 0.0f))
        return;

    // Only points the grid can divide by take part, whoever wrote the list.
    std::vector<TempoPoint> usable;
    std::copy_if (points.begin(), points.end(), std::back_inserter (usable),
                  [] (const TempoPoint& p) { return p.isUsable(); });

    TempoSegmentCursor segment (std::move (usable), gridEnd);
    double position = 0.0;
    int32_t beatInBar = 0;

    while (beatTimes.size() < maxGridBeats)
    {
        // Beats are not moved onto a signature change: with quarter-note beats and a change at 5.5
        // quarters, the new bar starts at the beat on 6.
        if (segment.advanceTo (position))
            beatInBar = 0;

        const auto t = segment.timeAt (position);
        // The counter runs from 1 up to the numerator and then wraps: in 3/4 the beats see 0, 1,
        // 2, 3, and the 3 starts the next bar.
        const bool startsBar = beatInBar % segment.start().numerator == 0;

        beatTimes.push_back (t);
        barFlags.push_back (startsBar);

        if (startsBar)
        {
            barTimes.push_back (t);
            beatInBar = 1;
        }
        else
        {
            ++beatInBar;
        }

        // Tested after the beat is stored, so the grid covers its end: one point at the origin
        // with 120 bpm and a gridEnd of 1.25 s gives beats at 0, 0.5, 1 and 1.5 s.
        if (t >= gridEnd)
            break;

        position += segment.beatLength();
    }
}

void HostTempoMap::mergeRecordedPoints (std::vector<TempoPoint> newPoints)
{
    hostInitialised = true;
    pointsLocked = true;

    // Only the first point's flag is looked at, but the whole list goes with it.
    if (! points.empty() && points.front().initial)
        points.clear();

    // The new points must come in time order, since the first and last bound the replaced span.
    // Old points at 0, 10 and 20 s merged with new ones at 5 and 15 s leave 0, 5, 15 and 20 s. A
    // single new point spans nothing and removes nothing here.
    if (newPoints.size() >= 2)
    {
        const double from = newPoints.front().seconds;
        const double to = newPoints.back().seconds;

        points.erase (std::remove_if (points.begin(), points.end(),
                                      [from, to] (const TempoPoint& p) { return from <= p.seconds && p.seconds < to; }),
                      points.end());
    }

    points.insert (points.end(), newPoints.begin(), newPoints.end());
    sortTempoPoints (points);
    // Needs the sorted order, because each point is compared only with the last one kept. The
    // earliest of a run of repeats survives.
    points.erase (std::unique (points.begin(), points.end(),
                               [] (const TempoPoint& before, const TempoPoint& p) { return p.sameTempoAndSignature (before); }),
                  points.end());
}

//==============================================================================
bool HostTempoMap::exists (OwnerKey key)
{
    return hostTempoMaps.find (key) != hostTempoMaps.end();
}

HostTempoMap* HostTempoMap::find (OwnerKey key)
{
    const auto it = hostTempoMaps.find (key);
    return it != hostTempoMaps.end() ? it->second.get() : nullptr;
}

void HostTempoMap::ensureEntry (OwnerKey key)
{
    const juce::ScopedWriteLock lock (hostTempoMapLock);
    installEmptyMap (key);
}

void HostTempoMap::ensureExists (OwnerKey key)
{
    {
        const juce::ScopedReadLock lock (hostTempoMapLock);
        if (exists (key))
            return;
    }

    const juce::ScopedWriteLock lock (hostTempoMapLock);
    mapCreatedWhenMissing (key);
}

void HostTempoMap::replaceRange (OwnerKey key, std::vector<TempoPoint> newPoints)
{
    // Done before taking the lock, so a list without a usable point neither creates a map nor
    // locks an existing one.
    dropUnusablePoints (newPoints);

    if (newPoints.empty())
        return;

    const juce::ScopedWriteLock lock (hostTempoMapLock);
    auto& map = mapCreatedWhenMissing (key);
    map.mergeRecordedPoints (std::move (newPoints));
    map.rebuildGrid();
}

bool HostTempoMap::readPoints (OwnerKey key, juce::InputStream& input)
{
    const juce::ScopedWriteLock lock (hostTempoMapLock);
    auto& map = mapCreatedWhenMissing (key);

    const auto count = input.readInt();
    const auto remaining = input.getNumBytesRemaining();

    // Bounds the count before memory is reserved for it. With 67 bytes left, 67 / 33 allows 2
    // points and refuses 3. A negative remainder means the stream does not know its length, and
    // the size test is then skipped.
    if (count < 0 || input.isExhausted() || (remaining >= 0 && count > remaining / storedPointSize))
        return false;

    // Points are collected here first, so a failure halfway leaves the map's own list untouched.
    std::vector<TempoPoint> stored;
    stored.reserve (size_t (count));

    for (int32_t i = 0; i < count; ++i)
    {
        TempoPoint point;

        if (! readTempoPoint (input, point))
            return false;

        stored.push_back (point);
    }

    if (input.isExhausted())
        return false;

    const bool initialised = input.readBool();

    // The block has been read in full even when the map is locked, so the stream stands behind it
    // either way.
    if (! map.pointsLocked)
    {
        dropUnusablePoints (stored);
        sortTempoPoints (stored);
        map.points = std::move (stored);
        map.hostInitialised = initialised;
    }

    map.rebuildGrid();
    return true;
}

void HostTempoMap::writePoints (OwnerKey key, juce::OutputStream& output)
{
    // Must run before the read lock below is taken, because it may need the write lock itself.
    ensureExists (key);

    const juce::ScopedReadLock lock (hostTempoMapLock);
    const auto* map = find (key);
    const auto& points = map != nullptr ? map->points : std::vector<TempoPoint> {};
    output.writeInt (static_cast<int> (points.size()));

    for (const auto& point : points)
        writeTempoPoint (output, point);

    output.writeBool (map != nullptr && map->hostInitialised);
}

void HostTempoMap::copyPoints (OwnerKey from, OwnerKey to, bool sourceKeyStillUsed)
{
    const juce::ScopedWriteLock lock (hostTempoMapLock);

    // The copy has to precede the reset below, which destroys the source map. With equal keys the
    // target already exists, so nothing is copied.
    if (const auto* source = find (from); source != nullptr && ! exists (to))
    {
        auto copy = std::make_unique<HostTempoMap> (*source);
        // Unlocked, so that a later readPoints for the target key can still replace the copied
        // points.
        copy->pointsLocked = false;
        hostTempoMaps[to] = std::move (copy);
    }

    if (! sourceKeyStillUsed && exists (from))
        installEmptyMap (from);
}

//==============================================================================
double beatsToSeconds (HostTempoMap::OwnerKey key, double quarterNotes)
{
    {
        const juce::ScopedReadLock lock (hostTempoMapLock);

        if (const auto* map = HostTempoMap::find (key))
            return map->secondsAtQuarterNotes (quarterNotes);
    }

    // Another thread may have created the entry between the two locks.
    const juce::ScopedWriteLock lock (hostTempoMapLock);
    // A map created here has no points and converts to 0, while one installed in the meantime is
    // used as it is.
    return mapCreatedWhenMissing (key).secondsAtQuarterNotes (quarterNotes);
}

std::optional<double> tryBeatsToSeconds (HostTempoMap::OwnerKey key, double quarterNotes)
{
    const juce::ScopedTryReadLock lock (hostTempoMapLock);

    // An empty result means the lock was not available, which callers must tell apart from the
    // valid answer 0.
    if (! lock.isLocked())
        return std::nullopt;

    const auto* map = HostTempoMap::find (key);
    return map != nullptr ? map->secondsAtQuarterNotes (quarterNotes) : 0.0;
}

void rebuildTempoGrid (HostTempoMap::OwnerKey key)
{
    mapCreatedWhenMissing (key).rebuildGrid();
}

void resetTempoMap (HostTempoMap::OwnerKey key)
{
    const juce::ScopedWriteLock lock (hostTempoMapLock);

    // The check keeps a reset from adding keys to the registry. Resetting an existing map also
    // drops its recording lock and its gridEnd.
    if (HostTempoMap::exists (key))
        installEmptyMap (key);
}
