#pragma once

#include "ui/editor/TrackChooserRegistry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>

class MainComponent;
class PluginEditor;
class TrackChooser;

/** One row of the track switcher: the editor it switches to and its place in the row order (the
    region-sequence index of an ARA track, the host track index of a plug-in instance, or -1). */
class TrackChooserTrackComponent : public juce::Component
{
public:
    TrackChooserTrackComponent (TrackChooser& owner, MainComponent* editor, int32_t orderValue);

    MainComponent* getEditor() const noexcept { return editor; }
    int32_t getOrderValue() const noexcept    { return orderValue; }

    int32_t rowNumber = 0;           // position in the chooser, renumbered when a row goes
    bool referenceEnabled = false;   // offered as a reference track to the other editors

private:
    TrackChooser& chooser;
    MainComponent* const editor;
    const int32_t orderValue;

    JUCE_DECLARE_NON_COPYABLE (TrackChooserTrackComponent)
};

/** The track switcher of one owner key: one row per editor of the group. It answers the editors'
    questions about their rows (the model the editor side asks through its registry) for as long
    as a row names them. Message thread. */
class TrackChooser : public juce::Component,
                     public TrackChooserModel
{
public:
    TrackChooser() = default;
    ~TrackChooser() override;

    /** Adds a visible row for the editor unless it has one; the new row, or null when it had one. */
    TrackChooserTrackComponent* addTrack (MainComponent* editor, int32_t orderValue);

    /** Hides the chooser, deletes the editor's row and renumbers the others. */
    void removeTrack (MainComponent* editor);

    bool hasTrack (const MainComponent* editor) const { return rows.count (const_cast<MainComponent*> (editor)) > 0; }
    int getNumRows() const noexcept { return (int) rows.size(); }

    int32_t referenceTrackColourType = 0;   // the "RefTrackColorType" setting

    // TrackChooserModel
    std::vector<MainComponent*> sortedTracks (bool onlyReferenceRows) const override;
    std::vector<juce::String> rowNames() const override;
    int currentRow() const override { return currentRowIndex; }

    int currentRowIndex = -1;

    //==============================================================================
    // Shown over a plug-in window.

    /** Shows the chooser in the window, pinned (stays after T is released) or not; nothing
        without rows or while it is shown already. */
    void show (PluginEditor& window, bool pinned);

    /** Takes the chooser out of its window; nothing when it is not shown, or when a window is
        named that is not the chooser's. */
    void hide (PluginEditor* window);

    /** Whether the key is the switch shortcut and switched tracks; the chooser has no switch
        shortcut yet, so no key is taken. */
    bool handleShortcutKey (PluginEditor& window, const juce::KeyPress& key, bool canShow);

    /** Lays the chooser and its rows out in its window. */
    void layoutInEditor();

    bool isShown() const noexcept           { return window != nullptr; }
    bool isPinned() const noexcept          { return pinned; }
    PluginEditor* getWindow() const noexcept { return window; }

    void paint (juce::Graphics& g) override;

private:
    PluginEditor* window = nullptr;
    bool pinned = false;

    std::vector<const TrackChooserTrackComponent*> sortedRows() const;
    void renumberRows();

    std::map<MainComponent*, std::unique_ptr<TrackChooserTrackComponent>> rows;

    JUCE_DECLARE_NON_COPYABLE (TrackChooser)
};
