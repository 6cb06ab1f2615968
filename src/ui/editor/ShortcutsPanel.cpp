/*
 * Shows a list of keyboard shortcuts and publishes the ticked ones as a quick-help list. Rows are
 * built from a fixed table and from menu data held in inputs, then shaded and matched by id
 * against the set of ticked ids. That set and the on/off toggle live in the settings file: a click
 * changes the memory copy first, then the file, then publishes. Change messages from the file lead
 * back into loading, which compares before acting, so the panel's own writes cause no further
 * work.
 */
#include "ShortcutsPanel.h"

#include "MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

#include <map>

namespace
{
// Maps a menu command to the row id under which its tick is stored: command 3 gives 2010, and a
// command outside the table gives -1.
int32_t quickHelpIdOfCommand (int commandId)
{
    static const std::map<int, int32_t> ids {
        { 3, 2010 }, { 4, 2020 }, { 5, 2030 }, { 6, 2040 }, { 9, 2050 }, { 10, 2060 }, { 11, 2070 },
        { 12, 2080 }, { 13, 2090 }, { 14, 2100 }, { 15, 2110 }, { 16, 2120 }, { 17, 2130 },
        { 18, 2140 }, { 19, 2150 }, { 2, 2160 },
    };
    const auto found = ids.find (commandId);
    return found != ids.end() ? found->second : -1;
}

// Distances of the tick box's edges from the row's right edge, 29 - 14 = 15 pixels apart. Painting
// and hit testing share the left one, so the box and its clickable area move together.
constexpr int tickLeftFromRight = 29;
constexpr int tickRightFromRight = 14;
}

ShortcutsPanel::ShortcutsPanel (MainComponent& owner, juce::PropertiesFile& settingsFile)
    : editor (owner), settings (settingsFile),
      headerFont (PelinorFonts::arial (14.0f, 0.04f)),
      nameFont (PelinorFonts::arial (13.0f, 0.04f)),
      keyFont (PelinorFonts::arial (13.0f, 0.0f))
{
    constexpr int constructedWidth = 460;
    constexpr int constructedHeight = 250;

    settings.addChangeListener (this);
    setWantsKeyboardFocus (true);
    shadower.setOwner (this);

    titleLabel.setText ("Keyboard Shortcuts", juce::dontSendNotification);
    titleLabel.setFont (PelinorFonts::arial (16.0f, 0.04f));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::greyFA));
    titleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);

    quickHelpToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (Palette::greyF0));
    quickHelpToggle.setLookAndFeel (&toggleLook);
    // Clicking the toggle must not take the keyboard focus from the panel, which handles Return
    // and Escape itself.
    quickHelpToggle.setWantsKeyboardFocus (false);
    quickHelpToggle.setMouseClickGrabsKeyboardFocus (false);
    quickHelpToggle.onClick = [this] { storeQuickHelpToggle (true); };
    addAndMakeVisible (quickHelpToggle);

    listBox.setModel (this);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (Palette::greyAAAlphaE6));
    addAndMakeVisible (listBox);

    closeButton.setButtonText ("Close");
    closeButton.onClick = [this] { editor.closeSidePanel (*this); };
    addAndMakeVisible (closeButton);

    setSize (constructedWidth, constructedHeight);
}

// Undoes the registrations made with objects that outlive the panel, and detaches the list from
// its model, because the list is still alive as a member after this body while the panel's row
// callbacks are going away.
ShortcutsPanel::~ShortcutsPanel()
{
    settings.removeChangeListener (this);
    editor.removeComponentListener (this);
    listBox.setModel (nullptr);
    quickHelpToggle.setLookAndFeel (nullptr);
}

// Ids of the fixed and menu rows in the default selection; 2100 to 2150 are those of commands 14
// to 19. The reference stays valid because the set is a function-local static.
const std::set<int32_t>& ShortcutsPanel::defaultQuickHelpIds()
{
    static const std::set<int32_t> ids { 1020, 1030, 1040, 1050, 1051, 1060, 1070, 1080, 1090, 1140,
                                         1150, 1160, 1170, 1180, 2100, 2110, 2120, 2130, 2140, 2150 };
    return ids;
}

// Leaves 60 pixels of the editor's height free, within 0 to 380: an editor 500 high gives 380, one
// 300 high gives 240, and one 40 high gives 0.
juce::Rectangle<int> ShortcutsPanel::openedSize (int editorHeight)
{
    constexpr int openedWidth = 360;
    constexpr int tallest = 380;
    constexpr int editorMargin = 60;
    return { openedWidth, juce::jmax (0, juce::jmin (tallest, editorHeight - editorMargin)) };
}

// Builds the rows from the current inputs and session, so inputs must be up to date beforehand.
// Shading needs the complete list. Publishing is done here even if loading found nothing new,
// since the rows themselves may have changed.
void ShortcutsPanel::rebuildEntries()
{
    entries.clear();
    appendFixedRows();
    appendMenuRows();
    shadeRows();
    loadQuickHelpSettings();
    publishQuickHelp();
    listBox.updateContent();
}

// Copies names, command ids and key texts out of the menus, so nothing refers to the temporary
// popups afterwards. A menu without usable commands is still returned, with an empty command list.
std::vector<ShortcutsPanel::Menu> ShortcutsPanel::menusOf (juce::MenuBarModel& model, juce::ApplicationCommandManager& commands)
{
    std::vector<Menu> menus;
    const auto names = model.getMenuBarNames();

    for (int index = 0; index < names.size(); ++index)
    {
        Menu menu { names[index], {} };
        auto popup = model.getMenuForIndex (index, names[index]);

        for (juce::PopupMenu::MenuItemIterator items (popup); items.next();)
        {
            const auto& item = items.getItem();

            // Leaves out separators, items not tied to a command manager, and submenus, whose
            // contents are not searched.
            if (item.commandManager == nullptr || item.itemID == 0 || item.subMenu != nullptr)
                continue;

            juce::StringArray keys;
            for (const auto& press : commands.getKeyMappings()->getKeyPressesAssignedToCommand (item.itemID))
                keys.add (press.getTextDescription());

            menu.commands.push_back ({ item.itemID, item.text, keys });
        }

        menus.push_back (std::move (menu));
    }

    return menus;
}

// Without a command manager the menus taken earlier stay in place.
void ShortcutsPanel::takeMenusFromEditor()
{
    if (auto* commands = editor.getCommandManager())
        inputs.menus = menusOf (editor, *commands);
}

// Appends the built-in rows in display order. The numbers are the ids saved in the settings for
// ticked rows, so changing one disconnects ticks already stored. Rows whose condition is false are
// left out entirely and so cannot reach the quick help either.
void ShortcutsPanel::appendFixedRows()
{
    const auto standalone = editor.getSession().isStandalone();
    const auto standaloneOrAra = standalone || editor.getSession().isAraMode();
    auto header = [this] (const char* name) { entries.push_back ({ name, {}, {}, true, false, -1 }); };
    auto row = [this] (const juce::String& name, const juce::String& key, int32_t id, bool when = true) {
        if (when)
            entries.push_back ({ name, {}, key, false, false, id });
    };
    // Names what the modifier does to the current setting: with the option on the row reads "No
    // Snap Cycle", with it off "Snap Cycle".
    auto negated = [] (bool on, const char* name) { return (on ? "No " : "") + juce::String (name); };

    header ("Transport");
    row ("Play/Pause", "space", 1000);
    row ("Stop", "backspace", 1010);
    header ("General");
    row ("Preview Sound", "S", 1020, inputs.hostLimitationName.isEmpty());
    row ("Auto Cycle", "A", 1030, standaloneOrAra);
    row ("Vertical Auto Zoom", "Z", 1040);
    row ("Cycle on/off", "C", 1050);
    row ("Auto Pitch Correction", "X", 1051);
    row ("Undo/Redo Menu", "E", 1060);
    row ("Notes +/- Temporary", "N", 1070);
    row ("Editing Sound on/off", "P", 1080);
    row ("Follow Cursor on/off", "F", 1090);
    row ("Midi Notes To Front", "M", 1100);
    row ("Reference To Front", "R", 1110, ! standalone);
    row ("Scroll Horizontal", "left/right", 1120);
    row ("Scroll Vertical", "up/down", 1130);
    // Both rows of this section need a host, so the header is dropped together with them.
    if (! standalone)
        header ("Multi-Track Editing");
    row ("Track Switcher", "T", 1140, ! standalone);
    row ("Switch Tracks", inputs.switchTracksKey, 1150, ! standalone && inputs.switchTracksKey.isNotEmpty());
    header ("Modifiers");
    row (negated (inputs.snapToSemitones, "Snap To Semitones"), "shift", 1160);
    row (negated (inputs.snapCycle, "Snap Cycle"), "shift", 1170, standaloneOrAra);
    row (negated (inputs.sibilantEditing, "Sibilants Editing"), "shift", 1180);
    row ("Horizontal Scroll", "scroll + shift", 1190);
    row ("Horizontal Zoom", "scroll + ctrl", 1191);
    row ("Vertical Zoom", "scroll + alt", 1192);
    header ("User Interface");
    row ("Key QuickHelp on/off", "Q", 1200);
    row ("Overview on/off", "O", 1210);
    row ("SideBar on/off", "0", 1220);
    row ("Horizontal Zoom In", "ctrl +", 1230);
    row ("Horizontal Zoom Out", "ctrl -", 1240);
    row ("Vertical Zoom In", "alt +", 1250);
    row ("Vertical Zoom Out", "alt -", 1260);
}

// Adds the menu commands that have at least one key. The File menu is listed only in the
// standalone program.
void ShortcutsPanel::appendMenuRows()
{
    for (const auto& menu : inputs.menus)
    {
        const auto isFile = menu.name == "File";
        if (isFile && ! editor.getSession().isStandalone())
            continue;
        bool headed = false;
        for (const auto& command : menu.commands)
        {
            if (command.keyDescriptions.isEmpty())
                continue;
            // The header waits for the first command with a key, so a menu without shortcuts
            // leaves no empty section.
            if (! headed)
                entries.push_back ({ menu.name, {}, {}, true, false, -1 });
            headed = true;
            // The context is not painted in the list; publishQuickHelp() appends it to the name,
            // so a File command called "Open" would read "Open File". The tests use the visible
            // menu texts, so renaming a menu or command changes the result.
            const auto context = menu.name == "Mode" ? juce::String ("Mode")
                               : (isFile && command.text != "Settings" && command.text != "Quit") ? juce::String ("File")
                                                                                                 : juce::String();
            entries.push_back ({ command.text, context, command.keyDescriptions.joinIntoString (","), false, false,
                                 quickHelpIdOfCommand (command.commandId) });
        }
    }
}

// Shades the first, third, fifth and so on row of each section; counting restarts at a header,
// which is itself never shaded.
void ShortcutsPanel::shadeRows()
{
    int counter = 1;
    for (auto& entry : entries)
    {
        if (entry.isHeader)
        {
            counter = 1;
            continue;
        }
        entry.shaded = (counter % 2) == 1;
        ++counter;
    }
}

// Takes over stored values only where they differ from the present ones. A missing key leaves the
// present state alone. The comparison also ends the round trip when the change message was caused
// by the panel's own write.
void ShortcutsPanel::loadQuickHelpSettings()
{
    if (settings.containsKey ("ShortcutsQuickHelp"))
    {
        const auto stored = settings.getBoolValue ("ShortcutsQuickHelp");
        if (stored != quickHelpToggle.getToggleState())
        {
            quickHelpToggle.setToggleState (stored, juce::dontSendNotification);
            listBox.updateContent();
            listBox.repaint();
            publishQuickHelp();
        }
    }
    if (settings.containsKey ("ShortcutsQuickHelpEntries"))
    {
        const auto text = settings.getValue ("ShortcutsQuickHelpEntries");
        if (text != quickHelpIdsText())
            parseQuickHelpIds (text);
    }
}

// Passing false refreshes the list and the quick help without writing the toggle to the settings.
void ShortcutsPanel::storeQuickHelpToggle (bool store)
{
    if (store)
        settings.setValue ("ShortcutsQuickHelp", quickHelpToggle.getToggleState());
    listBox.updateContent();
    listBox.repaint();
    publishQuickHelp();
}

// Replaces the whole set: "1020, 1030" gives two ids, repeated ids collapse, and an empty text
// clears every tick. A piece that is not a number becomes 0, which no row uses.
void ShortcutsPanel::parseQuickHelpIds (const juce::String& text)
{
    quickHelpIds.clear();
    if (text.isNotEmpty())
        for (const auto& piece : juce::StringArray::fromTokens (text, ",", {}))
            quickHelpIds.insert (piece.trimStart().getIntValue());
    publishQuickHelp();
    repaint();
}

// The set iterates in ascending order, so equal sets give equal text; loadQuickHelpSettings()
// depends on this for its comparison.
juce::String ShortcutsPanel::quickHelpIdsText() const
{
    juce::StringArray pieces;
    for (const auto id : quickHelpIds)
        pieces.add (juce::String (id));
    return pieces.joinIntoString (",");
}

// Builds the list from the ticked rows in display order, or an empty list while the toggle is off,
// and passes it to the callback if one is set.
void ShortcutsPanel::publishQuickHelp()
{
    QuickHelpList list;
    if (quickHelpToggle.getToggleState())
    {
        bool newSection = false;
        for (const auto& entry : entries)
        {
            if (entry.isHeader)
            {
                newSection = true;
                continue;
            }
            if (quickHelpIds.count (entry.id) == 0)
                continue;
            // An empty pair separates sections. It is added only when a ticked row follows earlier
            // ones, so there is no gap at the start or for sections without ticks: two ticks in
            // General and one in Modifiers give four elements.
            if (newSection && ! list.empty())
                list.emplace_back();
            newSection = false;
            list.emplace_back (entry.name + " " + entry.context, entry.key);
        }
    }
    quickHelp = std::move (list);
    if (onQuickHelpChanged)
        onQuickHelpChanged (quickHelp);
}

int ShortcutsPanel::getNumRows()
{
    return static_cast<int> (entries.size());
}

void ShortcutsPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;
    const auto& entry = entries[(size_t) row];
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey27)));
    if (entry.shaded)
    {
        g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey2F)));
        g.fillRect (18, 0, width - 28, height);
    }
    g.setColour (juce::Colour (Palette::greyFA));
    if (entry.isHeader)
    {
        g.setFont (headerFont);
        g.drawText (entry.name, 10, 1, width, height, juce::Justification::centredLeft, true);
        return;
    }
    g.setFont (nameFont);
    g.drawText (entry.name, 25, 1, width, height, juce::Justification::centredLeft, true);
    g.setFont (keyFont);
    // The key text ends 40 pixels from the right edge, 11 short of the tick box.
    g.drawText (entry.key, 0, 1, width - 40, height - 1, juce::Justification::centredRight, true);

    // With the toggle off the boxes and ticks stay visible but dimmed, matching clickRow(), which
    // then ignores clicks.
    const auto tickColour = juce::Colour (quickHelpToggle.getToggleState() ? Palette::greyF0 : Palette::grey82);
    const auto boxX = (float) (width - tickLeftFromRight);
    g.setColour (tickColour);
    g.drawRoundedRectangle (boxX, 3.5f, 15.0f, 15.0f, 4.0f, 1.0f);
    if (quickHelpIds.count (entry.id) != 0)
    {
        auto tick = toggleLook.getTickShape (0.75f);
        // Centres the tick in the 15-pixel box: 3.2 + 8.6 + 3.2 across and 4 + 7 + 4 down.
        tick.scaleToFit (boxX + 3.2f, 7.5f, 8.6f, 7.0f, false);
        g.fillPath (tick);
    }
}

juce::String ShortcutsPanel::getNameForRow (int row)
{
    return "Row " + juce::String (row + 1);
}

void ShortcutsPanel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // The visible width leaves out the scroll bar, so the hit test measures from the right edge of
    // the row as drawn.
    clickRow (row, e.getPosition(), listBox.getViewport()->getViewWidth());
}

// Toggles a row's tick if the click falls in its box, edges included. In a row 300 wide that is x
// 271 to 286 and y 3 to 19.
void ShortcutsPanel::clickRow (int row, juce::Point<int> position, int rowWidth)
{
    constexpr int tickTop = 3;
    constexpr int tickBottom = 19;
    if (! quickHelpToggle.getToggleState() || ! juce::isPositiveAndBelow (row, getNumRows()))
        return;
    const auto& entry = entries[(size_t) row];
    if (entry.isHeader)
        return;
    if (position.x < rowWidth - tickLeftFromRight || position.x > rowWidth - tickRightFromRight
        || position.y < tickTop || position.y > tickBottom)
        return;

    // erase() returns 0 when the id was absent, which turns the two lines into a toggle. The set
    // changes before its text is stored, so the resulting change message finds both equal.
    if (quickHelpIds.erase (entry.id) == 0)
        quickHelpIds.insert (entry.id);
    settings.setValue ("ShortcutsQuickHelpEntries", quickHelpIdsText());
    publishQuickHelp();
    listBox.repaintRow (row);
}

void ShortcutsPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &settings)
        loadQuickHelpSettings();
}

// Return and Escape both close the panel; other keys are reported as unhandled so they can travel
// on.
bool ShortcutsPanel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::returnKey && key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    editor.closeSidePanel (*this);
    return true;
}

// JUCE calls this when the user clicks outside a modal component, which here closes the panel.
void ShortcutsPanel::inputAttemptWhenModal()
{
    editor.closeSidePanel (*this);
}

// Recentres only after a resize of the editor, and only while the panel has a parent.
void ShortcutsPanel::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (wasResized && &component == &editor && getParentComponent() != nullptr)
        setCentrePosition (getParentWidth() / 2, getParentHeight() / 2);
}

void ShortcutsPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    titleLabel.setBounds (10, 9, w - 20, 25);
    quickHelpToggle.setBounds (w - 100, 15, 80, 16);
    // Keeps 40 pixels above for the title and 40 below for the button: at height 380 the list
    // spans 40 to 340 and the button 348 to 372. The lower bound matters because openedSize() can
    // return a height under 80.
    listBox.setBounds (0, 40, w, juce::jmax (0, h - 80));
    closeButton.setBounds (w / 2 - 32, h - 32, 64, 24);
}

void ShortcutsPanel::paint (juce::Graphics& g)
{
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey2A)));
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey23)));
    const auto w = (float) getWidth();
    // Both lines lie half a pixel outside the list, so each fills one whole pixel row and the
    // list, painted over its parent, does not cover them.
    g.drawLine (0.0f, (float) listBox.getY() - 0.5f, w, (float) listBox.getY() - 0.5f);
    g.drawLine (0.0f, (float) listBox.getBottom() + 0.5f, w, (float) listBox.getBottom() + 0.5f);
    g.drawRect (getLocalBounds(), 1);
}
