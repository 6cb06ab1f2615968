#pragma once

#include "ui/lookandfeel/ComboBoxLookAndFeel.h"
#include "ui/lookandfeel/LabelButton.h"
#include "ui/lookandfeel/SideBarButtonLookAndFeel.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

class MainComponent;

/** The modal dialog that chooses how an editor's audio is exported: format, sample rate,
    resolution, output channels, the background track and the cycle area. Built once per editor
    and kept, so its choices last between openings; the last choices of earlier sessions come
    from the settings when it is built. */
class ExportDialog : public juce::Component,
                     public juce::ComponentListener
{
public:
    ExportDialog (MainComponent& owner, juce::PropertiesFile& settingsToUse);
    ~ExportDialog() override;

    /** The dialog's "Export": closes it, stores the choices and starts the export. */
    void saveChoices();

    /** Refills "Resolution" and "Samplerate" for the selected format, keeping the values offered. */
    void updateFormatOptions();

    /** Selects the item at the 0-based index; an index outside the items selects nothing. */
    static void selectComboIndex (juce::ComboBox& box, int index, juce::NotificationType notification);

    /** What "Export" hands to the editor. The rate and bits are read inside their lists only. */
    struct Choices
    {
        juce::String format;
        double sampleRate = 0.0;
        int bitsPerSample = 0;
        int numChannels = 1;
        bool includeBackground = false;
        bool cycleOnly = false;
    };
    Choices currentChoices() const;

    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int dialogWidth = 280;
    static constexpr int dialogHeight = 256;

    static constexpr const char* formatKey = "LastExportFormat";
    static constexpr const char* resolutionKey = "LastExportResolution";
    static constexpr const char* sampleRateKey = "LastExportSampleRate";

    juce::Label formatLabel, sampleRateLabel, resolutionLabel, channelsLabel;
    juce::ComboBox formatBox, sampleRateBox, resolutionBox, channelsBox;
    juce::ToggleButton backgroundToggle { "Include Background Track" };
    juce::ToggleButton cycleToggle { "Export Cycle Area Only" };
    LabelButton exportButton, cancelButton;

    std::vector<int32_t> bitDepths;     // index i belongs to "Resolution" item i + 1
    std::vector<int32_t> sampleRates;   // index i belongs to "Samplerate" item i + 1

    /** Re-centres the open dialog when its editor is resized. */
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

private:
    void restoreLastChoices();

    MainComponent& editor;
    juce::PropertiesFile& settings;
    juce::DropShadower shadower { juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x99), 10, {}) };
    ComboBoxLookAndFeel comboLook;
    SideBarButtonLookAndFeel toggleLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportDialog)
};
