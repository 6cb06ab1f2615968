/*
 * Stands in for the editor in tests: it plugs itself into a session, and the session's calls to
 * its hooks end up as names in a list that a test can count or compare in order. Hooks that must
 * return something give fixed answers, apart from the voice state, which is read back from the
 * session. The hooks do not act on their arguments, and only messages are stored.
 */
#pragma once

#include "session/EditingSession.h"
#include "session/SessionView.h"

#include <algorithm>
#include <string>
#include <vector>

/** A view over a headless session that shows nothing and records what the session asked of it:
    each hook's name is appended to calls, each message to messages. Its part of the state stream
    is the session's own (voiceState), so that attaching it changes nothing the session writes.
    Attaches itself for its lifetime. Message thread only: the calls are not guarded. */
class RecordingSessionView : public SessionView
{
public:
    // The session must outlive the view, since the destructor writes to it. Use one view per
    // session at a time: the destructor clears session.view whatever it points to by then.
    explicit RecordingSessionView (EditingSession& s) : session (s)   { session.view = this; }
    ~RecordingSessionView() override                                  { session.view = nullptr; }

    // Compares whole names, so a misspelt name yields 0 just like a hook that was not called.
    int count (const std::string& name) const
    {
        return static_cast<int> (std::count (calls.begin(), calls.end(), name));
    }

    // In call order across the different hooks, with repeats kept, so a test can check sequences
    // such as documentWillBeReplaced before documentReplaced.
    std::vector<std::string> calls;
    std::vector<EditorMessage> messages;   // each one shown, in order

    // Answers 0 to every message and leaves the text argument untouched. The message is copied, so
    // it can be inspected after the call.
    int showMessage (const EditorMessage& m, juce::String*) override         { messages.push_back (m); return record ("showMessage", 0); }
    void showExportProgress (std::atomic<double>&) override                  { record ("showExportProgress"); }
    void hideExportProgress() override                                       { record ("hideExportProgress"); }
    void modifiedChanged() override                                          { record ("modifiedChanged"); }
    // The const hooks leave no entry in calls, because record changes the list and so is not
    // const. Counting captureVoiceState, isOnScreen or referenceFrequencyEntered therefore gives
    // 0.
    VoiceStateValues captureVoiceState() const override                      { return session.voiceState; }
    // Only the call is noted; the values are not written to the session's voiceState, so a later
    // captureVoiceState does not reflect them through this hook.
    void applyVoiceState (const VoiceStateValues&) override                  { record ("applyVoiceState"); }
    void applyHarmonyVoices (const RenderParameters::VoiceSettingsList&) override { record ("applyHarmonyVoices"); }
    void documentWillBeReplaced() override                                   { record ("documentWillBeReplaced"); }
    void documentReplaced() override                                         { record ("documentReplaced"); }
    void trackDataCollected() override                                       { record ("trackDataCollected"); }
    void clipWillBeDeleted() override                                        { record ("clipWillBeDeleted"); }
    void clipDeleted() override                                              { record ("clipDeleted"); }
    void processingRegionsChanged() override                                 { record ("processingRegionsChanged"); }
    void transferFilesMissing() override                                     { record ("transferFilesMissing"); }
    void clipTimesChanged() override                                         { record ("clipTimesChanged"); }
    void hostSourceWillBeRemoved() override                                  { record ("hostSourceWillBeRemoved"); }
    // Takes nothing from the stream, whose position stays where it was.
    void readTrackEntry (juce::InputStream&) override                        { record ("readTrackEntry"); }
    void showAnalysisProgress (const juce::String&, const juce::String&, double, bool) override { record ("showAnalysisProgress"); }
    void hideAnalysisProgress() override                                     { record ("hideAnalysisProgress"); }
    bool isOnScreen() const override                                         { return false; }
    void commandStatusChanged() override                                     { record ("commandStatusChanged"); }
    float referenceFrequencyEntered() const override                         { return 0.0f; }
    void sourcesChanged() override                                           { record ("sourcesChanged"); }
    void documentTempoChanged() override                                     { record ("documentTempoChanged"); }
    void sourceDataLoaded() override                                         { record ("sourceDataLoaded"); }
    void scalesDetected (const std::vector<ScaleCandidate>&, bool) override  { record ("scalesDetected"); }
    void historyWillChange() override                                        { record ("historyWillChange"); }
    void pendingClipApplied (bool, bool) override                            { record ("pendingClipApplied"); }
    // Differs from the hook above by one letter and is counted separately under its own name.
    void pendingClipsApplied (std::optional<double>, bool) override          { record ("pendingClipsApplied"); }
    void notifyOtherInstances() override                                     { record ("notifyOtherInstances"); }
    void pitchTrackingApplied() override                                     { record ("pitchTrackingApplied"); }
    void documentWillBeReset() override                                      { record ("documentWillBeReset"); }
    void clipsReset() override                                               { record ("clipsReset"); }

private:
    // Passes result through so that a hook with a return value can record and answer in one
    // expression; the void hooks ignore it.
    int record (const char* name, int result = 0)
    {
        calls.emplace_back (name);
        return result;
    }

    EditingSession& session;
};
