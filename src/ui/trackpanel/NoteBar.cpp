/*
 * Draws one named row per semitone beside the track panel, reading pitch range, row height, scale
 * and highlight from the panel at each paint, so nothing has to be copied when they change. attach
 * registers for the panel's moves and its broadcaster, which trigger the repaints, and the
 * destructor undoes both. Wheel moves are passed to the panel's viewport.
 */
#include "NoteBar.h"

#include "model/NoteNames.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/trackpanel/TrackPanel.h"

#include <cmath>

namespace
{
    juce::Colour scaled (juce::uint32 argb) { return BrightnessManager::scaledKeepingAlpha (juce::Colour (argb)); }
    constexpr juce::uint32 lineColour = Palette::grey21;
}

NoteBar::~NoteBar()
{
    if (panel != nullptr)
    {
        // The panel would otherwise keep calling a destroyed listener.
        panel->getNoteBarBroadcaster().removeChangeListener (this);
        panel->removeComponentListener (this);
    }
}

void NoteBar::attach (TrackPanel* trackPanel, juce::Viewport* trackViewport)
{
    panel = trackPanel;
    panelViewport = trackViewport;
    // With no panel, rowTop and nameFont use fallbacks and paint stops after the background and
    // frame.
    if (trackPanel == nullptr)
        return;

    trackPanel->addComponentListener (this);
    trackPanel->getNoteBarBroadcaster().addChangeListener (this);   // the list never holds one twice
}

void NoteBar::componentMovedOrResized (juce::Component& component, bool, bool)
{
    setBounds (0, component.getY(), rulerWidth, component.getHeight());
    repaint();
}

void NoteBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void NoteBar::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (panelViewport == nullptr)
        return;

    auto vertical = wheel;
    // Sideways movement over the bar must not scroll the timeline.
    vertical.deltaX = 0.0f;
    panelViewport->mouseWheelMove (e.getEventRelativeTo (panelViewport), vertical);
}

float NoteBar::rowTop (int note) const
{
    const auto p = panel != nullptr ? panel->getPxPerSemitone() : 1.0f;
    const auto low = panel != nullptr ? panel->getLowNote() : 0;
    // Rows stack upwards from the lowest note: at height 200 with 10 pixels a semitone, the lowest
    // starts at 189.5 and the next at 179.5. The half pixel keeps the row lines sharp.
    return static_cast<float> (getHeight()) - p - 0.5f - static_cast<float> (note - low) * p;
}

juce::Font NoteBar::nameFont() const
{
    constexpr float largeRowsFrom = 20.0f;
    const auto large = panel != nullptr && panel->getPxPerSemitone() > largeRowsFrom;
    return juce::Font ("Arial", large ? 13.0f : 11.0f, juce::Font::plain).withExtraKerningFactor (0.05f);
}

void NoteBar::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto area = g.getClipBounds();

    g.setGradientFill ({ scaled (Palette::grey2D), 0.0f, 0.0f, scaled (backgroundColour), 0.4f * w, 0.0f, false });
    g.fillRect (area);

    constexpr float frameThickness = 1.8f;
    g.setColour (scaled (lineColour));
    g.drawLine (0.0f, 0.0f, 0.0f, h, frameThickness);
    g.drawLine (w, 0.0f, w, h, frameThickness);
    g.drawLine (0.0f, 0.0f, w, 0.0f, frameThickness);
    g.drawLine (0.0f, h, w, h, frameThickness);
    // Inside a viewport the bar's own edges may be scrolled out of sight, so the frame is also
    // drawn at the visible top and bottom.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        const auto top = static_cast<float> (viewport->getViewPositionY());
        const auto bottom = top + static_cast<float> (viewport->getViewHeight());
        g.drawLine (0.0f, top, w, top, frameThickness);
        g.drawLine (0.0f, bottom, w, bottom, frameThickness);
    }

    if (panel == nullptr || ! (panel->getPxPerSemitone() > 0.0f))
        return;

    const auto p = panel->getPxPerSemitone();
    // Subtracting the bar's x keeps the names 7 pixels from the parent's left edge even if the bar
    // is shifted.
    const auto textX = 7 - getX();
    const auto& names = noteNameTable();
    g.setFont (nameFont());

    for (auto n = panel->getLowNote(); n <= panel->getHighNote(); ++n)
    {
        const auto y = rowTop (n);
        // Skips rows wholly outside the area being repainted.
        if (y > static_cast<float> (area.getBottom()) || y + p < static_cast<float> (area.getY()))
            continue;

        // Painted before the line and the name so that both stay on top of it.
        if (n == panel->getNoteBarHighlight())
        {
            constexpr float inset = 3.0f, margin = 5.0f, corner = 2.0f;
            g.setColour (juce::Colour (Palette::grey64).withAlpha (static_cast<juce::uint8> (0xb2)));
            g.fillRoundedRectangle (inset, y + margin, w - 2.0f * inset, p - 2.0f * margin, corner);
        }

        g.setColour (scaled (lineColour));
        g.drawLine (0.0f, y, w, y, 1.0f);

        // An empty scale means no restriction, so no name is dimmed.
        const auto outsideScale = ! panel->getScaleNotes().empty() && panel->getScaleNotes().count (n) == 0;
        g.setColour (outsideScale ? juce::Colour (Palette::grey82).withAlpha (static_cast<juce::uint8> (0xbf))
                                  : juce::Colour (Palette::greyE6));
        // With 12 semitones to the octave, note 69 takes name index 9 and octave 69 / 12 - 1 = 4.
        // The index requires notes of 0 or more.
        g.drawText (names[static_cast<size_t> (n % semitonesPerOctave)] + juce::String (n / semitonesPerOctave - 1),
                    textX, static_cast<int> (std::round (y + 1.0f)), getWidth() - textX, static_cast<int> (std::round (p)),
                    juce::Justification::centredLeft, true);
    }
}
