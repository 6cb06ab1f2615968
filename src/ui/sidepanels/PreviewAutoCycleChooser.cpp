/*
 * Lets the user set three radio columns, two range boxes and a toggle, and hands each choice
 * straight to the target, so the widgets hold what is shown and the target holds what counts.
 * Values come back through loadFromTarget, which showBelow runs at each opening before the popup
 * becomes visible. While open, the chooser listens to mouse presses across the whole desktop;
 * close ends that and notes the time for the reopen guard. updateAvailability follows a load or a
 * change of the editing sound, because the enabled state and the icon colours depend on it.
 */
#include "PreviewAutoCycleChooser.h"

#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/DrawingHelpers.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

namespace
{
    // JUCE radio groups work among the children of one parent. All three columns are children of
    // the chooser, so they need different ids; with a shared id, a click in one column would
    // switch off the choice in another.
    constexpr int previewGroup = 10001, autoCycleGroup = 10002, editingGroup = 10003;
    constexpr int chooserWidth = 200, rowHeight = 17, firstRowY = 26;
    constexpr int bottomMargin = 20;
    constexpr int escapeKey = 27;
    constexpr juce::uint32 lightText = Palette::greyF0, greyIcon = Palette::grey6E;
    constexpr const char* alwaysToolTip = "alwaysToolTip";

    // Indexed by row in buildRows, so it needs rowCount entries. The first three read alike
    // because resized places the two range boxes beside rows 1 and 2, and these complete the text.
    const char* const rowTexts[] = { "Notes", "Notes", "Notes", "Beats", "Bars" };

    void markAlwaysShown (juce::Component& c)   { c.setComponentID (alwaysToolTip); }
}

PreviewAutoCycleChooser::IconTip::IconTip()
{
    setComponentID (alwaysToolTip);
    setMouseClickGrabsKeyboardFocus (false);
}

// The rows must exist before setSize at the end: setting the size runs resized, which indexes
// rowLabels and the three button lists without checking their length.
PreviewAutoCycleChooser::PreviewAutoCycleChooser (Target& valuesTarget, MainComponent* ownerEditor)
    : target (valuesTarget), owner (ownerEditor)
{
    setWantsKeyboardFocus (true);

    for (auto* icon : { &previewIcon, &autoCycleIcon, &editingSoundIcon })
        addAndMakeVisible (*icon);

    editingSoundToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (lightText));
    editingSoundToggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (lightText));
    editingSoundToggle.setLookAndFeel (&lookAndFeel);
    editingSoundToggle.setMouseClickGrabsKeyboardFocus (false);
    editingSoundToggle.onClick = [this] { editingSoundChanged(); };
    addAndMakeVisible (editingSoundToggle);

    buildRows();

    for (auto* box : { &firstRangeComboBox, &secondRangeComboBox })
    {
        fillRangeChoices (*box);
        box->setLookAndFeel (&lookAndFeel);
        box->onChange = [this] { rangeChanged(); };
        addAndMakeVisible (*box);
    }

    // Five rows of 17 px plus 30 px give a height of 115. showBelow keeps this height but replaces
    // the width with that of the opening button.
    setSize (chooserWidth, rowCount * rowHeight + 30);
}

PreviewAutoCycleChooser::~PreviewAutoCycleChooser()
{
    // The chooser may be destroyed while open, and the desktop would then keep a dangling
    // listener. Removing a listener that was not added does nothing.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);

    // Detaches the controls from the lookAndFeel member, so that none of them refers to it while
    // the members are torn down.
    for (auto* list : { &previewButtons, &autoCycleButtons, &editingButtons })
        for (auto& button : *list)
            button->setLookAndFeel (nullptr);

    for (auto* box : { &firstRangeComboBox, &secondRangeComboBox })
        box->setLookAndFeel (nullptr);
    editingSoundToggle.setLookAndFeel (nullptr);
}

void PreviewAutoCycleChooser::buildRows()
{
    // The row loop appends one button per column, so a button's index in its list equals its row.
    // The target's mode numbers rely on this: firstOnIndex is passed on as the mode, and a loaded
    // mode is used as the index.
    const std::pair<std::vector<std::unique_ptr<PreviewAutoCycleButton>>*, int> columns[] = {
        { &previewButtons, previewGroup }, { &autoCycleButtons, autoCycleGroup }, { &editingButtons, editingGroup } };

    for (int row = 0; row < rowCount; ++row)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), rowTexts[row]);
        label->setFont (PelinorFonts::arial (12.5f));
        label->setColour (juce::Label::textColourId, juce::Colour (lightText));
        label->setJustificationType (juce::Justification::centredLeft);
        // A press on a label falls through to the chooser itself, where mouseDown ignores it.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
        rowLabels.push_back (std::move (label));

        for (const auto& [list, group] : columns)
        {
            auto button = std::make_unique<PreviewAutoCycleButton> (*this, row);
            button->setRadioGroupId (group);
            button->setClickingTogglesState (true);
            button->setLookAndFeel (&lookAndFeel);
            button->setColour (juce::ToggleButton::tickColourId, juce::Colour (Palette::greyC8));
            button->setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (Palette::grey64));
            addAndMakeVisible (*button);
            list->push_back (std::move (button));
        }
    }

    for (auto& b : previewButtons)
        b->onClick = [this] { previewRowChosen(); };
    for (auto& b : autoCycleButtons)
        b->onClick = [this] { autoCycleRowChosen(); };
    for (auto& b : editingButtons)
        b->onClick = [this] { editingSoundChanged(); };
}

// Builds the ids that the target stores. For seconds the id is -2 - s, so 1 sec. is -3 and 3 sec.
// is -5, following -1 and -2 for the two fractions. Id 0 stays unused because JUCE takes it as no
// selection.
void PreviewAutoCycleChooser::fillRangeChoices (juce::ComboBox& box)
{
    box.clear (juce::dontSendNotification);
    box.addItem ("+/- 1 Note", 1);
    for (int n = 2; n <= 5; ++n)
        box.addItem ("+/- " + juce::String (n) + " Notes", n);

    box.addSeparator();
    box.addItem ("+/- 0.25 sec.", -1);
    box.addItem ("+/- 0.5 sec.", -2);
    for (int s = 1; s <= 3; ++s)
        box.addItem ("+/- " + juce::String (s) + " sec.", -2 - s);
}

int PreviewAutoCycleChooser::firstOnIndex (const std::vector<std::unique_ptr<PreviewAutoCycleButton>>& buttons)
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->getToggleState())
            return static_cast<int> (i);

    return -1;
}

//==============================================================================
void PreviewAutoCycleChooser::previewRowChosen()
{
    // Moving a radio choice can run the callback of the button being switched off before the new
    // one is on. firstOnIndex then gives -1, and the check keeps that passing state from reaching
    // the target.
    if (const auto row = firstOnIndex (previewButtons); row >= 0)
        target.setPreviewMode (row);
}

void PreviewAutoCycleChooser::autoCycleRowChosen()
{
    if (const auto row = firstOnIndex (autoCycleButtons); row >= 0)
        target.setAutoCycleMode (row);
}

void PreviewAutoCycleChooser::rangeChanged()
{
    // Both ids go out together whichever box changed, so the target receives a consistent pair. It
    // is asked to store them but not to refresh.
    target.setPreviewAutoCycleAdd (firstRangeComboBox.getSelectedId(), secondRangeComboBox.getSelectedId(), true, false);
}

// Serves the toggle as well as the editing column. The row may be -1 here, which the target takes
// as keeping its row. Availability is updated afterwards because the editing rows are enabled only
// while the toggle is on.
void PreviewAutoCycleChooser::editingSoundChanged()
{
    target.setPreviewEditing (editingSoundToggle.getToggleState(), firstOnIndex (editingButtons));
    updateAvailability();
}

void PreviewAutoCycleChooser::loadFromTarget()
{
    const auto values = target.previewAutoCycleValues();
    const std::pair<std::vector<std::unique_ptr<PreviewAutoCycleButton>>*, int> chosen[] = {
        { &previewButtons, values.previewMode }, { &autoCycleButtons, values.autoCycleMode },
        { &editingButtons, values.previewEditingMode } };

    // A stored row outside the list switches nothing on: the column keeps what it showed.
    for (const auto& [list, row] : chosen)
        if (juce::isPositiveAndBelow (row, static_cast<int> (list->size())))
            (*list)[static_cast<size_t> (row)]->setToggleState (true, juce::dontSendNotification);

    // This notification is wanted: it runs editingSoundChanged, which reports back to the target.
    // The rows have to be set before it, or the report would carry the row shown earlier instead
    // of the loaded one.
    if (editingSoundToggle.getToggleState() != values.editingSound)
        editingSoundToggle.setToggleState (values.editingSound, juce::sendNotificationSync);

    // Silent, so that rangeChanged does not store again what was just read, or send a pair with
    // only one box updated.
    firstRangeComboBox.setSelectedId (values.addFirst, juce::dontSendNotification);
    secondRangeComboBox.setSelectedId (values.addSecond, juce::dontSendNotification);
    updateAvailability();
}

juce::String PreviewAutoCycleChooser::unavailableText() const
{
    if (owner == nullptr)
        return {};

    const auto note = owner->hostLimitationName();
    return note.isEmpty() ? juce::String() : "Not available in " + note;
}

// Separate from the host note: what counts is the run mode, so a host with a note can still offer
// auto-cycle under ARA. Without an editor it counts as available.
bool PreviewAutoCycleChooser::autoCycleAvailable() const
{
    return owner == nullptr || owner->getSession().isStandalone() || owner->getSession().isAraMode();
}

void PreviewAutoCycleChooser::updateAvailability()
{
    const auto unavailable = unavailableText();
    const auto hostNote = unavailable.isNotEmpty();
    const auto cycle = autoCycleAvailable();
    // The editing rows need both the toggle on and a host without a note, while the toggle itself
    // depends on the host alone. Otherwise it could not be switched on again.
    const auto editing = editingSoundToggle.getToggleState() && ! hostNote;

    previewIcon.setTooltip (hostNote ? "Preview Sound (" + unavailable + ")" : juce::String ("Preview Sound (Shortcut: S)"));
    editingSoundIcon.setTooltip (hostNote ? "Editing Sound (" + unavailable + ")" : juce::String ("Editing Sound"));
    autoCycleIcon.setTooltip (cycle ? "Auto-Cycle (Shortcut: A)" : "Auto-Cycle (Not available without ARA)");
    autoCycleIcon.setEnabled (cycle);

    for (auto& b : previewButtons)
    {
        b->setEnabled (! hostNote);
        b->setTooltip (hostNote ? unavailable : juce::String ("Set Preview-Sound Range"));
        if (hostNote)
            markAlwaysShown (*b);
    }

    for (auto& b : autoCycleButtons)
    {
        b->setEnabled (cycle);
        b->setTooltip (cycle ? "Set Auto-Cycle Range" : "Auto-Cycle not available without ARA");
        if (! cycle)
            markAlwaysShown (*b);
    }

    for (auto& b : editingButtons)
    {
        b->setEnabled (editing);
        b->setTooltip (hostNote ? unavailable : juce::String ("Set Preview-Sound While Editing Range"));
        if (hostNote)
            markAlwaysShown (*b);
    }

    editingSoundToggle.setEnabled (! hostNote);
    editingSoundToggle.setTooltip (hostNote ? unavailable : juce::String ("Preview Sound While Editing (Shortcut: P)"));
    editingSoundToggle.setComponentID (hostNote ? alwaysToolTip : "");
    // paint derives the icon colours from the same conditions, so they have to be redrawn even
    // where no child changed.
    repaint();
}

//==============================================================================
void PreviewAutoCycleChooser::showBelow (juce::Button& openingButton, juce::Component& parent)
{
    // The button's toggle state doubles as the open flag. For the guard, a close at 1000 ms blocks
    // a click at 1200 ms (200 <= 300), while one at 1301 ms opens the chooser.
    if (openingButton.getToggleState() || clock() - closedMs <= reopenGuardMs)
        return;

    openingButton.setToggleState (true, juce::dontSendNotification);
    openedBy = &openingButton;

    // Kept at least 20 px above the editor's bottom.
    auto* editor = owner != nullptr ? static_cast<juce::Component*> (owner) : parent.getTopLevelComponent();
    const auto buttonTop = editor->getLocalPoint (openingButton.getParentComponent(), openingButton.getPosition()).y;
    const auto space = editor->getHeight() - (buttonTop + openingButton.getHeight()) - bottomMargin;
    const auto below = parent.getLocalPoint (openingButton.getParentComponent(), openingButton.getBounds().getBottomLeft());
    // With 90 px of space and a height of 115 the offset is min(0, 90 - 115) = -25, so the popup
    // moves up 25 px. With enough space it is 0 and the popup starts at the button's lower edge.
    setBounds (below.x, below.y + std::min (0, space - getHeight()), openingButton.getWidth(), getHeight());

    loadFromTarget();
    // A hover left from the previous opening would otherwise be painted at once.
    hoveredButton = nullptr;
    repaint();

    juce::Desktop::getInstance().addGlobalMouseListener (this);
    setVisible (true);
    parent.addAndMakeVisible (*this);

    // Focus is what brings Escape to keyPressed. JUCE expects a component to be showing when it
    // grabs the focus, hence the check.
    if (isShowing())
        grabKeyboardFocus();
}

void PreviewAutoCycleChooser::close()
{
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    closedMs = clock();

    // Clears the open flag without a notification, so the button's own click handler does not run.
    if (openedBy != nullptr)
        openedBy->setToggleState (false, juce::dontSendNotification);
}

void PreviewAutoCycleChooser::mouseDown (const juce::MouseEvent& e)
{
    auto* pressed = e.originalComponent;
    if (pressed == this || pressed == nullptr)
        return;

    // Presses on the chooser's own children keep it open, and so do presses in other windows
    // (the open menu of a range box); anywhere else in the editor closes it.
    bool inEditor = false;
    // Walks from the pressed component up through its parents. Meeting the chooser returns at
    // once, even if an editor lies further up, so its own buttons and boxes do not close it.
    for (auto* c = pressed; c != nullptr; c = c->getParentComponent())
    {
        if (c == this)
            return;
        inEditor = inEditor || dynamic_cast<MainComponent*> (c) != nullptr;
    }

    if (inEditor)
        close();
}

bool PreviewAutoCycleChooser::keyPressed (const juce::KeyPress& key)
{
    // The first test looks at the key code alone, so held modifiers do not matter to it; the
    // second accepts JUCE's own constant, which need not be 27 on each platform. Returning false
    // lets other keys travel on to the parent.
    if (key.getKeyCode() != escapeKey && key != juce::KeyPress::escapeKey)
        return false;

    close();
    return true;
}

//==============================================================================
void PreviewAutoCycleChooser::resized()
{
    const auto w = getWidth();
    previewIcon.setBounds (9, 7, 12, 12);
    autoCycleIcon.setBounds (29, 7, 12, 13);
    editingSoundIcon.setBounds (47, 6, 14, 15);
    editingSoundToggle.setBounds (w - 97, 8, 90, 14);

    for (int i = 0; i < rowCount; ++i)
    {
        const auto y = firstRowY + rowHeight * i;
        auto& label = *rowLabels[static_cast<size_t> (i)];
        label.setBounds (64, y, label.getFont().getStringWidth (label.getText()) + 8, 15);
        previewButtons[static_cast<size_t> (i)]->setBounds (8, y, 14, 14);
        autoCycleButtons[static_cast<size_t> (i)]->setBounds (28, y, 14, 14);
        editingButtons[static_cast<size_t> (i)]->setBounds (47, y, 14, 14);
    }

    // The boxes sit on rows 1 and 2, one pixel above the row's top: y is 26 + 17 - 1 = 42 and then
    // 59. paint extends the hover highlight for these same rows, so both places must change
    // together.
    firstRangeComboBox.setBounds (108, firstRowY + rowHeight - 1, w - 116, 16);
    secondRangeComboBox.setBounds (108, firstRowY + 2 * rowHeight - 1, w - 116, 16);
}

void PreviewAutoCycleChooser::paint (juce::Graphics& g)
{
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey28)));
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey20)));
    g.drawRect (getLocalBounds(), 1);

    // Drawn before the children, so the highlight lies beneath the button and the label. It marks
    // the column's icon at the top and the row's text; for rows 1 and 2 it runs on to 6.5 px from
    // the right edge, behind the range box.
    if (hoveredButton != nullptr && hoveredButton->isEnabled() && hoveredButton->isShowing())
    {
        const auto b = hoveredButton->getBounds().toFloat();
        const auto& label = *rowLabels[static_cast<size_t> (juce::jlimit (0, rowCount - 1, hoveredButton->row))];
        const auto l = label.getBounds().toFloat();
        const auto reachesBox = hoveredButton->row == 1 || hoveredButton->row == 2;
        const auto right = reachesBox ? static_cast<float> (getWidth()) - 6.5f : l.getRight();

        g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey4B)));
        g.fillRoundedRectangle ({ b.getX() - 3.0f, 4.0f, b.getWidth() + 6.0f, 19.0f }, 4.0f);
        g.fillRoundedRectangle ({ l.getX(), l.getY() - 2.0f, right - l.getX(), l.getHeight() + 3.0f }, 4.0f);
    }

    const auto hostNote = unavailableText().isNotEmpty();
    const auto colourFor = [] (bool available) { return juce::Colour (available ? lightText : greyIcon); };

    g.setColour (colourFor (! hostNote));
    drawArcIcon (g, 10.0f, 8.5f);
    g.setColour (colourFor (autoCycleAvailable()));
    drawArcArrowIcon (g, 35.0f, 13.5f);
    g.setColour (colourFor (editingSoundToggle.getToggleState() && ! hostNote));
    // The stem is 1 px thick, so on a normal display a centre of 53.5 makes it fill the pixel from
    // 53 to 54. On a dense display the true middle of the icon, 47 + 7 = 54, is used.
    drawPlusIcon (g, g.getInternalContext().getPhysicalPixelScaleFactor() > 1.5f ? 54.0f : 53.5f, 13.5f);
}

void PreviewAutoCycleChooser::drawPlusIcon (juce::Graphics& g, float x, float y)
{
    constexpr float length = 6.5f, thickness = 1.0f, headWidth = 4.0f, headLength = 3.0f;
    juce::Path path;

    // Four arrows run outwards from one centre. The head length is min(3, 0.8 * 6.5 = 5.2) = 3, so
    // the cap would matter only for much shorter arrows.
    for (const auto& [dx, dy] : { std::pair<float, float> { -1.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.0f } })
        path.addArrow ({ x, y, x + dx * length, y + dy * length }, thickness, headWidth, std::min (headLength, 0.8f * length));

    g.fillPath (path);
}
