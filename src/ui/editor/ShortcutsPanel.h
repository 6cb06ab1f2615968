#pragma once

#include "ui/lookandfeel/LabelButton.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PreviewAutoCycleButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <utility>
#include <vector>

class MainComponent;

/** One row of the shortcuts list. */
struct ShortcutEntry
{
    juce::String name;
    juce::String context;   // appended to the name in the quick help ("Mode", "File" or empty)
    juce::String key;
    bool isHeader = false;
    bool shaded = false;
    int32_t id = -1;        // quick-help id; -1 for section rows and commands without one
};

/** The modal list of keyboard shortcuts of one editor, and the source of its quick help: with
    "Quick Help" on, ticked rows become (text, key) pairs the track panel shows. The switch and the
    ticked ids live in the settings file, so every editor of the process follows the same choice.
    Message thread. */
class ShortcutsPanel : public juce::Component,
                       public juce::ListBoxModel,
                       public juce::ChangeListener,
                       public juce::ComponentListener
{
public:
    /** A menu's top-level items that have key presses, in menu order. */
    struct MenuCommand
    {
        int commandId = 0;
        juce::String text;
        juce::StringArray keyDescriptions;
    };
    struct Menu
    {
        juce::String name;
        std::vector<MenuCommand> commands;
    };

    /** What the rows depend on besides the editor's run mode; callers update it, then rebuild. */
    struct Inputs
    {
        juce::String hostLimitationName;
        juce::String switchTracksKey;
        bool snapToSemitones = false;
        bool snapCycle = false;
        bool sibilantEditing = false;
        std::vector<Menu> menus;
    };

    using QuickHelpList = std::vector<std::pair<juce::String, juce::String>>;

    ShortcutsPanel (MainComponent& editor, juce::PropertiesFile& settings);
    ~ShortcutsPanel() override;

    void rebuildEntries();

    /** The menus' top-level command items with their key presses in the manager's key mappings,
        in menu order: what the menu rows are built from. */
    static std::vector<Menu> menusOf (juce::MenuBarModel& model, juce::ApplicationCommandManager& commands);

    /** inputs.menus from the editor's menus and key mappings; kept as they are while the editor
        has no command manager. */
    void takeMenusFromEditor();
    void loadQuickHelpSettings();
    void storeQuickHelpToggle (bool store);
    void parseQuickHelpIds (const juce::String& text);
    juce::String quickHelpIdsText() const;
    void publishQuickHelp();

    Inputs inputs;

    /** Called with the new list whenever it is published; the track panel draws it. */
    std::function<void (const QuickHelpList&)> onQuickHelpChanged;

    const QuickHelpList& getQuickHelp() const noexcept { return quickHelp; }
    const std::vector<ShortcutEntry>& getEntries() const noexcept { return entries; }
    const std::set<int32_t>& getQuickHelpIds() const noexcept { return quickHelpIds; }
    juce::ToggleButton& getQuickHelpToggle() noexcept { return quickHelpToggle; }
    juce::ListBox& getListBox() noexcept { return listBox; }

    /** Size the editor gives the panel when it opens. */
    static juce::Rectangle<int> openedSize (int editorHeight);

    static const std::set<int32_t>& defaultQuickHelpIds();

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::String getNameForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    /** The tick-box click in row coordinates, rowWidth being the list's view width. */
    void clickRow (int row, juce::Point<int> position, int rowWidth);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void inputAttemptWhenModal() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void appendFixedRows();
    void appendMenuRows();
    void shadeRows();

    PreviewAutoCycleButtonLookAndFeel toggleLook;
    MainComponent& editor;
    juce::PropertiesFile& settings;
    juce::DropShadower shadower { juce::DropShadow (juce::Colour (Palette::blackAlpha99), 10, {}) };
    std::vector<ShortcutEntry> entries;
    std::set<int32_t> quickHelpIds = defaultQuickHelpIds();
    juce::Label titleLabel;
    juce::ToggleButton quickHelpToggle { "Quick Help" };
    juce::ListBox listBox;
    LabelButton closeButton { 1 };
    juce::Font headerFont, nameFont, keyFont;
    QuickHelpList quickHelp;

    JUCE_DECLARE_NON_COPYABLE (ShortcutsPanel)
};
