#pragma once

#include "platform/HostEnvironment.h"
#include "ui/editor/ToolTip.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/ToolTipLookAndFeel.h"
#include "ui/lookandfeel/WindowLookAndFeel.h"
#include "ui/lookandfeel/OverlayButtons.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class ARAEditorRenderer;
class ARAEditorView;
class MainComponent;
class ProjectIdentifier;
class TrackChooser;

/** The plug-in window that the host embeds: it shows one track's editor (a MainComponent it never
    owns), can switch to another track's editor, and takes an editor over from another window,
    which is then left empty with "Track moved to other window". Around the editor it keeps the
    track-switcher button, the tooltip window, the menu bar of editors without the burger menu,
    the MIDI file drop and the first stage of key handling. Message thread only. */
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::AudioProcessorEditorARAExtension,
                     public juce::KeyListener,
                     public juce::FileDragAndDropTarget
{
public:
    /** Any of the last three may be null. */
    PluginEditor (juce::AudioProcessor* processor, MainComponent* mainComponent, ARAEditorView* editorView,
                  ARAEditorRenderer* editorRenderer);
    ~PluginEditor() override;

    /** Shows another track's editor. An editor already shown is replaced only with force, or where
        the host swaps the view itself (embedded ARA view, AAX, LUNA, Digital Performer). */
    void setMainComponent (MainComponent* newMainComponent, bool force);

    /** Takes the shown editor away from any other window that shows it. */
    void takeOverMainComponent();

    /** The window stops showing the editor (it is going); it returns to its first editor while
        that is still registered, else to what replacementFor offers. The manager calls it. */
    void mainComponentRemoved (MainComponent* leaving);

    /** Where a window goes when its shown editor leaves and its first editor is gone: set by the
        ARA binding (the document's editor-only track when the document does not own the leaving
        editor). Null, or a null answer: the window stays empty and offers its track switcher. */
    std::function<MainComponent* (MainComponent* leaving)> replacementFor;

    void showTrackSwitcher (bool pinned);
    bool canShowTrackSwitcher() const;
    void updateSwitcherButton();
    void clearMessage()   { message.clear(); repaint(); }
    void layoutChildren();
    void applyResizeLimits();

    /** The document symbol under a MIDI file dragged over the window, centred on (x, y). */
    void drawIndicator (juce::Graphics& g, int x, int y) const;

    /** The key of the window's track switcher: the shown or first editor's document key. */
    const ProjectIdentifier* trackChooserOwner() const;
    TrackChooser* ownersTrackChooser() const;

    /** The AAX window shows tips only while the mouse is over it; the manager's tick calls this. */
    void followMouseForTooltips();

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Whether a key is down at this moment (the switcher follows the T key's state); tests
        replace it, null restores the system's. */
    using KeyDownTest = std::function<bool (int keyCode)>;
    static void setKeyDownTest (KeyDownTest test);

    /** Whether a path names a MIDI file: ".mid" or ".midi" in any letter case. */
    static bool isMidiFile (const juce::String& path);

    static constexpr int minimumWidth = 800;
    static constexpr int minimumHeight = 360;
    static constexpr int maximumSize = 20000;
    static constexpr int menuBarHeight = 20;
    static constexpr const char* movedMessage = "Track moved to other window";
    static constexpr juce::uint32 backgroundColour = Palette::grey2E;
    static constexpr juce::uint32 messageColour = Palette::greyC8;

    //==============================================================================
    WindowLookAndFeel windowLookAndFeel;
    ToolTipLookAndFeel toolTipLookAndFeel;
    juce::MenuBarComponent menuBar;
    juce::AudioProcessor* const processor;
    MainComponent* mainComponent = nullptr;
    MainComponent* const initialMainComponent;
    ARAEditorView* editorView = nullptr;
    ARAEditorRenderer* const editorRenderer;
    TrackChooserButton trackSwitcherButton;
    ToolTip toolTip { this, nullptr };
    juce::Point<int> dropPosition { -1, -1 };
    bool dropHighlighted = false;
    juce::String message;

    /** The processor's view-embedding flag as the ARA binding reports it: the host embeds the
        editor view in its own interface and chooses the shown track itself. */
    bool viewEmbeddedInHost = false;

private:
    void closeFloatingPanels (MainComponent& editor);
    bool replacesShownTrack (bool force) const;
    bool usesResizerCorner() const;

    const HostEnvironment host = HostEnvironment::current();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
