/*
 * Shows a message box inside an editor and reports how it was closed. The constructor wires the
 * three buttons, and setup then picks which of them the kind shows, with their texts and the size.
 * Buttons and keys end in accept, dismiss or closeWithResult, which runs the callback and then
 * asks the owner to remove the box. Choosing a path can run a modal loop and the callback can
 * close the editor, so both steps check that the box still exists before they touch it again.
 */
#include "ui/editor/InfoWindow.h"

#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

namespace
{
// One chooser shared by all boxes, built on first use. While it is empty, choosePathThenClose uses
// the framework's chooser.
InfoWindow::PathChooser& pathChooserOverride()
{
    static InfoWindow::PathChooser chooser;
    return chooser;
}

// Blocks until the user has chosen. Where modal loops are not permitted the answer is always
// empty, which the caller treats like a cancelled chooser.
juce::String chooseWithFramework (const InfoWindow::PathRequest& request)
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser chooser (request.title, {}, request.patterns);
    const auto confirmed = request.folder ? chooser.browseForDirectory() : chooser.browseForFileToOpen();

    if (! confirmed)
        return {};

    const auto results = chooser.getResults();
    return results.isEmpty() ? juce::String() : results.getFirst().getFullPathName();
   #else
    juce::ignoreUnused (request);
    return {};
   #endif
}

const juce::Colour textColour { Palette::greyF0 };
}

InfoWindow::InfoWindow (MainComponent* ownerEditor, ResultCallback resultCallback)
    : owner (ownerEditor), callback (resultCallback)
{
    shadower.setOwner (this);

    titleLabel.setFont (PelinorFonts::arial (13.5f, 0.04f));
    titleLabel.setColour (juce::Label::textColourId, textColour);
    titleLabel.setJustificationType (juce::Justification::centredTop);

    // Font and text colour apply to text inserted later, so they are set here, before setup puts
    // the message in.
    messageEditor.setFont (PelinorFonts::arial (13.0f, 0.02f));
    messageEditor.setColour (juce::TextEditor::textColourId, textColour);
    messageEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    messageEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    messageEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // Clicks pass through the message to the box, so the text cannot be selected and takes no
    // focus away from the key handling.
    messageEditor.setInterceptsMouseClicks (false, false);
    messageEditor.setMultiLine (true, true);
    messageEditor.setReadOnly (true);
    messageEditor.setCaretVisible (false);
    messageEditor.setIndents (0, 0);
    messageEditor.setLineSpacing (1.2f);
    messageEditor.setWantsKeyboardFocus (false);

    rightButton.onClick = [this] { accept(); };
    leftButton.onClick = [this] { dismiss(); };
    // The middle button has the same result in both kinds that show it: "No" and "Discard" are -1.
    middleButton.onClick = [this] { closeWithResult (-1); };

    setWantsKeyboardFocus (true);
}

InfoWindow::~InfoWindow() = default;

void InfoWindow::setup (int newType, const juce::String& title, const juce::String& message)
{
    type = newType;
    selectedPath.clear();

    titleLabel.setText (title, juce::dontSendNotification);
    messageEditor.setText (message, false);

    // The children are members, so this only detaches them. It takes away buttons of an earlier
    // kind that the new one does not use.
    removeAllChildren();
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (messageEditor);

    switch (type)
    {
        case okSmall: case okMedium: case okLarge:
            addButton (rightButton, "OK");
            break;
        case cancelSetPath:
            addButton (leftButton, "Cancel");
            addButton (rightButton, "Set Path");
            break;
        case cancelNoYes:
            addButton (leftButton, "Cancel");
            addButton (rightButton, "Yes");
            addButton (middleButton, "No");
            break;
        case noYes:
            addButton (leftButton, "No");
            addButton (rightButton, "Yes");
            break;
        case retryDiscardSetPath:
            addButton (leftButton, "Retry");
            addButton (rightButton, "Set Path");
            addButton (middleButton, "Discard");
            break;
        default:
            break;
    }

    const auto size = sizeFor (type, message);
    setSize (size.x, size.y);
    // setSize lays out only when the size changes. Going from okMedium to cancelNoYes keeps 300 x
    // 130, and without this call the added buttons would keep their old bounds.
    resized();
}

void InfoWindow::addButton (LabelButton& button, const juce::String& text)
{
    button.setButtonText (text);
    addAndMakeVisible (button);
}

int InfoWindow::countLines (const juce::String& message)
{
    if (message.isEmpty())
        return 0;

    auto lines = 1;

    for (auto p = message.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p == '\n')
            ++lines;
        else if (*p == '\r')
        {
            ++lines;
            // "\r\n" counts once because its second character is skipped here. When '\r' comes
            // last, the look-ahead reads the terminating null. "a\r\nb\r" gives 3 lines.
            if (*(p + 1) == '\n')
                ++p;
        }
    }

    return lines;
}

juce::Point<int> InfoWindow::sizeFor (int kind, const juce::String& message)
{
    constexpr int linesWithoutGrowth = 12;
    constexpr int heightPerExtraLine = 14;

    switch (kind)
    {
        case okSmall:        return { 300, 110 };
        case okMedium:       return { 300, 130 };
        case okLarge:        return { 300, 150 };
        case cancelSetPath:  return { 300, 176 };
        case cancelNoYes:    return { 300, 130 };
        case noYes:          return { 300, 176 };
        case retryDiscardSetPath:
            // 15 lines give 260 + 14 * 3 = 302; up to 12 lines stay at 260. Lines are counted by
            // breaks, so a long line that wraps adds no height.
            return { 400, 260 + heightPerExtraLine * std::max (0, countLines (message) - linesWithoutGrowth) };
        default:             return { 300, 110 };
    }
}

void InfoWindow::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto cx = w / 2;
    const auto y = h - 34;

    titleLabel.setBounds (10, 5, w - 20, 18);
    // The text area ends at h - 20, 14 pixels below the top of the button row. The buttons stay in
    // front because setup adds them after the message.
    messageEditor.setBounds (16, 44, w - 32, h - 64);

    const auto place = [&] (LabelButton& button, int x) { button.setBounds (x, y, buttonWidth, buttonHeight); };

    switch (type)
    {
        case okSmall: case okMedium: case okLarge:
            place (rightButton, cx - 25);
            break;
        case cancelSetPath: case noYes:
            place (leftButton, cx - 64);
            place (rightButton, cx + 6);
            break;
        case cancelNoYes: case retryDiscardSetPath:
            place (leftButton, cx - 95);
            place (middleButton, cx - 29);
            place (rightButton, cx + 37);
            break;
        default:
            break;
    }
}

void InfoWindow::paint (juce::Graphics& g)
{
    constexpr int headerHeight = 24;
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey2A)));
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey26)));
    g.fillRect (0, 0, getWidth(), headerHeight);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey19)));
    g.drawRect (getLocalBounds(), 1);
}

bool InfoWindow::keyPressed (const juce::KeyPress& key)
{
    // Only its buttons close the missing-files box: a stray Return must not discard anything.
    if (type == retryDiscardSetPath)
        return false;

    constexpr int returnKey = 13, escapeKey = 27;

    // Only the key code is compared, so Return accepts with a modifier held too.
    if (key.getKeyCode() == returnKey)
    {
        accept();
        return true;
    }

    if (key.getKeyCode() == escapeKey)
    {
        dismiss();
        return true;
    }

    return false;
}

bool InfoWindow::canModalEventBeSentToComponent (const juce::Component*)
{
    // While the box is modal, no component outside it gets input; its own children do not need
    // this permission.
    return false;
}

void InfoWindow::accept()
{
    // A result has meaning only together with the kind: 0 is a chosen file for cancelSetPath, but
    // "Cancel" for cancelNoYes and "Retry" for retryDiscardSetPath.
    switch (type)
    {
        case cancelSetPath:
            choosePathThenClose ({ fileChooserTitle, fileChooserPatterns, false }, 0);
            break;
        case cancelNoYes: case noYes:
            closeWithResult (1);
            break;
        case retryDiscardSetPath:
            choosePathThenClose ({ folderChooserTitle, "*", true }, 1);
            break;
        default:
            closeWithResult (0);
            break;
    }
}

void InfoWindow::dismiss()
{
    switch (type)
    {
        case cancelSetPath: case noYes:
            closeWithResult (-1);
            break;
        // Escape on a box with only "OK" lands here too and gives the same 0 as the button.
        default:
            closeWithResult (0);
            break;
    }
}

void InfoWindow::choosePathThenClose (const PathRequest& request, int result)
{
    const auto& chooser = pathChooserOverride();
    const juce::Component::SafePointer<InfoWindow> alive (this);
    const auto path = chooser ? chooser (request) : chooseWithFramework (request);

    // The chooser runs a modal loop, in which the editor and its boxes may be closed. A cancelled
    // chooser leaves the box open for another choice or another button.
    if (alive == nullptr || path.isEmpty())
        return;

    // Set before closing, so that the callback can read the path from the box.
    selectedPath = path;
    closeWithResult (result);
}

void InfoWindow::closeWithResult (int result)
{
    // Both pointers must be taken before the callback runs, as the members may be gone afterwards.
    // A null owner leaves the second one null, and the removal is skipped.
    const juce::Component::SafePointer<InfoWindow> alive (this);
    const juce::Component::SafePointer<juce::Component> editor (owner);

    if (callback != nullptr)
        callback (result, owner, this);

    // The callback may have closed the editor (a close prompt), and the editor its boxes with it.
    if (alive != nullptr && editor != nullptr)
        owner->removeInfoWindow (this, result);
}

std::optional<juce::Rectangle<int>> InfoWindow::windowBoundsToShowBox (juce::Rectangle<int> windowBounds,
                                                                     juce::Rectangle<int> boxBounds,
                                                                     const juce::RectangleList<int>& userAreas,
                                                                     std::optional<juce::Rectangle<int>> mainUserArea)
{
    // Clipping leaves the visible pieces of the box, and their bounding rectangle is compared with
    // its size. A box lying half on each of two adjacent displays therefore counts as whole.
    auto visible = userAreas;
    visible.clipTo (boxBounds);
    const auto shown = visible.getBounds();

    if ((shown.getWidth() >= boxBounds.getWidth() && shown.getHeight() >= boxBounds.getHeight())
        || ! mainUserArea.has_value())
        return std::nullopt;

    const auto area = *mainUserArea;
    // Works on one axis. With an area of 0 to 1920, a window at 1800 of size 800 moves to 1120,
    // and one of size 2500 shrinks to 1920 at 0. As newSize never exceeds areaSize, the result is
    // never below areaStart.
    const auto fit = [] (int position, int size, int areaStart, int areaSize, int& newSize)
    {
        newSize = std::min (areaSize, size);
        return std::min (std::max (position, areaStart), areaStart + areaSize - newSize);
    };

    int w = 0, h = 0;
    const auto x = fit (windowBounds.getX(), windowBounds.getWidth(), area.getX(), area.getWidth(), w);
    const auto y = fit (windowBounds.getY(), windowBounds.getHeight(), area.getY(), area.getHeight(), h);
    return juce::Rectangle<int> (x, y, w, h);
}

void InfoWindow::setPathChooser (PathChooser chooser)
{
    // Replaces the chooser for open boxes as well; an empty function brings the framework's
    // chooser back.
    pathChooserOverride() = std::move (chooser);
}
