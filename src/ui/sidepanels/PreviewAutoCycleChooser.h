#pragma once

#include "ui/lookandfeel/PreviewAutoCycleButton.h"
#include "ui/lookandfeel/PreviewAutoCycleButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class MainComponent;

/** The side bar's popup in which the user picks the range of the preview sound, the auto-cycle
    and the preview while editing (one of five rows each) and the two configurable note ranges.
    It opens under the side bar's button and closes on Escape or a press anywhere else in the
    editor. Every choice is applied at once. Message thread. */
class PreviewAutoCycleChooser : public juce::Component,
                                public PreviewAutoCycleButton::Chooser
{
public:
    /** The values the chooser shows, as the side bar holds them. */
    struct Values
    {
        int previewMode = 1;
        int autoCycleMode = 0;
        int previewEditingMode = 1;
        int addFirst = 1;
        int addSecond = -2;
        bool editingSound = false;
    };

    /** The side bar's side: it keeps the values and writes each one's settings key. */
    class Target
    {
    public:
        virtual ~Target() = default;
        virtual Values previewAutoCycleValues() const = 0;
        virtual void setPreviewMode (int row) = 0;                          // "PreviewMode"
        virtual void setAutoCycleMode (int row) = 0;                        // "AutoCycleMode"
        virtual void setPreviewEditing (bool editingSound, int row) = 0;    // "PreviewEditingSound", "PreviewEditingMode" (row -1: kept)
        virtual void setPreviewAutoCycleAdd (int first, int second, bool store, bool refresh) = 0;
    };

    static constexpr int rowCount = 5;
    static constexpr int reopenGuardMs = 300;

    /** The target and the editor outlive the chooser; the editor may be null (no host notes). */
    PreviewAutoCycleChooser (Target& valuesTarget, MainComponent* ownerEditor);
    ~PreviewAutoCycleChooser() override;

    /** Opens under the button inside its parent, kept 20 px above the editor's bottom; nothing
        while open or within 300 ms of the last close (the press that closed it must not reopen it). */
    void showBelow (juce::Button& openingButton, juce::Component& parent);

    void loadFromTarget();
    void updateAvailability();
    void editingSoundChanged();
    void close();

    /** The range combo boxes' items: ids 1 to 5 notes, a separator, -1 to -5 seconds. */
    static void fillRangeChoices (juce::ComboBox& box);

    /** Index of the first button that is on, -1 for none. */
    static int firstOnIndex (const std::vector<std::unique_ptr<PreviewAutoCycleButton>>& buttons);

    /** "Not available in " + the host, or empty where every function is available. */
    juce::String unavailableText() const;
    bool autoCycleAvailable() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // PreviewAutoCycleButton::Chooser
    void setHoveredButton (PreviewAutoCycleButton* button) override   { hoveredButton = button; }
    juce::Component& chooserComponent() override                       { return *this; }

    /** Carries a column tooltip over an icon the chooser paints. */
    class IconTip : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        IconTip();
    };

    PreviewAutoCycleButtonLookAndFeel lookAndFeel;
    IconTip previewIcon, autoCycleIcon, editingSoundIcon;
    juce::ToggleButton editingSoundToggle { "Editing Sound" };
    std::vector<std::unique_ptr<juce::Label>> rowLabels;
    std::vector<std::unique_ptr<PreviewAutoCycleButton>> previewButtons, autoCycleButtons, editingButtons;
    juce::ComboBox firstRangeComboBox, secondRangeComboBox;
    PreviewAutoCycleButton* hoveredButton = nullptr;
    juce::int64 closedMs = 0;

    /** Milliseconds for the reopen guard; tests put their own clock here. */
    std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); };

private:
    void buildRows();
    void previewRowChosen();
    void autoCycleRowChosen();
    void rangeChanged();
    static void drawPlusIcon (juce::Graphics& g, float x, float y);

    Target& target;
    MainComponent* const owner;
    juce::Button* openedBy = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PreviewAutoCycleChooser)
};
