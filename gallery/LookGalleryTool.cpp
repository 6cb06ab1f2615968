// pelinor-look-gallery OUTPUT.png
// Paints the program's looks and buttons in their states, at the default brightness (left) and at
// the brightest setting (right), into one PNG.

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/ComboBoxLookAndFeel.h"
#include "ui/lookandfeel/CrossFaderLookAndFeel.h"
#include "ui/lookandfeel/EditButtons.h"
#include "ui/lookandfeel/FileTabButton.h"
#include "ui/lookandfeel/IconToggleButtons.h"
#include "ui/lookandfeel/LabelButton.h"
#include "ui/lookandfeel/LassoLookAndFeel.h"
#include "ui/lookandfeel/MagZoomSliderLookAndFeel.h"
#include "ui/lookandfeel/OverlayButtons.h"
#include "ui/lookandfeel/OvertoneMagSliderLookAndFeel.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/lookandfeel/PopupMenuLookAndFeel.h"
#include "ui/lookandfeel/PreviewAutoCycleButtonLookAndFeel.h"
#include "ui/lookandfeel/ProgressBarLookAndFeel.h"
#include "ui/lookandfeel/ResizerLookAndFeel.h"
#include "ui/lookandfeel/SideBarButtonLookAndFeel.h"
#include "ui/lookandfeel/SideBarSliderLookAndFeel.h"
#include "ui/lookandfeel/TitleBarButtons.h"
#include "ui/lookandfeel/ToolTipLookAndFeel.h"
#include "ui/lookandfeel/TransportButtons.h"
#include "ui/lookandfeel/VerticalZoomButton.h"
#include "ui/lookandfeel/VoiceButtons.h"
#include "ui/lookandfeel/VolumeSlider.h"
#include "ui/lookandfeel/WindowLookAndFeel.h"
#include "ui/lookandfeel/ZoomSliderLookAndFeel.h"

#include <iostream>

namespace
{
// The grid under the whole picture: eight cells of 132 by 58 make a row 1056 wide, and a margin of
// 10 on either side brings one half to 1076. The gaps between cells come from cell() filling 6
// less in width and 2 less in height.
constexpr int cellWidth = 132, cellHeight = 58, columns = 8, captionHeight = 14, margin = 10;
// Kept unscaled here and put through BrightnessManager::scaled when a cell is painted, so each
// half shows it at its own brightness.
const juce::Colour ownerBackground { 0xff2d2d2d };

/** Lays out captioned cells left to right, top to bottom, in one half of the picture. */
class Sheet
{
public:
    // The Graphics is held by reference and has to outlive the sheet.
    Sheet (juce::Graphics& graphics, int left) : g (graphics), x0 (left) {}

    // Closes a partly filled row first, so the heading starts below it. A full row was already
    // closed by cell(), so no blank row appears. With three cells in a row at y 192, the heading
    // goes to 250 and the next cells to 272.
    void heading (const juce::String& text)
    {
        if (column != 0)
            newRow();
        g.setColour (juce::Colours::white);
        g.setFont (PelinorFonts::arial (15.0f));
        g.drawText (text, x0 + margin, y, columns * cellWidth, 20, juce::Justification::centredLeft);
        y += 22;
    }

    /** A cell: the painter draws into a (cellWidth - 12) x (cellHeight - captionHeight - 4) area. */
    void cell (const juce::String& caption, const std::function<void (juce::Graphics&)>& paint)
    {
        const auto left = x0 + margin + column * cellWidth;
        // Restores clip, origin, colour and font on return. Without it the moved origin and the
        // narrowed clip would add up from cell to cell.
        juce::Graphics::ScopedSaveState state (g);
        g.setColour (BrightnessManager::scaled (ownerBackground));
        g.fillRect (left, y, cellWidth - 6, cellHeight - 2);
        g.setColour (juce::Colour (0xffb0b0b0));
        g.setFont (PelinorFonts::arial (11.0f, 0.0f));
        // The caption fills the strip from 42 to 56 below the cell's top. It is drawn before the
        // clip is narrowed, because that clip ends at 42 and would cut it away.
        g.drawText (caption, left + 2, y + cellHeight - captionHeight - 2, cellWidth - 10, captionHeight,
                    juce::Justification::centredLeft, true);
        g.reduceClipRegion (left, y, cellWidth - 6, cellHeight - captionHeight - 2);
        // From here (0, 0) is the corner of the painter's own area, so painters can use fixed
        // coordinates in whichever row or half they land.
        g.setOrigin (left + 4, y + 3);
        // The painter runs here and is not stored, so callers may capture their locals by
        // reference.
        paint (g);
        if (++column == columns)
            newRow();
    }

    /** A component painted as it would show in a window, in a given button state. */
    void component (const juce::String& caption, juce::Component& c, int w, int h)
    {
        // The bounds start at (0, 0) because cell() moves the origin itself; the component needs
        // no parent or window.
        c.setBounds (0, 0, w, h);
        cell (caption, [&c] (juce::Graphics& cg) {
            // As a parent would: a button's hover fill must not spill over its neighbours.
            cg.reduceClipRegion (c.getLocalBounds());
            // Paints the component with its children; the true makes it ignore the component's own
            // alpha.
            c.paintEntireComponent (cg, true);
        });
    }

    // Returns the button to normal after painting, so a hover or press does not leak into its next
    // cell. The toggle state is left as it was painted, but every call sets it anew, off by
    // default. Whether the button is enabled is up to the caller.
    void button (const juce::String& caption, juce::Button& b, int w, int h, juce::Button::ButtonState state,
                 bool on = false)
    {
        // dontSendNotification keeps listeners and click handlers from running for a state that is
        // only to be painted.
        b.setToggleState (on, juce::dontSendNotification);
        b.setState (state);
        component (caption, b, w, h);
        b.setState (juce::Button::buttonNormal);
    }

    /** Every state of a button: normal, hover, down, on, disabled. */
    void states (const juce::String& name, juce::Button& b, int w, int h)
    {
        button (name, b, w, h, juce::Button::buttonNormal);
        button (name + " hover", b, w, h, juce::Button::buttonOver);
        button (name + " down", b, w, h, juce::Button::buttonDown);
        button (name + " on", b, w, h, juce::Button::buttonNormal, true);
        b.setEnabled (false);
        button (name + " disabled", b, w, h, juce::Button::buttonNormal);
        b.setEnabled (true);
    }

    // y moves on only when a row closes, so a partly filled row still has its height to add. With
    // y at 1056 and one cell in the row, the result is 1056 + 58 + 10 = 1124.
    int bottom() const { return y + (column != 0 ? cellHeight : 0) + margin; }

private:
    void newRow()
    {
        column = 0;
        y += cellHeight;
    }

    juce::Graphics& g;
    // x0 is the left edge of the half, y the top of the current row and column the next free cell
    // in it, from 0 to 7 between calls.
    int x0 = 0, y = margin, column = 0;
};

// Calls the looks' drawing methods directly, so no menu or window has to be opened to show them.
void paintMenus (Sheet& sheet)
{
    sheet.heading ("Windows and menus");
    WindowLookAndFeel window;
    PopupMenuLookAndFeel popup;
    ComboBoxLookAndFeel combo;
    PreviewAutoCycleButtonLookAndFeel preview;
    // Makes a painter for one look, so that all four draw the same three rows and can be compared.
    // The painter refers to the look and does not copy it.
    const auto menu = [] (juce::LookAndFeel_V4& look) {
        return [&look] (juce::Graphics& g) {
            look.drawPopupMenuBackground (g, 118, 40);
            // The flags after the rectangle are separator, active, highlighted, ticked and
            // submenu, in that order. This row is active, highlighted and ticked, the next is a
            // separator, and the last is inactive with a submenu.
            look.drawPopupMenuItem (g, { 1, 1, 116, 18 }, false, true, true, true, false, "Undo", "Ctrl+Z",
                                    nullptr, nullptr);
            look.drawPopupMenuItem (g, { 1, 17, 116, 8 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
            look.drawPopupMenuItem (g, { 1, 22, 116, 18 }, false, false, false, false, true, "Inactive", {}, nullptr,
                                    nullptr);
        };
    };
    sheet.cell ("window menu", menu (window));
    sheet.cell ("popup-owner menu", menu (popup));
    sheet.cell ("combo box menu", menu (combo));
    sheet.cell ("preview menu", menu (preview));

    juce::MenuBarComponent bar;
    bar.setLookAndFeel (&window);
    sheet.cell ("menu bar", [&] (juce::Graphics& g) {
        window.drawMenuBarBackground (g, 120, 20, false, bar);
        const std::pair<const char*, bool> items[] { { "File", false }, { "Edit", true } };
        for (int i = 0; i < 2; ++i)
        {
            // Undoes the clip as well as the offset after each item. Otherwise the first item's
            // clip, x 0 to 40, would still hold for the second, which lies at 40 to 80, and "Edit"
            // would not show.
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (i * 40, 0);
            g.reduceClipRegion (0, 0, 40, 20);
            window.drawMenuBarItem (g, 40, 20, i, items[i].first, items[i].second, false, true, bar);
        }
    });
    bar.setLookAndFeel (nullptr);

    // The false keeps the window off the desktop. It exists only as an argument for the background
    // call.
    juce::ResizableWindow resizable ("gallery", false);
    sheet.cell ("window background", [&] (juce::Graphics& g) {
        window.fillResizableWindowBackground (g, 120, 40, {}, resizable);
        window.drawResizableFrame (g, 120, 40, {});
    });
    sheet.cell ("corner resizer", [&] (juce::Graphics& g) {
        g.fillAll (BrightnessManager::scaled (juce::Colour (0xff282828)));
        window.drawCornerResizer (g, 30, 30, false, false);
    });

    MinimizeButton minimise;
    MaximizeButton maximise (nullptr);
    CloseButton close;
    sheet.cell ("title bar", [&] (juce::Graphics& g) {
        g.setColour (BrightnessManager::scaled (juce::Colour (0xff373737)));
        g.fillRect (0, 0, 120, 32);
        // The casts give the braced list a single element type, since the three buttons are of
        // different classes.
        for (auto* b : { (juce::Button*) &minimise, (juce::Button*) &maximise, (juce::Button*) &close })
            b->setSize (32, 20);
        close.setState (juce::Button::buttonOver);
        // Buttons 32 wide at a pitch of 36 start at 8, 44 and 80 and end at 112, inside the 120
        // wide strip. The y offset of 6 centres their height of 20 in the strip's 32.
        int x = 8;
        for (auto* b : { (juce::Button*) &minimise, (juce::Button*) &maximise, (juce::Button*) &close })
        {
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (x, 6);
            g.reduceClipRegion (0, 0, 32, 20);
            b->paintEntireComponent (g, true);
            x += 36;
        }
        close.setState (juce::Button::buttonNormal);
    });
}

void paintSideBar (Sheet& sheet)
{
    sheet.heading ("Side-bar controls");
    SideBarButtonLookAndFeel normal, compact (true);
    juce::ToggleButton toggle ("Overview");
    for (auto* look : { &normal, &compact })
    {
        toggle.setLookAndFeel (look);
        const juce::String size = look->compact ? " compact" : "";
        sheet.button ("toggle off" + size, toggle, 120, 20, juce::Button::buttonNormal);
        sheet.button ("toggle on" + size, toggle, 120, 20, juce::Button::buttonNormal, true);
        toggle.setEnabled (false);
        sheet.button ("disabled on" + size, toggle, 120, 20, juce::Button::buttonNormal, true);
        // Enabled again for the second look, whose first two cells would otherwise be drawn
        // disabled too.
        toggle.setEnabled (true);
    }
    toggle.setLookAndFeel (nullptr);

    SideBarSliderLookAndFeel sliderLook;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setLookAndFeel (&sliderLook);
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xff4a7fb0));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff1e1e1e));
    // The range goes in before the value, because Slider limits a value to the range it has at
    // that moment. In -50 to 50, the value 20 lies at 70 percent of the track.
    slider.setRange (-50, 50, 1);
    slider.setValue (20);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 36, 18);
    sheet.component ("side-bar slider", slider, 120, 20);
    // The style changes before the values: setMinAndMaxValues belongs to the two-value and
    // three-value styles, setValue to the single-value ones. Here -30 and 30 lie at 20 and 80
    // percent.
    slider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setMinAndMaxValues (-30, 30);
    sheet.component ("two-value slider", slider, 120, 20);
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setValue (10);
    sheet.component ("bar slider", slider, 120, 20);
    slider.setLookAndFeel (nullptr);

    PopupMenuLookAndFeel labelLook;
    juce::Label label ({}, "Label 13");
    label.setLookAndFeel (&sliderLook);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff232323));
    label.setColour (juce::Label::outlineColourId, juce::Colour (0x80f0f0f0));
    label.setColour (juce::Label::textColourId, juce::Colour (0xfff0f0f0));
    sheet.component ("label", label, 100, 20);
    label.setEnabled (false);
    sheet.component ("label disabled", label, 100, 20);
    label.setLookAndFeel (nullptr);
}

void paintSliders (Sheet& sheet)
{
    sheet.heading ("Zoom and fader sliders");
    ZoomSliderLookAndFeel zoom;
    MagZoomSliderLookAndFeel magZoom;
    OvertoneMagSliderLookAndFeel overtone;
    CrossFaderLookAndFeel crossFader;

    // One slider serves seven cells, and its range, style and values stay until replaced. The
    // amplitude zoom cell thus reuses the 0.35 and the vertical style of the cell before it, and
    // the vertical overtone cell reuses the values 20 and 70.
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&zoom);
    slider.setRange (0, 1);
    slider.setValue (0.35);
    sheet.component ("zoom horizontal", slider, 120, 20);
    slider.setSliderStyle (juce::Slider::LinearVertical);
    sheet.component ("zoom vertical", slider, 20, 40);
    slider.setLookAndFeel (&magZoom);
    sheet.component ("amplitude zoom", slider, 20, 40);

    slider.setLookAndFeel (&overtone);
    slider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    slider.setRange (0, 100);
    slider.setMinAndMaxValues (20, 70);
    sheet.component ("overtone range", slider, 120, 18);
    slider.setSliderStyle (juce::Slider::TwoValueVertical);
    sheet.component ("overtone range vertical", slider, 18, 40);

    slider.setLookAndFeel (&crossFader);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    // In -100 to 100, zero is the middle of the track and 60 lies at 80 percent.
    slider.setRange (-100, 100);
    slider.setValue (0);
    sheet.component ("cross-fader", slider, 120, 20);
    slider.setValue (60);
    sheet.component ("cross-fader +60", slider, 120, 20);
    slider.setLookAndFeel (nullptr);

    VolumeSlider volume;
    volume.setSliderStyle (juce::Slider::LinearHorizontal);
    volume.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The range goes past 1.0, so a value of 1.0 sits five sixths of the way along and not at the
    // end. The level is set apart from the value.
    volume.setRange (0, 1.2);
    volume.setValue (1.0);
    volume.setBounds (0, 0, 90, 22);
    volume.setLevel (0.7f);
    sheet.component ("volume, level 0.7", volume, 90, 22);
}

void paintOtherLooks (Sheet& sheet)
{
    sheet.heading ("Combo boxes, tooltips, progress, lasso, resizer");
    ComboBoxLookAndFeel combo;
    PreviewAutoCycleButtonLookAndFeel preview;
    juce::ComboBox box;
    box.addItem ("Sine", 1);
    // Item ids start at 1 because ComboBox uses 0 for no selection.
    box.setSelectedId (1, juce::dontSendNotification);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xfff0f0f0));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xfff0f0f0));
    box.setLookAndFeel (&combo);
    sheet.component ("combo box", box, 100, 20);
    box.setEnabled (false);
    sheet.component ("combo disabled", box, 100, 20);
    box.setEnabled (true);
    box.setLookAndFeel (&preview);
    sheet.component ("preview combo", box, 100, 20);
    box.setLookAndFeel (nullptr);

    juce::ToggleButton toggle ("Preview");
    toggle.setLookAndFeel (&preview);
    sheet.button ("preview toggle on", toggle, 80, 16, juce::Button::buttonNormal, true);
    toggle.setButtonText ({});
    sheet.button ("preview box off", toggle, 80, 16, juce::Button::buttonNormal);
    toggle.setLookAndFeel (nullptr);

    ToolTipLookAndFeel tip;
    sheet.cell ("tooltip", [&] (juce::Graphics& g) { const auto text = juce::String ("Note View");
        // The tip is sized from its text: the layout is measured first, then 14 is added to the
        // width and 8 to the height. The casts drop fractions, so a layout 52.6 wide gives 66.
        const auto layout = tip.layoutTooltipText (text, juce::Colours::black);
        tip.drawTooltip (g, text, (int) (layout.getWidth() + 14.0f), (int) (layout.getHeight() + 8.0f)); });

    ProgressBarLookAndFeel progressLook ("Analysing...");
    // ProgressBar keeps a reference to this variable, so it is declared before the bar and
    // outlives it.
    double progress = 0.6;
    juce::ProgressBar bar (progress);
    bar.setSize (120, 20);
    sheet.cell ("progress 60 %", [&] (juce::Graphics& g) { progressLook.drawProgressBar (g, bar, 120, 20, 0.6, "60%"); });
    // JUCE treats a progress outside 0 to 1 as work of unknown length, so -1.0 asks for the busy
    // drawing. Both cells give the value straight to the look and need the bar only as an
    // argument.
    sheet.cell ("progress busy", [&] (juce::Graphics& g) { progressLook.drawProgressBar (g, bar, 120, 20, -1.0, {}); });

    LassoLookAndFeel lassoLook;
    // A plain component is enough here, since drawLasso takes any Component. The two whites set on
    // it are translucent, with alphas of 20 and about 67 percent.
    juce::Component lasso;
    lasso.setSize (90, 34);
    lasso.setColour (0x1000440, juce::Colour (0x33ffffff));
    lasso.setColour (0x1000441, juce::Colour (0xaaffffff));
    sheet.cell ("lasso", [&] (juce::Graphics& g) { lassoLook.drawLasso (g, lasso); });

    ResizerLookAndFeel resizer;
    sheet.cell ("resizer / hovered", [&] (juce::Graphics& g) {
        resizer.drawStretchableLayoutResizerBar (g, 120, 8, false, false, false);
        // Starts the second bar 16 lower, which leaves a gap of 8 below the first. This one has
        // its mouse-over flag set.
        g.setOrigin (0, 16);
        resizer.drawStretchableLayoutResizerBar (g, 120, 8, false, true, false);
    });
}

void paintToggles (Sheet& sheet)
{
    sheet.heading ("Icon toggles");
    CycleButton cycle;
    LineModeButton lineMode;
    NoteModeButton noteMode;
    FreeDrawButton freeDraw;
    FreeSelectionButton freeSelection;
    PitchShiftButton pitchShift;
    TimeStretchButton timeStretch;
    RecordButton record;
    NoteSeparationButton noteSeparation;
    SideBarButton sideBar;
    HarmonizerButton harmonizer;
    ToggleLabelButton label;
    label.setButtonText ("Name");
    UndoRedoButton undoRedo;

    // The buttons have different classes, so the table holds them as juce::Button pointers to the
    // locals above. Each is shown off and on, which makes 24 cells or three full rows; another
    // toggle of this size needs only a new entry.
    const std::pair<const char*, juce::Button*> buttons[] {
        { "cycle", &cycle },           { "line mode", &lineMode },     { "note mode", &noteMode },
        { "free draw", &freeDraw },    { "free select", &freeSelection }, { "pitch shift", &pitchShift },
        { "time stretch", &timeStretch }, { "record", &record },      { "note separation", &noteSeparation },
        { "side bar", &sideBar },      { "harmony", &harmonizer },     { "undo history", &undoRedo },
    };
    for (const auto& [name, button] : buttons)
    {
        sheet.button (name, *button, 30, 24, juce::Button::buttonNormal);
        sheet.button (juce::String (name) + " on", *button, 30, 24, juce::Button::buttonNormal, true);
    }
    // The loop left these buttons switched on. button() turns them off again, because its last
    // argument defaults to false.
    sheet.button ("line mode hover", lineMode, 30, 24, juce::Button::buttonOver);
    sheet.button ("cycle down", cycle, 30, 24, juce::Button::buttonDown);
    // The cycle button stays disabled from here on, so a cell that needs it enabled belongs above
    // this line.
    cycle.setEnabled (false);
    sheet.button ("cycle disabled on", cycle, 30, 24, juce::Button::buttonNormal, true);
    sheet.button ("cycle disabled off", cycle, 30, 24, juce::Button::buttonNormal);
    sheet.button ("label toggle", label, 60, 20, juce::Button::buttonNormal);
    sheet.button ("label toggle on", label, 60, 20, juce::Button::buttonNormal, true);
}

void paintBarButtons (Sheet& sheet)
{
    sheet.heading ("Transport, undo/redo, edit, tabs, text buttons");
    PlayButton play;
    StopButton stop;
    RewindButton rewind;
    ForwardButton forward;
    UndoButton undo;
    RedoButton redo;
    BurgerButton burger;
    sheet.button ("play", play, 36, 34, juce::Button::buttonNormal);
    sheet.button ("pause (playing)", play, 36, 34, juce::Button::buttonNormal, true);
    play.setEnabled (false);
    // Disabled and hovered at once, to show how the drawing treats the two together.
    sheet.button ("play disabled", play, 36, 34, juce::Button::buttonOver);
    sheet.button ("stop", stop, 30, 24, juce::Button::buttonNormal);
    sheet.button ("rewind hover", rewind, 30, 24, juce::Button::buttonOver);
    sheet.button ("forward", forward, 34, 24, juce::Button::buttonNormal);
    sheet.button ("undo", undo, 30, 24, juce::Button::buttonNormal);
    sheet.button ("redo hover", redo, 30, 24, juce::Button::buttonOver);
    sheet.button ("burger", burger, 30, 25, juce::Button::buttonNormal);
    sheet.button ("burger down", burger, 30, 25, juce::Button::buttonDown);

    EditOkButton ok;
    EditClearButton clear;
    sheet.button ("edit ok", ok, 22, 22, juce::Button::buttonNormal);
    sheet.button ("edit ok hover", ok, 22, 22, juce::Button::buttonOver);
    sheet.button ("edit clear", clear, 22, 22, juce::Button::buttonNormal);

    FileTabButton tab (nullptr, "Vocal take 3.wav");
    sheet.button ("file tab", tab, 120, 24, juce::Button::buttonNormal);
    sheet.button ("file tab selected", tab, 120, 24, juce::Button::buttonNormal, true);

    for (int style = 0; style <= 2; ++style)
    {
        // The style is a constructor argument, so each pass makes a new button.
        LabelButton text (style);
        text.setButtonText ("OK");
        sheet.button ("label button " + juce::String (style), text, 70, 22, juce::Button::buttonNormal);
    }
    LabelButton disabled (0);
    disabled.setButtonText ("Cancel");
    disabled.setEnabled (false);
    sheet.button ("label disabled", disabled, 70, 22, juce::Button::buttonNormal);
}

void paintPanelButtons (Sheet& sheet)
{
    sheet.heading ("Voice, harmony and overlay buttons");
    VoicePlusButton plus;
    VoiceMinusButton minus (0);
    VoicePitchSelectButton pitch;
    // Mute and solo share one class and are told apart by this flag.
    VoiceMuteSoloButton mute (false), solo (true);
    HarmonizerPlusButton hPlus;
    HarmonizerMinusButton hMinus;
    HarmonizerClearButton hClear;
    HarmonizerExpandButton hExpand;
    AutoPitchCorrectButton autoPitch;
    MagSwitchButton magSwitch;
    VerticalZoomButton zoom;
    ViewOrderButton viewOrder;

    sheet.button ("voice +", plus, 22, 20, juce::Button::buttonNormal);
    sheet.button ("voice - down", minus, 22, 20, juce::Button::buttonDown);
    sheet.button ("voice pitch", pitch, 22, 20, juce::Button::buttonNormal);
    // Disabled only after its normal cell is painted, and not enabled again.
    pitch.setEnabled (false);
    sheet.button ("voice pitch disabled", pitch, 22, 20, juce::Button::buttonNormal);
    sheet.button ("mute", mute, 22, 20, juce::Button::buttonNormal);
    sheet.button ("solo on", solo, 22, 20, juce::Button::buttonNormal, true);
    sheet.button ("harmony +", hPlus, 24, 22, juce::Button::buttonNormal);
    sheet.button ("harmony - on", hMinus, 24, 22, juce::Button::buttonNormal, true);
    sheet.button ("harmony clear", hClear, 24, 22, juce::Button::buttonNormal);
    sheet.button ("harmony expand", hExpand, 30, 22, juce::Button::buttonNormal);
    sheet.button ("auto pitch", autoPitch, 30, 26, juce::Button::buttonNormal);
    sheet.button ("auto pitch down", autoPitch, 30, 26, juce::Button::buttonDown);
    sheet.button ("amplitude off", magSwitch, 30, 26, juce::Button::buttonNormal);
    sheet.button ("amplitude on", magSwitch, 30, 26, juce::Button::buttonNormal, true);
    sheet.button ("vertical zoom", zoom, 24, 30, juce::Button::buttonNormal);
    sheet.button ("vertical zoom hover", zoom, 24, 30, juce::Button::buttonOver);
    sheet.button ("clip order", viewOrder, 34, 26, juce::Button::buttonNormal);
}

// The brightness is shared state and stays in force until the next call, so it is set before the
// sections create their looks and paint. The returned height is used to crop the picture.
int paintHalf (juce::Graphics& g, int left, float brightness)
{
    if (auto* manager = BrightnessManager::getInstance())
        manager->setBrightness (brightness);
    Sheet sheet (g, left);
    // Shows the factor as a percentage above the default: 1.0 gives 0 and 1.5 gives 50.
    sheet.heading ("UI Brightness " + juce::String (juce::roundToInt ((brightness - 1.0f) * 100.0f)));
    paintMenus (sheet);
    paintSideBar (sheet);
    paintSliders (sheet);
    paintOtherLooks (sheet);
    paintToggles (sheet);
    paintBarButtons (sheet);
    paintPanelButtons (sheet);
    return sheet.bottom();
}
} // namespace

int main (int argc, char** argv)
{
    // Checked before any JUCE set-up, so a usage error has nothing to tear down. The exit code is
    // 2 for wrong usage, 1 for a picture that could not be written and 0 for success.
    if (argc != 2)
    {
        std::cerr << "usage: pelinor-look-gallery OUTPUT.png\n";
        return 2;
    }

    // Components and fonts need JUCE to be running. As the first local, this is destroyed last,
    // after the look and the image.
    juce::ScopedJuceInitialiser_GUI gui;
    // Has to exist before paintHalf runs, which sets the brightness only if it finds an instance.
    BrightnessManager::createInstance();
    PopupMenuLookAndFeel defaultLook;
    juce::LookAndFeel::setDefaultLookAndFeel (&defaultLook);

    // The halves make a picture 2152 wide. The height is an upper limit: the present sections use
    // 1124, and anything laid out below 1500 would be lost, so raise it when adding many rows.
    static constexpr int halfWidth = 2 * margin + columns * cellWidth, height = 1500;
    juce::Image image (juce::Image::ARGB, 2 * halfWidth, height, true);
    int used = 0;
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff101010));
        // C++ leaves the order of these two calls open. The result does not depend on it, as each
        // sets its own brightness before painting at its own x offset.
        used = juce::jmax (paintHalf (g, 0, 1.0f), paintHalf (g, halfWidth, 1.5f));
    }
    // Cuts off the unused bottom, and jmin keeps the crop inside the image.
    image = image.getClippedImage ({ 0, 0, image.getWidth(), juce::jmin (height, used) });

    // A relative name is resolved against the working directory, and an absolute path is taken as
    // it is.
    juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // FileOutputStream appends to an existing file, so an old picture has to go first or the new
    // PNG would be written after its bytes.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;
    const auto written = stream.openedOk() && png.writeImageToStream (image, stream);

    // Withdrawn before defaultLook goes out of scope, so JUCE does not keep using a look that is
    // gone.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    BrightnessManager::deleteInstance();
    if (! written)
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    std::cout << output.getFullPathName() << " " << image.getWidth() << "x" << image.getHeight() << "\n";
    return 0;
}
