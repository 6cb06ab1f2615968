/*
 * Holds the editor's commands as constant tables and answers questions about them: which commands
 * a run mode offers, how each is named and keyed, which edit mode it stands for and how the menus
 * are arranged. A command's id links the tables: commandsFor lists ids, describe turns one into
 * JUCE command info, and editModeOf and commandOfEditMode translate to and from the panel's mode
 * numbers. Nothing is stored between calls, so they can come in any order.
 */
#include "EditorCommands.h"

namespace
{
// The texts describe hands to JUCE for one id. A command that commandsFor lists needs a row here,
// or describe returns false for it.
struct Row
{
    int id;
    const char* name;
    const char* category;
};

constexpr Row rows[] = {
    { EditorCommands::aboutPelinor, "About Pelinor", "" },
    { EditorCommands::settings, "Settings", "" },
    { EditorCommands::open, "Open", "File" },
    { EditorCommands::close, "Close", "File" },
    { EditorCommands::save, "Save", "File" },
    { EditorCommands::saveAs, "Save As", "File" },
    { EditorCommands::audioExport, "Audio Export", "File" },
    { EditorCommands::midiExport, "Midi Export", "File" },
    { EditorCommands::quit, "Quit", "File" },
    { EditorCommands::undo, "Undo ", "Edit" },
    { EditorCommands::redo, "Redo ", "Edit" },
    { EditorCommands::selectAllNotes, "Select All Notes", "Edit" },
    { EditorCommands::deleteNotes, "Delete Notes", "Edit" },
    { EditorCommands::pitchAmplitudeMode, "Pitch/Amplitude", "Mode" },
    { EditorCommands::timingMode, "Timing", "Mode" },
    { EditorCommands::pitchDrawingMode, "Pitch Drawing", "Mode" },
    { EditorCommands::temporaryNoteMode, "Temporary Note", "Mode" },
    { EditorCommands::harmonyMode, "Harmony", "Mode" },
    { EditorCommands::notesPlusMinusMode, "Notes +/-", "Mode" },
    { EditorCommands::noteView, "Note View", "Mode" },
    { EditorCommands::pitchTrackView, "Pitch Track View", "Mode" },
    { EditorCommands::keyboardShortcuts, "Keyboard Shortcuts", "Help" },
    { EditorCommands::downloadManual, "Download Pelinor Manual", "Help" },
};

// One table serves the default keys and both mode lookups. Key and mode number are independent:
// harmony is mode 6 on key 5, and Notes +/- is mode 4 on key 9.
struct ModeCommand
{
    int id;
    int editMode;
    char key;
};

// Edit modes as the track panel numbers them.
constexpr ModeCommand modeCommands[] = {
    { EditorCommands::pitchAmplitudeMode, 0, '1' }, { EditorCommands::timingMode, 1, '2' },
    { EditorCommands::pitchDrawingMode, 2, '3' },   { EditorCommands::temporaryNoteMode, 3, '4' },
    { EditorCommands::harmonyMode, 6, '5' },        { EditorCommands::notesPlusMinusMode, 4, '9' },
};

void addDefaultKeys (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    // commandModifier is Command on macOS and Ctrl elsewhere, so one table covers the platforms.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto ctrlShift = ctrl | juce::ModifierKeys::shiftModifier;

    switch (id)
    {
        case EditorCommands::settings:    info.addDefaultKeypress (',', ctrl); break;
        case EditorCommands::open:        info.addDefaultKeypress ('o', ctrl); break;
        case EditorCommands::close:       info.addDefaultKeypress ('w', ctrl); break;
        case EditorCommands::save:        info.addDefaultKeypress ('s', ctrl); break;
        case EditorCommands::saveAs:      info.addDefaultKeypress ('s', ctrlShift); break;
        case EditorCommands::quit:        info.addDefaultKeypress ('q', ctrl); break;
        case EditorCommands::undo:        info.addDefaultKeypress ('z', ctrl); break;
        // Redo gets two shortcuts, so both common habits work.
        case EditorCommands::redo:        info.addDefaultKeypress ('z', ctrlShift);
                                          info.addDefaultKeypress ('y', ctrl); break;
        case EditorCommands::selectAllNotes: info.addDefaultKeypress ('a', ctrl); break;
        case EditorCommands::deleteNotes: info.addDefaultKeypress (juce::KeyPress::deleteKey, 0); break;
        default:
            // The mode keys come from the table and need no modifier. An id found in neither
            // place, such as aboutPelinor, gets no default key.
            for (const auto& mode : modeCommands)
                if (mode.id == id)
                    info.addDefaultKeypress (mode.key, 0);
            break;
    }
}
}

juce::Array<juce::CommandID> EditorCommands::commandsFor (RunMode mode)
{
    const bool standalone = mode == RunMode::standalone;
    const bool ara = mode == RunMode::ara;
    // The third case is what remains when the mode is neither standalone nor ARA.
    const bool plainPlugin = ! standalone && ! ara;

    juce::Array<juce::CommandID> ids { settings, aboutPelinor };

    // ARA is the one mode without Open; saving, audio export, closing and quitting are for the
    // standalone program.
    if (! ara)
        ids.add (open);
    if (standalone)
        ids.addArray ({ save, saveAs, audioExport, close });
    ids.add (midiExport);
    if (standalone)
        ids.add (quit);
    ids.addArray ({ undo, redo, selectAllNotes });
    if (plainPlugin)
        ids.add (deleteNotes);
    // Adds each number in the range, so the ids between these two must stay consecutive and each
    // needs a row. An id inserted between them reaches all run modes.
    for (int id = pitchAmplitudeMode; id <= pitchTrackView; ++id)
        ids.add (id);
    ids.addArray ({ keyboardShortcuts, downloadManual });
    return ids;
}

// An unknown id returns false and leaves info untouched.
bool EditorCommands::describe (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    for (const auto& row : rows)
    {
        if (row.id != id)
            continue;

        info.setInfo (row.name, {}, row.category, 0);
        // Keys are appended to those info already has, so describing into the same object twice
        // would list them twice.
        addDefaultKeys (id, info);
        return true;
    }
    return false;
}

int EditorCommands::editModeOf (juce::CommandID id) noexcept
{
    for (const auto& mode : modeCommands)
        if (mode.id == id)
            return mode.editMode;
    // Edit mode 0 is a real mode, so "none" has to be a negative number.
    return -1;
}

juce::CommandID EditorCommands::commandOfEditMode (int editMode) noexcept
{
    for (const auto& mode : modeCommands)
        if (mode.editMode == editMode)
            return mode.id;
    // 0 is no valid command id in JUCE. Mode 5, for example, has no entry and ends here, while 6
    // gives harmonyMode.
    return 0;
}

juce::StringArray EditorCommands::menuBarNames()
{
    // A name's position is its menu's index, so the order must agree with the menu constants
    // menuLayout switches on.
    return { "File", "Edit", "Mode", "View", "Help" };
}

// The result mixes command ids with entries such as separator and openRecent that have no row, so
// the caller must tell them apart before asking describe.
std::vector<int> EditorCommands::menuLayout (int menuIndex, RunMode mode)
{
    const bool standalone = mode == RunMode::standalone;
    const bool plainPlugin = ! standalone && mode != RunMode::ara;

    switch (menuIndex)
    {
        case fileMenu:
            if (standalone)
                return { open, openRecent, close, separator, save, saveAs, separator, audioExport, midiExport,
                         separator, settings, separator, quit };
            // Plain plug-ins and ARA share this short menu, although commandsFor still offers open
            // to a plain plug-in.
            return { midiExport, separator, settings };

        case editMenu:
            // Matches commandsFor, which offers deleteNotes in this mode alone.
            if (plainPlugin)
                return { undo, redo, separator, selectAllNotes, deleteNotes };
            return { undo, redo, separator, selectAllNotes };

        case modeMenu:
            return { pitchAmplitudeMode, timingMode, pitchDrawingMode, temporaryNoteMode, harmonyMode, separator,
                     notesPlusMinusMode };

        case viewMenu:
            // The side bar's toggles; "Show Track Name" is in no menu.
            return { noteView, pitchTrackView, separator, showTime, showBeats, separator, showChromaticScale,
                     showScale, separator, showScaleColors, showFormants, showTooltips, showPitchLines,
                     showMidiReference };

        case helpMenu:
            return { downloadManual, keyboardShortcuts, aboutPelinor };

        // An index outside the five menus gives an empty menu.
        default:
            return {};
    }
}
