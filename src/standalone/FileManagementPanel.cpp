/*
 * Keeps the open documents and their tabs in two vectors where the same index means the same
 * document, and shows one document at a time. A new tab, a click on a tab and a document's own
 * request all reach selectDocument, which moves visibility, keyboard focus, commands and the menu
 * over to it. Dropped files, paths from outside and the open dialog all meet in openDocument. A
 * close first runs staysOpen, which waits for background work and prompts, and then
 * removeDocument, which detaches the document from tab, menu and engine before deleting it.
 */
#include "FileManagementPanel.h"

#include "MainWindow.h"
#include "StandaloneProcessor.h"
#include "model/EngineGeometry.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/FileTabButton.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>

namespace
{
    // The entries are lower case with their dot, because the lookups compare them exactly with an
    // extension that was lower-cased first.
    const juce::StringArray documentExtensions { ".aif", ".aiff", ".caf", ".m4a", ".wav", ".flac", ".ogg", ".mp3", ".vpf" };
    const juce::StringArray midiExtensions { ".mid", ".midi" };

    constexpr juce::uint32 backgroundTop = Palette::grey2D;
    constexpr juce::uint32 backgroundBottom = Palette::grey23;

    // The path is taken as text, so a relative one raises no assertion. The result keeps its dot
    // and is empty for a name without an extension.
    juce::String extensionOf (const juce::String& path)
    {
        return juce::File::createFileWithoutCheckingPath (path).getFileExtension();
    }

    /** The file-drop symbol: a ring with an arrow into it, centred on the point. */
    void drawDropIndicator (juce::Graphics& g, juce::Point<int> centre)
    {
        constexpr float radius = 36.0f;
        const auto c = centre.toFloat();
        g.setColour (juce::Colour (Palette::grey20AlphaC0));
        g.fillEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius);
        g.setColour (juce::Colour (Palette::greyF0));
        g.drawEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius, 3.0f);
        // The arrow runs from 21.6 pixels above the centre to 19.8 below it, so with a radius of
        // 36 both ends stay inside the ring.
        g.drawArrow ({ c.x, c.y - 0.6f * radius, c.x, c.y + 0.55f * radius }, 5.0f, 22.0f, 18.0f);
    }
}

FileManagementPanel::FileManagementPanel (StandaloneProcessor* processorToUse, juce::ApplicationCommandManager* commands,
                                          juce::MenuBarComponent* bar, juce::PropertySet* settingsToUse)
    : processor (processorToUse), commandManager (commands), menuBar (bar), settings (settingsToUse)
{
    // Must come before the restore, which cuts the list to the limit in force at that moment; the
    // class's own default is shorter than 25.
    recentFiles.setMaxNumberOfItems (maxRecentFiles);

    if (settings != nullptr && settings->containsKey (recentFilesKey))
        recentFiles.restoreFromString (settings->getValue (recentFilesKey));

    // No scroll bars are shown, but the last argument still lets the wheel scroll the strip
    // sideways when the tabs do not fit.
    tabViewport.setScrollBarsShown (false, false, false, true);
    // The strip is a member of the panel, so the viewport is told not to delete it.
    tabViewport.setViewedComponent (&tabStrip, false);
    tabViewport.setViewPositionProportionately (0.0, 0.5);
    addAndMakeVisible (tabViewport);

    if (commandManager != nullptr)
    {
        commandManager->registerAllCommandsForTarget (&menuModel);
        menuModel.setApplicationCommandManagerToWatch (commandManager);
    }

    setSize (initialWidth, initialHeight);
    setWantsKeyboardFocus (false);
    addDocumentTab();
    // setSize ran resized() while there was no document yet, and adding one does not change the
    // panel's size. Without this call the first document would have no bounds.
    resized();
}

FileManagementPanel::~FileManagementPanel()
{
    // In the program the engine has gone first (the window forgot it); a panel that still knows
    // its engine takes its documents out of the mix before they are deleted.
    if (processor != nullptr)
        for (auto& document : documents)
            processor->removeDocument (document.get());

    // The bar belongs to the window and the model to this panel, so a bar that is still known must
    // not keep a pointer to the model.
    if (menuBar != nullptr)
        menuBar->setModel (nullptr);

    menuModel.setApplicationCommandManagerToWatch (nullptr);

    // Cleared only while it is still this panel's model; a target that someone else has set since
    // then stays.
    if (commandManager != nullptr && commandManager->getFirstCommandTarget (0) == &menuModel)
        commandManager->setFirstCommandTarget (nullptr);

    // Each tab holds a plain pointer to its document, so the tabs go first. Left to the members'
    // own destruction, the documents would go first, being declared after the tabs.
    tabs.clear();
    documents.clear();

    if (BrightnessManager::isRegistered (this))
        BrightnessManager::unregisterComponent (this);
}

//==============================================================================
MainComponent* FileManagementPanel::addDocumentTab()
{
    auto document = std::make_unique<MainComponent> (MainComponent::Links {
        RunMode::standalone, nullptr, this, EngineGeometry::defaultSampleRate, commandManager, settings });
    // Handlers set earlier through setMessageHandlers reach later documents here; empty ones are
    // passed on as they are.
    document->setMessageHandler (messageHandler);
    document->setFileQuestionHandler (fileQuestionHandler);

    auto tab = std::make_unique<FileTabButton> (document.get(), juce::String());
    // The group lets only one tab be on at a time, and buttonClicked tells a tab from a close
    // button by this same number.
    tab->setRadioGroupId (tabRadioGroup);
    tab->setComponentID ("alwaysToolTip");
    tab->setClickingTogglesState (true);

    if (processor != nullptr)
    {
        processor->addDocument (document.get());
        // The settings panel's audio rows choose the program's device.
        document->setAudioDeviceManager (&processor->deviceManager);
    }

    tab->addListener (this);
    tab->closeButton.addListener (this);

    // The unique_ptr is moved into the vector below, so the lambda and the return value need the
    // plain pointer. The lambda is handed to the document it points to.
    auto* added = document.get();
    added->setDocumentTabSelector ([this, added] { selectDocument (added); });
    addAndMakeVisible (*document);
    tabStrip.addAndMakeVisible (*tab);
    documents.push_back (std::move (document));
    tabs.push_back (std::move (tab));

    // The notification runs buttonClicked and selectDocument before this call returns. Both look
    // through the two vectors, so the new pair must already be in them.
    tabs.back()->setToggleState (true, juce::sendNotificationSync);
    return added;
}

void FileManagementPanel::openFile (const juce::String& path)
{
    if (isDocumentPath (path))
        openDocument (path);
}

bool FileManagementPanel::openDocument (const juce::String& path)
{
    MainComponent* target = nullptr;
    bool isNewTab = false;

    // Only a lone document without a project or audio path is reused; in every other case the file
    // gets a tab of its own.
    if (documents.size() == 1 && ! hasFile (*documents.front()))
    {
        target = documents.front().get();
    }
    else
    {
        updateTabNames();
        target = addDocumentTab();
        isNewTab = true;
        // The new document has no bounds yet. Going from one document to two also brings up the
        // tab strip and shortens the first document, from 600 to 576 pixels at the initial height.
        resized();
    }

    // A load starts from the beginning.
    target->getSession().playHeadPosition = 0;

    if (! target->openProjectFile (path, false))
    {
        // The load never closes its own document: a tab made for the file goes here, once.
        if (isNewTab && owns (target))
            closeDocument (target, false);

        updateTabNames();
        return false;
    }

    // Reached only after a successful load, so a path that failed never enters the recent files.
    addToRecentFiles (path);

    if (menuBar != nullptr)
        menuModel.menuItemsChanged();

    updateTabNames();
    return true;
}

void FileManagementPanel::showOpenDialog()
{
    juce::FileChooser chooser ("Open File...", juce::File(), openDialogPatterns);

    // A cancelled dialog answers false and changes nothing. The choice goes straight to
    // openDocument, without the extension check that openFile makes.
    if (chooser.browseForFileToOpen())
        openDocument (chooser.getResult().getFullPathName());
}

// Puts the path at the front by building the list anew: the path first, then the old entries in
// their order without that same path, so opening a file again moves it up instead of listing it
// twice.
void FileManagementPanel::addToRecentFiles (const juce::String& path)
{
    juce::StringArray entries;
    entries.add (path);

    for (int i = 0; i < recentFiles.getNumFiles(); ++i)
        if (const auto entry = recentFiles.getFile (i).getFullPathName(); entry != path)
            entries.add (entry);

    // With 25 old entries and a new path there are 26, and the one at index 25, the oldest, is
    // dropped. The lower bound of 1 keeps the new path whatever the limit is.
    entries.removeRange (std::max (1, maxRecentFiles), entries.size());
    recentFiles.restoreFromString (entries.joinIntoString ("\n"));

    // Stored in the same form, one path per line, that the constructor restores from.
    if (settings != nullptr)
        settings->setValue (recentFilesKey, entries.joinIntoString ("\n"));
}

void FileManagementPanel::updateTabNames()
{
    for (auto& tab : tabs)
    {
        tab->name = tab->document->lastProjectPath();
        // The tooltip falls back to the main audio path, so a document opened from an audio file
        // without a project still shows where it came from.
        tab->setTooltip (shownPath (*tab->document));
        tab->repaint();
    }
}

//==============================================================================
bool FileManagementPanel::closeDocument (MainComponent* document, bool quitWhenNoneLeft)
{
    // A pointer that is not in the list is only compared and never read, and answers false just as
    // a finished close does.
    if (! owns (document))
        return false;

    if (staysOpen (*document))
        return true;

    // Asked before the removal, which clears currentDocument and deletes the document; the pointer
    // must not be used after that.
    const bool wasSelected = currentDocument == document;
    removeDocument (document);

    // The last tab takes over when the shown document was closed. Closing one in the background
    // leaves the selection as it is.
    if (wasSelected && ! tabs.empty())
        tabs.back()->setToggleState (true, juce::sendNotificationSync);

    // openDocument passes false when it discards the tab of a failed load, so that such a close
    // can never end the program.
    if (quitWhenNoneLeft && documents.empty() && quitRequested != nullptr)
        quitRequested();

    // Falling from two documents to one hides the tab strip and gives the remaining document the
    // full height.
    resized();
    return false;
}

bool FileManagementPanel::staysOpen (MainComponent& document)
{
    // Bounded: a document whose work never ends stays open instead of hanging the program.
    for (int step = 0; backgroundBusy != nullptr && backgroundBusy (document); ++step)
    {
        // With the default of 2500 steps of 2 ms the wait lasts at least five seconds before the
        // document is kept open.
        if (step >= maxWaitSteps)
        {
            document.showMessage ({ EditorMessage::plain, "Error",
                                    "The document is still busy and cannot be closed yet. Please try again.", true, {} });
            return true;
        }

        juce::Thread::sleep (waitStepMs);
    }

    // Only a "Yes" that saved clears the flag.
    const bool wasModified = document.getSession().isModified();
    const bool staysOpen = document.closeWithSavePrompt();

    // Done while the document still exists, since both callers delete it as soon as this method
    // answers false.
    if (wasModified && ! document.getSession().isModified())
        noteSaved (document);

    return staysOpen;
}

bool FileManagementPanel::saveDocument (MainComponent& document, bool asAnother)
{
    const bool saved = asAnother ? document.showSaveProjectDialog() : document.saveProject();

    // A save that answers false leaves the recent files and the tab names untouched.
    if (saved)
        noteSaved (document);

    return saved;
}

void FileManagementPanel::noteSaved (const MainComponent& document)
{
    // The path is read after the save, so a save under another name records the new file.
    addToRecentFiles (document.getSession().currentProjectPath);
    updateTabNames();
}

void FileManagementPanel::setMessageHandlers (std::function<int (const EditorMessage&, juce::String& chosenPath)> messages,
                                              std::function<juce::File (const FileQuestion&)> fileQuestions)
{
    messageHandler = std::move (messages);
    fileQuestionHandler = std::move (fileQuestions);

    for (auto& document : documents)
    {
        document->setMessageHandler (messageHandler);
        document->setFileQuestionHandler (fileQuestionHandler);
    }
}

// Closes from the front and never asks the program to quit; that is left to the caller, which
// learns from the result whether everything went.
bool FileManagementPanel::closeAllDocuments()
{
    while (! documents.empty())
    {
        auto* first = documents.front().get();

        // The documents closed in earlier rounds are already gone and do not come back when a
        // later one stays open.
        if (staysOpen (*first))
            return false;

        // Another tab is selected when the shown document goes, so that a prompt cancelled in a
        // later round still leaves a document on screen.
        const bool wasSelected = currentDocument == first;
        removeDocument (first);

        if (wasSelected && ! tabs.empty())
            tabs.back()->setToggleState (true, juce::sendNotificationSync);
    }

    resized();
    return true;
}

// The document must be one of the panel's: closeDocument checks this and closeAllDocuments takes
// it from the list. It is deleted at the end, so everything that points to it has to let go
// before.
void FileManagementPanel::removeDocument (MainComponent* document)
{
    if (auto* tab = tabOf (document))
    {
        tabStrip.removeChildComponent (tab);
        tabs.erase (std::find_if (tabs.begin(), tabs.end(), [tab] (const auto& t) { return t.get() == tab; }));
    }

    // Without a current document the menu bar is emptied and the commands have no target.
    // Selecting another tab connects both again.
    if (currentDocument == document)
    {
        currentDocument = nullptr;

        if (menuBar != nullptr)
        {
            menuBar->setModel (nullptr);
            menuBar->repaint();
        }

        if (commandManager != nullptr)
        {
            commandManager->setFirstCommandTarget (nullptr);
            commandManager->commandStatusChanged();
        }
    }

    // The engine has to drop the document from its mix before the vector deletes it.
    if (processor != nullptr)
        processor->removeDocument (document);

    removeChildComponent (document);
    // Erasing the entry deletes the document; from here on the pointer is dangling.
    documents.erase (std::find_if (documents.begin(), documents.end(), [document] (const auto& d) { return d.get() == document; }));
    // The closed document may have been the only modified one, so the window's edited mark is
    // worked out again from those that remain.
    updateDocumentEdited();
}

bool FileManagementPanel::isAnyDocumentModified() const
{
    return std::any_of (documents.begin(), documents.end(), [] (const auto& d) { return d->getSession().isModified(); });
}

void FileManagementPanel::updateDocumentEdited()
{
    if (auto* window = dynamic_cast<CorvaneApplication::MainWindow*> (getTopLevelComponent()))
        window->setDocumentEdited (isAnyDocumentModified());
}

//==============================================================================
void FileManagementPanel::buttonClicked (juce::Button* button)
{
    if (button->getRadioGroupId() != tabRadioGroup)
    {
        // The button's click handling survives the deletion of its tab.
        if (auto* close = dynamic_cast<FileCloseButton*> (button))
            closeDocument (close->document, true);

        return;
    }

    // Switching one tab on makes its group switch the previous one off, and that one reports here
    // too. Only the tab that is now on may select.
    if (! button->getToggleState())
        return;

    if (auto* tab = dynamic_cast<FileTabButton*> (button))
        selectDocument (tab->document);
}

void FileManagementPanel::selectDocument (MainComponent* document)
{
    // A tab that is still off is only switched on here. Its notification comes back through
    // buttonClicked into this method, and that second call, finding the tab on, does the work
    // below.
    if (auto* tab = tabOf (document); tab != nullptr && ! tab->getToggleState())
    {
        tab->setToggleState (true, juce::sendNotificationSync);
        return;
    }

    for (auto& d : documents)
        d->setVisible (d.get() == document);

    // Keyboard focus can only be taken by a component that is on screen, which the first document
    // is not while the panel is being constructed.
    if (document->isShowing())
        document->grabKeyboardFocus();

    currentDocument = document;

    if (commandManager != nullptr)
    {
        commandManager->setFirstCommandTarget (&menuModel);
        commandManager->commandStatusChanged();
    }

    if (menuBar != nullptr)
    {
        // Set anew on every selection, because removeDocument takes the model off the bar.
        menuBar->setModel (&menuModel);
        menuModel.menuItemsChanged();
    }
}

void FileManagementPanel::resized()
{
    // Comes first because the auto-zoom below fits the pitch range to the height set here.
    layOutDocuments();

    // Documents whose "Resize Window" auto-zoom option is on fit their pitch range to the new height.
    for (const auto& document : documents)
        if (document->getTrackPanel() != nullptr)
            document->getTrackPanel()->autoZoomIfEnabled (TrackPanel::resizeWindowTrigger);
}

void FileManagementPanel::layOutDocuments()
{
    const auto count = static_cast<int> (documents.size());

    // A single document fills the whole panel and its tab is hidden with the viewport.
    if (count == 1)
    {
        documents.front()->setBounds (getLocalBounds());
        tabViewport.setVisible (false);
        return;
    }

    tabViewport.setVisible (true);

    // Relies on tabs and documents having the same length and order. The third tab, for example,
    // starts at 280 and ends at 420.
    for (int i = 0; i < count; ++i)
    {
        tabs[size_t (i)]->setBounds (tabWidth * i, 0, tabWidth, tabHeight);
        documents[size_t (i)]->setBounds (0, tabHeight, getWidth(), getHeight() - tabHeight);
    }

    // The strip may be wider than the viewport: at the initial width of 1000 seven tabs take 980
    // pixels and fit, while eight take 1120 and have to be scrolled.
    tabStrip.setBounds (0, 0, tabWidth * count, tabHeight);
    tabViewport.setBounds (0, 0, getWidth(), tabHeight);
}

void FileManagementPanel::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (BrightnessManager::scaled (juce::Colour (backgroundTop)), 0.0f, 0.0f,
                                             BrightnessManager::scaled (juce::Colour (backgroundBottom)), 0.0f,
                                             static_cast<float> (getHeight()), false));
    g.fillAll();
}

// Drawn over the children, since the documents cover the panel and would hide anything from
// paint().
void FileManagementPanel::paintOverChildren (juce::Graphics& g)
{
    // An x of -1 means that no drag is over the panel.
    if (dragPosition.x != -1 && dropIndicatorOn)
        drawDropIndicator (g, dragPosition);
}

//==============================================================================
bool FileManagementPanel::isInterestedInFileDrag (const juce::StringArray& dragged)
{
    // One usable file among those dragged is enough. The answer is kept because paintOverChildren
    // needs it during the drag.
    dropIndicatorOn = std::any_of (dragged.begin(), dragged.end(), [] (const juce::String& f) { return isDraggablePath (f); });
    return dropIndicatorOn;
}

void FileManagementPanel::fileDragEnter (const juce::StringArray& dragged, int x, int y)
{
    fileDragMove (dragged, x, y);
}

void FileManagementPanel::fileDragMove (const juce::StringArray&, int x, int y)
{
    dragPosition = { x, y };
    repaint();
}

void FileManagementPanel::fileDragExit (const juce::StringArray&)
{
    dragPosition = { -1, -1 };
    repaint();
}

void FileManagementPanel::filesDropped (const juce::StringArray& dropped, int, int)
{
    dragPosition = { -1, -1 };

    // openFile skips whatever is not a document type, so MIDI files pass through here without
    // effect.
    for (const auto& path : dropped)
        openFile (path);

    // Only exactly ".mid" or ".midi" is imported, and only the first such file.
    const auto midi = std::find_if (dropped.begin(), dropped.end(),
                                    [] (const juce::String& f) { return midiExtensions.contains (extensionOf (f), false); });

    if (midi == dropped.end())
        return;

    // Looked up after the documents were opened: when song.wav and song.mid are dropped together,
    // the MIDI goes into the document that the audio file was just loaded into.
    const auto visible = std::find_if (documents.begin(), documents.end(), [] (const auto& d) { return d->isVisible(); });

    if (visible != documents.end())
        (*visible)->importMidiReference (*midi);

    repaint();
}

//==============================================================================
bool FileManagementPanel::owns (const MainComponent* document) const
{
    return std::any_of (documents.begin(), documents.end(), [document] (const auto& d) { return d.get() == document; });
}

juce::Array<juce::File> FileManagementPanel::recentDocumentFiles() const
{
    juce::Array<juce::File> files;

    for (int i = 0; i < recentFiles.getNumFiles(); ++i)
        files.add (recentFiles.getFile (i));

    return files;
}

MainComponent* FileManagementPanel::documentOf (const juce::Component* documentEditor) const
{
    // The comparison is made on the base class pointer, so no cast is needed, and the caller gets
    // the panel's own typed pointer or null.
    for (const auto& document : documents)
        if (document.get() == documentEditor)
            return document.get();

    return nullptr;
}

bool FileManagementPanel::holdsDocument (const juce::Component* documentEditor) const
{
    return documentOf (documentEditor) != nullptr;
}

void FileManagementPanel::closeDocumentOf (juce::Component& documentEditor)
{
    // Closing the last document this way asks the program to quit, as its tab's close button does.
    if (auto* document = documentOf (&documentEditor))
        closeDocument (document, true);
}

void FileManagementPanel::saveDocumentOf (juce::Component& documentEditor, bool asAnother)
{
    if (auto* document = documentOf (&documentEditor))
        saveDocument (*document, asAnother);
}

void FileManagementPanel::requestQuit()
{
    if (quitRequested != nullptr)
        quitRequested();
}

bool FileManagementPanel::hasFile (const MainComponent& document)
{
    return shownPath (document).isNotEmpty();
}

juce::String FileManagementPanel::shownPath (const MainComponent& document)
{
    return document.getSession().currentProjectPath.isNotEmpty() ? document.getSession().currentProjectPath : document.getSession().stateValues.mainAudioPath;
}

// Null when the document has no tab, as for one that was already removed.
FileTabButton* FileManagementPanel::tabOf (const MainComponent* document) const
{
    const auto found = std::find_if (tabs.begin(), tabs.end(), [document] (const auto& t) { return t->document == document; });
    return found != tabs.end() ? found->get() : nullptr;
}

bool FileManagementPanel::isDocumentPath (const juce::String& path)
{
    // The match ignores case: "Take.WAV" gives ".wav" and is accepted, while a name without an
    // extension gives empty text and is not.
    return documentExtensions.contains (extensionOf (path).toLowerCase());
}

bool FileManagementPanel::isDraggablePath (const juce::String& path)
{
    const auto extension = extensionOf (path).toLowerCase();
    return documentExtensions.contains (extension) || midiExtensions.contains (extension);
}
