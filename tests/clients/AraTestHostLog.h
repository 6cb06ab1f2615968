#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The log of one run of the ARA SDK's test host, read as the host prints it: its own lines (those
    the plug-in logs are left out), split into the sections of its test cases, and the note
    listings of its content reader in them.

    The test host logs every content reading as a header ("5 kARAContentTypeNotes of detected grade
    available for ARAAudioSourceRef 0x...") followed by one line per note ("ARAContentNote[0]
    261.63 Hz (60, C), vol = 0.500, start - attack end - note end - signal end").
*/
class AraTestHostLog
{
public:
    struct Note
    {
        bool pitched = false;
        float frequency = 0.0f;
        int pitchNumber = 0;
        double start = 0.0;
        double noteEnd = 0.0;
        juce::String text;   // the note's line without its index
    };

    struct NoteListing
    {
        juce::String objectKind;   // "ARAAudioSourceRef", "ARAAudioModificationRef", "ARAPlaybackRegionRef"
        juce::String grade;
        std::vector<Note> notes;

        /** Grade and every note's values; equal for listings of the same content. */
        juce::String describe() const;
    };

    struct Section
    {
        juce::String title;        // as in "*** testing content reading ***"
        juce::StringArray lines;
    };

    explicit AraTestHostLog (const juce::String& output);

    const std::vector<Section>& getSections() const noexcept { return sections; }

    /** The section of the test case with this title, or nullptr when the case did not run. */
    const Section* findSection (const juce::String& title) const;

    /** Lines of the whole output (plug-in lines included) that contain the text. */
    juce::StringArray linesContaining (const juce::String& text) const;

    /** The note listings of a run of lines, in order. */
    static std::vector<NoteListing> noteListings (const juce::StringArray& lines);

    /** The note listings of the content logged for the object that the given occurrence of the
        marker line introduces: from its next "content of ..." line to the one after. */
    static std::vector<NoteListing> contentListingsAfter (const juce::StringArray& lines, const juce::String& marker,
                                                          int occurrence = 0);

private:
    juce::StringArray allLines;
    std::vector<Section> sections;
};
