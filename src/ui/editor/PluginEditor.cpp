/*
 * Hosts a borrowed track editor in the plug-in window and moves it between windows. A change of
 * editor touches the child component, the mainComponent pointer and the tooltip's pointer
 * together; the order matters because helpers read mainComponent to decide what to show. A null
 * mainComponent is a normal state: paint then draws the message, if there is one, and the switcher
 * button appears when the track chooser has rows. Keys reach the listener overloads, which offer
 * them to the shown editor before the window's own handling.
 */
#include "ui/editor/PluginEditor.h"

#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/UpdateChecker.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/sidepanels/TrackChooser.h"
#include "ui/sidepanels/TrackChoosersByOwner.h"
#include "ui/sidepanels/ViewState.h"

namespace
{
constexpr int switcherKeyCode = 84;   // T
constexpr int switcherButtonPosition = 6;

// One test for the whole process, built on first use, so replacing it through setKeyDownTest
// changes the answer for every window at once.
PluginEditor::KeyDownTest& keyDownTest()
{
    static PluginEditor::KeyDownTest test = [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };
    return test;
}

bool usesBurgerMenu (const MainComponent& editor)
{
    // Every editor a plug-in embeds opens its menus from the control bar.
    return ! editor.getSession().isStandalone();
}
}

PluginEditor::PluginEditor (juce::AudioProcessor* owningProcessor, MainComponent* editorToShow, ARAEditorView* view,
                            ARAEditorRenderer* renderer)
    : juce::AudioProcessorEditor (owningProcessor),
      juce::AudioProcessorEditorARAExtension (owningProcessor),
      processor (owningProcessor),
      initialMainComponent (editorToShow),
      editorView (view),
      editorRenderer (renderer)
{
    setLookAndFeel (&windowLookAndFeel);
    PelinorFonts::applyTo (windowLookAndFeel);

    if (editorToShow != nullptr && ! usesBurgerMenu (*editorToShow))
    {
        menuBar.setLookAndFeel (&windowLookAndFeel);
        addAndMakeVisible (menuBar);
    }

    setResizable (true, usesResizerCorner());

    if (editorToShow != nullptr)
    {
        mainComponent = editorToShow;
        toolTip.mainComponent = editorToShow;
        // Must come after mainComponent is set and before the editor is added here: adding it
        // changes its parent, and the parent is how the previous window is found.
        takeOverMainComponent();
        addAndMakeVisible (*editorToShow);
        clearMessage();
        updateSwitcherButton();
        // An editor that has no size yet still gives the window at least one pixel each way.
        setSize (std::max (1, editorToShow->getWidth()), std::max (1, editorToShow->getHeight()));

        // These hosts size the window once more after the first layout.
        if (host.isLogicOrGarageBand())
            editorToShow->resized();
    }

    trackSwitcherButton.onClick = [this] { showTrackSwitcher (true); };
    trackSwitcherButton.setTooltip ("Track Switcher (Shortcut: T)");
    addChildComponent (trackSwitcherButton);
    updateSwitcherButton();

    applyResizeLimits();

    MainComponentManager::registerPluginEditor (this);
    BrightnessManager::registerComponent (this);

    // The window listens to itself. JUCE calls a component's key listeners before its own
    // keyPressed, so the overload with the originating component sees a key press first.
    addKeyListener (this);
    setWantsKeyboardFocus (true);

    if (auto* checker = UpdateChecker::getInstance())
        checker->startAutomaticCheck();
}

PluginEditor::~PluginEditor()
{
    MainComponentManager::unregisterPluginEditor (this);
    BrightnessManager::unregisterComponent (this);
    toolTip.mainComponent = nullptr;

    if (auto* chooser = ownersTrackChooser())
        chooser->hide (this);

    // Detaches the editor without deleting it, and leaves it alone if it has since been given to
    // another parent.
    if (mainComponent != nullptr && mainComponent->getParentComponent() == this)
    {
        closeFloatingPanels (*mainComponent);
        removeChildComponent (mainComponent);
    }

    removeKeyListener (this);
    // windowLookAndFeel is a member and dies before the Component base class, and JUCE requires
    // that no component still uses a look-and-feel when it is destroyed.
    menuBar.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
bool PluginEditor::replacesShownTrack (bool force) const
{
    return force || viewEmbeddedInHost || host.isAax() || host.isLuna()
           || host.hostType == juce::PluginHostType::DigitalPerformer;
}

bool PluginEditor::usesResizerCorner() const
{
    const auto boundToAra = editorView != nullptr || editorRenderer != nullptr
                            || (initialMainComponent != nullptr && initialMainComponent->getSession().isAraMode());

    // An Audio Unit gets the corner whether or not it is bound to ARA; AAX and LUNA get it only
    // when none of the three ARA signs above holds.
    return host.wrapperType == juce::AudioProcessor::wrapperType_AudioUnit
           || (host.isAax() && ! boundToAra) || (host.isLuna() && ! boundToAra);
}

void PluginEditor::closeFloatingPanels (MainComponent& editor)
{
    editor.closeUndoRedoHistory();

    juce::PopupMenu::dismissAllActiveMenus();
}

void PluginEditor::setMainComponent (MainComponent* newMainComponent, bool force)
{
    if (newMainComponent == nullptr || newMainComponent == mainComponent)
        return;

    // The replacement rule guards only an occupied window. An empty one accepts any editor, even
    // without force.
    if (mainComponent != nullptr)
    {
        if (! replacesShownTrack (force))
            return;

        // The shown pointer may name an editor the manager has already dropped, so registration is
        // checked before any call on it; otherwise it is only detached.
        if (MainComponentManager::isRegistered (mainComponent))
        {
            mainComponent->resetTransientState();
            closeFloatingPanels (*mainComponent);
        }

        // Gives the incoming editor the window's size before it receives the view state.
        // layoutChildren sets the final bounds later, leaving room for a menu bar.
        newMainComponent->setBounds (getLocalBounds());

        // The window's view travels with it, except between tracks of a host document's controller.
        if (MainComponentManager::isRegistered (mainComponent) && ! mainComponent->getSession().isAraMode())
            newMainComponent->restoreViewState (mainComponent->captureViewState());

        removeChildComponent (mainComponent);
    }

    mainComponent = newMainComponent;
    takeOverMainComponent();
    toolTip.mainComponent = newMainComponent;
    addAndMakeVisible (*newMainComponent);
    clearMessage();
    updateSwitcherButton();
    layoutChildren();

    // JUCE expects a component to be on screen when it asks for the keyboard focus.
    if (isShowing())
        grabKeyboardFocus();
}

void PluginEditor::takeOverMainComponent()
{
    if (mainComponent == nullptr)
        return;

    // The cast gives null for an editor without a parent or inside some other kind of component;
    // in both cases there is no window to empty.
    auto* other = dynamic_cast<PluginEditor*> (mainComponent->getParentComponent());

    if (other == nullptr || other == this)
        return;

    other->removeChildComponent (mainComponent);
    // Clearing the pointer first makes trackChooserOwner fall back to that window's first editor,
    // so the button below is decided for a window that is now empty.
    other->mainComponent = nullptr;
    other->toolTip.mainComponent = nullptr;
    other->message = movedMessage;
    other->trackSwitcherButton.setVisible (trackChooserHasRows (other->trackChooserOwner()));
    other->repaint();
}

void PluginEditor::mainComponentRemoved (MainComponent* leaving)
{
    if (leaving == nullptr || leaving != mainComponent)
        return;

    // The window is emptied before a successor is sought. With mainComponent still set,
    // setMainComponent without force would refuse the successor in hosts that do not replace the
    // shown track.
    removeChildComponent (leaving);
    mainComponent = nullptr;
    toolTip.mainComponent = nullptr;
    updateSwitcherButton();
    repaint();

    // The first editor can itself be the one leaving, and it must not be shown again even if the
    // manager still lists it.
    if (initialMainComponent != leaving && MainComponentManager::isRegistered (initialMainComponent))
    {
        setMainComponent (initialMainComponent, false);
        return;
    }

    if (replacementFor != nullptr)
        if (auto* replacement = replacementFor (leaving); replacement != nullptr && replacement != leaving)
            setMainComponent (replacement, false);
}

const ProjectIdentifier* PluginEditor::trackChooserOwner() const
{
    if (mainComponent != nullptr)
        return mainComponent->ownerId();

    // The first editor may be gone by now.
    if (MainComponentManager::isRegistered (initialMainComponent))
        return initialMainComponent->ownerId();

    return nullptr;
}

TrackChooser* PluginEditor::ownersTrackChooser() const
{
    return trackChooserFor (trackChooserOwner());
}

void PluginEditor::updateSwitcherButton()
{
    trackSwitcherButton.setVisible (mainComponent == nullptr && trackChooserHasRows (trackChooserOwner()));
}

bool PluginEditor::canShowTrackSwitcher() const
{
    if (mainComponent == nullptr)
        return true;

    // A drag on the track panel must not lose its target under the switcher.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        const auto* under = source.getComponentUnderMouse();
        if (source.isDragging() && under != nullptr && (under == mainComponent || mainComponent->isParentOf (under)))
            return false;
    }

    // An open message box of either kind keeps the switcher closed, so it cannot cover a question
    // the user has yet to answer.
    return mainComponent->getOpenMessageBoxes().empty() && mainComponent->getBlockingMessageBoxes().empty();
}

void PluginEditor::showTrackSwitcher (bool pinned)
{
    if (! canShowTrackSwitcher())
        return;

    if (auto* chooser = ownersTrackChooser())
        chooser->show (*this, pinned);
}

void PluginEditor::layoutChildren()
{
    if (mainComponent == nullptr)
        return;

    // In a window of 1000 by 600 the menu bar takes the top 20 pixels and the editor gets 1000 by
    // 580 below it.
    if (! usesBurgerMenu (*mainComponent))
    {
        menuBar.setBounds (0, 0, getWidth(), menuBarHeight);
        mainComponent->setBounds (0, menuBarHeight, getWidth(), getHeight() - menuBarHeight);
    }
    else
    {
        mainComponent->setBounds (getLocalBounds());
    }
}

void PluginEditor::applyResizeLimits()
{
    // JUCE also applies the limits to the current size, so a window opened from an editor of 600
    // by 300 grows to 800 by 360.
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);
}

void PluginEditor::resized()
{
    layoutChildren();
    trackSwitcherButton.setBounds (switcherButtonPosition, switcherButtonPosition, TrackChooserButton::size,
                                   TrackChooserButton::size);

    // The chooser belongs to the document key, not to this window, so it is laid out here only
    // while this window is the one showing it.
    if (auto* chooser = ownersTrackChooser(); chooser != nullptr && chooser->getWindow() == this)
        chooser->layoutInEditor();
}

//==============================================================================
void PluginEditor::paint (juce::Graphics& g)
{
    // Fixed colours: the empty window looks the same at every brightness.
    g.fillAll (juce::Colour (backgroundColour));

    if (message.isEmpty())
        return;

    constexpr int maximumLines = 5;
    g.setColour (juce::Colour (messageColour));
    g.setFont (PelinorFonts::arial (27.5f));
    g.drawFittedText (message, getLocalBounds(), juce::Justification::centred, maximumLines);
}

void PluginEditor::paintOverChildren (juce::Graphics& g)
{
    if (dropPosition.x != -1 && dropHighlighted)
        drawIndicator (g, dropPosition.x, dropPosition.y);
}

void PluginEditor::drawIndicator (juce::Graphics& g, int x, int y) const
{
    // A page of 34 by 46 pixels around the point. For (100, 100) it spans 83 to 117 across and 77
    // to 123 down, with the fold cutting the corner from (106, 77) to (117, 88.5).
    const auto left = (float) x - 17.0f, right = (float) x + 17.0f;
    const auto top = (float) y - 23.0f, bottom = (float) y + 23.0f;
    constexpr float fold = 11.0f, foldDrop = 11.5f;

    juce::Path outline;
    outline.startNewSubPath (left, top);
    outline.lineTo (right - fold, top);
    outline.lineTo (right, top + foldDrop);
    outline.lineTo (right, bottom);
    outline.lineTo (left, bottom);
    outline.closeSubPath();

    g.setColour (juce::Colour (Palette::grey14Alpha73));
    g.fillPath (outline);

    g.setGradientFill ({ juce::Colour (Palette::deepRed), 0.0f, (float) y - 25.0f, juce::Colour (Palette::deepBlue), 0.0f,
                         (float) y + 25.0f, false });
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    juce::Path corner;
    corner.addTriangle (right - fold, top, right, top + foldDrop, right - fold, top + foldDrop);
    g.fillPath (corner);
}

//==============================================================================
bool PluginEditor::keyPressed (const juce::KeyPress& key)
{
    const auto canShow = canShowTrackSwitcher();
    auto* chooser = ownersTrackChooser();

    if (chooser != nullptr && chooser->handleShortcutKey (*this, key, canShow))
        return true;

    if (key == juce::KeyPress::escapeKey)
    {
        if (chooser != nullptr)
            chooser->hide (nullptr);
        return true;
    }

    // The T press is reported as used although nothing opens here: keyStateChanged shows the
    // switcher from the key's held state. Other keys are passed on.
    return key.getKeyCode() == switcherKeyCode;
}

bool PluginEditor::keyStateChanged (bool)
{
    // Holding T shows an unpinned switcher and releasing it hides it again. One pinned by the
    // button stays open.
    if (keyDownTest() (switcherKeyCode))
        showTrackSwitcher (false);
    else if (auto* chooser = ownersTrackChooser(); chooser != nullptr && ! chooser->isPinned())
        chooser->hide (nullptr);

    return false;
}

bool PluginEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Escape closes a shown track switcher before it reaches the editor's pending edit.
    if (auto* chooser = ownersTrackChooser(); chooser != nullptr && chooser->isShown() && key == juce::KeyPress::escapeKey)
        return keyPressed (key);

    if (mainComponent != nullptr)
    {
        // Command shortcuts go before the editor's own keys, and the window gets what both
        // decline.
        if (auto* commands = mainComponent->getCommandManager();
            commands != nullptr && commands->getKeyMappings()->keyPressed (key, mainComponent))
            return true;

        if (mainComponent->keyPressed (key))
            return true;
    }

    return keyPressed (key);
}

bool PluginEditor::keyStateChanged (bool isKeyDown, juce::Component*)
{
    // The editor's answer is ignored, so a release it handles still reaches the window and can
    // hide the switcher.
    if (mainComponent != nullptr)
        mainComponent->keyStateChanged (isKeyDown);

    keyStateChanged (isKeyDown);
    return false;
}

void PluginEditor::setKeyDownTest (KeyDownTest test)
{
    keyDownTest() = test != nullptr ? std::move (test)
                                    : [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };
}

//==============================================================================
bool PluginEditor::isMidiFile (const juce::String& path)
{
    // Only the last extension counts: "Take.MID" passes and "take.mid.txt" does not. The unchecked
    // path avoids JUCE's complaint about paths that are not absolute.
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension().toLowerCase();
    return extension == ".mid" || extension == ".midi";
}

bool PluginEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (mainComponent == nullptr)
        return false;

    // One MIDI file among several is enough. The result is kept because paintOverChildren needs it
    // as well as a valid position.
    dropHighlighted = std::any_of (files.begin(), files.end(), isMidiFile);
    return dropHighlighted;
}

void PluginEditor::fileDragEnter (const juce::StringArray&, int x, int y)
{
    dropPosition = { x, y };
    repaint();
}

void PluginEditor::fileDragMove (const juce::StringArray& files, int x, int y)
{
    fileDragEnter (files, x, y);
}

void PluginEditor::fileDragExit (const juce::StringArray&)
{
    dropPosition = { -1, -1 };
    repaint();
}

void PluginEditor::filesDropped (const juce::StringArray& files, int, int)
{
    dropPosition = { -1, -1 };
    repaint();

    // The editor can leave between the drag check and the drop. From "a.wav", "b.mid" and
    // "c.midi", only "b.mid" is imported.
    if (mainComponent == nullptr)
        return;

    // The drop takes what the drag check offered: the extension in any letter case.
    if (const auto* first = std::find_if (files.begin(), files.end(), isMidiFile); first != files.end())
        mainComponent->importMidiReference (*first);
}

void PluginEditor::followMouseForTooltips()
{
    if (! isShowing())
        return;

    // Children count as part of the window here; otherwise tips would be suppressed over the
    // editor itself.
    const auto over = isMouseOver (true);
    toolTip.suppressed = ! over;

    if (! over)
        toolTip.hideTip();
}
