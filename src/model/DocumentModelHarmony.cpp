// The harmony voice timelines of the document: range edits with their undo records, expansion
// over the arrangement, and the copy of the working rows that the render threads read.

#include "DocumentModel.h"

#include "model/EditRecord.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float noRange = -1.0f;   // the range of an Expand or Clear record

    void sortByStart (std::vector<TimeRange>& row)
    {
        std::sort (row.begin(), row.end(), [] (const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    }

    bool overlapOrTouch (const TimeRange& a, const TimeRange& b) noexcept
    {
        return std::min (a.end, b.end) >= std::max (a.start, b.start);
    }

    /** Joins, in a row sorted by start, every run of ranges that overlap or touch into one range.
        One sweep from the front: a range that reaches past several later ones (a new range added
        in front of two it covers) swallows all of them, where pairwise merging of neighbours from
        the back would stop after the first and leave the row overlapping. */
    void mergeTouching (std::vector<TimeRange>& row)
    {
        if (row.empty())
            return;

        size_t kept = 0;

        for (size_t i = 1; i < row.size(); ++i)
        {
            auto& last = row[kept];

            if (overlapOrTouch (last, row[i]))
                last = { std::min (last.start, row[i].start), std::max (last.end, row[i].end) };
            else
                row[++kept] = row[i];
        }

        row.resize (kept + 1);
    }

    /** Cuts (a, b) out of the row; only ranges that overlap the cut by more than a point change. */
    void cutRange (std::vector<TimeRange>& row, float a, float b)
    {
        for (size_t n = row.size(); n-- > 0;)
        {
            const auto [s, e] = row[n];

            if (! (std::min (b, e) > std::max (a, s)))
                continue;

            if (a <= s && b >= e)
            {
                row.erase (row.begin() + static_cast<std::ptrdiff_t> (n));
            }
            else if (a > s && b < e)
            {
                row[n] = { s, a };
                row.push_back ({ b, e });
            }
            else if (a > s)
            {
                row[n] = { s, a };
            }
            else
            {
                row[n] = { b, e };
            }
        }

        sortByStart (row);
    }

    bool isUsable (const TimeRange& range) noexcept
    {
        return std::isfinite (range.start) && std::isfinite (range.end) && range.start <= range.end;
    }
}

//==================================================================================================
void DocumentModel::addHarmonyRange (int32_t row, float start, float end, bool commit)
{
    editHarmonyRange (row, start, end, commit, true);
}

void DocumentModel::removeHarmonyRange (int32_t row, float start, float end, bool commit)
{
    editHarmonyRange (row, start, end, commit, false);
}

void DocumentModel::editHarmonyRange (int32_t row, float start, float end, bool commit, bool adding)
{
    if (! isHarmonyRow (row))
        return;

    const auto r = static_cast<size_t> (row);
    auto oldValues = commit ? toFlatValues (harmonyTimelines[r]) : std::vector<float>();

    // A drag rebuilds its preview from the committed row each time.
    auto& working = workingHarmonyTimelines[r];
    working = harmonyTimelines[r];

    if (adding)
    {
        working.push_back ({ start, end });
        sortByStart (working);
        mergeTouching (working);
    }
    else
    {
        cutRange (working, start, end);
    }

    if (commit)
        harmonyTimelines[r] = working;

    publishHarmonyTimelines();

    if (commit)
        pushHarmonyTimelineRecord (row, start, end, std::move (oldValues));
}

void DocumentModel::expandHarmonyTimeline (int32_t row, bool record)
{
    if (! isHarmonyRow (row))
        return;

    const auto r = static_cast<size_t> (row);
    auto oldValues = record ? toFlatValues (harmonyTimelines[r]) : std::vector<float>();

    harmonyTimelines[r] = { { 0.0f, lastClipEnd() } };
    workingHarmonyTimelines[r] = harmonyTimelines[r];
    publishHarmonyTimelines();

    if (record)
        pushHarmonyTimelineRecord (row, noRange, noRange, std::move (oldValues));
}

void DocumentModel::clearHarmonyTimeline (int32_t row)
{
    if (! isHarmonyRow (row))
        return;

    const auto r = static_cast<size_t> (row);
    auto oldValues = toFlatValues (harmonyTimelines[r]);

    harmonyTimelines[r].clear();
    workingHarmonyTimelines[r].clear();
    publishHarmonyTimelines();
    pushHarmonyTimelineRecord (row, noRange, noRange, std::move (oldValues));
}

void DocumentModel::addHarmonyVoiceTimeline()
{
    harmonyTimelines.emplace_back();
    workingHarmonyTimelines.emplace_back();
    expandHarmonyTimeline (static_cast<int32_t> (harmonyTimelines.size()) - 1, false);
}

std::vector<float> DocumentModel::harmonyTimelineValues (int32_t row) const
{
    if (! isHarmonyRow (row))
        return {};

    return toFlatValues (harmonyTimelines[static_cast<size_t> (row)]);
}

void DocumentModel::restoreHarmonyTimelines (HarmonyRows rows)
{
    for (auto& row : rows)
    {
        row.erase (std::remove_if (row.begin(), row.end(), [] (const TimeRange& r) { return ! isUsable (r); }), row.end());
        sortByStart (row);
        mergeTouching (row);
    }

    harmonyTimelines = std::move (rows);
    workingHarmonyTimelines = harmonyTimelines;

    // The editor always addresses row 0.
    if (harmonyTimelines.empty())
        addHarmonyVoiceTimeline();
    else
        publishHarmonyTimelines();
}

bool DocumentModel::harmonyRowContains (const HarmonyRows& rows, size_t row, double time) noexcept
{
    if (row >= rows.size())
        return false;

    for (const auto& range : rows[row])
        if (static_cast<double> (range.start) <= time && time <= static_cast<double> (range.end))
            return true;

    return false;
}

//==================================================================================================
bool DocumentModel::isHarmonyRow (int32_t row) const noexcept
{
    return row >= 0 && static_cast<size_t> (row) < harmonyTimelines.size()
        && static_cast<size_t> (row) < workingHarmonyTimelines.size();
}

void DocumentModel::pushHarmonyTimelineRecord (int32_t row, float rangeStart, float rangeEnd, std::vector<float> oldValues)
{
    pushHistory ({ EditRecord::harmonyTimeline (row, { rangeStart, rangeEnd }, std::move (oldValues),
                                                harmonyTimelineValues (row)) }, -1);
}

void DocumentModel::publishHarmonyTimelines()
{
    renderedHarmonyTimelines.store (workingHarmonyTimelines);
}
