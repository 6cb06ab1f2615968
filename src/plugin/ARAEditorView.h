#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ARADocumentController;
class MainComponent;
class PluginEditor;

/** The editor-view role: the plug-in window follows the host's selection. A selected region, or
    the last of the selected sequences, switches the window to its sequence's track; the selection
    then scrolls that editor to the region (or, with one sequence and a time range, to the region
    the range covers) and, where the host asks for it, zooms to the range. The host's calls run
    under the model call lock. */
class ARAEditorView : public juce::ARAEditorView
{
public:
    explicit ARAEditorView (ARADocumentController& controller);

    /** The window that serves the view; it sets itself when it is made and is gone with it. */
    void setEditor (PluginEditor* window);
    PluginEditor* getEditor() const noexcept;

    /** Switches the window to the selected track. force is false for the window's own first
        look at the stored selection: an empty one then keeps the window's track under AAX. */
    void applyHostSelection (const ARA::PlugIn::ViewSelection& chosen, bool force);

    /** Shows the sequence's track in the window; under AAX not within 0.4 s of its last play-state
        change (the host moves its selection with the play position). */
    void showRegionSequence (ARA::PlugIn::RegionSequence* sequence);

    /** Scrolls (and maybe zooms) the shown editor to the selection. */
    void applySelection (const ARA::PlugIn::ViewSelection& chosen);

    /** The region that a sequence's time range covers: the first whose overlap with the range over
        the span of both exceeds 0.95; null without one. */
    static ARA::PlugIn::PlaybackRegion* regionCoveredBy (const ARA::PlugIn::RegionSequence& sequence, const ARA::ARAContentTimeRange& range);

    /** Intersection over union of a region's playback range and a time range; 0 when either is empty. */
    static double overlapRatio (const ARA::PlugIn::PlaybackRegion& region, const ARA::ARAContentTimeRange& range);

    /** How an editor scrolls to the clip of a host region; null: the editor's own
        scrollToHostSelection. Tests replace it to record the scrolls. */
    using ScrollHandler = std::function<void (MainComponent& editor, ARA::PlugIn::PlaybackRegion& region)>;
    static ScrollHandler scrollHandler;

    /** The sequence the last host selection showed; a key only, never dereferenced. */
    static const ARA::PlugIn::RegionSequence* lastSelectedRegionSequence;

    static constexpr double coveringRatio = 0.95;
    static constexpr double playStateGuardSeconds = 0.4;

    void notifySelection (ARA::SizedStructPtr<ARA::ARAViewSelection> selection) noexcept override;
    void notifyHideRegionSequences (ARA::ARASize count, const ARA::ARARegionSequenceRef sequences[]) noexcept override;

protected:
    void doNotifySelection (const ARA::PlugIn::ViewSelection* chosen) noexcept override;

private:
    static juce::String selectionKey (const ARA::PlugIn::ViewSelection& chosen);
    bool withinPlayStateGuard (const MainComponent& editor) const;
    void scrollTo (MainComponent& editor, ARA::PlugIn::PlaybackRegion& region) const;

    ARADocumentController& owner;
    juce::Component::SafePointer<juce::Component> window;
    PluginEditor* editorWindow = nullptr;   // valid while window is
    juce::String lastSelectionKey;

    JUCE_DECLARE_NON_COPYABLE (ARAEditorView)
};
