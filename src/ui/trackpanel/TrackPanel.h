#pragma once

#include "model/DefaultTempo.h"
#include "model/HistoryEntry.h"
#include "model/Note.h"
#include "model/TimeRange.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/trackpanel/PreviewRange.h"
#include "ui/trackpanel/TrackPanelServices.h"
#include "ui/lookandfeel/CrossFaderLookAndFeel.h"
#include "ui/lookandfeel/LassoLookAndFeel.h"
#include "ui/lookandfeel/MagZoomSliderLookAndFeel.h"
#include "ui/lookandfeel/OverlayButtons.h"
#include "ui/lookandfeel/OvertoneMagSliderLookAndFeel.h"
#include "ui/lookandfeel/PopupMenuLookAndFeel.h"
#include "ui/lookandfeel/SideBarButtonLookAndFeel.h"
#include "ui/lookandfeel/VerticalZoomButton.h"
#include "ui/lookandfeel/ZoomSliderLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class AutoPitchCorrectPanel;
struct BeatGrid;
class Clip;
class DocumentModel;
class EditControlBar;
class HarmonizerControlBar;
class GlobalPropertiesFile;
class MainComponent;
class SourceData;

/** The scrolling piano roll of one editor: a component as large as the whole document at the
    current zoom, shown through the editor's viewport. Scrolling moves the panel; its overlay
    controls are laid out again on every move so that they stay fixed in the view.

    Time maps to x = seconds x pxPerSecond; a pitch p to y = (highNote - p - 0.5) x pxPerSemitone.
    The zoom factors follow the three zoom sliders, which are the zoom state.

    Notes are drawn and hit-tested through flat, index-parallel display lists (one item per note
    visible in a clip), rebuilt after every model or zoom change.

    Message thread only. The editor calls the TrackPanelServices operations when its document changed. */
class TrackPanel : public juce::Component,
                   public TrackPanelServices,
                   public juce::LassoSource<int>,
                   public juce::MultiTimer,
                   public juce::SettableTooltipClient,
                   public juce::ChangeListener
{
public:
    /** The viewport belongs to the editor and outlives the panel; settings may be null. */
    TrackPanel (MainComponent* owningEditor, DocumentModel* document, juce::Viewport* showingViewport,
                GlobalPropertiesFile* settingsFile);
    ~TrackPanel() override;

    /** The editor's run mode was set: the initial zoom and the overlay buttons follow it. */
    void runModeChanged();

    //==============================================================================
    // Edit modes.
    enum EditMode { pitchAmplitudeMode = 0, timingMode = 1, pitchDrawingMode = 2, temporaryNoteMode = 3,
                    notesPlusMinusMode = 4, overtoneMode = 5, harmonyMode = 6 };

    /** Switches the mode: drops a pending edit, the hover and (modes 2, 3, 5, 6) the selection. */
    void setEditMode (int mode, bool temporary);
    int getEditMode() const noexcept          { return editMode; }
    bool isTemporaryMode() const noexcept     { return temporaryMode; }

    /** Note View or Pitch Track View, and whether the pitch curve is coloured relative to the note. */
    void setViewStyle (bool showPitchTrack, bool relativeToNote);
    bool showsPitchTrack() const noexcept          { return pitchTrackView; }
    bool coloursRelativeToNote() const noexcept    { return colourRelativeToNote; }

    //==============================================================================
    // What the editor asks of the panel after its document changed (TrackPanelServices).
    void setViewOrderButtonVisible (bool shown) override;
    void refreshAfterModelChange (bool keepZoom, bool autoAmplitudeZoom, bool keepSelection) override;
    void validateCurrentClip() override;
    HistoryStep undo (bool last) override;
    HistoryStep redo (bool last) override;
    void scrollToShow (const UndoFocus& focus, bool withPitch) override;
    void scrollToTime (double time, bool centrePitch) override;
    void cancelPendingEdit() override;
    void updateDocumentLength() override;
    void updateSize() override;
    void rebuildDisplayLists() override;
    void clearNoteSelection() override;
    void repaintPanel() override;
    void repaintTimeBar() override;

    /** Makes a pending drawing permanent as one step; nothing while the edit bar is hidden. */
    void applyPendingEdit();

    /** Forgets the hovered note, note boundary and handle (before a message box covers the
        panel); the caller repaints. */
    void clearHoverState();

    //==============================================================================
    // View model.

    /** Zoom factors from the sliders; unless keepPosition, the content at the view centre stays. */
    void applyZoomSliders (bool keepPosition);

    /** Zooms and scrolls so that [start, end] fills the view width; ignores empty ranges and zooms
        outside the slider's range. */
    void zoomToTimeRange (float start, float end);

    /** Moves the play cursor; with followCursor page-scrolls to keep it in view. */
    void setPlayPosition (float seconds);
    float getPlayPosition() const noexcept            { return playPosition; }

    /** The preview play position in seconds, -1 for none. */
    void setPreviewPosition (float seconds);
    float getPreviewPosition() const noexcept         { return previewPosition; }

    /** Fits the vertical zoom to the pitches voiced in the visible time range. */
    void verticalAutoZoom();

    /** Runs the vertical auto zoom when the option toggle of the trigger (0 to 7) is on. */
    void autoZoomIfEnabled (int trigger);

    /** Lowest and highest voiced pitch in the visible time range, of this and the reference
        tracks; (largest float, smallest float) when none. */
    std::pair<float, float> getVisiblePitchRange() const;

    /** The auto-zoom option toggles as stored: the indices that are on, ascending, joined by ",". */
    juce::String verticalAutoZoomSettingString() const;
    void applyVerticalAutoZoomString (const juce::String& text);
    void updateVerticalAutoZoomSetting();

    /** The view's visible time range in seconds. */
    std::pair<float, float> visibleTimeRange() const;

    /** Auto-scrolls the viewport towards a position in viewport coordinates; -1 is the centre. */
    void autoScrollViewport (int x, int y);

    /** The key-zoom ramp of the editor's "+" and "-" keys: ten steps, horizontal with Ctrl,
        vertical with Alt. */
    void startKeyZoom (bool zoomIn, bool horizontal, bool vertical);

    float getDocumentLength() const noexcept          { return documentLength; }
    const DocumentModel* getDocument() const noexcept { return model; }
    /** Sets the length without a resize (the editor grows it while a transfer records). */
    void setDocumentLength (float seconds)            { documentLength = seconds; }

    float xOfTime (double seconds) const noexcept     { return static_cast<float> (seconds) * pxPerSecond; }
    float yOfPitch (float pitch) const noexcept       { return (static_cast<float> (highNote) - pitch - 0.5f) * pxPerSemitone; }

    /** The y of a pitch the curves use, measured up from the panel's bottom. */
    float curveY (float pitch) const;

    /** Set while a transfer recording grows the document. */
    void setRecordingDisplay (bool on) noexcept   { recordingDisplay = on; }
    bool isRecordingDisplay() const noexcept      { return recordingDisplay; }

    //==============================================================================
    // Display lists.

    /** The rectangle of the note seen through the clip over the frame range (-1 for the note's own
        frames); model null means the panel's own document. */
    juce::Rectangle<int> noteRect (int clipId, const Note& note, const DocumentModel* document,
                                   std::pair<int, int> frameRange = { -1, -1 }) const;

    /** Recomputes one item's rectangle, frame range and marker after an edit of its note. */
    void updateItemRect (int index);

    /** The frames of a clip to draw inside the clip region of a graphics context. */
    struct ClipFrameWindow
    {
        int firstFrame = 0, lastFrame = 0, step = 1;
        int x0 = 0, x1 = 0;
        int bottomNote = 0, topNote = 0;
    };
    ClipFrameWindow frameRangeForClip (int clipId, juce::Rectangle<int> clipRegion, const DocumentModel* document) const;

    /** The first active display item whose rectangle spans x, or -1. */
    int displayItemAtX (int x) const;

    /** Lowest and highest pitch of the displayed notes that are voiced inside their segment. */
    std::pair<float, float> getNotePitchRange() const;

    /** The display lists as the last rebuild left them, index-parallel per item and per timing
        marker. */
    juce::Rectangle<int> getItemBounds (int index) const noexcept   { return itemRects[static_cast<size_t> (index)]; }
    const std::vector<juce::Rectangle<int>>& getItemRects() const noexcept          { return itemRects; }
    const std::vector<int>& getItemSourceIds() const noexcept                       { return itemSourceIds; }
    const std::vector<int>& getItemNoteIndices() const noexcept                     { return itemNoteIndices; }
    const std::vector<int>& getItemClipIds() const noexcept                         { return itemClipIds; }
    const std::vector<std::pair<int, int>>& getItemFrameRanges() const noexcept     { return itemFrameRanges; }
    const std::vector<bool>& getItemInactive() const noexcept                       { return itemInactive; }
    const std::map<int, std::vector<int>>& getItemIndexByNote() const noexcept      { return itemIndexByNote; }
    const std::vector<float>& getTimingMarkerTimes() const noexcept                 { return timingMarkerTimes; }
    const std::vector<int>& getTimingMarkerSourceIds() const noexcept               { return timingMarkerSourceIds; }
    const std::vector<int>& getTimingMarkerNoteIndices() const noexcept             { return timingMarkerNoteIndices; }
    const std::vector<int>& getTimingMarkerClipIds() const noexcept                 { return timingMarkerClipIds; }
    const std::vector<int>& getTimingMarkerItems() const noexcept                   { return timingMarkerItems; }
    const std::vector<bool>& getTimingMarkerInactive() const noexcept               { return timingMarkerInactive; }
    const std::map<int, std::vector<int>>& getClipTimingMarkers() const noexcept    { return clipTimingMarkers; }

    /** The clip the tools edit, and what the mouse is over or dragging (-1 for none). */
    int getCurrentClipId() const noexcept     { return currentClipId; }
    int getHoveredItem() const noexcept       { return hoveredItem; }
    int getHoveredHandle() const noexcept     { return hoveredHandle; }
    int getDraggedHandle() const noexcept     { return draggedHandle; }
    int getDraggedItem() const noexcept       { return draggedItem; }

private:
    std::vector<juce::Rectangle<int>> itemRects;
    std::vector<int> itemSourceIds, itemNoteIndices, itemClipIds;
    std::vector<std::pair<int, int>> itemFrameRanges;
    std::vector<bool> itemInactive;
    std::map<int, std::vector<int>> itemIndexByNote;

    std::vector<float> timingMarkerTimes;
    std::vector<int> timingMarkerSourceIds, timingMarkerNoteIndices, timingMarkerClipIds, timingMarkerItems;
    std::vector<bool> timingMarkerInactive;
    std::map<int, std::vector<int>> clipTimingMarkers;

    int currentClipId = 0;
    int hoveredItem = -1;
    int hoveredHandle = -1;
    int draggedHandle = -1;
    int draggedItem = -1;

public:
    //==============================================================================
    // Scale.

    /** Note numbers low to high (inclusive) whose pitch class is in the scale of the key. */
    static std::set<int> scaleNotesInRange (int key, int scale, int low, int high);

    /** A negative key or scale clears the scale. */
    void setScale (int key, int scale);
    void setScaleDisplay (bool showColours);

    /** 0.1 for a pitch whose nearest note is in the scale, else 0.9. */
    float scaleColourFactor (float pitch) const;

    //==============================================================================
    // Small view-state setters.
    void setReferenceToFront (bool toFront);
    void setMidiNotesToFront (bool toFront);
    bool isReferenceToFront() const noexcept   { return referenceToFront; }
    bool areMidiNotesToFront() const noexcept  { return midiNotesToFront; }
    void setHoverTime (float seconds);

    /** The preview key (S) went down or up: a press previews the hovered notes, the release ends
        a preview the press started. Nothing in hosts where the preview cannot play. */
    void setPreviewKeyDown (bool down);
    bool isPreviewKeyDown() const noexcept     { return previewKeyDown; }

    //==============================================================================
    // Preview and auto-cycle ranges.

    /** The shaded range the time bar takes as the cycle; clearing repaints only when one was shown. */
    void setCyclePreview (float start, float end);
    void clearCyclePreview();

    /** The cycle around the hovered or selected notes, widened by the auto-cycle row;
        (largest float, 0) when there is none or the cycle cannot be controlled. */
    std::pair<float, float> computeAutoCycleRange() const;

    /** The Auto Cycle action: shows the range as cycle preview and tells the time bar in every case. */
    void setAutoCycleAroundNotes();

    /** Rows of the preview and auto-cycle chooser (0 notes, 1 and 2 with an extension, 3 beats,
        4 bars) and its two extensions (n > 0 notes a side; -1 0.25 s, -2 0.5 s, -k k - 2 s). */
    void setPreviewMode (int row) noexcept          { previewMode = row; }
    void setPreviewEditingMode (int row) noexcept   { previewEditingMode = row; }
    void setAutoCycleMode (int row) noexcept        { autoCycleMode = row; }
    void setPreviewAutoCycleAdd (int first, int second) noexcept
    {
        previewAutoCycleAddFirst = first;
        previewAutoCycleAddSecond = second;
    }
    int getPreviewMode() const noexcept           { return previewMode; }
    int getPreviewEditingMode() const noexcept    { return previewEditingMode; }
    int getAutoCycleMode() const noexcept         { return autoCycleMode; }
    int getPreviewAutoCycleAddFirst() const noexcept    { return previewAutoCycleAddFirst; }
    int getPreviewAutoCycleAddSecond() const noexcept   { return previewAutoCycleAddSecond; }

private:
    int previewMode = 0, previewEditingMode = 0, autoCycleMode = 0;
    int previewAutoCycleAddFirst = 1, previewAutoCycleAddSecond = -2;

public:
    /** Seconds a side of a negative extension. */
    static float extensionSeconds (int extension) noexcept;

    /** The notes under the mouse (or, from the preview key, the selection or the last previewed
        note) in modes 0, 1 and 4; empty otherwise. */
    PreviewRange computeHoverPreviewRange (bool fromKey) const;

    /** Widens a note range by the preview row (previewMode for a sound preview, else the editing
        row) and trims it at pauses longer than 0.3 s next to the notes. */
    PreviewRange computePreviewRange (int first, int last, int startFrame, int endFrame, int clipId, bool soundPreview) const;

    /** Asks the editor to play the widened range: at once, or 300 ms later for the editing sound.
        A request while one is pending is dropped; updateRangeOnly moves a running preview's range. */
    void schedulePreview (int first, int last, int startFrame, int endFrame, int clipId, bool updateRangeOnly, bool immediate);

    /** Starts (or re-ranges) the editor's preview sound; the editor installs them. */
    using StartPreviewSound = std::function<void (int clipId, int startFrame, int endFrame)>;
    using MovePreviewRange = std::function<void (int startFrame, int endFrame)>;
    void setStartPreviewSound (StartPreviewSound start)   { startPreviewSound = std::move (start); }
    void setMovePreviewRange (MovePreviewRange move)      { movePreviewRange = std::move (move); }

    /** The side bar's "preview editing sound" option. */
    void setPreviewEditingSound (bool on) noexcept   { previewEditingSound = on; }
    bool previewsEditingSound() const noexcept       { return previewEditingSound; }

    /** The press's Auto Cycle action and previews (the Preview Sound handle at once, the editing
        sound of mode 0 after 300 ms). */
    void pressPreviews (const juce::MouseEvent& e);

    /** A scheduled start that has not run yet never will; the first item of the last preview. */
    void cancelPendingPreview() noexcept            { previewPending = false; }
    bool isPreviewPending() const noexcept          { return previewPending; }
    int getPreviewFirstItem() const noexcept        { return previewFirstItem; }

private:
    bool previewPending = false;
    int previewFirstItem = -1;

public:
    /** The single frame under the mouse x in the clip there and the display item at it; empty
        when the mouse is outside or no item lies there. */
    PreviewRange noteRangeAtMouse() const;

    /** The press and drag previews of the other modes: the drawn curve's notes (mode 2), the
        temporary note (mode 3) and the notes around a pressed timing marker (mode 1). Each range
        falls back to the frame under the mouse where it has nothing of its own. */
    PreviewRange drawingPreviewRange() const;
    PreviewRange temporaryNoteRange() const;
    void previewAtTime (bool updateRangeOnly, float x);
    void previewAroundTimingMarker();

    /** The marker after the given one in its clip's list, or -1. */
    int nextTimingMarker (int clipId, int marker) const;

    /** The Pitch Track View's colour value (0 on pitch .. 1 off) of a frame of the source: the
        scale's factor while the scale display colours, else the deviation weight. */
    float curveColourValue (const SourceData& source, int frame) const;

    /** Under a pitch drawing, the curve as it was before it, faintly, on every clip of its source. */
    void paintUneditedUnderDrawing (juce::Graphics& g, juce::Colour colour, float thickness);

    /** The overtone edits of mode 5 keep their points in drawingPoints and share the drawing's
        local history, the edit control bar and the discard, which puts the current clip's
        overtone magnitudes back; only the pitch drawing writes a curve from its points. */
    bool hasLocalEditSteps() const noexcept;
    void restoreOvertoneMagnitudes();
    void applyLocalStep();

    /** Posts a scheduled preview's start after the delay (0 for an immediate one): by default
        postAfterDelay; tests catch it. */
    using PreviewStartPoster = std::function<void (int delayMs, std::function<void()> start)>;
    void setPreviewStartPoster (PreviewStartPoster poster)   { postPreviewStart = std::move (poster); }
    static void postAfterDelay (int delayMs, std::function<void()> start)
    {
        // An immediate preview still waits for the press to finish, as posted messages do.
        if (delayMs <= 0)
            juce::MessageManager::callAsync (std::move (start));
        else
            juce::Timer::callAfterDelay (delayMs, std::move (start));
    }

private:
    PreviewStartPoster postPreviewStart = postAfterDelay;

public:
    /** The range (seconds) that a row of beats or bars widens to, from the grid around it. */
    std::pair<float, float> gridRangeAround (float start, float end, bool bars) const;

    /** Shows the track switcher button while the document's switcher has rows, then resizes. */
    void refreshTrackSwitcher();
    int32_t getTrackSwitcherRefreshCount() const noexcept   { return trackSwitcherRefreshes.load(); }

    /** Drops the cached reference images of the editor and repaints. */
    void forgetOtherEditor (const MainComponent* other);

    //==============================================================================
    // Background, clip areas, track name and quick help (TrackPanelBackground.cpp,
    // TrackPanelQuickHelp.cpp), reference tracks and the transfer level (TrackPanelReference.cpp,
    // TrackPanelTransferLevel.cpp), range snapping (TrackPanelSnapping.cpp) and the clip order
    // menu (TrackPanelClipOrder.cpp).

    /** Replaces the quick-help rows (left, right; an empty left text separates groups); repaints. */
    void setQuickHelpEntries (std::vector<std::pair<juce::String, juce::String>> entries);

    /** Where the quick help goes: the box in panel coordinates and the kept rows' tops within it;
        an empty box when nothing is drawn. */
    struct QuickHelpLayout
    {
        juce::Rectangle<float> box;
        std::vector<float> rowTops;
        float leftWidth = 0.0f, rightWidth = 0.0f;
    };
    QuickHelpLayout quickHelpLayout() const;

    /** The row colours of in-scale (or natural) notes and of the others, before the brightness rule. */
    static constexpr juce::uint32 naturalRowColour = Palette::naturalRow, sharpRowColour = Palette::sharpRow;

    /** The track name tab in panel coordinates, and the width of the laid-out name. */
    juce::Rectangle<float> trackNameTab (const juce::String& name, float& textWidth) const;

    /** The host's name and colour of the editor's track; empty and transparent when none (always
        in the standalone program). Tests give their own. */
    struct HostTrack
    {
        juce::String name;
        juce::Colour colour;
    };
    void setHostTrackSource (std::function<HostTrack()> source)   { hostTrackSource = std::move (source); }

private:
    std::function<HostTrack()> hostTrackSource = [this] { return ownerHostTrack(); };

public:
    /** Widens the range outwards to the beat grid's snap times (or bar starts); (0, 0) when an end
        lies outside the grid. */
    TimeRange snapRangeToGrid (float start, float end, bool toBars) const;
    static TimeRange snapRangeToTimes (const std::vector<float>& times, float start, float end);

    /** Another editor whose notes this panel shows as a reference track. */
    struct ReferenceTrack
    {
        const MainComponent* editor = nullptr;
        const DocumentModel* document = nullptr;
        juce::Colour hostColour;
    };

    /** The reference tracks in the switcher's sort order and its colour type (0 default, 1 host
        colour, 2 shadow); tests give their own. */
    void setReferenceTracksSource (std::function<std::vector<ReferenceTrack>()> source)   { referenceTracksSource = std::move (source); }
    void setReferenceColourTypeSource (std::function<int()> source)   { referenceColourTypeSource = std::move (source); }

private:
    std::function<std::vector<ReferenceTrack>()> referenceTracksSource = [this] { return collectReferenceTracks(); };
    std::function<int()> referenceColourTypeSource = [this] { return switcherReferenceColourType(); };

public:
    /** A double click on another track's note: true when the point lies on one of their note
        rectangles; inside the note's amplitude shape the editor switches to that track. */
    bool selectReferenceTrackAt (juce::Point<float> point);

    /** Switches the window to the track; by default the parent plug-in window does. */
    void setReferenceTrackSwitch (std::function<void (const MainComponent*)> switcher)   { switchToReferenceTrack = std::move (switcher); }

private:
    std::function<void (const MainComponent*)> switchToReferenceTrack = [this] (const MainComponent* track) { switchWindowToTrack (track); };

public:
    /** One rendered reference note and what it was rendered for. */
    struct ReferenceImage
    {
        juce::Rectangle<int> rect;
        int colourType = 0;
        bool inFront = false, pitchTrackView = false;
        int scaleDisplay = 0;
        juce::Image image;
    };

    /** Reference notes by editor, then by (clip id, note index); emptied when the scale, its
        colouring or the brightness changes. */
    using ReferenceImageCache = std::map<const MainComponent*, std::map<std::pair<int32_t, int32_t>, ReferenceImage>>;
    const ReferenceImageCache& getReferenceImageCache() const noexcept   { return referenceImageCache; }
    int32_t getReferenceRenderCount() const noexcept                     { return referenceRenderCount; }

private:
    ReferenceImageCache referenceImageCache;
    int32_t referenceRenderCount = 0;

public:
    /** What the transfer level band is drawn from: one level per block. */
    struct TransferLevel
    {
        const float* values = nullptr;
        int count = 0;
        int blockLength = 0;
        double sampleRate = 0.0;
        int64_t startSample = 0;
        bool recording = false;
    };

    /** The band over the x range [left, right] of the panel; empty when there is nothing to draw. */
    juce::Path transferLevelPath (const TransferLevel& level, float left, float right) const;

    /** The clip order menu of the "Change Clip Order" button: a highlighted row shows its clip in
        front, a chosen one stays in front, a dismissed menu brings back the order it opened with. */
    void showClipOrderMenu();
    void previewClipOrder (int clipId, bool final);
    void restoreClipOrder();

    /** The menu's result: 0 dismissed, else clip id + 1. */
    void clipOrderMenuClosed (int result);

    /** Follows the menu's highlighted row (the menu does not report it). */
    void pollClipOrderHighlight();

    juce::PopupMenu::Options clipOrderMenuOptions();
    /** Tests open the menu inside a window of theirs. */
    void setClipOrderMenuParent (juce::Component* parent) noexcept   { clipOrderMenuParent = parent; }
    bool isClipOrderMenuOpen() const noexcept                         { return clipOrderMenuOpen; }

private:
    juce::Component* clipOrderMenuParent = nullptr;
    bool clipOrderMenuOpen = false;

public:
    /** What the layers above read of the editor and the side bar. */
    std::vector<ReferenceTrack> collectReferenceTracks() const;
    int switcherReferenceColourType() const;
    void switchWindowToTrack (const MainComponent* track);
    TransferLevel ownerTransferLevel() const;
    bool showsPitchLines() const;
    bool showsTrackName() const;
    HostTrack ownerHostTrack() const;

    //==============================================================================
    // Overlay layout.
    void layoutOverlayControls();
    void layoutEditControlBar();
    void layoutHarmonizerControlBar();

    //==============================================================================
    // Mouse dispatch and note hit-testing. Presses, drags, releases and moves do nothing while
    // the editor records a transfer; a release still ends the gesture.
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** The active item whose hot zone (34 px above to 68 px below its rectangle) holds the event
        position; the hovered item keeps the mouse within its hover rectangle and 30 px below. */
    int noteAt (const juce::MouseEvent& e) const;

    /** The mode-0 move: the hovered item, its hover rectangle and whether the mouse is inside it. */
    void hoverNote (const juce::MouseEvent& e);

    /** The hover of the timing and notes +/- modes; ignoreKeepZone hit-tests the zones afresh. */
    void updateHoveredItem (const juce::MouseEvent& e, bool ignoreKeepZone);

    /** The zone around the hovered item (or the temporary note) that keeps it hovered and frames
        its handles. */
    void updateHoverRect();

    /** What the mouse is over and doing, as the handlers left it. */
    juce::Rectangle<int> getHoverRect() const noexcept   { return hoverRect; }
    juce::Point<int> getHoverPosition() const noexcept   { return mousePos; }
    float getHoverTime() const noexcept                  { return hoverTime; }
    bool isPressActive() const noexcept                  { return mouseButtonDown; }
    bool isMouseInsideNote() const noexcept              { return mouseInsideNote; }
    bool isLassoActive() const noexcept                  { return lassoActive; }
    int getMergeBoundary() const noexcept                { return mergeBoundary; }
    int getHoveredTimingMarker() const noexcept          { return hoveredTimingMarker; }
    int getHoveredDrawingPoint() const noexcept          { return hoveredDrawingPoint; }

    /** The play position a right press or a double click asked for (-1 for none), and the
        shaded cycle preview (start -1 for none). The time bar takes both when told of a change. */
    float getPlayPositionRequest() const noexcept   { return playPositionRequest; }
    float takePlayPositionRequest() noexcept        { return std::exchange (playPositionRequest, -1.0f); }
    std::pair<float, float> getCyclePreview() const noexcept   { return { cyclePreviewStart, cyclePreviewEnd }; }
    std::pair<float, float> takeCyclePreview() noexcept
    {
        return { std::exchange (cyclePreviewStart, -1.0f), cyclePreviewEnd };
    }

    /** The range the time bar's own cycle drag shows (-1, -1 for none); the time bar's hover
        change that follows repaints. */
    void showTimeBarCycle (float start, float end) noexcept
    {
        cyclePreviewStart = start;
        cyclePreviewEnd = end;
    }

private:
    float playPositionRequest = -1.0f;
    float cyclePreviewStart = -1.0f, cyclePreviewEnd = -1.0f;

public:
    static constexpr float handleSize = 20.0f;

    //==============================================================================
    // Note handles of the hovered note: strips above and below it that drag one property of the
    // note (or of every selected note), the note body, and the Preview Sound and Auto Cycle buttons.
    enum NoteHandle { finePitchHandle = 0, leftSlopeHandle = 1, rightSlopeHandle = 2, amplitudeHandle = 3,
                      vibratoHandle = 4, formantsHandle = 5, bodyHandle = 6, previewSoundHandle = 7, autoCycleHandle = 8 };

    /** Rebuilds handleRects from hoverRect; compact keeps only the two buttons. */
    void layoutNoteHandles (bool compact);

    /** The handle under the mouse, its tooltip, hover timers and the cent read-out. */
    void updateHandleHover (const juce::MouseEvent& e);

    /** readoutText = the pitch's deviation from the nearest semitone in cents. */
    void setCentReadout (const Note& note);

    /** The dragged handle's value for the total vertical offset dy since the press (pixels,
        positive downwards) applied to the notes of the items, without and with recording. */
    void previewNoteHandleEdit (const std::set<int>& items, float dy, bool shift);
    void commitNoteHandleEdit (const std::set<int>& items, float dy, bool shift);

    /** Source id to note indices of display items (-1 is the current clip's temporary note). */
    NoteSelection groupSelectionByTrack (const std::set<int>& items) const;

    /** Clip id to note indices of display items. */
    std::map<int32_t, NoteIndexSet> groupSelectionByClip (const std::set<int>& items) const;

    /** The items and their neighbours in the lists, whose rectangles an edit of the notes moves. */
    std::set<int> collectAffectedItems (const std::set<int>& items) const;

    /** Deletes the selected notes as one step; nothing with an empty selection. */
    void deleteSelectedNotes();

    /** Moves the pitch centres of the selected notes (every note with allIfNoSelection and no
        selection) towards the nearest semitone, scale note or MIDI reference note. */
    void applyAutoPitchCorrection (float threshold, float minLength, float amount, bool allIfNoSelection,
                                   bool snapToScale, bool snapToMidi, int clipId, bool record);

    //==============================================================================
    // The correction panel and the harmony tool bar over the panel (TrackPanelSidePanels.cpp).

    /** Opens the correction panel for the selection at the top right of the view, focused. */
    void showAutoPitchCorrectPanel();

    /** Whether the correction may snap to the MIDI reference; a visible panel previews again. */
    void setAutoPitchCorrectionEnabled (bool enabled);

    /** Puts back the notes a correction preview changed and clears every pending edit range. */
    void cancelAutoPitchCorrection();

    /** Cancels a visible correction panel (mode changes, undo, loading a state); false when hidden. */
    bool cancelVisibleAutoPitchCorrection();

    /** The side bar's key note (0 = C) and scale number, -1 each while none is chosen. */
    std::pair<int, int> selectedScaleChoice() const;

    /** The panels over the panel, null until first shown. */
    AutoPitchCorrectPanel* getAutoPitchCorrectPanel() const noexcept   { return autoPitchCorrectPanel.get(); }
    HarmonizerControlBar* getHarmonizerControlBar() const noexcept     { return harmonizerControlBar.get(); }

    /** The note bar's highlighted row (the note a handle drag sets), -1 for none. */
    int getNoteBarHighlight() const noexcept   { return noteBarHighlight; }

private:
    std::unique_ptr<AutoPitchCorrectPanel> autoPitchCorrectPanel;
    std::unique_ptr<HarmonizerControlBar> harmonizerControlBar;

    int noteBarHighlight = -1;

public:
    static constexpr float handleHeight = 14.0f, handleGap = 10.0f;

    //==============================================================================
    // Timing mode (TrackPanelTiming.cpp): markers at every clip's content start and note ends.
    void hoverTimingMarker (const juce::MouseEvent& e);

    /** Applies a marker drag of deltaSeconds (from the press) as a preview, or committed as one step. */
    void dragTiming (bool final, float deltaSeconds, const juce::MouseEvent& e, bool abortWhenLimited);
    void timingModeMouseUp (const juce::MouseEvent& e);

    /** The snap times of the timing tools (seconds, ascending): the beat grid's; tests give their own. */
    void setSnapTimesSource (std::function<std::vector<double>()> source)   { snapTimesSource = std::move (source); }
    std::vector<double> snapTimes() const   { return snapTimesSource != nullptr ? snapTimesSource() : std::vector<double> {}; }
    std::vector<double> beatGridSnapTimes() const;

    /** The nearer snap time (the later on a tie; the first or last outside their range); -1 without any. */
    double snapToGrid (double time) const;

    /** -1 no press, 0 move, 1 stretch. */
    int getTimingDragKind() const noexcept   { return timingDragKind; }

private:
    std::function<std::vector<double>()> snapTimesSource = [this] { return beatGridSnapTimes(); };
    int timingDragKind = -1;

public:
    //==============================================================================
    // Pitch drawing mode (TrackPanelPitchDrawing.cpp): control points drawn over the current clip,
    // previewed into the live pitch and committed or discarded as a whole.
    struct PitchDrawingPoint
    {
        float time = 0.0f;
        float rows = 0.0f;   // y / pxPerSemitone
        juce::Rectangle<int> handle;
        int frame = -1;
        bool hovered = false;
    };

    struct DrawingStep
    {
        std::vector<PitchDrawingPoint> points;
        float time = 0.0f;
    };

    void hoverDrawingPoints (const juce::MouseEvent& e);
    void dragPitchDrawing (const juce::MouseEvent& e);
    void pitchDrawingMouseUp (const juce::MouseEvent& e);
    void applyPitchDrawing (bool addStep, bool final, float time);
    void clearPitchDrawing();
    void updateDrawingPointRects();

    /** The clip's frame at the time, or the nearest frame no other point uses (lower side first). */
    int drawingPointFrame (const Clip& clip, int ownFrame, float time) const;

    /** Cancels any pending edit, then empties the document's history. */
    void clearHistory();

    /** One step of a mode-5 overtone edit over the clip: its points become the drawing's and
        join its local history after the current step. */
    void addOvertoneEditStep (int clipId, std::vector<PitchDrawingPoint> points);

    /** Whether undo or redo would step the drawing's own history (the commands stay enabled). */
    bool hasDrawingStepToUndo() const noexcept { return hasLocalEditSteps() && drawingHistoryIndex >= 0; }
    bool hasDrawingStepToRedo() const noexcept
    {
        return hasLocalEditSteps() && drawingHistoryIndex + 1 < static_cast<int> (drawingHistory.size());
    }

    /** The drawn points, the curve previewed from them, the drawing's own history and its step. */
    const std::vector<PitchDrawingPoint>& getDrawingPoints() const noexcept    { return drawingPoints; }
    const std::vector<std::pair<int, float>>& getDrawingCurve() const noexcept { return drawingCurve; }
    const std::vector<DrawingStep>& getDrawingHistory() const noexcept         { return drawingHistory; }
    int getDrawingHistoryIndex() const noexcept                                { return drawingHistoryIndex; }
    EditControlBar* getEditControlBar() const noexcept                         { return editControlBar.get(); }

private:
    std::vector<PitchDrawingPoint> drawingPoints;
    std::vector<std::pair<int, float>> drawingCurve;
    std::vector<DrawingStep> drawingHistory;
    int drawingHistoryIndex = -1;
    std::unique_ptr<EditControlBar> editControlBar;

public:
    //==============================================================================
    // Temporary note mode (TrackPanelTemporaryNotes.cpp).
    void hoverTemporaryNote (const juce::MouseEvent& e);
    void dragTemporaryNote (const juce::MouseEvent& e);
    void temporaryNoteMouseUp (const juce::MouseEvent& e);
    void resetTemporaryNote();

    //==============================================================================
    // Notes +/- mode (TrackPanelNotesPlusMinus.cpp).
    void hoverNoteBoundary (const juce::MouseEvent& e);
    void notesPlusMinusMouseUp (const juce::MouseEvent& e);

    /** The outline of a note's amplitude shape over the frames; negative x ends take the frames' own. */
    void notesPlusMinusCurve (juce::Path& path, const Clip& clip, const SourceData& source, std::pair<int, int> frames,
                              juce::Rectangle<int> rect, float startX, float endX) const;

    /** The display item of the next note of the item's source in the same clip, or -1. */
    int nextItemOfSameClip (int item) const;

    //==============================================================================
    // What the panel shows, as its handlers and settings left it.
    const std::vector<juce::Rectangle<float>>& getHandleRects() const noexcept   { return handleRects; }
    const juce::String& getReadoutText() const noexcept                  { return readoutText; }
    juce::Rectangle<int> getTemporaryNoteRect() const noexcept           { return temporaryNoteRect; }
    int getScaleDisplay() const noexcept                                 { return scaleDisplay; }
    const std::set<int>& getScaleNotes() const noexcept                  { return scaleNotes; }
    bool hasFittedAmplitudeZoom() const noexcept                         { return amplitudeAutoZoomDone; }
    int getHarmonyTimelineRow() const noexcept                           { return harmonyTimelineRow; }
    juce::Colour getHarmonyTimelineColour() const noexcept               { return harmonyTimelineColour; }
    /** Whether harmony drags add ranges (the harmony tool bar's plus button) or remove them. */
    bool addsHarmonyRanges() const noexcept                              { return harmonyAddsRanges; }
    const std::vector<std::pair<juce::String, juce::String>>& getQuickHelpEntries() const noexcept { return quickHelpEntries; }
    const std::vector<float>& getNoteTaperWindow() const noexcept       { return hann48; }

    /** The rows of the open clip order menu and their clip ids, index-parallel. */
    const std::vector<juce::Component::SafePointer<juce::PopupMenu::CustomComponent>>& getClipOrderItems() const noexcept { return clipOrderItems; }
    const std::vector<int>& getClipOrderItemIds() const noexcept         { return clipOrderItemIds; }

    //==============================================================================
    // Component, lasso, timers and settings.
    void paint (juce::Graphics& g) override;
    void moved() override;
    void parentSizeChanged() override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& event, float scaleFactor) override;
    void findLassoItemsInArea (juce::Array<int>& itemsFound, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<int>& getLassoSelection() override   { return selection; }
    void timerCallback (int timerId) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // Paint layers, in the order the modes call them; later layers cover earlier ones.
    enum class PaintLayer { background, clipAreas, amplitudeEnvelope, midiReference, referenceTracks, selectionBackdrop,
                            noteImages, selectionFrame, pitchCurves, formants, noteHandles, valueReadout, pressedNote,
                            hoverTime, previewCursor, timingGrid, timingMarkerHandle, drawingPoints, notesPlusMinus,
                            transferLevel, trackName, quickHelp };

    /** Told of each layer as it starts painting: its variant (in front for the references, compact
        for the handles, raised for the read-out) and, for the read-out, its item (-1 the temporary
        note). Tests record the paint order with it. */
    using PaintLayerObserver = std::function<void (PaintLayer layer, bool variant, int item)>;
    void setPaintLayerObserver (PaintLayerObserver observer)   { paintLayerObserver = std::move (observer); }

    void paintBackground (juce::Graphics& g);
    void paintClipAreas (juce::Graphics& g);
    void paintAmplitudeEnvelope (juce::Graphics& g);
    void paintMidiReference (juce::Graphics& g, bool front);
    void paintReferenceTracks (juce::Graphics& g, bool front);
    void paintSelectionBackdrop (juce::Graphics& g);
    void paintNoteImages (juce::Graphics& g);
    void paintSelectionFrame (juce::Graphics& g);
    void paintPitchCurves (juce::Graphics& g);
    void paintFormants (juce::Graphics& g);
    void paintNoteHandles (juce::Graphics& g, bool compact);
    void paintValueReadout (juce::Graphics& g, int item, bool raised);
    void paintPressedNote (juce::Graphics& g);
    void paintHoverTime (juce::Graphics& g);
    void paintPreviewCursor (juce::Graphics& g);
    void paintTimingGrid (juce::Graphics& g);
    void paintTimingMarkerHandle (juce::Graphics& g);
    void paintDrawingPoints (juce::Graphics& g);
    void paintNotesPlusMinus (juce::Graphics& g);
    void paintTransferLevel (juce::Graphics& g);
    void paintTrackName (juce::Graphics& g);
    void paintQuickHelp (juce::Graphics& g);

    /** While the Amplitude/Sibilants handle shows sibilant runs on an unselected note, the
        selection it does not act on is dropped (by the hover and the drag, never by painting). */
    void clearSelectionForSibilantHandle();

    //==============================================================================
    // Overlay controls and owned parts. Look-and-feels first, so that they outlive the controls.
    /** The look of the panel's pop-up menus, for menus the editor opens over it. */
    juce::LookAndFeel& getPopupMenuLookAndFeel() noexcept   { return popupMenuLookAndFeel; }

private:
    ZoomSliderLookAndFeel zoomSliderLookAndFeel;
    MagZoomSliderLookAndFeel magZoomSliderLookAndFeel;
    OvertoneMagSliderLookAndFeel overtoneMagSliderLookAndFeel;
    LassoLookAndFeel lassoLookAndFeel;
    CrossFaderLookAndFeel crossFaderLookAndFeel;
    PopupMenuLookAndFeel popupMenuLookAndFeel;
    SideBarButtonLookAndFeel sideBarButtonLookAndFeel;

    VerticalZoomButton::ZoomOptions zoomOptions;
    juce::Component autoZoomOptionsPanel;
    juce::Label autoZoomOptionsLabel;
    std::array<juce::ToggleButton, 8> autoZoomOptionButtons;
    juce::PopupMenu clipOrderMenu;

    juce::Slider verticalZoomSlider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Slider horizontalZoomSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Slider amplitudeZoomSlider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Slider overtoneMagSlider { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
    juce::Slider crossFaderSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

    VerticalZoomButton verticalZoomButton { &zoomOptions };
    std::array<juce::ToggleButton*, 8> autoZoomOptionToggles {};
    AutoPitchCorrectButton autoPitchCorrectButton;
    TrackChooserButton trackChooserButton;
    OverviewButton overviewButton;
    ViewOrderButton viewOrderButton;

public:
    /** The overlay controls, for the editor's state, keys and layout that show or set them. */
    juce::Slider& getVerticalZoomSlider() noexcept           { return verticalZoomSlider; }
    juce::Slider& getHorizontalZoomSlider() noexcept         { return horizontalZoomSlider; }
    juce::Slider& getAmplitudeZoomSlider() noexcept          { return amplitudeZoomSlider; }
    juce::Slider& getOvertoneMagSlider() noexcept            { return overtoneMagSlider; }
    juce::Slider& getCrossFaderSlider() noexcept             { return crossFaderSlider; }
    VerticalZoomButton& getVerticalZoomButton() noexcept     { return verticalZoomButton; }
    juce::ToggleButton& getAutoZoomOptionToggle (int trigger) noexcept   { return *autoZoomOptionToggles[static_cast<size_t> (trigger)]; }
    AutoPitchCorrectButton& getAutoPitchCorrectButton() noexcept   { return autoPitchCorrectButton; }
    TrackChooserButton& getTrackChooserButton() noexcept     { return trackChooserButton; }
    OverviewButton& getOverviewButton() noexcept             { return overviewButton; }
    ViewOrderButton& getViewOrderButton() noexcept           { return viewOrderButton; }
    const juce::Slider& getVerticalZoomSlider() const noexcept     { return verticalZoomSlider; }
    const juce::Slider& getHorizontalZoomSlider() const noexcept   { return horizontalZoomSlider; }
    const juce::Slider& getAmplitudeZoomSlider() const noexcept    { return amplitudeZoomSlider; }
    const OverviewButton& getOverviewButton() const noexcept       { return overviewButton; }

    /** Tell their listeners of a changed cycle or play position request, of the note bar's
        highlighted row, and of the view (scroll, zoom, harmony ranges). */
    juce::ChangeBroadcaster& getCycleBroadcaster() noexcept     { return cycleChangeBroadcaster; }
    juce::ChangeBroadcaster& getNoteBarBroadcaster() noexcept   { return noteBarChangeBroadcaster; }
    juce::ChangeBroadcaster& getViewBroadcaster() noexcept      { return viewChangedBroadcaster; }

    /** Told after every change of the edit mode or the view style, whoever made it (buttons,
        keys, menus, a restored state), so that the controls that show them follow. */
    void setModeOrViewListener (std::function<void()> listener)   { onModeOrViewChanged = std::move (listener); }

private:
    juce::SelectedItemSet<int> selection;
    juce::LassoComponent<int> lasso;

    //==============================================================================
    // View model.
    float pxPerSemitone = 35.0f;
    float pxPerSecond = 300.0f;
    float playPosition = 0.0f;

public:
    /** The exact zoom the sliders set: pixels per semitone and per second. */
    float getPxPerSemitone() const noexcept   { return pxPerSemitone; }
    float getPxPerSecond() const noexcept     { return pxPerSecond; }

    /** Sets the zoom factors exactly, also between the sliders' steps and outside their range;
        lays nothing out again (applyZoomSliders is the sliders' path). */
    void setExactZoom (float pixelsPerSecond, float pixelsPerSemitone) noexcept
    {
        pxPerSecond = pixelsPerSecond;
        pxPerSemitone = pixelsPerSemitone;
    }

    /** The pitch rows shown, the zoom limits, the document's margin after its last clip, and the
        heights of the note amplitude shape and of the envelope per unit of level. */
    int getLowNote() const noexcept                   { return lowNote; }
    int getHighNote() const noexcept                  { return highNote; }
    float getMinPxPerSemitone() const noexcept        { return minPxPerSemitone; }
    float getMaxPxPerSemitone() const noexcept        { return maxPxPerSemitone; }
    float getMinPxPerSecond() const noexcept          { return minPxPerSecond; }
    float getMaxPxPerSecond() const noexcept          { return maxPxPerSecond; }
    float getDocumentEndMargin() const noexcept       { return documentEndMargin; }
    float getAmplitudeScale() const noexcept          { return amplitudeScale; }
    float getEnvelopeScale() const noexcept           { return envelopeScale; }

    //==============================================================================
    // Edit and display state.

    // Beat grid settings, given by the side bar.
    struct BeatGridSettings
    {
        bool showBeats = true;
        int beatsPerBar = 4;
        int beatUnit = 4;
        int gridDivision = 1;
        double tempo = DefaultTempo::bpm;
        bool useHostTempo = false;
    };
    void setBeatGridSettings (const BeatGridSettings& newSettings) noexcept   { gridSettings = newSettings; }
    const BeatGridSettings& getBeatGridSettings() const noexcept          { return gridSettings; }
    bool showsBeats() const noexcept                                       { return gridSettings.showBeats; }

    /** A fresh grid from these settings, the document length and (following the host) the host's
        tempo map, subdivided by gridDivision. */
    BeatGrid getBeatGrid() const;

    // Option flags, given by the side bar and the editor.
    void setFollowCursor (bool on) noexcept              { followCursor = on; }
    void setSnapToSemitones (bool on) noexcept           { snapToSemitones = on; }
    void setSnapCycle (bool on) noexcept                 { snapCycle = on; }
    void setShowFormants (bool on) noexcept              { showFormants = on; }
    void setSibilantsByDefault (bool on) noexcept        { sibilantsByDefault = on; }
    void setShiftDown (bool down) noexcept               { shiftDown = down; }
    bool followsCursor() const noexcept                  { return followCursor; }
    bool snapsToSemitones() const noexcept               { return snapToSemitones; }
    bool snapsCycle() const noexcept                     { return snapCycle; }
    bool showsFormants() const noexcept                  { return showFormants; }
    bool editsSibilantsByDefault() const noexcept        { return sibilantsByDefault; }
    bool isShiftDown() const noexcept                    { return shiftDown; }

    /** The overview paints again when the panel's harmony ranges changed since it last asked. */
    void markOverviewDirty() noexcept                    { overviewDirty = true; }
    bool takeOverviewDirty() noexcept                    { return std::exchange (overviewDirty, false); }

    /** The key-zoom ramp: steps left, the direction and the axes. */
    struct KeyZoom
    {
        int steps = 0;
        bool in = false, horizontal = false, vertical = false;
    };
    KeyZoom getKeyZoom() const noexcept   { return { zoomKeySteps, zoomKeyIn, zoomKeyHorizontal, zoomKeyVertical }; }

    /** Whether a temporary note is marked (mode 3). */
    bool hasTemporaryNote() const noexcept   { return temporaryNoteActive; }

    enum TimerId { delayedClickTimer = 0, autoCycleHoverTimer = 1, previewHoverTimer = 2, keyZoomTimer = 4 };
    enum AutoZoomTrigger { overviewTrigger = 0, trackSwitcherTrigger = 1, switchTracksViaKeyTrigger = 2,
                           followCursorTrigger = 3, followHostZoomTrigger = 4, leftRightKeysTrigger = 5,
                           resizeWindowTrigger = 6, shiftScrollTrigger = 7 };
    static constexpr int autoZoomTriggerCount = 8;

    static constexpr double standaloneHorizontalZoom = 450.0, pluginHorizontalZoom = 350.0;
    static constexpr double standaloneVerticalZoom = 350.0, pluginVerticalZoom = 250.0;
    static constexpr double initialAmplitudeZoom = 500.0;

protected:
    MainComponent* owner = nullptr;
    DocumentModel* model = nullptr;
    juce::Viewport* viewport = nullptr;
    GlobalPropertiesFile* settings = nullptr;

    /** The settings file while it still exists: the process-wide objects can go before an editor. */
    GlobalPropertiesFile* liveSettings() const noexcept;

private:
    friend class HarmonizerControlBar;   // edits the timeline of the mode and tells the overview
    void createSidePanelOverlays();
    bool autoPitchCorrectPanelShowing() const noexcept;
    int viewWidth() const;
    int viewHeight() const;
    int scrollBarThickness() const;
    float leastPxPerSecond() const;
    bool isStandalone() const;
    void setupSliders();
    void setupAutoZoomOptions();
    void addOverlayChildren();
    void setTooltips();
    void onOverviewButton();
    void showTrackSwitcherButton();
    void pushDisplayItem (const Clip& clip, int clipId, int noteIndex, const Note& note, std::pair<int, int> frames);
    void fitAmplitudeZoomOnce();
    void paintLayersNoteMode (juce::Graphics& g);
    void paintLayersTemporaryNote (juce::Graphics& g);
    void paintLayersHarmony (juce::Graphics& g);
    void paintSharedNoteSequence (juce::Graphics& g, bool withSelection, bool withEnvelope);
    void paintNoteItem (juce::Graphics& g, int index, juce::Rectangle<int> clipBounds);
    void paintViewEdgeAndCursor (juce::Graphics& g);
    void paintInfoImage (juce::Graphics& g);
    bool ignoresMouse() const;
    void startLasso (const juce::MouseEvent& e, bool clearHover);
    void dragLasso (const juce::MouseEvent& e);
    void endLasso();
    void autoScrollTo (const juce::MouseEvent& e, bool fixVertical);
    void dragHarmonyRange (const juce::MouseEvent& e);
    void releaseHarmonyRange();
    void resetGesture();
    void handleDoubleClick (const juce::MouseEvent& e);
    int itemWithHotZoneAt (juce::Point<int> position) const;
    void setHoveredItem (int item);
    void relayHoveredHandles();
    void dragNoteHandle (const juce::MouseEvent& e);
    void noteModeMouseUp (const juce::MouseEvent& e);
    void clickSelect (const juce::MouseEvent& e);
    void applyClickSelection (int item, juce::ModifierKeys mods);
    std::set<int> handleEditItems (bool clearUnselected);
    bool editsSibilants() const;
    bool isPreviewBlockedHost() const;
    bool hasAutoCycleButton() const;
    std::pair<juce::Rectangle<float>, juce::Rectangle<float>> buttonRects (juce::Rectangle<float> hover, bool compact) const;
    float handleValue (int handle, float dy, bool shift) const;
    void applyHandleEdit (const std::set<int>& items, float dy, bool shift, bool record);
    void visiblePitchRangeOf (const DocumentModel& document, float start, float end, float& lo, float& hi) const;

    // Steps of the timing, drawing and temporary-note tools.
    void followTimingEdit (int clipId, bool clipStart, const std::set<int>& refreshed, bool final);
    void settleCommittedTiming (int clipId);
    void takeBackTimingPreview (const juce::MouseEvent& e);
    void holdDraggedPointInClip (const Clip& clip, const PitchDrawingPoint& point, float& time) const;
    std::vector<float> drawingCurveValues (const SourceData& source, int& firstFrame);
    void markTemporaryRange (const juce::MouseEvent& e);
    void updateTemporaryNoteRect();
    void recomputeTemporaryNote();
    void mergeOrSplitAtMouse (const juce::MouseEvent& e);

    BeatGrid hostBeatGrid() const;

    struct EnvelopeHighlight
    {
        bool sibilantsShown = false, handleInUse = false;
        int wholeKind = 0;
    };
    EnvelopeHighlight envelopeHighlight() const;
    std::set<int> envelopeEditedItems() const;
    void paintEnvelopeEntry (juce::Graphics& g, const Clip& clip, int first, int end, int kind, int step,
                             float centre, float factor) const;
    void forEachCurveRun (const Clip& clip, int clipId, juce::Rectangle<int> region,
                          const std::function<float (int)>& yOfFrame,
                          const std::function<void (juce::Path&, bool hidden)>& stroke) const;

    std::vector<int> clipItemsInTimeOrder (int clipId) const;
    std::pair<int, int> widenByNotes (int first, int last, int count) const;
    void trimAtPauses (const Clip& clip, int noteStart, int noteEnd, int& start, int& end) const;
    void showHoverCycle (int timerId);

    void tellPainted (PaintLayer layer, bool variant = false, int item = 0) const
    {
        if (paintLayerObserver)
            paintLayerObserver (layer, variant, item);
    }

    PaintLayerObserver paintLayerObserver;
    BeatGridSettings gridSettings;
    bool followCursor = false, snapToSemitones = false, snapCycle = false, showFormants = false,
         sibilantsByDefault = false, shiftDown = false, overviewDirty = false;
    bool referenceToFront = false;
    bool midiNotesToFront = false;
    bool previewKeyDown = false;
    bool recordingDisplay = false;
    bool previewEditingSound = false;
    float previewPosition = -1.0f;
    std::atomic<int32_t> trackSwitcherRefreshes { 0 };

    // View model.
    int lowNote = 30;
    int highNote = 90;
    float minPxPerSemitone = 16.0f;
    float maxPxPerSemitone = 120.0f;
    float minPxPerSecond = 50.0f;
    float maxPxPerSecond = 1000.0f;
    float documentEndMargin = 0.3f;
    float amplitudeScale = 80.0f;
    float envelopeScale = 230.0f;

    // Hooks the editor installs, and the panel's change broadcasters.
    StartPreviewSound startPreviewSound;
    MovePreviewRange movePreviewRange;
    std::function<void()> onModeOrViewChanged;
    juce::ChangeBroadcaster cycleChangeBroadcaster, noteBarChangeBroadcaster, viewChangedBroadcaster;

    // Display state.
    int editMode = pitchAmplitudeMode;
    bool pitchTrackView = false;
    bool colourRelativeToNote = true;
    std::vector<juce::Component::SafePointer<juce::PopupMenu::CustomComponent>> clipOrderItems;
    std::vector<int> clipOrderItemIds;
    bool harmonyAddsRanges = true;
    std::vector<juce::Rectangle<float>> handleRects;
    juce::String readoutText;
    juce::Rectangle<int> temporaryNoteRect;
    int scaleDisplay = 0;
    std::set<int> scaleNotes;
    bool amplitudeAutoZoomDone = false;
    int harmonyTimelineRow = 0;
    juce::Colour harmonyTimelineColour { Palette::harmonyRed };
    std::vector<std::pair<juce::String, juce::String>> quickHelpEntries;
    std::vector<float> hann48;

    // Gesture, hover, preview and cache state of the handlers.
    bool temporaryNoteActive = false;
    int zoomKeySteps = 0;
    bool zoomKeyIn = false, zoomKeyHorizontal = false, zoomKeyVertical = false;
    juce::Rectangle<int> hoverRect;
    juce::Point<int> mousePos { -1, -1 };
    float hoverTime = -1.0f;
    bool mouseButtonDown = false;
    bool mouseInsideNote = false;
    bool lassoActive = false;
    int mergeBoundary = -1;
    int hoveredTimingMarker = -1;
    int hoveredDrawingPoint = -1;
    bool keyPreviewActive = false;
    int previewLastItem = -1;
    float referenceCacheBrightness = -1.0f;
    std::function<TransferLevel()> transferLevelSource = [this] { return ownerTransferLevel(); };
    std::deque<int32_t> clipOrderAtOpen;
    int previewedClipOrderId = -1;
    struct PollTimer : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    };
    PollTimer clipOrderPoll;
    juce::Point<float> mouseDownPos, lastDragPos;
    bool ctrlAtDragStart = false, shiftAtDragStart = false;
    juce::ModifierKeys clickModifiers;
    int itemAtMouseX = -1;
    bool mouseNearCurve = false;
    int temporaryRangeStartX = -1, temporaryRangeEndX = -1;
    juce::Point<int> timingMousePos;
    bool timingPreviewApplied = false;
    bool showDrawingPoints = true;
    float documentLength = 60.0f;
    float cachedMaxLevel = -1.0f;
    juce::int64 lastMoveTimeMs = 0;
    bool temporaryMode = false;
    int lastKeyPreviewItem = -1;
    int hoveredBoundary = -1;
    juce::Image infoImage;
    juce::Font readoutFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackPanel)
};
