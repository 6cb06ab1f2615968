#pragma once

#include "analysis/ScaleDetection.h"
#include "resynthesis/RenderParameters.h"
#include "session/EditorMessage.h"
#include "session/VoiceStateValues.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

/** What an editing session asks of the view over it: messages to the user, the export's progress,
    the modified flag's change, the widgets' parts of the state stream and what the view shows of
    the document and the analysis intake. The editor's view implements it; a session without a view
    (tests, drivers) shows nothing. Message thread, except where said. */
class SessionView
{
public:
    virtual ~SessionView() = default;

    /** Shows the message: a blocking one returns its result (EditorMessage's table) and, after
        "Set Path", the chosen path; one that does not wait returns 0 and answers through its callback. */
    virtual int showMessage (const EditorMessage& message, juce::String* chosenPath = nullptr) = 0;

    /** A modal progress panel over the view while an export runs, following the value (0 to 1). */
    virtual void showExportProgress (std::atomic<double>& progress) = 0;
    virtual void hideExportProgress() = 0;

    /** The session's modified flag changed. Any thread. */
    virtual void modifiedChanged() = 0;

    /** The side bar's part of the state stream as its controls show it, and a read part shown;
        the harmony voices a read brought, shown as rows that publish them. Caller's thread. */
    virtual VoiceStateValues captureVoiceState() const = 0;
    virtual void applyVoiceState (const VoiceStateValues& values) = 0;
    virtual void applyHarmonyVoices (const RenderParameters::VoiceSettingsList& voices) = 0;

    /** Around a state read: before it the view drops previews of the notes that go, after a read
        that replaced the document it shows the new one. */
    virtual void documentWillBeReplaced() = 0;
    virtual void documentReplaced() = 0;

    /** Clips whose source was gone were dropped; the view checks its current clip. */
    virtual void trackDataCollected() = 0;

    /** Around a clip's deletion: before it the view drops its transient edits; after it, still
        under the render locks, it refreshes what shows the clips. */
    virtual void clipWillBeDeleted() = 0;
    virtual void clipDeleted() = 0;

    /** The processing regions changed; the view repaints what shows them. */
    virtual void processingRegionsChanged() = 0;

    /** The host moved or resized a clip, under the render locks: the view refreshes what shows
        the clips. */
    virtual void clipTimesChanged() = 0;

    /** Before a source that the host destroyed leaves with its clips: the view drops its
        transient edits and closes what lists the history. */
    virtual void hostSourceWillBeRemoved() = 0;

    /** A parked ARA track state was read into the session: the view reads its track entry (the
        track chooser's row), which follows the session's part in the stream. */
    virtual void readTrackEntry (juce::InputStream& input) = 0;

    /** A project the standalone program opened left renderers without their transfer files
        (parkedRendererPaths): the view reconnects what it can and asks for the rest. */
    virtual void transferFilesMissing() = 0;

    //==============================================================================
    // The analysis intake.

    /** The analysis queue's overlay over the view and whether the view is on screen
        (PitchTrackEditor's members of the same names). */
    virtual void showAnalysisProgress (const juce::String& title, const juce::String& text, double progress,
                                       bool takeFocus) = 0;
    virtual void hideAnalysisProgress() = 0;
    virtual bool isOnScreen() const = 0;

    /** The commands' and menu items' status may have changed. */
    virtual void commandStatusChanged() = 0;

    /** The reference frequency the user entered for new sources; 0 for none. */
    virtual float referenceFrequencyEntered() const = 0;

    /** A source came or went: what is sized by the document follows. */
    virtual void sourcesChanged() = 0;

    /** The document's tempo changed with a new source. */
    virtual void documentTempoChanged() = 0;

    /** A source's data was replaced; under the render locks. */
    virtual void sourceDataLoaded() = 0;

    /** The keys detected in the document's voiced pitches, best first; applyScale: the best one
        may become the chosen scale. */
    virtual void scalesDetected (const std::vector<ScaleCandidate>& scales, bool applyScale) = 0;

    /** Before the document changes outside the history's own steps (finished analyses, a reset):
        the view closes what lists the history. */
    virtual void historyWillChange() = 0;

    /** A pending clip became a clip with a render state; under the render locks. keepScroll
        keeps the view where it is, scroll lets it follow. */
    virtual void pendingClipApplied (bool keepScroll, bool scroll) = 0;

    /** After the pending clips were looked at, still under the render locks: the earliest start
        of the first clips applied, if any, for the view to scroll to unless suppressScroll. */
    virtual void pendingClipsApplied (std::optional<double> earliestStart, bool suppressScroll) = 0;

    /** New clips are in the document: the other editors of the document hear of it. */
    virtual void notifyOtherInstances() = 0;

    /** The finished analyses are in the document: the view shows them and takes the keys. */
    virtual void pitchTrackingApplied() = 0;

    /** Before a document reset: the view stops what plays or edits the clips that go. */
    virtual void documentWillBeReset() = 0;

    /** The clips are gone, under the render locks: the view shows the empty document. */
    virtual void clipsReset() = 0;
};
