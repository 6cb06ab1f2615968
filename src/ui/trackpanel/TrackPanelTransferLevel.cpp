// The level of a running or finished transfer recording, as a mirrored band across the middle of
// the view that grows while the recording runs.

#include "TrackPanel.h"

#include "model/SaturatingInt.h"
#include "persistence/TransferRecorder.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"

#include <cmath>

// Gathers what transferLevelPath needs from the session's recorder. Without an owner or a recorder
// the default level is returned.
TrackPanel::TransferLevel TrackPanel::ownerTransferLevel() const
{
    TransferLevel level;
    if (owner == nullptr || owner->getSession().transferRecorder == nullptr)
        return level;

    const auto& recorder = *owner->getSession().transferRecorder;
    level.values = recorder.waveformData();
    level.count = recorder.waveformLength();
    level.blockLength = owner->getSession().transferPeakHop.load();
    level.sampleRate = owner->getSession().transferSampleRate.load();
    level.startSample = recorder.getRecordingStart();
    level.recording = recorder.isRecording();
    return level;
}

// Builds a closed outline around the middle line: out along one side, back along its mirror image.
// The bounds are panel pixels and limit which entries are used; an empty path means there is
// nothing to draw.
juce::Path TrackPanel::transferLevelPath (const TransferLevel& level, float left, float right) const
{
    juce::Path band;

    // A rate, block length or zoom of 0 would put every value at one x or divide by zero.
    if (level.values == nullptr || level.count <= 0 || level.blockLength <= 0 || ! (level.sampleRate > 0.0)
        || ! (pxPerSecond > 0.0f))
        return band;

    const auto pps = (double) pxPerSecond;
    // At 44100 Hz and 100 px per second, a start at sample 88200 lies at x 200, and a block of 441
    // samples is 1 px wide.
    const auto x0 = (float) ((double) level.startSample / level.sampleRate * pps);
    const auto w = (float) ((double) level.blockLength / level.sampleRate * pps);
    // A tiny width can still round to 0 as a float, and the index calculation below divides by it.
    if (! (w > 0.0f))
        return band;

    const auto* parent = getParentComponent();
    // Subtracting the panel's own offset keeps the band in the middle of the view while the panel
    // is scrolled.
    const auto parentMiddle = parent != nullptr ? parent->getHeight() / 2 + parent->getY() : getHeight() / 2;
    const auto cy = (float) (parentMiddle - getY());
    const auto k = envelopeScale * 1.12f;

    constexpr float framesPerSecond = 172.26563f;   // the panel's frame step for the zoom
    // Skips entries when zoomed out: 20 px per second gives a step of 8, 100 px per second a step
    // of 1. It is at least 1 so that the loops advance.
    const auto step = std::max (1, saturatingInt (std::floor (framesPerSecond / pxPerSecond)));

    // While recording, the band ends at the play position.
    if (level.recording && std::floor (pxPerSecond * playPosition) < right)
        right = std::floor (pxPerSecond * playPosition);

    // Tying the entries to multiples of the step makes every repaint pick the same ones, whatever
    // area it covers. With a step of 8, entry 21 becomes 16 and -3 becomes 0.
    const auto multipleBelow = [step] (int i) { return std::max (0, i - ((i % step) + step) % step); };
    const auto first = multipleBelow (saturatingInt (std::floor ((left - x0) / w)));
    const auto last = multipleBelow (std::min (level.count - 1, saturatingInt (std::ceil ((right - x0) / w))));

    if (first > last)
        return band;

    const auto xAt = [x0, w] (int i) { return x0 + (float) i * w; };
    const auto value = [&level] (int i) { return level.values[static_cast<size_t> (i)]; };

    band.startNewSubPath (x0, cy);
    for (auto i = first; i <= last; i += step)
        band.lineTo (xAt (i), cy + k * value (i));
    // Both ends are multiples of the step, so the way back meets the same entries as the way out.
    for (auto i = last; i >= first; i -= step)
        band.lineTo (xAt (i), cy - k * value (i));
    band.lineTo (x0, cy);
    band.closeSubPath();
    return band;
}

void TrackPanel::paintTransferLevel (juce::Graphics& g)
{
    tellPainted (PaintLayer::transferLevel);
    // Only the entries in the area being repainted go into the path.
    const auto clip = g.getClipBounds().toFloat();
    const auto band = transferLevelPath (transferLevelSource(), clip.getX(), clip.getRight());
    if (band.isEmpty())
        return;

    const auto dark = BrightnessManager::scaled (juce::Colour (Palette::grey14));
    g.setColour (dark.withAlpha ((juce::uint8) 0x99));
    g.fillPath (band);
    g.setColour (dark);
    // The outline keeps silent stretches visible, where the filled shape has no height.
    g.strokePath (band, juce::PathStrokeType (0.4f));
}
