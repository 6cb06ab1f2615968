/*
 * Keeps the harmony voices as a column of rows and turns each change to them into a fresh settings
 * list for the renderer. Adding, deleting and clearing change the row and button vectors first,
 * then call rowsChanged() to publish the list and reassign the engines, then updateHeight() to lay
 * everything out. Value changes inside a row take the lighter voiceValuesChanged(), which only
 * publishes. User actions also push an edit record; undo and redo come back through applyEdit()
 * and redoEdit(), which use the same row operations without recording again.
 */
#include "HarmonizerPanel.h"

#include "VoicePanel.h"
#include "session/HarmonyVoiceBlock.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/editor/MainComponent.h"

#include <cmath>

namespace
{
    // Rows start at y 30. The add button takes the next 30 pixels after the last row (8 of space,
    // 22 of button), which leaves 14 below it; without the button just those 14 remain.
    constexpr int headerHeightWithAddButton = 74;
    constexpr int headerHeightWithoutAddButton = 44;
    constexpr juce::uint32 headerTextColour = Palette::greyD2;

    // The record's index carries the voice row. The end frame lies before the first one, so the
    // record spans no frames.
    EditRecord voiceRecord (EditKind kind, int32_t row)
    {
        EditRecord record;
        record.kind = kind;
        record.index = row;
        record.sourceId = 0;
        record.firstFrame = 0;
        record.endFrame = -1;
        return record;
    }

    void setValueOfKind (VoiceSettings& settings, EditKind kind, float value) noexcept
    {
        switch (kind)
        {
            case EditKind::harmonyVoiceVolume:   settings.volume = value; break;
            case EditKind::harmonyVoicePan:      settings.pan = value; break;
            case EditKind::harmonyVoicePitch:    settings.pitch = value; break;
            case EditKind::harmonyVoiceFormants: settings.formants = value; break;
            case EditKind::harmonyVoicePhase:    settings.phase = value; break;
            // Other kinds leave the settings as they were.
            default: break;
        }
    }

    /** The five values a deletion record keeps, in slider order. */
    VoiceSettings storedValues (const EditRecord& record)
    {
        VoiceSettings settings;
        const auto& v = record.oldValues;

        // A record with fewer than five values yields the default VoiceSettings. Solo and mute are
        // not part of the record.
        if (v.size() >= 5)
        {
            settings.volume = v[0];
            settings.pan = v[1];
            settings.pitch = v[2];
            settings.formants = v[3];
            settings.phase = v[4];
        }

        return settings;
    }
}

HarmonizerPanel::HarmonizerPanel (RenderParameters& parametersToWrite, MainComponent* ownerEditor)
    : parameters (parametersToWrite), owner (ownerEditor)
{
    addButton.setTooltip ("Add Harmony Voice");
    addButton.setWantsKeyboardFocus (false);
    addButton.setMouseClickGrabsKeyboardFocus (false);
    addButton.onClick = [this] { addVoice (true); };
    addAndMakeVisible (addButton);

    const std::pair<juce::Label*, const char*> headers[] = { { &volumeLabel, "Volume" }, { &panLabel, "Pan" },
                                                             { &pitchLabel, "Pitch" }, { &formantsLabel, "Formants" },
                                                             { &phaseLabel, "Phase" } };
    for (const auto& [label, text] : headers)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (PelinorFonts::arial (12.0f, 0.04f));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colour (headerTextColour));
        // Clicks on a header pass through to the panel beneath.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
}

HarmonizerPanel::~HarmonizerPanel() = default;

VoicePanel* HarmonizerPanel::getVoicePanel (int row) const noexcept
{
    // Null for a row out of range, negative ones included, so callers also use this as the test
    // for whether a row exists.
    return juce::isPositiveAndBelow (row, getNumVoices()) ? voicePanels[static_cast<size_t> (row)].get() : nullptr;
}

VoiceMinusButton* HarmonizerPanel::getMinusButton (int row) const noexcept
{
    return juce::isPositiveAndBelow (row, static_cast<int> (minusButtons.size())) ? minusButtons[static_cast<size_t> (row)].get()
                                                                                   : nullptr;
}

//==============================================================================
void HarmonizerPanel::addVoice (bool record)
{
    if (getNumVoices() >= maxVoices)
        return;

    insertVoice (getNumVoices(), VoiceSettings { 50.0f, 0.0f, 0.0f, 0.0f, 0.0f, false, false });

    // The row is already in the list here: with two voices before the call, the count is now 3 and
    // the record names row 2.
    if (record)
        pushVoiceRecord (voiceRecord (EditKind::newHarmonyVoice, getNumVoices() - 1));

    scrollToEnd();
}

// The new button goes at the end even when the panel goes in the middle: buttons are matched to
// rows by position, so the numbers stay 0, 1, 2 and so on, and resized() lines them up again. A
// row beyond the end is appended.
void HarmonizerPanel::insertVoice (int row, const VoiceSettings& settings)
{
    row = juce::jlimit (0, getNumVoices(), row);
    addMinusButton();

    auto panel = std::make_unique<VoicePanel> (*this);
    addAndMakeVisible (*panel);
    voicePanels.insert (voicePanels.begin() + row, std::move (panel));
    voicePanels[static_cast<size_t> (row)]->setValues ({ settings.volume, settings.pan, settings.pitch, settings.formants,
                                                         settings.phase, false, false });
    // Comes after setValues(), because the published list is read back from the rows.
    rowsChanged();
    updateHeight();
}

void HarmonizerPanel::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
    {
        // With no rows left this passes -1, which removeVoice() ignores.
        removeVoice (getNumVoices() - 1);
        return;
    }

    auto* minus = dynamic_cast<VoiceMinusButton*> (button);
    if (minus == nullptr || getVoicePanel (minus->voiceIndex) == nullptr)
        return;

    const auto row = minus->voiceIndex;
    const auto values = voicePanels[static_cast<size_t> (row)]->values();
    // The row is the only holder of its values, so they are copied into the record before it goes;
    // undo rebuilds the voice from them.
    auto record = voiceRecord (EditKind::deleteHarmonyVoice, row);
    record.oldValues = { values.volume, values.pan, values.pitch, values.formants, values.phase };

    // The button that was clicked goes with its row: record first, delete last.
    pushVoiceRecord (std::move (record));
    removeVoice (row);
}

// Takes out the row's panel but always the last button, since the buttons differ only in number.
// Deleting row 1 of 3 leaves the former rows 0 and 2 beside buttons 0 and 1.
void HarmonizerPanel::removeVoice (int row)
{
    if (getVoicePanel (row) == nullptr)
        return;

    // Both are moved into locals so that the vectors have already shrunk when rowsChanged() reads
    // them, while the objects themselves live until after the new list is published.
    auto removedPanel = std::move (voicePanels[static_cast<size_t> (row)]);
    auto removedButton = std::move (minusButtons.back());
    voicePanels.erase (voicePanels.begin() + row);
    minusButtons.pop_back();
    removeChildComponent (removedPanel.get());
    removeChildComponent (removedButton.get());
    rowsChanged();

    // The clicked button may be the one going: the framework's click handling outlives its deletion.
    removedButton.reset();
    removedPanel.reset();

    renumberMinusButtons();
    updateHeight();
}

void HarmonizerPanel::removeAllVoices()
{
    for (auto& panel : voicePanels)
        removeChildComponent (panel.get());
    for (auto& button : minusButtons)
        removeChildComponent (button.get());

    voicePanels.clear();
    minusButtons.clear();
    // Publishes an empty list and a voice count of 0.
    rowsChanged();
    updateHeight();
}

void HarmonizerPanel::addMinusButton()
{
    // The button's number is the count before it is added, which is the index it will have.
    auto button = std::make_unique<VoiceMinusButton> (static_cast<int> (minusButtons.size()));
    button->setTooltip ("Delete Harmony Voice");
    button->addListener (this);
    addAndMakeVisible (*button);
    minusButtons.push_back (std::move (button));
}

void HarmonizerPanel::renumberMinusButtons()
{
    for (size_t i = 0; i < minusButtons.size(); ++i)
        minusButtons[i]->voiceIndex = static_cast<int> (i);
}

void HarmonizerPanel::rowsChanged()
{
    VoiceSettingsList settings;
    settings.reserve (voicePanels.size());
    for (const auto& panel : voicePanels)
        settings.push_back (panel->values());

    // Without an editor there is no session, hence no lock to take, no voice count to set and no
    // engines to assign.
    if (owner == nullptr)
    {
        publishVoiceSettings (std::move (settings));
        return;
    }

    {
        // The list and the count change under one lock, so a thread holding renderLockA cannot see
        // one without the other. The inner block releases the lock before the engines are built,
        // so that nobody waits on it through the build.
        const juce::ScopedLock lock (owner->getSession().renderLockA);
        publishVoiceSettings (std::move (settings));
        owner->getSession().harmonyVoiceCount = getNumVoices();
    }

    // Builds the engines outside the render locks and swaps them in under renderLockA itself.
    owner->getSession().assignResynthesisEngines();
}

// The number of voices is unchanged here, so the voice count and the engines can stay and a new
// list is enough.
void HarmonizerPanel::voiceValuesChanged()
{
    VoiceSettingsList settings;
    settings.reserve (voicePanels.size());
    for (const auto& panel : voicePanels)
        settings.push_back (panel->values());

    publishVoiceSettings (std::move (settings));
}

void HarmonizerPanel::soloChanged (const VoicePanel& row, bool soloed)
{
    for (auto& panel : voicePanels)
    {
        if (panel.get() == &row)
            continue;

        panel->setMuted (soloed);
        if (soloed)
            panel->setSoloed (false);
    }

    // Published once after the loop, so the list shows all rows in their final state.
    voiceValuesChanged();
}

//==============================================================================
void HarmonizerPanel::pushVoiceRecord (EditRecord record)
{
    if (owner != nullptr)
        owner->getSession().model.pushHistory ({ std::move (record) }, -1);
}

void HarmonizerPanel::recordVoiceChange (const VoicePanel* row, int type, float oldValue, float newValue)
{
    // The row is found by its address, because its index shifts when rows above it come or go.
    for (size_t i = 0; i < voicePanels.size(); ++i)
    {
        if (voicePanels[i].get() != row)
            continue;

        // The value kinds follow each other in the same order as the types, so type 2 gives 16 + 2
        // = 18. Reordering either enum would file changes under the wrong value.
        auto record = voiceRecord (static_cast<EditKind> (static_cast<int32_t> (EditKind::harmonyVoiceVolume) + type),
                                   static_cast<int32_t> (i));
        record.rangeStart = oldValue;
        record.rangeEnd = newValue;
        pushVoiceRecord (std::move (record));
        return;
    }
}

void HarmonizerPanel::applyEdit (const EditRecord& record)
{
    switch (record.kind)
    {
        case EditKind::newHarmonyVoice:
            // If the recorded row no longer exists, the last one is removed instead.
            removeVoice (getVoicePanel (record.voiceRow()) != nullptr ? record.voiceRow() : getNumVoices() - 1);
            break;

        case EditKind::deleteHarmonyVoice:
            insertVoice (record.voiceRow(), storedValues (record));
            break;

        default:
            if (auto* panel = getVoicePanel (record.voiceRow()))
            {
                // The whole settings are read and written back with one value replaced, so the
                // other sliders, solo and mute keep their state.
                auto settings = panel->values();
                setValueOfKind (settings, record.kind, record.valueBefore());
                panel->setValues (settings);
            }
            break;
    }
}

// Records name rows by index, so steps must be replayed in history order for the indices to fit.
void HarmonizerPanel::redoEdit (const EditRecord& record)
{
    switch (record.kind)
    {
        case EditKind::newHarmonyVoice:
            // A new voice is appended, so its row is the end of the list again; false keeps the
            // redo from adding a step of its own.
            addVoice (false);
            break;

        case EditKind::deleteHarmonyVoice:
            removeVoice (getVoicePanel (record.voiceRow()) != nullptr ? record.voiceRow() : getNumVoices() - 1);
            break;

        default:
            if (auto* panel = getVoicePanel (record.voiceRow()))
            {
                auto settings = panel->values();
                setValueOfKind (settings, record.kind, record.valueAfter());
                panel->setValues (settings);
            }
            break;
    }
}

//==============================================================================
int HarmonizerPanel::contentHeight() const noexcept
{
    // Three rows need 3 * 46 + 74 = 212 pixels with the add button and 182 without.
    return rowHeight * getNumVoices() + (expanded ? headerHeightWithAddButton : headerHeightWithoutAddButton);
}

void HarmonizerPanel::updateHeight()
{
    const auto* viewport = owner != nullptr ? &owner->getHarmonizerViewport() : nullptr;
    // A viewport that has no width yet must not shrink the panel to nothing, so the current width
    // is kept.
    const auto width = viewport != nullptr && viewport->getWidth() > 0 ? viewport->getWidth() : getWidth();
    const auto minimum = viewport != nullptr ? viewport->getHeight() : 0;
    setBounds (0, 0, width, std::max (minimum, contentHeight()));
    // setBounds() calls resized() only when the size changes. While the rows fit into the viewport
    // the height stays the same, so new or moved rows would otherwise not be placed.
    resized();
}

void HarmonizerPanel::scrollToEnd()
{
    if (owner == nullptr)
        return;

    auto& viewport = owner->getHarmonizerViewport();
    // Relies on updateHeight() having run, since it uses the panel's height: 488 pixels in a view
    // of 300 scroll to 188.
    viewport.setViewPosition (0, std::max (0, getHeight() - viewport.getMaximumVisibleHeight()));
}

void HarmonizerPanel::resized()
{
    const auto w = getWidth();
    const auto a = w - 52;
    const auto c = juce::roundToInt (0.9 * a);
    const auto labelWidth = juce::roundToInt (c / 5.0);
    // At a width of 600, a is 548, c is 493, the labels are 99 wide and the gap is -6, so the
    // columns step by 93: x is 70, 163 and 256. The last two start from 86 and land at 365 and
    // 458.
    const auto gap = juce::roundToInt ((a - c - 84) / 5.0);
    constexpr int labelY = 10, labelHeight = 18;

    volumeLabel.setBounds (70, labelY, labelWidth, labelHeight);
    panLabel.setBounds (70 + labelWidth + gap, labelY, labelWidth, labelHeight);
    pitchLabel.setBounds (70 + 2 * (labelWidth + gap), labelY, labelWidth, labelHeight);
    formantsLabel.setBounds (86 + 3 * (labelWidth + gap), labelY, labelWidth, labelHeight);
    phaseLabel.setBounds (86 + 4 * (labelWidth + gap), labelY, labelWidth, labelHeight);

    int y = 30;
    for (size_t k = 0; k < voicePanels.size(); ++k, y += rowHeight)
    {
        voicePanels[k]->setBounds (40, y, w - 52, 36);
        if (k < minusButtons.size())
            minusButtons[k]->setBounds (8, y + 8, 22, 22);
    }

    addButton.setVisible (expanded);
    // After the loop y is the top of the slot below the last row, so the add button takes the
    // place the next delete button would have.
    addButton.setBounds (8, y + 8, 22, 22);
}

void HarmonizerPanel::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (BrightnessManager::scaled (juce::Colour (topColour)), 0.0f, 0.0f,
                                             BrightnessManager::scaled (juce::Colour (bottomColour)), 0.0f, area.getHeight(), false));
    g.fillAll();
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey23)));
    g.drawRect (getLocalBounds(), 1);
}

//==============================================================================
void HarmonizerPanel::writeState (juce::OutputStream& output) const
{
    // Writes the last published list instead of asking the rows.
    HarmonyVoiceBlock::write (*voiceSettings(), output);
}

int32_t HarmonizerPanel::readState (juce::InputStream& input)
{
    // Read into a local list first, so a rejected block leaves the rows as they are.
    VoiceSettingsList voices;

    if (! HarmonyVoiceBlock::read (input, voices))
        return -1;

    showVoices (voices);
    return static_cast<int32_t> (voices.size());
}

// Builds all rows before a single rowsChanged(), where insertVoice() would reassign the engines
// for each voice. Unlike insertVoice(), it also keeps the stored solo and mute.
void HarmonizerPanel::showVoices (const VoiceSettingsList& voices)
{
    removeAllVoices();

    for (const auto& voice : voices)
    {
        addMinusButton();
        auto panel = std::make_unique<VoicePanel> (*this);
        addAndMakeVisible (*panel);
        voicePanels.push_back (std::move (panel));
        voicePanels.back()->setValues (voice);
    }

    rowsChanged();
    updateHeight();
}
