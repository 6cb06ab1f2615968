#pragma once

#include "model/RunMode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The editor's command table: identifiers, names, categories and default keys, which commands
    exist in which run mode, and the layout of the five menus. The editor (MainComponent) is the
    command target that runs them; this class only describes them. An unattached editor counts as
    a plain plug-in. */
class EditorCommands
{
public:
    enum CommandIDs
    {
        aboutPelinor = 1, settings = 2, open = 3, close = 4, save = 5, saveAs = 6, audioExport = 7,
        midiExport = 8, quit = 9, undo = 10, redo = 11, selectAllNotes = 12, deleteNotes = 13,
        pitchAmplitudeMode = 14, timingMode = 15, pitchDrawingMode = 16, temporaryNoteMode = 17,
        harmonyMode = 18, notesPlusMinusMode = 19, noteView = 20, pitchTrackView = 21,
        showTime = 22, showBeats = 23, showChromaticScale = 24, showScale = 25, showScaleColors = 26,
        showFormants = 27, showTooltips = 28, showPitchLines = 29, showMidiReference = 30, showTrackName = 31,
        keyboardShortcuts = 54, downloadManual = 55
    };

    /** The editor's own commands in the order they are registered. */
    static juce::Array<juce::CommandID> commandsFor (RunMode mode);

    /** Name, category and default keys; Undo and Redo without their step names. False for an
        identifier outside the editor's own table. */
    static bool describe (juce::CommandID id, juce::ApplicationCommandInfo& info);

    /** The track panel's edit mode that a mode command selects; -1 for any other command. */
    static int editModeOf (juce::CommandID id) noexcept;

    /** The command that is ticked in an edit mode; 0 for a mode no command shows. */
    static juce::CommandID commandOfEditMode (int editMode) noexcept;

    static juce::StringArray menuBarNames();

    /** The entries of one menu bar entry, top to bottom: command ids, separator and openRecent. */
    static std::vector<int> menuLayout (int menuIndex, RunMode mode);

    static constexpr int separator = 0;
    static constexpr int openRecent = -1;

    /** Open Recent items carry this plus the file's index in the recent-files list. */
    static constexpr int recentFileBaseId = 1000;

    enum MenuIndex { fileMenu = 0, editMenu = 1, modeMenu = 2, viewMenu = 3, helpMenu = 4 };
};
