#pragma once

#include "ui/editor/TrackChooserRegistry.h"
#include "ui/lookandfeel/IconToggleButtons.h"
#include "ui/lookandfeel/LabelButton.h"
#include "ui/lookandfeel/PopupMenuLookAndFeel.h"
#include "ui/sidepanels/TrackChooserShadowComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <vector>

class GlobalPropertiesFile;
class MainComponent;
class PluginEditor;
class TrackChooserTrackComponent;

/** A set of keys that switch to the track at a row position: firstKeyCode + position for the
    positions 0 to lastOffset, with exactly the given modifiers. */
struct TrackShortcutType
{
    juce::String name;
    int32_t lastOffset = 0;
    int32_t firstKeyCode = 0;
    int32_t modifiers = 0;
    juce::String modifierLabel;
};

/** The track switcher of one owner (an ARA document, or the plug-in instances that share a host
    identifier): one row per track editor, shown as a modal overlay in a plug-in window while T is
    held or pinned by a button. It owns the custom order, the last-use times, the reference flags
    that show a track's notes in the other tracks' panels and the colour setting of those notes.
    Message thread, except repaintAllTrackPanels. */
class TrackChooser : public juce::Component,
                     public juce::ChangeListener,
                     public TrackChooserModel
{
public:
    TrackChooser();
    ~TrackChooser() override;

    enum SortingMode { dawSorting = 0, recentSorting = 1, pitchSorting = 2, customSorting = 3 };

    /** Adds a visible row for the track unless it has one; the new row, or null when it had one. */
    TrackChooserTrackComponent* addTrack (MainComponent* track, int32_t dawIndex);
    void removeTrack (MainComponent* track);

    bool hasTrack (const MainComponent* track) const { return rows.count (const_cast<MainComponent*> (track)) > 0; }
    int getNumRows() const noexcept                  { return (int) rows.size(); }
    TrackChooserTrackComponent* rowOf (const MainComponent* track) const;

    //==============================================================================
    void show (PluginEditor& editor, bool byButton);
    void hide (PluginEditor* editor);
    bool hoverTrack (MainComponent* track);
    void switchToTrack (PluginEditor* editor, MainComponent* track, bool stampLastUse, bool viaKey);
    bool handleShortcutKey (PluginEditor& editor, const juce::KeyPress& key, bool allowed);

    void updateRows();
    void refreshRows();
    void layoutInEditor();
    void moveRowCustom (int y);
    void sortingChanged();

    void showReferenceMenu();
    void referenceMenuResult (int id);
    void showShortcutTypeMenu();
    void setShortcutType (int id);
    void loadSettings();

    /** Refreshes the track panel of every row; from another thread it posts one refresh per
        track, each finding the rows as they are when it runs. */
    void repaintAllTrackPanels();

    /** The stored row entry of the track: custom index, last use (ms), reference flag; -1, -1,
        false for a track without a row. */
    void writeTrackEntry (const MainComponent* track, juce::OutputStream& stream) const;

    /** Applies a stored row entry; only (-1, -1, false) means that no row was stored. */
    void applyTrackEntry (MainComponent* track, int32_t customIndex, int64_t lastUseMs, bool referenceEnabled);

    bool isShown() const noexcept            { return shownInEditor != nullptr; }
    bool isPinned() const noexcept           { return shownViaButton; }
    PluginEditor* getWindow() const noexcept { return shownInEditor; }
    SortingMode sortingMode() const noexcept;
    const TrackShortcutType& shortcutType() const { return shortcutTypes[(size_t) shortcutTypeIndex]; }

    static int64_t nowMs();

    // TrackChooserModel
    std::vector<MainComponent*> sortedTracks (bool onlyReference) const override;
    std::vector<juce::String> rowNames() const override;
    int currentRow() const override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintUsageHint (juce::Graphics& g);
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (FocusChangeType cause) override;
    void inputAttemptWhenModal() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    TrackChooserShadowComponent shadow;
    juce::Label sortingLabel;
    ToggleLabelButton dawToggle, recentToggle, pitchToggle, customToggle;
    PopupMenuLookAndFeel referenceMenuLookAndFeel { false };
    PopupMenuLookAndFeel shortcutMenuLookAndFeel { true };
    std::vector<TrackShortcutType> shortcutTypes;
    LabelButton trackShortcutsButton;
    juce::PopupMenu shortcutTypeMenu;
    TrackChooserRefMenuButton referenceMenuButton;
    juce::PopupMenu referenceMenu;
    int64_t changeStampMs = nowMs();
    juce::Viewport rowViewport;
    juce::Component rowContainer;
    PluginEditor* shownInEditor = nullptr;
    MainComponent* currentTrack = nullptr;
    bool shownViaButton = false;
    int32_t shortcutTypeIndex = 0;
    int32_t refTrackColorType = 1;
    std::map<MainComponent*, TrackChooserTrackComponent*> rows;
    GlobalPropertiesFile* const settings;
    bool hidePending = false;
    int32_t shownViaButtonCount = 0;
    bool overviewPitchTrackView = false;
    juce::uint8 overviewScaleDisplay = 0;
    std::set<int32_t> overviewScaleNotes;
    float overviewLevelReference = 0.0f;
    float overviewLowestPitch = 0.0f, overviewHighestPitch = 0.0f;

    /** Whether a key is held (the T key test of a click outside); tests replace it. */
    std::function<bool (int keyCode)> isKeyDown = [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };

    static constexpr int rowGap = 3;
    static constexpr int hoverGuardMs = 300;
    static constexpr int hintOpenings = 5;
    static constexpr int sortingRadioGroup = 20001;
    static constexpr int scrollBarThickness = 9;
    static constexpr const char* sortingKey = "TrackChooserSorting";
    static constexpr const char* shortcutTypeKey = "TrackChooserShortcutType";
    static constexpr const char* refColourKey = "RefTrackColorType";
    static constexpr const char* shownViaButtonKey = "TrackSwitcherShownViaButtonCount";

private:
    /** Runs the posted track panel refreshes and row entries on the message thread. */
    struct PostedWork : juce::AsyncUpdater
    {
        std::function<void()> run;
        void handleAsyncUpdate() override { run(); }
    };
    struct PendingEntry
    {
        MainComponent* track = nullptr;   // compared with the rows' keys only, never followed
        int32_t customIndex = -1;
        int64_t lastUseMs = -1;
        bool referenceEnabled = false;
    };

    juce::PropertiesFile* liveProperties() const;
    void runPostedWork();
    void storeSetting (const char* key, int value);
    void rebuildShortcutLists();
    void repaintRows();
    double sortKeyOf (const TrackChooserTrackComponent& row, SortingMode mode) const;
    void closeFloatingPanels (MainComponent& track);

    std::mutex pendingLock;
    std::vector<PendingEntry> pendingEntries;   // pendingLock
    std::atomic<bool> panelRefreshPending { false };
    int32_t nextAddedOrder = 0;
    PostedWork postedWork;

    JUCE_DECLARE_NON_COPYABLE (TrackChooser)
};
