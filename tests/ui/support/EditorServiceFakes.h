/*
 * Declares test doubles for three interfaces the editor works through: the track panel, the side
 * panels and the ARA track. The first wraps the real panel and shares a depth counter with its
 * nested guard type, so that the log holds the outer calls alone. The other two keep plain public
 * data, which tests fill in before a call that reads it and inspect after a call that writes it.
 */
#pragma once

#include "model/AraTrackServices.h"
#include "model/DocumentModel.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/SidePanelServices.h"
#include "ui/trackpanel/TrackPanel.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

/** What the editor asks of its track panel, recorded: each call is appended to calls by name
    (only the outermost, not those it makes of the panel meanwhile) and then forwarded to the
    editor's real panel. Installed in the editor for its lifetime; declare it after the editor. */
class FakeTrackPanel : public TrackPanelServices
{
public:
    explicit FakeTrackPanel (MainComponent& editor);
    ~FakeTrackPanel() override;

    std::vector<std::string> calls;
    /* Filled at any call depth, so it can hold more entries than calls has "scrollToShow" names. */
    std::vector<UndoFocus> scrolledTo;
    std::vector<double> scrolledToTimes;
    bool buttonShown = false;
    struct Refresh { bool keepZoom, autoAmplitudeZoom, keepSelection; };
    std::vector<Refresh> refreshes;

    int count (const std::string& name) const;

    /** Empties every record. */
    void forgetCalls();

    void setViewOrderButtonVisible (bool shown) override;
    void refreshAfterModelChange (bool keepZoom, bool autoAmplitudeZoom, bool keepSelection) override;
    void validateCurrentClip() override;
    HistoryStep undo (bool last) override;
    HistoryStep redo (bool last) override;
    void scrollToShow (const UndoFocus& focus, bool withPitch) override;
    void scrollToTime (double time, bool centrePitch) override;
    void cancelPendingEdit() override;
    void updateDocumentLength() override;
    void updateSize() override;
    void rebuildDisplayLists() override;
    void clearNoteSelection() override;
    void repaintPanel() override;
    void repaintTimeBar() override;

private:
    /* Scope guard opened in each override: construction raises depth and destruction lowers it,
       also when the forwarded call throws. A copy would lower the count twice for a single raise,
       so guards are not to be copied. */
    struct Outermost
    {
        Outermost (FakeTrackPanel& p, std::string name);
        ~Outermost() { --panel.depth; }
        FakeTrackPanel& panel;
        bool outermost = false;
    };
    MainComponent& editor;
    TrackPanel& real;
    int depth = 0;
};

/** Side panels that record the voice and parameter changes the editor asks for. */
class FakeSidePanels : public SidePanelServices
{
public:
    std::vector<std::string> calls;
    std::vector<EditRecord> voiceEditsApplied;
    std::vector<VoiceSettings> voices;
    /* Keeps order and repeats; these changes get no entry in calls. */
    std::vector<std::pair<EditKind, double>> mainParameters;
    juce::String referenceFrequency { "440" };
    /* Stays at -1 until setTempoText runs, which lets a test tell "not called" from a tempo. */
    double tempoShown = -1.0;
    int32_t shownTonic = -1, shownScale = -1;

    void applyHarmonyVoiceEdit (const EditRecord& record) override;
    /* The new voice has default settings and goes to the end: with two voices present it becomes
       row 2. */
    void addHarmonyVoice() override                       { voices.emplace_back(); calls.push_back ("addHarmonyVoice"); }
    void removeLastHarmonyVoice() override;
    VoiceSettings harmonyVoiceValues (int32_t row) const override;
    void setHarmonyVoiceValues (int32_t row, const VoiceSettings& settings) override;
    void setMainParameterSlider (EditKind kind, double value) override { mainParameters.emplace_back (kind, value); }
    void closeUndoHistory() override                      { calls.push_back ("closeUndoHistory"); }
    juce::String referenceFrequencyText() const override  { return referenceFrequency; }
    void setTempoText (double tempo) override             { tempoShown = tempo; }
    /* Only the latest tonic and scale remain; the flag is not kept and calls gets no entry. */
    void showDetectedScale (int32_t tonic, int32_t scale, bool) override { shownTonic = tonic; shownScale = scale; }
};

/** An ARA track with its waiting and linked sets. */
class FakeAraTrack : public AraTrackServices
{
public:
    int32_t sequenceIndex = 0;
    bool aax = false;
    /* Adding an object twice leaves one entry here, whereas cleared is a list and keeps each
       repeat in order. */
    std::set<HostObject> waiting, linked;
    std::map<HostObject, HostObject> copies;
    std::map<HostObject, juce::String> ids;
    std::vector<std::pair<HostObject, juce::String>> cleared;
    std::set<HostObject> appliedRegions;

    int32_t regionSequenceIndex() const override { return sequenceIndex; }
    /* Erasing an object that was not waiting does nothing, but the request is still noted in
       cleared. */
    void clearPendingModification (HostObject m, const juce::String& id) override { waiting.erase (m); cleared.emplace_back (m, id); }
    void addWaitingModification (HostObject m, const juce::String&) override      { waiting.insert (m); }
    void addLinkedModification (HostObject m, const juce::String&) override       { linked.insert (m); }
    bool isLinkedModification (HostObject m) const override                       { return linked.count (m) > 0; }
    juce::String persistentIdOf (HostObject m) const override;
    HostObject copiedFrom (HostObject m) const override;
    void clearCopiedFrom (HostObject m) override                                  { copies.erase (m); }
    bool runsAsAax() const override                                               { return aax; }
    /* The copy has to come before the clear, which empties the caller's own set. Each call
       replaces the regions of the one before. */
    void notifyRegionNotesChanged (std::set<HostObject>& regions) override       { appliedRegions = regions; regions.clear(); }
};
