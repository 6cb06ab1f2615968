#pragma once

#include "ui/lookandfeel/ComboBoxLookAndFeel.h"
#include "ui/lookandfeel/LabelButton.h"
#include "ui/lookandfeel/Palette.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class MainComponent;

/** The modal settings dialog of one editor: the update interval, the last and a manual update
    check, and in the standalone program the audio device. Nothing is applied until OK.

    The audio section exists only with a device manager (the standalone program's). Message thread. */
class SettingsPanel : public juce::Component,
                      public juce::ComponentListener
{
public:
    SettingsPanel (MainComponent& editor, juce::AudioDeviceManager* deviceManager, juce::PropertiesFile& settings);
    ~SettingsPanel() override;

    enum AudioRow { engineRow, outputDeviceRow, sampleRateRow, bufferSizeRow, outputChannelsRow, audioRowCount };

    static constexpr int width = 340;
    static constexpr int heightWithAudio = 344;
    static constexpr int heightWithoutAudio = 172;

    enum UpdateStatus { statusNone = -2, statusNoAnswer = -1, statusNoUpdate = 0, statusAvailable = 1 };

    void fillUpdateIntervals();
    void storeUpdateInterval();
    void updateCheckStatus();
    void checkNow();
    void applyAndClose();

    void fillDeviceTypes();
    void fillOutputDevices();
    void fillRatesAndBuffers();

    /** Applies the setup as the chosen device set and keeps the manager's state under
        "AudioSettings"; the manager's error text. */
    static juce::String storeAudioSettings (juce::AudioDeviceManager& manager, juce::PropertiesFile& settings,
                                            const juce::AudioDeviceManager::AudioDeviceSetup& setup);

    /** "Last Check: " text of a stored moment (ms since 1970), local time, 12-hour clock. */
    static juce::String lastCheckText (juce::int64 millisecondsSince1970);

    bool hasAudioSection() const noexcept { return deviceManager != nullptr; }
    int32_t getUpdateStatus() const noexcept { return updateStatus; }

    juce::ComboBox& getAudioBox (AudioRow row) noexcept { return audioBoxes[(size_t) row]; }
    juce::ComboBox& getIntervalBox() noexcept { return intervalBox; }
    juce::Label& getLastCheckLabel() noexcept { return lastCheckLabel; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::Button& getDownloadButton() noexcept { return downloadButton; }
    juce::Button& getCheckNowButton() noexcept { return checkNowButton; }
    juce::Button& getOkButton() noexcept { return okButton; }
    juce::Button& getCancelButton() noexcept { return cancelButton; }

    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void styleLabel (juce::Label& label, const juce::String& text);
    std::unique_ptr<juce::AudioIODevice> createChosenDevice();

    MainComponent& editor;
    juce::AudioDeviceManager* deviceManager = nullptr;
    juce::PropertiesFile& settings;
    juce::DropShadower shadower { juce::DropShadow (juce::Colour (Palette::blackAlpha99), 10, {}) };
    ComboBoxLookAndFeel comboLook;
    std::array<juce::Label, audioRowCount> audioLabels;
    std::array<juce::ComboBox, audioRowCount> audioBoxes;
    juce::Label intervalLabel;
    juce::ComboBox intervalBox;
    LabelButton cancelButton, okButton;
    juce::Label lastCheckLabel, statusLabel;
    LabelButton checkNowButton, downloadButton;
    juce::Array<double> sampleRates;
    juce::Array<int> bufferSizes;
    int32_t updateStatus = statusNone;

    JUCE_DECLARE_NON_COPYABLE (SettingsPanel)
};
