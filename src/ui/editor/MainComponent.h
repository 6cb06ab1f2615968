#pragma once

#include "analysis/PitchTrackEditor.h"
#include "analysis/ProcessingTarget.h"
#include "model/DocumentModel.h"
#include "model/DocumentOwner.h"
#include "model/EngineGeometry.h"
#include "model/HostTempoMap.h"
#include "model/HostObject.h"
#include "model/PendingAnalysis.h"
#include "model/PendingClipEntry.h"
#include "model/PitchTrackResult.h"
#include "model/ProcessingRegions.h"
#include "model/RenderLocks.h"
#include "model/RunMode.h"
#include "model/TimeRange.h"
#include "persistence/EditorStateValues.h"
#include "session/EditorMessage.h"
#include "resynthesis/RenderParameters.h"
#include "session/EditingSession.h"
#include "session/SessionView.h"
#include "ui/editor/InfoWindow.h"
#include "ui/editor/KeyStateSource.h"
#include "ui/trackpanel/TimeBar.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace ARA::PlugIn { class HostPlaybackController; }

namespace ara { class PlaybackController; }

class AraTrackServices;
class Clip;
class ControlBar;
class EditorTeardownObserver;
class ExportDialog;
class ExportTask;
class SourceData;
class FrequencyBar;
class HostEnvironment;
class NoteBar;
class OvertonePanel;
class OverviewPanel;
class ProjectIdentifier;
class TrackPanel;
class DocumentPanelServices;
class TrackPanelServices;
struct FrameRenderContext;
class HarmonizerPanel;
class HostContentServices;
class HostTrackServices;
class MidiReference;
class MidiReferenceServices;
class PlaybackRendererServices;
class PlaybackRingBuffer;
class ProjectIdentifier;
class PreviewRendering;
class RenderResources;
namespace juce { class AudioDeviceManager; }
class ProgressPanel;
class AboutPanel;
class SettingsPanel;
class ShortcutsPanel;
class SideBar;
class SidePanelServices;
class TrackRenderState;
class TransferRecorder;
struct ViewState;

/** The editor of one track (plug-ins) or one document (standalone): the view over the editing
    session it owns (getSession): the component, its commands, keys, layout and child views.

    Several subsystems define members of this class in their own folders; this file holds the
    members they share.

    Threads: changed on the message thread unless said otherwise. */
class MainComponent : public juce::Component,
                      public juce::MenuBarModel,
                      public juce::ApplicationCommandTarget,
                      public juce::FocusChangeListener,
                      public SessionView
{
    // Declared first: the session outlives every child view, which may reach it while it goes.
    EditingSession session;

public:
    using ScopedRenderLocks = ::ScopedRenderLocks;
    using DeferredMessage = EditingSession::DeferredMessage;

    /** What an editor belongs to, given at construction; nothing of it is owned. */
    struct Links
    {
        RunMode runMode = RunMode::unattached;
        HostTrackServices* pluginBase = nullptr;                // the plug-ins
        DocumentPanelServices* fileManagementPanel = nullptr;   // the standalone program
        double sampleRate = EngineGeometry::defaultSampleRate;
        juce::ApplicationCommandManager* commandManager = nullptr;   // null: bound later, if at all
        juce::PropertySet* settings = nullptr;                  // the stored view toggles; null reads none
    };

    /** An unattached editor (tests; the ARA track, which attaches its own after construction). */
    MainComponent();

    /** An editor of its run mode from the start: its views are built for that mode, its commands
        are bound, a plug-in's transport follows the host, and the side bar and overview come up
        as the settings last left them. */
    explicit MainComponent (const Links& links);
    ~MainComponent() override;

    /** The headless side of the editor: document, render states, locks and I/O. */
    EditingSession& getSession() noexcept               { return session; }
    const EditingSession& getSession() const noexcept   { return session; }

    /** Message thread: the track panel takes the run mode's initial zoom and overlay buttons
        (src/ui/trackpanel/MainComponentTrackPanel.cpp). */
    void setRunMode (RunMode newMode);

    /** In ARA mode a deleted clip's panel refresh waits for the end of the host's edit cycle. */
    void refreshAfterDeletedClips();

    /** Asks for the asynchronous refresh of the editor's commands and menu items. */
    void commandStatusChanged() override;

    /** How many refreshes commandStatusChanged asked for; the menus reset nothing, they only follow. */
    int32_t getCommandStatusChangeCount() const noexcept { return commandStatusChanges.load(); }

    //==============================================================================
    // The editor state stream: the session's (src/session/EditingSessionStateStream.cpp) and the view's parts.

    /** The editor's track-switcher row: custom position, last use (ms), reference flag; -1, -1,
        false without a switcher row. Reading always consumes the three values. */
    static void writeTrackChooserRow (const ProjectIdentifier* owner, MainComponent* editor, juce::OutputStream& output);
    static void readTrackChooserRow (const ProjectIdentifier* owner, MainComponent* editor, juce::InputStream& input);

    /** The view settings that travel with the plug-in window to the next track
        (src/ui/sidepanels/MainComponentViewState.cpp). */
    ViewState captureViewState() const;
    void restoreViewState (const ViewState& state);

    // Views, layout and painting (MainComponentLayout.cpp). Message thread.

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    /** The least height of the side bar's content: more in the standalone program, more again for
        an ARA track and for an ARA track under AAX or in LUNA, whose side bars hold more rows. */
    int sideBarContentMinimumHeight() const;

    /** Height of the overview strip for the editor height, when it is shown. */
    static int overviewHeightFor (int editorHeight);

    /** Shows the side bar and the overview strip as "ShowSidebar" and "ShowOverview" say, through
        their buttons (which store the keys again); a key that is missing changes nothing. */
    void applyStoredViewToggles (juce::PropertySet& settings);

    /** Which views are shown: the side bar, the overview strip, and what fills the lower area
        (the overtone panel, else the harmony list, else nothing). Call resized after a change. */
    bool isSideBarShown() const noexcept             { return sideBarShown; }
    bool isOverviewShown() const noexcept            { return overviewShown; }
    bool isOvertonePanelShown() const noexcept       { return overtonePanelShown; }
    bool isHarmonizerPanelShown() const noexcept     { return harmonizerPanelShown; }
    void setSideBarShown (bool shown) noexcept         { sideBarShown = shown; }
    void setOverviewShown (bool shown) noexcept        { overviewShown = shown; }
    void setOvertonePanelShown (bool shown) noexcept   { overtonePanelShown = shown; }
    void setHarmonizerPanelShown (bool shown) noexcept { harmonizerPanelShown = shown; }

    /** The child views. The constructor builds them one after another, so a view that reaches its
        editor while it is built finds the later ones still null. */
    ControlBar* getControlBar() const noexcept           { return controlBar.get(); }
    TrackPanel* getTrackPanel() const noexcept           { return trackPanel.get(); }
    NoteBar* getNoteBar() const noexcept                 { return noteBar.get(); }
    OvertonePanel* getOvertonePanel() const noexcept     { return overtonePanel.get(); }
    OverviewPanel* getOverviewPanel() const noexcept     { return overviewPanel.get(); }
    SideBar* getSideBar() const noexcept                 { return sideBar.get(); }
    HarmonizerPanel* getHarmonizerPanel() const noexcept { return harmonizerPanel.get(); }
    TimeBar& getTimeBar() noexcept                       { return timeBar; }
    const TimeBar& getTimeBar() const noexcept           { return timeBar; }

    /** The viewports around the child views. */
    juce::Viewport& getTrackViewport() noexcept          { return trackViewport; }
    juce::Viewport& getNoteBarViewport() noexcept        { return noteBarViewport; }
    juce::Viewport& getTimeBarViewport() noexcept        { return timeBarViewport; }
    juce::Viewport& getOvertoneViewport() noexcept       { return overtoneViewport; }
    juce::Viewport& getFrequencyBarViewport() noexcept   { return frequencyBarViewport; }
    juce::Viewport& getSideBarViewport() noexcept        { return sideBarViewport; }
    juce::Viewport& getHarmonizerViewport() noexcept     { return harmonizerViewport; }

    /** The two areas of the vertical layout and the resizer between them. */
    const juce::Component& getUpperArea() const noexcept                          { return upperArea; }
    const juce::Component& getLowerArea() const noexcept                          { return lowerArea; }
    const juce::StretchableLayoutResizerBar* getLayoutResizer() const noexcept    { return layoutResizer.get(); }

    /** The "Keyboard Focus Grabbed" notice's fade, from 1 down; -1 while hidden. */
    float getFocusNoticeFade() const noexcept            { return focusNoticeFade; }

private:
    bool sideBarShown = false;
    bool overviewShown = false;
    bool overtonePanelShown = false;
    bool harmonizerPanelShown = false;

    std::unique_ptr<ControlBar> controlBar;
    std::unique_ptr<TrackPanel> trackPanel;

public:
    /** The panel as the editor's document operations call it (the panel itself unless a test put
        a recording wrapper in between; null puts the panel back). */
    TrackPanelServices* getTrackPanelServices() const noexcept;
    void setTrackPanelServices (TrackPanelServices* services) noexcept   { trackPanelServicesOverride = services; }

    /** The control bar's undo history panel: built with the views, closed (no reopen guard) when
        it is open (src/ui/sidepanels/MainComponentUndoHistory.cpp). */
    void createUndoRedoHistory();
    void closeUndoRedoHistory();

    /** An open history panel follows an Undo or Redo of one step. */
    void refreshUndoRedoHistory();

private:
    std::unique_ptr<NoteBar> noteBar;
    std::unique_ptr<OvertonePanel> overtonePanel;
    std::unique_ptr<FrequencyBar> frequencyBar;
    std::unique_ptr<OverviewPanel> overviewPanel;

    /** Above the resizer: note ruler, track panel and overview; below: harmony list, overtone
        panel and frequency ruler. */
    juce::Component upperArea, lowerArea;
    juce::StretchableLayoutManager verticalLayout;
    std::unique_ptr<juce::StretchableLayoutResizerBar> layoutResizer;

    juce::Viewport trackViewport, noteBarViewport, timeBarViewport, overtoneViewport, frequencyBarViewport,
                   sideBarViewport, harmonizerViewport;

    /** The "Keyboard Focus Grabbed" notice: its start (millisecond counter) and its fade, from 1
        down; -1 while hidden. */
    juce::uint32 focusNoticeStart = 0;
    float focusNoticeFade = -1.0f;

public:
    //==============================================================================
    // Commands, menus and the burger menu (src/ui/editor/MainComponentCommands.cpp). Message thread.

    /** Registers the editor's commands, then the side bar's once it is a command target, with the
        manager (null: a manager of the editor's own). In the plug-ins the editor becomes the
        manager's first target and its key mappings hear the editor's keys; in the standalone
        program the document panel chooses the target. Once, after the run mode is set. */
    void bindCommands (juce::ApplicationCommandManager* managerToUse);

    /** Lets go of the manager before the editor or the manager goes. */
    void unbindCommands();

    juce::ApplicationCommandManager* getCommandManager() const noexcept   { return commandManager; }

    ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** One step of the document history, unless a mouse button is down on the track panel. */
    void undoOneStep();
    void redoOneStep();

    /** The plug-ins' popup in place of a menu bar, opened at the control bar's burger button;
        command items run their command, the chosen item comes to burgerMenuResult. */
    void showBurgerMenu (ControlBar& bar);
    juce::PopupMenu buildBurgerMenu();
    void burgerMenuResult (int result);

    /** Opens the manual's web page in the user's browser; nothing is checked. */
    void openOnlineManual();
    juce::String manualAddress() const   { return EditingSession::webSite() + "/manual"; }

    /** Opens a web page in place of the system browser when set (tests). */
    void setWebPageOpener (std::function<void (const juce::URL&)> opener)   { openWebPage = std::move (opener); }

private:
    std::function<void (const juce::URL&)> openWebPage;

public:
    //==============================================================================
    // Keyboard (src/ui/editor/MainComponentKeyboard.cpp). Message thread.

    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void focusLost (FocusChangeType cause) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;

    /** Ends what a held N, R, M or S started once that key is up; also after a mouse release on
        the track panel, which may have hidden the key's release. */
    void checkReleasedKeys();

    /** Where held keys are asked whether they are still down. */
    KeyStateSource& getKeyState() noexcept   { return keyState; }

private:
    KeyStateSource keyState;

public:
    //==============================================================================
    // Keyboard focus (src/ui/editor/MainComponentFocus.cpp). Message thread.

    /** In the plug-ins, with "Keyboard Focus On Mouse Enter" on, the mouse entering the editor (or
        any of its views) takes the keyboard focus from the host and shows the notice; never from
        the window around the editor or a control beside it. */
    void mouseEnter (const juce::MouseEvent& e) override;

    /** The focus left the editor: what the held N, R, M and S keys started ends. */
    void globalFocusChanged (juce::Component* focused) override;

    /** Shows "Keyboard Focus Grabbed" from the millisecond counter's time. */
    void startFocusNotice (juce::uint32 nowMilliseconds);

    //==============================================================================
    // Periodic update (MainComponentPeriodicUpdate.cpp). Message thread; the audio side writes the
    // atomics without locks, and a value one tick old only delays the display by a tick.

    /** One tick of the manager's timer: play head, level meter and transport buttons follow the
        transport or the host; deferred messages appear once the editor shows. */
    void periodicUpdate();

    /** The same at the given high-resolution tick count and millisecond counter. */
    void periodicUpdateAt (int64_t nowTicks, juce::uint32 nowMilliseconds);

    /** Hands the host's tempo and time signature to the side bar when they changed since the last
        look (src/ui/sidepanels/MainComponentSideBar.cpp). */
    void followHostTempo();

    /** Logic and GarageBand may stop without a final block: the play button goes off once the host
        position stood still for a while. playState stays as it is. */
    void checkPlayIndicatorTimeout (int64_t nowTicks);

    /** The host's play position as the editor last saw it, and when it last changed (ticks, -1
        before the first change). */
    float getHostPlayPosition() const noexcept        { return hostPlayPosition; }
    int64_t getLastHostPositionTime() const noexcept  { return lastHostPositionTime; }

private:
    float hostPlayPosition = 0.0f;
    int64_t lastHostPositionTime = -1;                  // ticks, -1 before the first change

    float lastHostPositionShown = 0.0f;
    bool deferredMessagesShown = false;

    std::vector<DeferredMessage> shownDeferredMessages;

public:
    /** The deferred messages shown so far, in order. */
    const std::vector<DeferredMessage>& getShownDeferredMessages() const noexcept   { return shownDeferredMessages; }

    /** Shows one deferred message in place of showDeferredMessageBox when set (tests). A blocking
        box runs a modal loop, in which the manager's timer fires again. */
    void setDeferredMessageDisplay (std::function<void (DeferredMessage)> display)   { showDeferredMessage = std::move (display); }

private:
    std::function<void (DeferredMessage)> showDeferredMessage;

public:
    /** Whether the editor counts as on screen for the deferred messages (isShowing, or set by tests
        of a headless editor). */
    bool isShowingForMessages() const;
    void setTreatAsShowing (bool showing) noexcept   { treatAsShowing = showing; }

private:
    bool treatAsShowing = false;

public:
    /** The host the editor runs in, read once at construction. */
    const HostEnvironment& getHostEnvironment() const noexcept   { return *hostEnvironment; }

    //==============================================================================
    // Editors of one document (MainComponentLinks.cpp). Message thread unless said otherwise.

    const ProjectIdentifier* ownerId() const noexcept;

    /** ownerKey changed: the side bar moves to the new key's project properties and the track
        panel takes the group's length (src/ui/sidepanels/MainComponentSideBar.cpp). */
    void ownerKeyChanged();

    /** An ARA track's other sequence tracks in its document controller's order; otherwise the
        other registered editors of the same kind (ARA track or not) with the same key, in
        registration order; empty in the standalone program. */
    std::vector<MainComponent*> otherTracks() const;

    /** The ARA track when it belongs to an ARA document, or null. */
    HostTrackServices* documentTrack() const noexcept;

    /** The host's side of the track the editor sits on: its ARA track, else its plug-in object; null
        for neither. */
    HostTrackServices* hostTrack() const noexcept   { return araTrack != nullptr ? araTrack : pluginBase; }

    /** Drops what the track panel cached of the other editor and repaints it. */
    void forgetOtherInstance (MainComponent* other);

    /** Tells the other editors and repaints the track panel; any thread (posts itself, and the
        posted work is skipped when the editor is gone by then). */
    void notifyAndRepaint();

    /** Refreshes the track switcher of the track panel; any thread, posted like notifyAndRepaint. */
    void repaintTrackPanelAsync();

    //==============================================================================
    // Message boxes (src/ui/editor/MainComponentMessageBoxes.cpp). Message thread.

    /** Opens a box of the kind over the editor. Blocking (runModalLoop): returns the box's result
        and chosen path once it closed, with every command disabled meanwhile. Otherwise returns
        0 and an empty path at once, the editor keeps the box in openMessageBoxes, and the result
        reaches the callback (which may be null). */
    InfoWindowResult showInfoWindow (int type, const juce::String& title, const juce::String& message,
                                     bool runModalLoop, InfoWindow::ResultCallback callback = nullptr);

    /** Ends the box's modal state with the result, takes it off the editor and deletes it when it
        was shown asynchronously (showInfoWindow deletes a blocking one). */
    void removeInfoWindow (InfoWindow* box, int result);

    /** Centres every box on the editor again (after a resize). */
    void centreMessageBoxes();

    /** Ends every box's modal state with 0 and takes it off the editor, without callbacks; the
        asynchronous ones are deleted. The editor's destruction does this. */
    void closeMessageBoxes();

    /** Set while a blocking box or one of the editor's dialogs is open: every command reports itself disabled. */
    bool isModalPanelShown() const noexcept   { return modalPanelShown; }

    /** The boxes shown asynchronously, in the order they opened, and those whose blocking loop
        runs, innermost last. */
    const std::vector<std::unique_ptr<InfoWindow>>& getOpenMessageBoxes() const noexcept   { return openMessageBoxes; }
    const std::vector<InfoWindow*>& getBlockingMessageBoxes() const noexcept               { return blockingMessageBoxes; }

private:
    bool modalPanelShown = false;

    /** The boxes shown asynchronously, in the order they opened, owned. The editor's destruction
        ends their modal state with 0 and deletes them without calling their callbacks, so that a
        blocking loop started from one returns instead of running on over a gone editor. */
    std::vector<std::unique_ptr<InfoWindow>> openMessageBoxes;

    /** The boxes whose blocking loop runs, innermost last; showInfoWindow owns them. The editor's
        destruction ends their loops with 0 as well. */
    std::vector<InfoWindow*> blockingMessageBoxes;

public:
    /** Shows a deferred message through the project loader's own message or missing-file dialog. */
    void showDeferredMessageBox (DeferredMessage message);

    // Parked ARA track states (src/ui/editor/MainComponentAraTracks.cpp). Message thread.

    /** Gives the editor state parked under the track key to the editor's session, which reads it
        (and, for an ARA track, the view the track-switcher row after it); the block goes whether
        or not it could be read. */
    static void restoreParkedState (int32_t trackKey, MainComponent* editor);

    /** Told of every teardown step. */
    void setTeardownObserver (EditorTeardownObserver* observer) noexcept   { teardownObserver = observer; }

private:
    EditorTeardownObserver* teardownObserver = nullptr;

public:
    //==============================================================================
    // Editor-level model operations (MainComponentEditing.cpp). Message thread.

    /** Undoes or redoes count steps; focus and clip overlaps only for the last, then one refresh. */
    void undo (int32_t count);
    void redo (int32_t count);

    /** Pushes the clip's times into its render state under the render locks, refreshes the track
        panel and reassigns the engine lanes. */
    void setClipRange (int32_t clipId);

    /** The host changed a playback region: its clip and render state follow, or its pending entry
        when it has no clip yet. */
    void updateClipFromHost (HostObject hostRegion, double start, double end, double sourceStart, double sourceEnd,
                             double stretch, bool fadeIn, bool fadeOut, const juce::String& name);

    /** Repaints the views of the other editors (ARA: every track of the document). */
    void refreshOtherInstances();

    /** Tells the other editors of the document to refresh their track lists. */
    void notifyOtherInstances() override;

    /** How often the two calls above ran (the editor registry follows them). */
    int32_t getOtherInstanceRefreshCount() const noexcept { return otherInstanceRefreshes; }
    int32_t getOtherInstanceNoticeCount() const noexcept  { return otherInstanceNotices; }

    //==============================================================================
    // The analysis overlay (MainComponentIntake.cpp). Message thread.

    /** The side panels' side of the editor; null until side panels are attached. */
    void setSidePanelServices (SidePanelServices* services) noexcept   { sidePanelServices = services; }

private:
    SidePanelServices* sidePanelServices = nullptr;

public:
    /** The analysis overlay as last shown: title, text and progress (-1 indeterminate). */
    struct AnalysisOverlayState
    {
        bool shown = false;
        juce::String title, text;
        std::atomic<double> progress { -1.0 };
    };
private:
    AnalysisOverlayState analysisOverlay;

    std::unique_ptr<juce::Component> analysisInputBlocker;   // covers the editor while the overlay shows
    std::unique_ptr<ProgressPanel> analysisProgressPanel;

public:
    /** The analysis overlay's input blocker and progress panel while it shows, else null. */
    juce::Component* getAnalysisInputBlocker() const noexcept   { return analysisInputBlocker.get(); }
    ProgressPanel* getAnalysisProgressPanel() const noexcept    { return analysisProgressPanel.get(); }

    //==============================================================================
    // Messages and file questions (src/ui/editor/MainComponentMessages.cpp). Message thread.

    /** Every message box of the editor goes through here: a blocking one returns its result
        (EditorMessage's table) and, after "Set Path", the chosen path; one that does not wait
        returns 0 and answers through its callback, never after the editor is gone. */
    int showMessage (const EditorMessage& message, juce::String* chosenPath = nullptr) override;

    /** A chosen file or folder, or no file when the user cancelled or chose nothing. */
    juce::File askForFile (const FileQuestion& question);

    /** Stand-ins for the message box and the file chooser (tests, drivers); null: the editor's
        own message box and the framework's file chooser. */
    using MessageHandler = std::function<int (const EditorMessage&, juce::String& chosenPath)>;
    using FileQuestionHandler = std::function<juce::File (const FileQuestion&)>;
    void setMessageHandler (MessageHandler handler)                  { messageHandler = std::move (handler); }
    void setFileQuestionHandler (FileQuestionHandler handler)        { fileQuestionHandler = std::move (handler); }
    const MessageHandler& getMessageHandler() const noexcept         { return messageHandler; }

private:
    MessageHandler messageHandler;
    FileQuestionHandler fileQuestionHandler;

    /** Where the answers of the message boxes shown by showMessage without waiting go, per box. */
    std::map<const InfoWindow*, std::function<void (int result, const juce::String& chosenPath)>> messageAnswers;
    static void answerMessage (int result, MainComponent* owner, InfoWindow* box);

public:
    //==============================================================================
    // Project files: the choosers and the opening (src/ui/editor/MainComponentProject.cpp). Message thread.

    /** Save: to the current project path, or as Save As when there is none. True once the file is
        written; false when the user cancelled or the write failed. */
    bool saveProject();

    /** Save As: asks for a ".vpf" file, starting on the current project path or else the main
        audio path with ".vpf"; false when cancelled (or nothing chosen) or the write failed. */
    bool showSaveProjectDialog();

    /** Opens a project file (extension exactly ".vpf") or an audio file into this editor. A damaged
        or newer project leaves the document as it was and fails with its message; an audio file
        becomes a new source through the analysis queue (addToDocument: into the current document). */
    bool openProjectFile (const juce::String& path, bool addToDocument);

    /** The file name of the current project path, else of the main audio path, else empty. */
    juce::String lastProjectPath() const;

    /** "Could not read audio file..." with the file's name and why it could not be used. */
    static juce::String unreadableAudioFileText (const juce::String& path, const juce::String& reason);

    /** Reconnects parked renderers whose files reappeared and, while files are still missing,
        shows the Retry / Discard / Set Path question; its answer comes to relinkPathCallback. */
    void showMissingTransferFilesDialog();
    void relinkPathCallback (int result, const juce::String& chosenFolder);

    /** Gives each parked renderer of an entry not in stillMissing a reader on the entry's path and
        brings its clip back; an entry whose file cannot be opened stays missing. */
    void relinkSourcePaths (std::vector<std::pair<int32_t, juce::String>>& entries, const std::set<int32_t>& stillMissing);

    //==============================================================================
    // Missing source files and the close prompt (src/ui/editor/MainComponentSources.cpp). Message thread.

    /** The ids of entries whose files are missing: a path with "/" (another system's), or one
        that does not exist here; entries with empty paths are skipped. */
    static std::set<int32_t> findMissingSourceFiles (const std::vector<std::pair<int32_t, juce::String>>& entries);

    /** The file-name part of a path of either system. */
    static juce::String missingFileMessage (const juce::String& path);

    /** Opens the main audio file; with ask, asks for its new place until it opens or the user
        cancels; with attach, gives it to the renderers that have no audio. */
    std::unique_ptr<juce::AudioFormatReader> reopenMissingSource (bool ask, bool attach);

    /** Standalone: waits for a running export, then asks whether to save a modified document.
        True when the document stays open (Cancel, or "Yes" with a save that was cancelled or failed). */
    bool closeWithSavePrompt();

    /** Selects the document's tab before the close prompt; set by the document tabs. */
    void setDocumentTabSelector (std::function<void()> selector)   { selectDocumentTab = std::move (selector); }

private:
    std::function<void()> selectDocumentTab;

public:
    //==============================================================================
    // Audio export: the chooser (src/ui/editor/MainComponentExportDialog.cpp). Message thread.

    /** Stops playback, asks for the target ("Export..." chooser) and starts exportAudioTo. */
    void startAudioExport (const juce::String& format, double sampleRate, int bitsPerSample, int numChannels,
                           bool includeBackground, bool cycleOnly);

    //==============================================================================
    // MIDI export: the chooser and the side bar's signature (src/ui/editor/MainComponentExportDialog.cpp).

    /** Stops playback, asks for the ".mid" file ("Midi Export...") and writes it. */
    void exportMidi();

    /** Writes the notes of every clip with the document's tempo and the beat grid's signature
        through a temporary file beside the target; the note count, or -1 with the reason. */
    int exportMidiTo (const juce::File& target, juce::String& error);

    //==============================================================================
    // The export dialog (src/ui/editor/MainComponentExportDialog.cpp). Message thread.

    /** Opens the export dialog; nothing while it is open or an export runs. */
    void showExportDialog();

    /** Closes a modal panel of the editor; the panel and its choices stay. */
    void closeModalPanel (juce::Component& panel);

    /** The dialog, built on first use and kept. */
    ExportDialog& getExportDialog();

private:
    std::unique_ptr<ExportDialog> exportDialog;

public:
    // SessionView: the export's progress panel and the standalone window's modified mark
    // (src/ui/editor/MainComponentExportDialog.cpp, MainComponentModified.cpp).
    void showExportProgress (std::atomic<double>& progress) override;
    void hideExportProgress() override;
    void modifiedChanged() override;

    // SessionView: the widgets' parts of the state stream and the views around a read
    // (src/ui/sidepanels/MainComponentSideBar.cpp).
    VoiceStateValues captureVoiceState() const override;
    void applyVoiceState (const VoiceStateValues& values) override;
    void applyHarmonyVoices (const RenderParameters::VoiceSettingsList& voices) override;
    void documentWillBeReplaced() override;
    void documentReplaced() override;
    void trackDataCollected() override;
    void processingRegionsChanged() override;
    void transferFilesMissing() override;   // src/ui/editor/MainComponentProject.cpp
    void clipTimesChanged() override;        // src/ui/editor/MainComponentEditing.cpp
    void hostSourceWillBeRemoved() override; // src/ui/editor/MainComponentAraTracks.cpp
    void readTrackEntry (juce::InputStream& input) override;   // src/ui/editor/MainComponentAraTracks.cpp
    void clipWillBeDeleted() override;
    void clipDeleted() override;

    // SessionView: the analysis intake and the document reset (src/ui/editor/MainComponentIntake.cpp).
    void showAnalysisProgress (const juce::String& title, const juce::String& text, double progress,
                               bool takeFocus) override;
    void hideAnalysisProgress() override;
    bool isOnScreen() const override;
    float referenceFrequencyEntered() const override;
    void sourcesChanged() override;
    void documentTempoChanged() override;
    void sourceDataLoaded() override;
    void scalesDetected (const std::vector<ScaleCandidate>& scales, bool applyScale) override;
    void historyWillChange() override;
    void pendingClipApplied (bool keepScroll, bool scroll) override;
    void pendingClipsApplied (std::optional<double> earliestStart, bool suppressScroll) override;
    void pitchTrackingApplied() override;
    void documentWillBeReset() override;
    void clipsReset() override;

private:
    std::unique_ptr<ProgressPanel> exportProgressPanel;

public:
    //==============================================================================
    // Processing regions that note deletion and transfers keep in step
    // (src/ui/editor/MainComponentProcessingRegions.cpp).

    /** Joins working regions that overlap or touch and sorts them by start; commits nothing. */
    void mergeProcessingRegions();

    //==============================================================================
    // Links to what the editor belongs to; the run mode says which one it has. The document panel
    // and the plug-in object come with the Links at construction.

    HostTrackServices* getPluginBase() const noexcept                { return pluginBase; }
    HostTrackServices* getAraTrack() const noexcept                  { return araTrack; }
    void setAraTrack (HostTrackServices* track) noexcept             { araTrack = track; }

private:
    DocumentPanelServices* fileManagementPanel = nullptr; // only in the standalone program
    HostTrackServices* pluginBase = nullptr;              // the plug-in object the editor belongs to
    HostTrackServices* araTrack = nullptr;                // set by the plug-in core after construction

private:
    // The editor's own manager (ARA tracks have no plug-in base to own one) outlives the model too.
    std::unique_ptr<juce::ApplicationCommandManager> ownCommandManager;
    juce::ApplicationCommandManager* commandManager = nullptr;
    void endHeldKeys();
    void releaseHeldKeysUnlessFocused();

public:
    // Lock order when they nest: renderLockB, renderLockA (RenderLocks), then processingRegions' own lock.

    //==============================================================================
    // MIDI reference import (src/ui/sidepanels/MainComponentSideBar.cpp). Message thread.

    /** Reads the file as the editor's reference and marks the editor modified; a file that cannot
        be read keeps the current reference (and "Could not read the midi file..." is shown
        asynchronously). Answers whether the file could be read. */
    bool importMidiReference (const juce::String& path);

    /** The side bar's reference controls follow a newly read reference (MainComponentSideBar.cpp). */
    void midiReferenceInstalled();

    //==============================================================================
    // Transfer recording without ARA: the hand-over (src/ui/editor/MainComponentPeriodicUpdate.cpp).

    /** Periodic update: once a recording is closed, its tempo points go into the host tempo map
        and its file is opened into the document (analysed like any other source); a file that
        could not be written, or samples the disk did not take in time, are reported. */
    void handOverFinishedTransfer();

    //==============================================================================

private:
    /** The widgets' side of the render parameters; set by the constructor, never null. */
    std::unique_ptr<SideBar> sideBar;
    std::unique_ptr<HarmonizerPanel> harmonizerPanel;

public:
    //==============================================================================
    // Transport and track render control (defined in src/ui/editor/MainComponentTransport.cpp).
    // Message thread unless said otherwise.

    /** Standalone device callback: clears the requested part and fills it. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info);

    /** 1 starts playback (preview ends, rendering runs), anything else stops it. Any thread. */
    void setScrubState (int state);

    /** Space and the play button; false where the editor cannot steer the host. */
    bool togglePlayback();

    /** Backspace and the stop button; false in a plain plug-in. */
    bool stopPlayback();

    /** The ruler's pending position: moves every track there. */
    void setPlayPositionFromRatio (float seconds, bool fadeOut, bool toHost, bool updateDisplay);

    /** The rewind button: the bar line before the play position. */
    void rewindToPreviousGridPosition();

    /** The forward button: the next bar line after the play position, within the document; an
        ARA host is asked to move, a plain plug-in's host owns its transport. */
    void jumpToNearestGridPoint();

    /** The host selected an ARA playback region: with "Scroll To DAW Clip Selection" on, the track
        panel puts the region's clip at its left edge and brings it to the front. */
    void scrollToHostSelection (HostObject region);

    /** Shows the position at once, before the ARA host answers, and asks the host to move there. */
    void requestHostPlaybackPosition (float seconds);

    /** Asks the ARA host to start or stop its transport (nothing without one). */
    void requestHostTransport (bool start);

    /** The host that cannot serve some of the editor's functions ("GarageBand", "Logic Pro
        without ARA"); empty everywhere else. */
    juce::String hostLimitationName() const;

    /** Block callback without ARA: the host's block size, rate and channel layout. Audio thread. */
    void setHostPosition (int blockSize, double sampleRate, bool stereo);

    /** A plug-in object took the editor: transport follows the host. */
    void onPluginBaseAttached();

    /** Drags a processing-region edge (clamped to the document, regions at least 0.1 s); final
        commits it as one undo step. An index the working list does not hold does nothing. */
    void moveProcessingRegionEdge (int index, bool isStart, float seconds, bool final);

    /** The "Host Transfer" switch: arms or ends the transfer recording. */
    void setHostTransferActive (bool on);

private:
    TimeBar timeBar { session.renderParameters };            // the cycle range

public:
    /** The time bar's marker request and cycle state reach the transport (src/ui/trackpanel/MainComponentTimeBar.cpp). */
    void timeBarChanged();

    //==============================================================================
    // Preview sound (src/ui/editor/MainComponentPreview.cpp).

    /** Stops the preview: its thread writes one closing, faded frame and ends; it lets go of the
        track, clip and source, and the shared engines go back to the MainComponentManager when
        this editor's preview held them. Message thread; call it before anything the preview plays
        is removed. */
    void resetTransientState();

    /** The posted start of a preview the track panel scheduled (src/ui/editor/MainComponentPreview.cpp):
        plays the clip's frames startFrame to endFrame in a loop with the side bar's main voice,
        unless the transport plays or the clip, its source or its render state is gone. */
    void previewClipWithVoiceSettings (int clipId, int startFrame, int endFrame);

    /** Gives the track panel the editor's preview start and range change. */
    void connectPreviewSound();

    //==============================================================================
    // Settings, shortcuts and about panels (src/ui/editor/MainComponentDialogs.cpp). Message thread.

    void showSettingsPanel();
    void showShortcutsPanel();
    void showAboutPanel();

    void closeSidePanel (juce::Component& panel) { closeModalPanel (panel); }

    /** Built on first use and kept; the shortcuts panel builds its rows then. */
    SettingsPanel& getSettingsPanel();
    ShortcutsPanel& getShortcutsPanel();
    AboutPanel& getAboutPanel();

    /** The settings the panels use: the process's settings file unless one is set here first. */
    void setDialogSettings (juce::PropertiesFile* file) noexcept   { dialogSettings = file; }
    juce::PropertiesFile& getDialogSettings() const;

    /** The standalone program's device manager; the settings panel's audio rows need it. */
    void setAudioDeviceManager (juce::AudioDeviceManager* deviceManager) noexcept   { audioDeviceManager = deviceManager; }

private:
    juce::PropertiesFile* dialogSettings = nullptr;
    juce::AudioDeviceManager* audioDeviceManager = nullptr;
    // Shared owners: the panel types stay incomplete here and in the editor's own source.
    std::shared_ptr<SettingsPanel> settingsPanel;
    std::shared_ptr<ShortcutsPanel> shortcutsPanel;
    std::shared_ptr<AboutPanel> aboutPanel;
    void showModalPanel (juce::Component& panel);

private:

    void createViews();
    void layOutLowerArea();
    void layOutUpperArea();
    void updateStandaloneTransport (int64_t nowTicks);
    void updatePluginTransport (int64_t nowTicks);
    void updateAraTransport (int64_t nowTicks);
    ARA::PlugIn::HostPlaybackController* hostPlaybackController() const;   // null without an ARA host's transport
    bool clipDeletedInAraMode = false;   // the panel refreshes when the host's edit cycle ends
    void updateHostPosition (float position, int64_t nowTicks);
    void updateTransferRecording();
    void showPlayPosition (float seconds);
    void updateFocusNotice (juce::uint32 nowMilliseconds);
    void showDeferredMessages();

    /** Tells the user once per rate that the host runs at a rate the renderer cannot play. */
    void reportUnsupportedOutputRate();
    double reportedUnsupportedRate = 0.0;   // message thread

    std::unique_ptr<const HostEnvironment> hostEnvironment;
    void repaintRegionViews();

    // Editor-level model operations.
    void stepThroughHistory (int32_t count, bool backwards);
    TrackPanelServices* trackPanelServicesOverride = nullptr;
    bool trackPanelStep (bool last, bool backwards);
    UndoFocus modelStep (bool last, bool backwards);
    void stepHarmonyVoice (const EditRecord& record, bool last, bool backwards);
    void stepMainParameter (const EditRecord& record, bool last, bool backwards);
    void stepClipChange (bool last, bool backwards, bool dropsPendingEdit);
    void stepProcessingRegion (const EditRecord& record, bool last, bool backwards);
    void refreshAfterTimingSteps();
    void updateViewOrderButton();
    int32_t otherInstanceRefreshes = 0;
    int32_t otherInstanceNotices = 0;

    // Analysis intake.
    void layOutAnalysisOverlay();

    std::atomic<int32_t> commandStatusChanges { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
