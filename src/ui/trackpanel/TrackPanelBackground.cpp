// The track panel's first and last layers: the semitone rows and the time grid behind everything,
// the shading where no clip lies, and the host track's name tab over the view's corner.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/NoteNames.h"
#include "session/HostTrackServices.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/BeatGrid.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Palette values reach the painter through here so that BrightnessManager can adjust them; the
    // name tab's text and the far colour of its gradient bypass it.
    juce::Colour scaled (juce::uint32 argb) { return BrightnessManager::scaled (juce::Colour (argb)); }

    /** Seconds between grid lines without beats: fewer lines the further out the zoom. */
    float secondsGridStep (float pxPerSecond)
    {
        if (pxPerSecond < 3.0f)   return 60.0f;
        if (pxPerSecond < 7.5f)   return 20.0f;
        if (pxPerSecond < 12.5f)  return 10.0f;
        if (pxPerSecond < 50.0f)  return 5.0f;
        return 1.0f;
    }

    /** Every how many bars a bar line is drawn, from the pixels between two bars. */
    int barLineStep (float barDistance)
    {
        if (barDistance < 5.0f)  return 16;
        if (barDistance < 10.0f) return 8;
        if (barDistance < 20.0f) return 4;
        if (barDistance < 40.0f) return 2;
        return 1;
    }
}

bool TrackPanel::showsPitchLines() const
{
    return owner != nullptr && owner->getSideBar() != nullptr && owner->getSideBar()->showsPitchLines();
}

bool TrackPanel::showsTrackName() const
{
    return owner != nullptr && ! owner->getSession().isStandalone() && owner->getSideBar() != nullptr
        && owner->getSideBar()->showsTrackName();
}

// Yields a value-initialised HostTrack when there is no owner, the session is standalone or the
// host offers no track, so callers need no null check.
TrackPanel::HostTrack TrackPanel::ownerHostTrack() const
{
    if (owner == nullptr || owner->getSession().isStandalone())
        return {};
    const auto* track = owner->hostTrack();
    if (track == nullptr)
        return {};
    const auto identity = track->trackIdentity();
    return { identity.name, juce::Colour (identity.colour) };
}

//==============================================================================
void TrackPanel::paintBackground (juce::Graphics& g)
{
    tellPainted (PaintLayer::background);
    const auto window = frameRangeForClip (-1, g.getClipBounds(), model);
    const auto left = (float) window.x0, right = (float) window.x1;
    const auto height = (float) getHeight();
    const auto pitchLines = showsPitchLines();
    const auto rowA = scaled (naturalRowColour), rowB = scaled (sharpRowColour);
    const auto separator = scaled (pitchLines ? Palette::grey28 : Palette::grey1E);

    // Rows count upwards from the panel's bottom edge: lowNote's top lies one pxPerSemitone above
    // it, and each higher note one row further up.
    const auto rowTop = [&] (int n) { return height - (float) (n - lowNote + 1) * pxPerSemitone; };
    const auto isLight = [this] (int n)
    {
        // With a scale set, the full note number is looked up, not its pitch class, so scaleNotes
        // has to hold a note in every octave where it should look light.
        return scaleNotes.empty() ? ! midiNoteName (n).contains ("#") : scaleNotes.count (n) > 0;
    };

    if (pitchLines)
    {
        g.setColour (rowA);
        // One fill covers all visible rows and has to precede the pitch lines, which are drawn on
        // top of it.
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left, rowTop (window.topNote), right,
                                                                rowTop (window.bottomNote) + pxPerSemitone));
        for (auto n = window.bottomNote; n <= window.topNote; ++n)
        {
            g.setColour (scaled (isLight (n) ? Palette::grey0A : Palette::grey28));
            const auto middle = rowTop (n) + pxPerSemitone / 2.0f;
            g.drawLine (left, middle, right, middle, 1.5f);
        }
    }
    else
    {
        const auto zoomRange = maxPxPerSemitone - minPxPerSemitone;
        // Grows linearly with vertical zoom, from 0.8 px at the minimum to 1.6 px at the maximum;
        // an empty zoom range gives 0.8 instead of dividing by zero.
        const auto thickness = (zoomRange > 0.0f ? (pxPerSemitone - minPxPerSemitone) / zoomRange : 0.0f) * 0.8f + 0.8f;

        for (auto n = window.bottomNote; n <= window.topNote; ++n)
        {
            // Both edges are rounded, not the height, so neighbours meet without a blurred seam.
            // With 10.4 px rows and a height of 104, the lowest row spans 94 to 104 and the next
            // 83 to 94.
            const auto top = std::round (rowTop (n)), bottom = std::round (rowTop (n) + pxPerSemitone);
            g.setColour (isLight (n) ? rowA : rowB);
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom));
            g.setColour (separator);
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left, bottom - thickness, right, bottom));
        }
    }

    // Set again for the time grid, because the pitch line branch leaves the colour of its last
    // note behind.
    g.setColour (separator);

    // The negated test also catches NaN. The rows are already painted by now; only the time grid,
    // which divides by this value, is left out.
    if (! (pxPerSecond > 0.0f))
        return;

    if (! gridSettings.showBeats)
    {
        const auto step = secondsGridStep (pxPerSecond);
        // Starts at the multiple of step at or before the left edge, so lines stay on the same
        // times whichever part is repainted. With left at 130, 10 px per second and step 10, the
        // first t is 10 s.
        for (auto t = std::floor (left / pxPerSecond / step) * step; t * pxPerSecond - 0.5f <= right + step * pxPerSecond; t += step)
            g.drawLine (t * pxPerSecond - 0.5f, 0.0f, t * pxPerSecond - 0.5f, height, 1.0f);
        return;
    }

    const auto grid = getBeatGrid();
    const auto& snaps = grid.snapTimes;
    constexpr float leastLineDistance = 10.0f;

    for (size_t i = 0; i < snaps.size(); ++i)
    {
        const auto x = snaps[i] * pxPerSecond - 0.5f;
        if (x < left || x > right)
            continue;

        // Each snap line is judged by the gap to its successor, the last one by the gap before it.
        // A lone snap gets 0 and is not drawn. At 40 px per second, snaps 0.125 s apart are 5 px
        // apart and vanish, while 0.5 s gives 20 px and they show.
        const auto distance = i + 1 < snaps.size() ? snaps[i + 1] - snaps[i] : (i > 0 ? snaps[i] - snaps[i - 1] : 0.0f);
        if (distance * pxPerSecond > leastLineDistance)
            g.drawLine (x, 0.0f, x, height, 1.0f);
    }

    const auto& bars = grid.barTimes;
    // Only the first two bars decide the step, which then holds for the whole grid even if later
    // bars differ in length.
    const auto every = bars.size() > 1 ? barLineStep ((bars[1] - bars[0]) * pxPerSecond) : 1;

    // Counting begins at the first bar, not at the window's edge; otherwise a partial repaint
    // could pick different bars from a full one.
    for (size_t i = 0; i < bars.size(); i += static_cast<size_t> (every))
    {
        const auto x = bars[i] * pxPerSecond - 1.0f;
        if (x >= left - 1.0f && x <= right + 1.0f)
            g.drawLine (x, 0.0f, x, height, 1.8f);
    }
}

void TrackPanel::paintClipAreas (juce::Graphics& g)
{
    tellPainted (PaintLayer::clipAreas);
    if (model == nullptr || model->getClips().empty() || isStandalone())
        return;

    // The zero-length spans at both ends let the loop below find the gaps before the first clip
    // and after the last. In a 10 s document with one clip from 2 to 4, it shades 0 to 2 and 4 to
    // 10.
    std::vector<std::pair<float, float>> spans { { 0.0f, 0.0f }, { documentLength, documentLength } };
    for (const auto& [id, clip] : model->getClips())
        spans.emplace_back ((float) clip->start, (float) clip->effectiveEnd());
    // The sweep relies on ascending starts, since it compares each span only with the furthest end
    // so far.
    std::sort (spans.begin(), spans.end());

    const auto height = (float) getHeight();
    g.setColour (scaled (Palette::grey14).withAlpha ((juce::uint8) 0x4c));

    // A clip inside another leaves the covered end where the outer clip ends.
    auto coveredEnd = spans.front().second;
    for (size_t i = 1; i < spans.size(); ++i)
    {
        // The insets leave room for the edge lines drawn later, so a gap of 2.5 px or less gets no
        // shading, and neither do touching or overlapping clips.
        const auto x0 = coveredEnd * pxPerSecond + 0.5f, x1 = spans[i].first * pxPerSecond - 2.0f;
        if (x1 > x0)
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (x0, 0.0f, x1, height));
        // With clips 1 to 6, 2 to 3 and 8 to 9, the end stays at 6 after the second, so the next
        // gap is 6 to 8, not 3 to 8.
        coveredEnd = std::max (coveredEnd, spans[i].second);
    }

    g.setColour (scaled (Palette::grey6E).withAlpha ((juce::uint8) 0x59));
    for (const auto& [id, clip] : model->getClips())
        for (const auto t : { clip->start, clip->effectiveEnd() })
        {
            // Centred 1 px before the edge, the 3 px line reaches from 2.5 px before it to 0.5 px
            // after, just where shading behind a clip's end begins.
            const auto x = (float) t * pxPerSecond - 1.0f;
            g.drawLine (x, 0.0f, x, height, 3.0f);
        }
}

//==============================================================================
juce::Rectangle<float> TrackPanel::trackNameTab (const juce::String& name, float& textWidth) const
{
    constexpr float fontHeight = 15.0f, narrowMargin = 24.0f, switcherMargin = 60.0f, tabHeight = 34.0f;
    constexpr int viewportMargin = 110;

    juce::AttributedString text;
    text.append (name, PelinorFonts::arial (fontHeight));
    juce::TextLayout layout;
    // The floor of 1 keeps the layout width positive in a very narrow view. A 400 px view allows
    // 290 px of text.
    const auto widest = (float) std::max (1, viewWidth() - viewportMargin);
    layout.createLayout (text, widest);
    textWidth = std::min (widest, std::ceil (layout.getWidth()));

    // Negating the panel's own position cancels scrolling: moved 300 px to the left, the panel has
    // x at -300 and the tab is drawn at 300.
    const auto top = (float) -getY() + (editMode == harmonyMode ? 20.0f : 0.0f);
    const auto margin = trackChooserButton.isVisible() ? switcherMargin : narrowMargin;
    return { (float) -getX(), top, textWidth + margin, tabHeight };
}

void TrackPanel::paintTrackName (juce::Graphics& g)
{
    tellPainted (PaintLayer::trackName);
    const auto host = hostTrackSource();
    const auto& name = host.name;
    if (name.isEmpty())
        return;

    auto w = 0.0f;
    const auto tab = trackNameTab (name, w);
    const auto x = tab.getX(), y = tab.getY(), width = tab.getWidth();
    // Only the bottom right corner is rounded; the cap at half the width keeps the curve inside a
    // narrow tab.
    const auto r = std::min (width / 2.0f, 8.0f);

    juce::Path outline;
    outline.startNewSubPath (x, y);
    outline.lineTo (x + width, y);
    outline.lineTo (x + width, y + 26.0f);
    outline.cubicTo (x + width, y + 30.4f, x + width - 0.45f * r, y + 34.0f, x + width - r, y + 34.0f);
    outline.lineTo (x, y + 34.0f);
    outline.closeSubPath();

    auto colour = host.colour;
    // A fully transparent track colour counts as no colour. The test has to come before withAlpha
    // below, which replaces the alpha and would hide the difference.
    if (colour.getAlpha() == 0)
        colour = scaled (Palette::grey41);

    // The final true makes the gradient radial, centred above the tab, with the second point
    // setting its radius; that point moves right as the text widens.
    g.setGradientFill ({ colour.withAlpha ((juce::uint8) 0xcc), x + 10.0f, y - 110.0f,
                         juce::Colour (Palette::grey1E).withAlpha ((juce::uint8) 0xbf), x + w + 25.0f, y + 120.0f, true });
    g.fillPath (outline);

    // Dividing each channel by three gives a darker border of the same hue: 240 becomes 80.
    const auto third = [] (juce::uint8 c) { return (juce::uint8) (c / 3); };
    g.setColour (juce::Colour (third (colour.getRed()), third (colour.getGreen()), third (colour.getBlue()), (juce::uint8) 0x59));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    auto textArea = juce::Rectangle<float> (x, y, width, 32.0f);
    // Takes the button's strip off the left so that the name is centred in what remains.
    if (trackChooserButton.isVisible())
        textArea.removeFromLeft (std::min (width, 22.0f));

    g.setColour (juce::Colour (Palette::greyFA));
    g.setFont (PelinorFonts::arial (15.0f));
    // The last argument lets a name that doesn't fit end in an ellipsis, as happens when
    // trackNameTab has capped the width.
    g.drawText (name, textArea, juce::Justification::centred, true);
}
