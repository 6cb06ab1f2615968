/*
 * Turns the printed output of the ARA test host into sections and note listings that tests can
 * compare. The constructor keeps every line, strips the host's prefix from the host's own lines
 * and files them under the latest section title. The static readers work on such stripped lines:
 * contentListingsAfter cuts out the range belonging to one object and hands it to noteListings,
 * which matches headers and note lines with the patterns below.
 */
#include "AraTestHostLog.h"

#include <regex>
#include <string>

namespace
{
const juce::String hostPrefix ("[ARATestHost ARA_LOG] ");
const juce::String sectionStart ("*** testing ");
const juce::String sectionEnd (" ***");

const std::regex listingHeader (R"(^(\d+) kARAContentTypeNotes of (\w+) grade available for (\w+) 0x[0-9a-f]+$)");
// Groups 4 and 6 are the note's start and end; 3, 5 and 7 are volume, attack end and signal end.
// The unpitched pattern lacks the two pitch groups, so its start and end are groups 2 and 4.
const std::regex pitchedNote (R"(^ARAContentNote\[\d+\] (\S+) Hz \((-?\d+), \w+\), vol = (\S+), (\S+) - (\S+) - (\S+) - (\S+)$)");
const std::regex unpitchedNote (R"(^ARAContentNote\[\d+\] no pitch, vol = (\S+), (\S+) - (\S+) - (\S+) - (\S+)$)");

bool parseNote (const juce::String& line, AraTestHostLog::Note& note)
{
    const std::string text = line.toStdString();
    std::smatch match;
    if (std::regex_match (text, match, pitchedNote))
    {
        note.pitched = true;
        note.frequency = std::stof (match[1].str());
        note.pitchNumber = std::stoi (match[2].str());
        note.start = std::stod (match[4].str());
        note.noteEnd = std::stod (match[6].str());
    }
    else if (std::regex_match (text, match, unpitchedNote))
    {
        note.start = std::stod (match[2].str());
        note.noteEnd = std::stod (match[4].str());
    }
    else
    {
        return false;
    }
    note.text = line.fromFirstOccurrenceOf ("] ", false, false);
    return true;
}
} // namespace

// The object kind is left out, so listings of different kinds of object with the same notes
// compare equal.
juce::String AraTestHostLog::NoteListing::describe() const
{
    juce::String text;
    text << (int) notes.size() << " notes of " << grade << " grade";
    for (const auto& note : notes)
        text << "\n" << note.text;
    return text;
}

AraTestHostLog::AraTestHostLog (const juce::String& output)
{
    allLines.addLines (output);

    for (const auto& line : allLines)
    {
        if (! line.startsWith (hostPrefix))
            continue;
        const auto text = line.substring (hostPrefix.length());
        // "*** testing archiving ***" gives the title "archiving". Host lines before the first
        // title belong to no section and are kept in allLines only.
        if (text.startsWith (sectionStart) && text.endsWith (sectionEnd))
            sections.push_back ({ text.substring (sectionStart.length(), text.length() - sectionEnd.length()), {} });
        else if (! sections.empty())
            sections.back().lines.add (text);
    }
}

// The pointer refers into this log and is valid only while the log exists. If a title occurs
// twice, the first section is returned.
const AraTestHostLog::Section* AraTestHostLog::findSection (const juce::String& title) const
{
    for (const auto& section : sections)
        if (section.title == title)
            return &section;
    return nullptr;
}

juce::StringArray AraTestHostLog::linesContaining (const juce::String& text) const
{
    juce::StringArray found;
    for (const auto& line : allLines)
        if (line.contains (text))
            found.add (line);
    return found;
}

std::vector<AraTestHostLog::NoteListing> AraTestHostLog::noteListings (const juce::StringArray& lines)
{
    std::vector<NoteListing> listings;
    for (int i = 0; i < lines.size(); ++i)
    {
        std::smatch match;
        const std::string header = lines[i].toStdString();
        if (! std::regex_match (header, match, listingHeader))
            continue;

        NoteListing listing { match[3].str(), match[2].str(), {} };
        const int count = std::stoi (match[1].str());
        for (int n = 0; n < count && i + 1 < lines.size(); ++n)
        {
            Note note;
            // A line that is no note ends the listing early, with the notes read so far. It is not
            // consumed, so the outer loop still tries it as a header.
            if (! parseNote (lines[i + 1], note))
                break;
            listing.notes.push_back (note);
            ++i;
        }
        listings.push_back (std::move (listing));
    }
    return listings;
}

std::vector<AraTestHostLog::NoteListing> AraTestHostLog::contentListingsAfter (const juce::StringArray& lines,
                                                                               const juce::String& marker, int occurrence)
{
    const auto isContentHeader = [] (const juce::String& line) { return line.contains (" content of ") && line.contains (" in range "); };

    int start = -1;
    // The count rises only on lines that contain the marker, so occurrence 0 is the first of them.
    for (int i = 0, seen = 0; i < lines.size() && start < 0; ++i)
        if (lines[i].contains (marker) && seen++ == occurrence)
            start = i;
    // The marker line may itself be the content header, in which case the search stops at once.
    while (start >= 0 && start < lines.size() && ! isContentHeader (lines[start]))
        ++start;
    if (start < 0 || start >= lines.size())
        return {};

    juce::StringArray range;
    // Stopping at the next marker as well keeps the following object's notes out when no header
    // comes between.
    for (int i = start + 1; i < lines.size() && ! isContentHeader (lines[i]) && ! lines[i].contains (marker); ++i)
        range.add (lines[i]);
    return noteListings (range);
}
