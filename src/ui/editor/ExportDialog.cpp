/*
 * Collects the audio export choices of an editor and turns them into one startAudioExport call. A
 * change in the format box runs updateFormatOptions, which refills the resolution and sample rate
 * boxes together with their value lists, so that a box index can be read back as a number. The
 * constructor fills the boxes before it selects the stored indexes. The editor and the settings
 * are held by reference and must outlive the dialog.
 */
#include "ExportDialog.h"

#include "model/EngineGeometry.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

namespace
{
    // Ids start at 1 because a combo box uses 0 for no selection. Items are added in this order,
    // so an item's index is its id minus one: Wav has id 2 and index 1.
    enum FormatId { aiffId = 1, wavId = 2, flacId = 3 };

    constexpr float labelFontHeight = 12.5f;
    constexpr float labelKerning = 0.04f;
    constexpr juce::uint32 textColour = Palette::greyF0;
    constexpr int floatBitDepth = 32;

    // What the framework's writers accept, kept where the dialog's sets have it, in the format's order.
    const std::vector<int32_t> aiffBitDepths { 8, 16, 24 };
    const std::vector<int32_t> wavBitDepths { 8, 16, 24, 32 };
    const std::vector<int32_t> flacBitDepths { 16, 24 };
    const std::vector<int32_t> offeredRates { 22050, 44100, 48000, 88200, 96000, 192000 };

    /** Refills a box from values; keeps the remembered value when offered, else selects item 2. */
    void refill (juce::ComboBox& box, std::vector<int32_t>& list, const std::vector<int32_t>& values,
                 const std::function<juce::String (int32_t)>& textOf)
    {
        // The old value must be read before the list and the box are cleared. On the first fill
        // the list is empty, so nothing is remembered and item 2 is selected.
        const int index = box.getSelectedItemIndex();
        const bool remembered = index >= 0 && index < static_cast<int> (list.size());
        const int32_t keep = remembered ? list[static_cast<size_t> (index)] : 0;

        list.clear();
        box.clear (juce::dontSendNotification);
        int selectId = 2;

        for (const auto value : values)
        {
            list.push_back (value);
            const int id = static_cast<int> (list.size());
            box.addItem (textOf (value), id);

            // Going from Wav at 24 Bit to Flac finds 24 as the second value and selects id 2.
            // Going from Wav at 32 Bit to Aiff finds no match and leaves item 2, 16 Bit.
            if (remembered && value == keep)
                selectId = id;
        }

        box.setSelectedId (selectId, juce::sendNotificationAsync);
    }

    /** The list's value at the box's selected index, or the fallback when none is selected. */
    int32_t valueAt (const juce::ComboBox& box, const std::vector<int32_t>& list, int32_t fallback)
    {
        const int index = box.getSelectedItemIndex();
        return index >= 0 && index < static_cast<int> (list.size()) ? list[static_cast<size_t> (index)] : fallback;
    }
}

ExportDialog::ExportDialog (MainComponent& owner, juce::PropertiesFile& settingsToUse)
    : editor (owner), settings (settingsToUse)
{
    const std::pair<juce::Label*, const char*> labels[] = {
        { &formatLabel, "Format" }, { &sampleRateLabel, "Samplerate" }, { &resolutionLabel, "Resolution" },
        { &channelsLabel, "Output Channels" },
    };

    for (const auto& [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (PelinorFonts::arial (labelFontHeight, labelKerning));
        label->setColour (juce::Label::textColourId, juce::Colour (textColour));
        addAndMakeVisible (*label);
    }

    for (auto* box : { &formatBox, &sampleRateBox, &resolutionBox, &channelsBox })
    {
        box->setLookAndFeel (&comboLook);
        addAndMakeVisible (*box);
    }

    for (auto* toggle : { &backgroundToggle, &cycleToggle })
    {
        toggle->setLookAndFeel (&toggleLook);
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colour (textColour));
        toggle->setClickingTogglesState (true);
        toggle->setToggleState (false, juce::dontSendNotification);
        // A focused button takes Return as a click on itself, so the toggles stay out of the focus
        // and leave Return to keyPressed.
        toggle->setMouseClickGrabsKeyboardFocus (false);
        toggle->setWantsKeyboardFocus (false);
        addAndMakeVisible (*toggle);
    }

    exportButton.setButtonText ("Export");
    cancelButton.setButtonText ("Cancel");
    addAndMakeVisible (exportButton);
    addAndMakeVisible (cancelButton);

    formatBox.addItem ("Aiff", aiffId);
    formatBox.addItem ("Wav", wavId);
    formatBox.addItem ("Flac", flacId);
    channelsBox.addItem ("1 (Mono)", 1);
    channelsBox.addItem ("2 (Stereo)", 2);
    channelsBox.setSelectedId (1, juce::dontSendNotification);

    formatBox.onChange = [this] { updateFormatOptions(); };
    exportButton.onClick = [this] { saveChoices(); };
    cancelButton.onClick = [this] { editor.closeModalPanel (*this); };
    // The handler must be set by now: this synchronous selection runs updateFormatOptions, and
    // restoreLastChoices needs both lists filled.
    formatBox.setSelectedId (aiffId, juce::sendNotificationSync);

    setWantsKeyboardFocus (true);
    setSize (dialogWidth, dialogHeight);
    shadower.setOwner (this);
    restoreLastChoices();
}

ExportDialog::~ExportDialog()
{
    editor.removeComponentListener (this);

    // The look-and-feel members are declared after the boxes and toggles, so they are destroyed
    // first; the widgets must let go of them here.
    for (auto* box : { &formatBox, &sampleRateBox, &resolutionBox, &channelsBox })
        box->setLookAndFeel (nullptr);

    for (auto* toggle : { &backgroundToggle, &cycleToggle })
        toggle->setLookAndFeel (nullptr);
}

void ExportDialog::restoreLastChoices()
{
    // Without a stored format the defaults stand: Aiff, 16 Bit, 44.100 kHz. One key is enough to
    // test because saveChoices writes all three.
    if (! settings.containsKey (formatKey))
        return;

    // The format goes first and synchronously, since the resolution index counts in that format's
    // list. Stored 1, 3 and 2 (format, resolution, rate) give Wav, 32 Bit and 48.000 kHz; with
    // Aiff's three depths still in the box, index 3 would select nothing.
    selectComboIndex (formatBox, settings.getIntValue (formatKey), juce::sendNotificationSync);
    selectComboIndex (resolutionBox, settings.getIntValue (resolutionKey), juce::sendNotificationAsync);
    selectComboIndex (sampleRateBox, settings.getIntValue (sampleRateKey), juce::sendNotificationAsync);
}

void ExportDialog::selectComboIndex (juce::ComboBox& box, int index, juce::NotificationType notification)
{
    const bool inside = index >= 0 && index < box.getNumItems();
    // Id 0 clears the selection, so an index of -1, stored when nothing was selected, comes back
    // as no selection.
    box.setSelectedId (inside ? box.getItemId (index) : 0, notification);
}

void ExportDialog::updateFormatOptions()
{
    const int format = formatBox.getSelectedId();
    // With no format selected the id is 0 and the Flac depths are used; 16 and 24 are also in the
    // list of Aiff, the format currentChoices falls back to.
    const auto& depths = format == aiffId ? aiffBitDepths : format == wavId ? wavBitDepths : flacBitDepths;

    refill (resolutionBox, bitDepths, depths, [] (int32_t bits)
    {
        return juce::String::formatted ("%i Bit", bits) + (bits == floatBitDepth ? " (Float)" : "");
    });

    refill (sampleRateBox, sampleRates, offeredRates, [] (int32_t rate)
    {
        return juce::String::formatted ("%.3f kHz", rate / 1000.0);
    });
}

ExportDialog::Choices ExportDialog::currentChoices() const
{
    // A box left without a selection (a stored index outside its items) exports its default item.
    constexpr size_t defaultItem = 1;
    Choices choices;
    choices.format = formatBox.getText().isNotEmpty() ? formatBox.getText() : juce::String ("Aiff");
    choices.sampleRate = valueAt (sampleRateBox, sampleRates, sampleRates.size() > defaultItem ? sampleRates[defaultItem] : int32_t (EngineGeometry::defaultSampleRate));
    // The size test guards the index into a list that may be too short. The second depth is 16 for
    // Aiff and Wav but 24 for Flac.
    choices.bitsPerSample = valueAt (resolutionBox, bitDepths, bitDepths.size() > defaultItem ? bitDepths[defaultItem] : 16);
    choices.numChannels = channelsBox.getSelectedId() == 2 ? 2 : 1;
    // A disabled toggle counts as off even while it is ticked.
    choices.includeBackground = backgroundToggle.isEnabled() && backgroundToggle.getToggleState();
    choices.cycleOnly = cycleToggle.isEnabled() && cycleToggle.getToggleState();
    return choices;
}

void ExportDialog::saveChoices()
{
    // The boxes are still read after this call, so closing the panel must not delete the dialog.
    editor.closeModalPanel (*this);

    // Positions are stored, not values: a new rate inserted before 48000 would turn a stored index
    // 2 into another rate. Channels and toggles are not stored.
    settings.setValue (formatKey, formatBox.getSelectedItemIndex());
    settings.setValue (resolutionKey, resolutionBox.getSelectedItemIndex());
    settings.setValue (sampleRateKey, sampleRateBox.getSelectedItemIndex());

    const auto c = currentChoices();
    editor.startAudioExport (c.format, c.sampleRate, c.bitsPerSample, c.numChannels, c.includeBackground, c.cycleOnly);
}

bool ExportDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        saveChoices();
        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        editor.closeModalPanel (*this);
        return true;
    }

    return false;
}

void ExportDialog::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // A move of the editor carries its child along, so only a new size needs work. Without a
    // parent there is nothing to centre in.
    if (wasResized)
        if (auto* parent = getParentComponent())
            setCentrePosition (parent->getLocalBounds().getCentre());
}

//==============================================================================
void ExportDialog::paint (juce::Graphics& g)
{
    constexpr int titleHeight = 24;
    const auto w = getWidth();

    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey2E)));
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey2A)));
    g.fillRect (0, 0, w, titleHeight);
    g.setColour (juce::Colour (textColour));
    g.drawText ("Audio Export", juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (w), static_cast<float> (titleHeight)),
                juce::Justification::centred, true);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey1E)));
    g.drawRect (getLocalBounds(), 1);
}

void ExportDialog::resized()
{
    constexpr int firstRowY = 36, rowStep = 32;
    const auto w = getWidth(), h = getHeight();
    // Both arrays must keep the same order, as index i pairs a label with its box. The rows start
    // at y 36, 68, 100 and 132.
    juce::Label* labels[] = { &formatLabel, &sampleRateLabel, &resolutionLabel, &channelsLabel };
    juce::ComboBox* boxes[] = { &formatBox, &sampleRateBox, &resolutionBox, &channelsBox };

    for (int i = 0; i < 4; ++i)
    {
        labels[i]->setBounds (10, firstRowY + rowStep * i, 100, 20);
        boxes[i]->setBounds (w - 150, firstRowY + rowStep * i, 140, 20);
    }

    backgroundToggle.setBounds (10, 168, 240, 18);
    cycleToggle.setBounds (10, 194, 240, 18);
    exportButton.setBounds (w - 70, h - 30, 60, 20);
    cancelButton.setBounds (w - 140, h - 30, 60, 20);
}
