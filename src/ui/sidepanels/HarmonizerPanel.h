#pragma once

#include "model/EditRecord.h"
#include "resynthesis/RenderParameters.h"
#include "session/HarmonyVoiceBlock.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/VoiceButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

class MainComponent;
class VoicePanel;

/** The harmony voice list: one VoicePanel row per voice, its delete button beside it, the column
    headers and the add button under the last row. The rows are the only store of the voice
    settings; every change is published at once into the editor's render parameters as one
    immutable list, which is all the processing threads ever read. Adding, deleting and the end of
    a slider drag become history entries of the editor's document. Message thread. */
class HarmonizerPanel : public juce::Component,
                        public juce::Button::Listener
{
public:
    using VoiceSettingsList = RenderParameters::VoiceSettingsList;

    /** The parameters and the editor outlive the panel; without an editor nothing is recorded. */
    explicit HarmonizerPanel (RenderParameters& parametersToWrite, MainComponent* ownerEditor = nullptr);
    ~HarmonizerPanel() override;

    /** Appends a row with the default values; record pushes one "New Harmony Voice" step. */
    void addVoice (bool record);

    /** A delete button removes its row as one "Delete Harmony Voice" step; null removes the last
        row without recording. */
    void buttonClicked (juce::Button* button) override;

    /** Removes the row (nothing for a row that does not exist) without recording. */
    void removeVoice (int row);

    /** Puts a row with the settings (unmuted, not soloed) back at the row, without recording. */
    void insertVoice (int row, const VoiceSettings& settings);

    void removeAllVoices();

    int getNumVoices() const noexcept                     { return static_cast<int> (voicePanels.size()); }
    VoicePanel* getVoicePanel (int row) const noexcept;
    VoiceMinusButton* getMinusButton (int row) const noexcept;

    /** Records the change of one value of the row (a VoicePanel::ValueType) as one step of kind
        16 + type; a row that is not in the list records nothing. */
    void recordVoiceChange (const VoicePanel* row, int type, float oldValue, float newValue);

    /** Undo of a harmony voice step (kinds 14 to 20). A deleted voice comes back at its own row,
        so that older records naming later rows still find their voice. */
    void applyEdit (const EditRecord& record);

    /** Redo of a harmony voice step: the mirror image of applyEdit. */
    void redoEdit (const EditRecord& record);

    /** A row's values or toggles changed: publishes the rows' settings for the renderer. */
    void voiceValuesChanged();

    /** The row's solo changed: soloing mutes and un-solos every other row, un-soloing unmutes them. */
    void soloChanged (const VoicePanel& row, bool soloed);

    /** The panel's height from its rows (at least the viewport's), then resized(). */
    void updateHeight();

    /** The height the rows need: 46 per row under a 74-pixel header (44 without the add button). */
    int contentHeight() const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The editor's layout places the rows through this after sizing the panel. */
    void layOutRows()                         { resized(); }

    /** Whether the add button shows below the rows (the taller header). */
    bool expanded = true;

    /** One entry per voice row, in row order, as last published; any thread. Never null. */
    std::shared_ptr<const VoiceSettingsList> voiceSettings() const   { return parameters.voiceSettings(); }

    /** Replaces the list the renderer reads; the rows publish through this on every change. */
    void publishVoiceSettings (VoiceSettingsList settings)           { parameters.publishVoiceSettings (std::move (settings)); }

    /** The harmony voice block of the editor state: int32 count, then per voice volume, pan,
        pitch, formants, phase as float and solo, mute as bool. */
    void writeState (juce::OutputStream& output) const;

    /** Replaces every row by the stored ones, without recording, and returns their number; -1,
        with the rows unchanged, when the block cannot be real (a count beyond the data or above
        maxVoices, values outside the sliders' ranges). */
    int32_t readState (juce::InputStream& input);

    /** Replaces every row by the voices, without recording; the rows publish them. */
    void showVoices (const VoiceSettingsList& voices);

    VoicePlusButton addButton;
    juce::Label volumeLabel, panLabel, pitchLabel, formantsLabel, phaseLabel;

    static constexpr int rowHeight = 46;

    /** Each voice takes resynthesis engines on every lane; the add button stops here. */
    static constexpr int maxVoices = HarmonyVoiceBlock::maxVoices;
    static constexpr juce::uint32 topColour = Palette::grey32, bottomColour = Palette::grey28;

    HarmonizerPanel (const HarmonizerPanel&) = delete;
    HarmonizerPanel& operator= (const HarmonizerPanel&) = delete;

private:
    /** Under the editor's renderLockA: publishes the rows and the voice count together. */
    void rowsChanged();
    void addMinusButton();
    void renumberMinusButtons();
    void pushVoiceRecord (EditRecord record);
    void scrollToEnd();

    RenderParameters& parameters;
    MainComponent* const owner;
    std::vector<std::unique_ptr<VoicePanel>> voicePanels;
    std::vector<std::unique_ptr<VoiceMinusButton>> minusButtons;
};
