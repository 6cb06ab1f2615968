/*
 * Fills, shows and applies a modal settings form. Each time the panel becomes visible it reloads
 * the device types, and a synchronous change notification then runs down the chain: engine box,
 * output device box, and finally the rates, buffer sizes and channel pairs read from a briefly
 * opened device. The boxes hold the pending choices, while sampleRates and bufferSizes hold the
 * numbers behind two of them, index for index. Confirming reads the boxes back into a device
 * setup, stores the manager's state and the update interval, and closes; cancelling closes without
 * reading them. Without a device manager the audio steps are skipped and the layout shrinks.
 */
#include "SettingsPanel.h"

#include "MainComponent.h"
#include "UpdateChecker.h"
#include "model/EngineGeometry.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

namespace
{
const juce::Colour labelTextColour (Palette::greyF0);

struct IntervalItem
{
    const char* text;
    int itemId;
};

// Item ids are the stored day counts, except "Every Start": a combo-box id cannot be 0.
constexpr IntervalItem intervalItems[] = {
    { "Every Start", -2 }, { "1 day", 1 }, { "3 days", 3 }, { "7 days", 7 },
    { "14 days", 14 }, { "30 days", 30 }, { "Never", -1 },
};
// Stands for a stored 0. It must equal the id of "Every Start" in the table above, since loading
// and storing both translate through it.
constexpr int everyStartId = -2;

// Indexed by AudioRow, so the order here must follow that enum.
const char* const audioRowNames[] = { "Audio Engine", "Output Device", "Samplerate", "Buffer Size", "Output Channels" };

// Compares type names exactly and returns a pointer the manager still owns, or null when no type
// has that name, as happens when the engine box is empty.
juce::AudioIODeviceType* findType (juce::AudioDeviceManager& manager, const juce::String& name)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;
    return nullptr;
}

// Refills a box and its parallel value array together, so that item index i always means
// values[i]; applyAndClose() relies on this. The selection is the current value if offered, else
// the item whose text equals fallbackText, else the first item. With 256, 512 and 2048 offered and
// 300 current, "2048" is chosen; with only 256 and 512 offered, 256 is.
template <typename Value>
void fillValueBox (juce::ComboBox& box, juce::Array<Value>& values, const juce::Array<Value>& offered, Value current,
                   const juce::String& fallbackText)
{
    values.clear();
    box.clear (juce::dontSendNotification);
    box.setSelectedId (0, juce::dontSendNotification);
    for (int i = 0; i < offered.size(); ++i)
    {
        values.add (offered[i]);
        // Ids start at 1 because 0 means "nothing selected" to a combo box.
        box.addItem (juce::String (offered[i]), i + 1);
        if (offered[i] == current)
            box.setSelectedId (i + 1, juce::dontSendNotification);
    }
    // An empty offer leaves the box without a selection, so its index is -1 and applyAndClose()
    // keeps the setup's own value.
    if (box.getSelectedId() != 0 || offered.isEmpty())
        return;
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == fallbackText)
        {
            box.setSelectedItemIndex (i, juce::dontSendNotification);
            return;
        }
    box.setSelectedId (1, juce::dontSendNotification);
}
}

SettingsPanel::SettingsPanel (MainComponent& owner, juce::AudioDeviceManager* manager, juce::PropertiesFile& settingsFile)
    : editor (owner), deviceManager (manager), settings (settingsFile), cancelButton (1), okButton (1),
      checkNowButton (1), downloadButton (1)
{
    setWantsKeyboardFocus (true);
    shadower.setOwner (this);
    // Setting the size runs resized(), which already depends on deviceManager to choose the
    // layout.
    setSize (width, hasAudioSection() ? heightWithAudio : heightWithoutAudio);

    for (int i = 0; i < audioRowCount; ++i)
    {
        styleLabel (audioLabels[(size_t) i], audioRowNames[i]);
        audioBoxes[(size_t) i].setLookAndFeel (&comboLook);
        if (hasAudioSection())
        {
            addAndMakeVisible (audioLabels[(size_t) i]);
            addAndMakeVisible (audioBoxes[(size_t) i]);
        }
    }
    // These two handlers link the audio boxes: a new engine refills the devices, and a new device
    // refills the rates, buffer sizes and channels.
    audioBoxes[engineRow].onChange = [this] { fillOutputDevices(); };
    audioBoxes[outputDeviceRow].onChange = [this] { fillRatesAndBuffers(); };

    styleLabel (intervalLabel, "Update Check Interval");
    intervalBox.setLookAndFeel (&comboLook);
    styleLabel (lastCheckLabel, "Last Check: ");
    styleLabel (statusLabel, "Status: ");

    cancelButton.setButtonText ("Cancel");
    okButton.setButtonText ("OK");
    checkNowButton.setButtonText ("Check Now");
    downloadButton.setButtonText ("Download");
    cancelButton.onClick = [this] { editor.closeModalPanel (*this); };
    okButton.onClick = [this] { applyAndClose(); };
    checkNowButton.onClick = [this] { checkNow(); };
    // The checker is looked up at the click, not kept, because getInstance() may return null.
    downloadButton.onClick = [] {
        if (auto* checker = UpdateChecker::getInstance())
            checker->openDownloadLink();
    };

    for (juce::Component* c : std::initializer_list<juce::Component*> { &intervalLabel, &intervalBox, &lastCheckLabel,
                                                                         &checkNowButton, &statusLabel, &downloadButton,
                                                                         &okButton, &cancelButton })
        addAndMakeVisible (c);

    fillUpdateIntervals();
}

// Calls into the editor, so the editor must outlive the panel. The boxes drop the panel's own
// look-and-feel before the members are destroyed.
SettingsPanel::~SettingsPanel()
{
    editor.removeComponentListener (this);
    for (auto& box : audioBoxes)
        box.setLookAndFeel (nullptr);
    intervalBox.setLookAndFeel (nullptr);
}

void SettingsPanel::styleLabel (juce::Label& label, const juce::String& text)
{
    constexpr float fontHeight = 12.5f;
    label.setText (text, juce::dontSendNotification);
    label.setFont (PelinorFonts::arial (fontHeight, 0.04f));
    label.setColour (juce::Label::textColourId, labelTextColour);
}

// Rebuilds the list and selects the stored interval, which also discards a choice that was never
// confirmed. A missing key selects "1 day" (id 1), a stored 0 becomes id -2, and other numbers are
// used as ids directly, so 7 selects "7 days".
void SettingsPanel::fillUpdateIntervals()
{
    intervalBox.clear (juce::dontSendNotification);
    for (const auto& item : intervalItems)
        intervalBox.addItem (item.text, item.itemId);

    if (! settings.containsKey ("UpdateCheckInterval"))
    {
        intervalBox.setSelectedId (1, juce::dontSendNotification);
        return;
    }
    const auto stored = settings.getIntValue ("UpdateCheckInterval");
    intervalBox.setSelectedId (stored == 0 ? everyStartId : stored, juce::dontSendNotification);
}

void SettingsPanel::storeUpdateInterval()
{
    // A stored value that is no item leaves nothing selected; keep what the file holds then.
    const auto id = intervalBox.getSelectedId();
    // getSelectedId() gives 0 when no item matches, for example after a stored 5.
    if (id == 0)
        return;
    settings.setValue ("UpdateCheckInterval", id == everyStartId ? 0 : id);
}

juce::String SettingsPanel::lastCheckText (juce::int64 millisecondsSince1970)
{
    return "Last Check: " + juce::Time (millisecondsSince1970).toString (true, true, true, false);
}

void SettingsPanel::updateCheckStatus()
{
    // The moment is read as a 64-bit number, because milliseconds since 1970 do not fit in an int.
    lastCheckLabel.setText (settings.containsKey ("LastUpdateCheck")
                                ? lastCheckText (settings.getValue ("LastUpdateCheck").getLargeIntValue())
                                : juce::String ("Last Check: Never"),
                            juce::dontSendNotification);

    // Any status other than the three named ones, including statusNoAnswer, reads as a connection
    // error.
    const auto statusText = updateStatus == statusNone        ? "Status: -"
                          : updateStatus == statusAvailable   ? "Status: Available"
                          : updateStatus == statusNoUpdate    ? "Status: No update available"
                                                              : "Status: Connection Error";
    statusLabel.setText (statusText, juce::dontSendNotification);
    downloadButton.setEnabled (updateStatus == statusAvailable);
}

// Records the time before asking, so a check that gets no answer also counts as the last check.
// The time goes into the settings at once, without waiting for OK, and is written as text to keep
// all 64 bits. A missing checker is treated like a missing answer.
void SettingsPanel::checkNow()
{
    settings.setValue ("LastUpdateCheck", juce::String (juce::Time::currentTimeMillis()));
    auto* checker = UpdateChecker::getInstance();
    updateStatus = checker != nullptr ? checker->checkForUpdate (true) : statusNoAnswer;
    updateCheckStatus();
}

void SettingsPanel::applyAndClose()
{
    if (deviceManager != nullptr)
    {
        // The type is switched before the setup is read, because the switch gives the manager a
        // setup belonging to the new type; one read earlier would describe the old type.
        deviceManager->setCurrentAudioDeviceType (audioBoxes[engineRow].getText(), true);
        auto setup = deviceManager->getAudioDeviceSetup();
        // An empty input name asks for an output-only device.
        setup.inputDeviceName = {};
        setup.outputDeviceName = audioBoxes[outputDeviceRow].getText();

        const auto bufferIndex = audioBoxes[bufferSizeRow].getSelectedItemIndex();
        // The number comes from the parallel array, not from the item text. With no selection the
        // index is -1, the range test fails and the setup keeps its buffer size; the rate below
        // works the same way.
        if (juce::isPositiveAndBelow (bufferIndex, bufferSizes.size()))
            setup.bufferSize = bufferSizes[bufferIndex];
        const auto rateIndex = audioBoxes[sampleRateRow].getSelectedItemIndex();
        if (juce::isPositiveAndBelow (rateIndex, sampleRates.size()))
            setup.sampleRate = sampleRates[rateIndex];

        // With the default flag on, the manager would choose the channels itself and ignore the
        // bits set below.
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.clear();
        const auto pair = audioBoxes[outputChannelsRow].getSelectedItemIndex();
        if (pair >= 0)
        {
            // Pair index p covers the zero-based channels 2p and 2p + 1: the second item, "3 + 4",
            // has index 1 and sets bits 2 and 3.
            setup.outputChannels.setBit (2 * pair);
            setup.outputChannels.setBit (2 * pair + 1);
        }
        storeAudioSettings (*deviceManager, settings, setup);
    }
    storeUpdateInterval();
    editor.closeModalPanel (*this);
}

// The state is taken after the setup has been applied, so it describes the result. The manager may
// have no state to give; the key then ends up holding an empty string.
juce::String SettingsPanel::storeAudioSettings (juce::AudioDeviceManager& manager, juce::PropertiesFile& settingsFile,
                                                const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    const auto error = manager.setAudioDeviceSetup (setup, true);
    const auto state = manager.createStateXml();
    settingsFile.setValue ("AudioSettings", state.get());
    if (state == nullptr)
        settingsFile.setValue ("AudioSettings", juce::String());
    return error;
}

// Lists the named types and selects the manager's current one, or the first listed. The selection
// is notified synchronously, so the device, rate, buffer and channel boxes are refilled before
// this returns.
void SettingsPanel::fillDeviceTypes()
{
    if (deviceManager == nullptr)
        return;
    auto& types = deviceManager->getAvailableDeviceTypes();
    const auto current = deviceManager->getCurrentAudioDeviceType();
    auto& box = audioBoxes[engineRow];
    box.clear (juce::dontSendNotification);
    // Skipping unnamed types can leave gaps in the ids, so the selection below goes by item index
    // or by getItemId().
    for (int i = 0; i < types.size(); ++i)
        if (types[i]->getTypeName().isNotEmpty())
            box.addItem (types[i]->getTypeName(), i + 1);

    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == current)
        {
            box.setSelectedItemIndex (i, juce::sendNotificationSync);
            return;
        }
    if (box.getNumItems() > 0)
        box.setSelectedId (box.getItemId (0), juce::sendNotificationSync);
}

// Lists the outputs of the type chosen in the engine box, which need not be the manager's current
// type. The device in the present setup is preferred, else the first; either selection triggers
// fillRatesAndBuffers().
void SettingsPanel::fillOutputDevices()
{
    if (deviceManager == nullptr)
        return;
    const auto setup = deviceManager->getAudioDeviceSetup();
    auto& box = audioBoxes[outputDeviceRow];
    box.clear (juce::dontSendNotification);
    auto* type = findType (*deviceManager, audioBoxes[engineRow].getText());
    if (type == nullptr)
        return;

    // A JUCE device type must be scanned before its device names may be read.
    type->scanForDevices();
    const auto names = type->getDeviceNames (false);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            box.addItem (names[i], i + 1);

    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == setup.outputDeviceName)
        {
            box.setSelectedItemIndex (i, juce::sendNotificationSync);
            return;
        }
    if (box.getNumItems() > 0)
        box.setSelectedItemIndex (0, juce::sendNotificationSync);
}

// Creates an output-only device from the two box texts and hands ownership to the caller. It
// dereferences deviceManager, so callers check that for null first.
std::unique_ptr<juce::AudioIODevice> SettingsPanel::createChosenDevice()
{
    auto* type = findType (*deviceManager, audioBoxes[engineRow].getText());
    if (type == nullptr)
        return {};
    return std::unique_ptr<juce::AudioIODevice> (type->createDevice (audioBoxes[outputDeviceRow].getText(), {}));
}

void SettingsPanel::fillRatesAndBuffers()
{
    if (deviceManager == nullptr)
        return;
    const auto setup = deviceManager->getAudioDeviceSetup();
    auto device = createChosenDevice();
    if (device == nullptr)
        return;

    // The device is opened with the present setup so that it can report a current rate and buffer
    // size, and it is closed again once the boxes are filled.
    device->open (setup.inputChannels, setup.outputChannels, setup.sampleRate, setup.bufferSize);
    fillValueBox (audioBoxes[sampleRateRow], sampleRates, device->getAvailableSampleRates(),
                  device->getCurrentSampleRate(), juce::String (juce::roundToInt (EngineGeometry::defaultSampleRate)));
    fillValueBox (audioBoxes[bufferSizeRow], bufferSizes, device->getAvailableBufferSizes(),
                  device->getCurrentBufferSizeSamples(), "2048");

    auto& channels = audioBoxes[outputChannelsRow];
    channels.clear (juce::dontSendNotification);
    const auto count = device->getOutputChannelNames().size();
    const auto highest = setup.outputChannels.getHighestBit();
    // j is the one-based number of a pair's first channel and, equally, the zero-based bit of its
    // second. With bits 2 and 3 set the highest bit is 3, which matches j = 3 and selects item 2,
    // "3 + 4".
    for (int j = 1, k = 1; j <= count; j += 2, ++k)
    {
        channels.addItem (juce::String::formatted ("%i + %i", j, j + 1), k);
        if (highest == j)
            channels.setSelectedId (k, juce::sendNotificationAsync);
    }
    device->close();
}

bool SettingsPanel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        applyAndClose();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        editor.closeModalPanel (*this);
        return true;
    }
    return false;
}

// Each showing starts afresh: devices are listed again, the last check result is forgotten, and
// the interval returns to the stored one. Hiding does nothing.
void SettingsPanel::visibilityChanged()
{
    if (! isVisible())
        return;
    fillDeviceTypes();
    updateStatus = statusNone;
    updateCheckStatus();
    fillUpdateIntervals();
}

// Keeps the panel centred when the editor changes size; plain moves, other components and a panel
// without a parent are ignored.
void SettingsPanel::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (wasResized && &component == &editor && getParentComponent() != nullptr)
        setCentrePosition (getParentWidth() / 2, getParentHeight() / 2);
}

void SettingsPanel::paint (juce::Graphics& g)
{
    constexpr int titleHeight = 24;
    constexpr float corner = 4.0f;
    const auto w = getWidth();
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey32)));
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey2D)));
    g.fillRect (0, 0, w, titleHeight);
    g.setColour (juce::Colour (Palette::greyF0));
    g.drawText ("Settings", juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) titleHeight),
                juce::Justification::centred, true);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey24)));
    g.drawRect (getLocalBounds(), 1);

    auto drawBox = [&] (int y, int height) {
        const auto box = juce::Rectangle<int> (11, y, w - 22, height).toFloat();
        g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey2E)));
        g.fillRoundedRectangle (box, corner);
        g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey2A)));
        g.drawRoundedRectangle (box, corner, 0.8f);
    };
    // The frames must enclose the rows placed by resized(). The audio frame spans y 32 to 186
    // around rows from 40 to 178; the update frame starts 8 above its first row, at 200 or 32.
    if (hasAudioSection())
        drawBox (32, 154);
    drawBox (hasAudioSection() ? 200 : 32, 94);
}

void SettingsPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (hasAudioSection())
        for (int i = 0; i < audioRowCount; ++i)
        {
            audioLabels[(size_t) i].setBounds (14, 40 + 30 * i, w - 40, 18);
            audioBoxes[(size_t) i].setBounds (w - 200, 40 + 30 * i, 182, 18);
        }
    // Top of the update rows: 208 below the audio section, 40 without it. The three rows follow at
    // steps of 30, and the 20-high buttons sit 2 higher than the 18-high labels to share their
    // centre line.
    const auto a = hasAudioSection() ? 208 : 40;
    intervalLabel.setBounds (14, a, w - 40, 18);
    intervalBox.setBounds (w - 170, a, 152, 18);
    lastCheckLabel.setBounds (14, a + 30, 220, 18);
    checkNowButton.setBounds (w - 98, a + 28, 80, 20);
    statusLabel.setBounds (14, a + 60, 220, 18);
    downloadButton.setBounds (w - 98, a + 58, 80, 20);
    okButton.setBounds (w - 72, h - 32, 60, 20);
    cancelButton.setBounds (w - 142, h - 32, 60, 20);
}
