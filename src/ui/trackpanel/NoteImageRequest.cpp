/*
 * Turns a NoteImageRequest into a picture of one note: a body whose half height follows the
 * source's gain times loudness, mirrored about a centre line. The renderer looks up the clip and
 * its source, samples amplitudes at the zoom's step, tapers the note's real ends, then picks
 * colours from the pitch deviation and the global brightness. Time becomes x through the clip and
 * the panel's pixels per second, both multiplied up to physical pixels. A request without a source
 * or samples gives a transparent image instead of an error.
 */
#include "NoteImageRequest.h"

#include "dsp/SignalProcessing.h"
#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SaturatingInt.h"
#include "model/SourceData.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"

#include <cmath>

namespace
{
    // Clamps before the cast, because converting a float outside the byte range is undefined. The
    // fraction is truncated, so 0.1 gives 25 and not 26.
    juce::uint8 toByte (float fraction)
    {
        return static_cast<juce::uint8> (juce::jlimit (0.0f, 255.0f, fraction * 255.0f));
    }

    juce::Colour timesBrightness (juce::Colour colour, float factor)
    {
        return colour.withBrightness (juce::jlimit (0.0f, 1.0f, colour.getBrightness() * factor));
    }

    juce::Colour withFadedAlpha (juce::Colour colour)
    {
        // The cast to a byte selects the withAlpha overload that counts 0 to 255; a plain float
        // would be read as 0 to 1. An alpha of 200 becomes 60.
        constexpr float inactiveAlphaShare = 0.3f;
        return colour.withAlpha (static_cast<juce::uint8> (std::min (255L, std::lround (colour.getAlpha() * inactiveAlphaShare))));
    }

    struct Samples
    {
        int firstFrame = 0, endFrame = 0, step = 1;
        std::vector<float> values;
    };

    // Frames here are source frames. The values keep a fixed distance of step frames from
    // firstFrame, which renderNoteImage relies on to turn an index back into a time.
    Samples sampleAmplitude (const NoteImageRequest& r, const SourceData& source)
    {
        Samples s;
        s.step = std::max (1, r.window.step);
        const auto levelCount = static_cast<int> (std::min (source.loudness.size(), source.gain.size()));
        // Starting on a multiple of the step keeps the sampled frames the same when the range
        // moves a little: with step 4, ranges beginning at 9, 10 or 11 start at 8.
        s.firstFrame = std::max (0, r.frameRange.first - r.frameRange.first % s.step);
        s.endFrame = std::min (levelCount - 1, r.frameRange.second + r.frameRange.second % s.step);

        // Only the normal look is cut to the panel's frame window; a reference note is sampled
        // over its whole range.
        if (! r.referenceLook)
        {
            s.firstFrame = std::max (s.firstFrame, r.window.firstFrame);
            s.endFrame = std::min (s.endFrame, r.window.lastFrame);
        }

        // The floor keeps silent frames from giving a zero amplitude.
        constexpr float amplitudeFloor = 0.01f;
        for (auto frame = s.firstFrame; frame < s.endFrame; frame += s.step)
            s.values.push_back (source.gain[static_cast<size_t> (frame)] * source.loudness[static_cast<size_t> (frame)] + amplitudeFloor);

        return s;
    }

    // The body's ends fade over a few samples of the tapering window's top, so a note never starts
    // or stops with a vertical cliff.
    void taper (Samples& s, const Note& note, const std::vector<float>& hann48)
    {
        // The caller must pass at least one value, and a window reaching index 28, since neither
        // is checked here. A note of n samples tapers at most n - 1 steps from each end.
        constexpr int startPoint = 20, endPoint = 28, longestTaper = 4;
        const auto n = static_cast<int> (s.values.size());
        const auto reach = std::min (n - 1, longestTaper);

        // An image that begins inside the note enters the taper part-way. At offset 0 the first
        // five values take window points 20 to 24; at offset 2 the first three take 22 to 24;
        // beyond offset 4 nothing changes.
        if (s.firstFrame >= note.firstFrame)
        {
            const auto o = s.firstFrame - note.firstFrame;
            for (auto j = 0; startPoint + o + j <= startPoint + reach; ++j)
                s.values[static_cast<size_t> (j)] *= hann48[static_cast<size_t> (startPoint + o + j)];
        }

        // The mirror of the start: the last value takes point 28 less the offset, and both indices
        // walk backwards to point 24.
        if (note.endFrame >= s.endFrame)
        {
            const auto o = note.endFrame - s.endFrame;
            for (auto point = endPoint - o, k = n - 1; point >= endPoint - reach && point >= 0 && k >= 0; --point, --k)
                s.values[static_cast<size_t> (k)] *= hann48[static_cast<size_t> (point)];
        }
    }

    void shadeRows (juce::Image& image, float shading)
    {
        const auto height = image.getHeight();
        // The lowest rows get the darkest factor, and an image of five rows or fewer consists of
        // them alone.
        constexpr int flatRows = 5;
        const auto curved = std::max (0, height - flatRows);
        const auto window = curved > 0 ? makeHannWindow (curved, false) : std::vector<float>();
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < height; ++y)
        {
            // The factor runs from shading / (shading + 1) where the window is 0 up to 1 where it
            // is 1. With 1.9 the darkest rows keep about 0.66 of their colour; a larger shading
            // flattens the effect.
            const auto factor = y < curved ? (std::pow (window[static_cast<size_t> (y)], 0.6f) + shading) / (shading + 1.0f)
                                           : shading / (shading + 1.0f);
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto* pixel = data.getPixelPointer (x, y);
                // Blue, green and red; alpha stays.
                for (int c = 0; c < 3; ++c)
                    pixel[c] = static_cast<juce::uint8> (pixel[c] * factor);
            }
        }
    }
}

float NoteImageRequest::deviation() const
{
    const auto pitch = note.pitch;
    // Runs from 0 on a semitone to 1 halfway between two: a pitch of 60.25 gives 0.5.
    auto d = 2.0f * std::abs (pitch - std::round (pitch));

    if (! pitchTrackView && panel->getScaleDisplay() != 0 && ! panel->getScaleNotes().empty())
        d = panel->scaleColourFactor (pitch);

    return d;
}

NoteImageRequest::Colours NoteImageRequest::colours (float d, float f) const
{
    Colours c;

    if (referenceLook)
    {
        // Brightness above 1 lifts the line by less than the body, and brightness below 1 darkens
        // only the body.
        const auto q = f > 1.0f ? std::pow (f, 0.6f) : 1.0f;
        const auto a = inFront ? 1.0f : 0.95f;

        if (colourOverride.has_value())
            c.line = timesBrightness (colourOverride->withAlpha (colourOverride->getAlpha() == 0 ? 0.6f : 0.75f), q);
        else if (pitchTrackView)
            c.line = juce::Colour (Palette::greyA0).withAlpha (a);
        else
            c.line = timesBrightness (juce::Colour (toByte (0.5f * d + 0.2f), toByte (0.1f), toByte (0.65f * (1.0f - d) + 0.15f)).withAlpha (a), q);

        c.body = timesBrightness (juce::Colour (Palette::grey1A).withAlpha (inFront ? 0.95f : 0.85f), f);
    }
    else if (pitchTrackView)
    {
        c.body = juce::Colour (Palette::grey99).withAlpha (0.9f);
        c.line = timesBrightness (juce::Colour (Palette::grey2D).withAlpha (0.8f), f);
        c.shading = 1.9f;
    }
    else
    {
        // Deviation moves the colour from blue to red. At d = 0, before brightness, red is 55 and
        // blue 240; at d = 1 they swap.
        const auto red = std::pow (0.74f * d + 0.2f, 0.95f);
        const auto blue = std::pow (0.74f * (1.0f - d) + 0.2f, 0.95f);
        const auto p = f > 1.0f ? std::pow (f, 0.65f) : 1.0f;
        constexpr float lineShare = 0.55f;
        c.body = timesBrightness (juce::Colour (toByte (red), 0, toByte (blue)), p);
        c.line = timesBrightness (juce::Colour (toByte (red * lineShare), 0, toByte (blue * lineShare)).withAlpha (0.8f), p);
        c.shading = f > 1.0f ? 1.9f * f : 1.9f;
    }

    // Comes last so that it thins whatever alpha the chosen look has set.
    if (inactive)
    {
        c.body = withFadedAlpha (c.body);
        c.line = withFadedAlpha (c.line);
    }

    return c;
}

// The panel must be set even when the request brings its own document, because zoom, amplitude
// scale and taper window come from it.
juce::Image renderNoteImage (const NoteImageRequest& r)
{
    const auto* document = r.document != nullptr ? r.document : r.panel->getDocument();
    const auto* clip = document != nullptr ? document->findClip (r.clipId) : nullptr;
    const auto* source = clip != nullptr ? clip->source() : nullptr;

    const auto s = r.pixelScale;
    // A note wider than any screen (a long note at the closest zoom, or a damaged project's times) is
    // drawn from an image of at most maxImageSide pixels, stretched.
    constexpr int maxImageSide = 16384;
    const auto fullWidth = r.rect.getWidth() * s, fullHeight = r.rect.getHeight() * s;
    const auto stretched = fullWidth > static_cast<float> (maxImageSide) || fullHeight > static_cast<float> (maxImageSide);
    // At least one pixel a side, since a JUCE image needs a positive size.
    const auto width = std::clamp (saturatingRound (fullWidth), 1, maxImageSide);
    const auto height = std::clamp (saturatingRound (fullHeight), 1, maxImageSide);
    juce::Image image (juce::Image::ARGB, width, height, true);

    // A source implies a clip, so clip is not null after this test.
    if (source == nullptr || source->loudness.empty())
        return image;

    auto samples = sampleAmplitude (r, *source);
    if (samples.values.empty())
        return image;

    taper (samples, r.note, r.panel->getNoteTaperWindow());

    const auto colours = r.colours (r.deviation(), BrightnessManager::colourFactor());
    // Drawn in the note's own pixels; a stretched image scales them into its own.
    const auto drawnHeight = stretched ? fullHeight : static_cast<float> (height);
    const auto half = drawnHeight * 0.5f;
    // Time zero of the image is the range's first frame, while sampling may begin slightly
    // earlier. The first point would then have a negative x, so the path pins it to 0 in both
    // directions.
    const auto startTime = clip->timeAtFrame (r.frameRange.first);
    const auto xAt = [&] (size_t i)
    {
        return (clip->timeAtFrame (samples.firstFrame + static_cast<int> (i) * samples.step) - startTime) * r.panel->getPxPerSecond() * s;
    };
    // The rasteriser works in int: amplitudes far beyond the image, or not finite, are drawn at its edge.
    const auto amplitudeAt = [&] (size_t i)
    {
        constexpr float largestOffset = 1.0e5f;
        const auto a = samples.values[i] * r.panel->getAmplitudeScale() * s;
        return std::isfinite (a) ? juce::jlimit (-largestOffset, largestOffset, a) : 0.0f;
    };

    // Goes along the lower edge from left to right and back along the upper one, each moved one
    // pixel towards the centre.
    juce::Path body;
    body.startNewSubPath (0.0f, half + amplitudeAt (0) - 1.0f);
    for (size_t i = 1; i < samples.values.size(); ++i)
        body.lineTo (xAt (i), half + amplitudeAt (i) - 1.0f);
    for (auto i = samples.values.size(); i-- > 0;)
        body.lineTo (i == 0 ? 0.0f : xAt (i), half - amplitudeAt (i) + 1.0f);
    body.closeSubPath();

    juce::Graphics g (image);

    // A note 32768 pixels wide gets a factor of 0.5. The limit of 1 covers the side that was not
    // too long, which rounding may have made larger than its full size.
    if (stretched)
        g.addTransform (juce::AffineTransform::scale (std::min (1.0f, static_cast<float> (width) / fullWidth),
                                                      std::min (1.0f, static_cast<float> (height) / fullHeight)));

    if (r.referenceLook)
    {
        // The fill is strongest at the top and bottom and fades to alpha 0x40 in the middle.
        juce::ColourGradient gradient (colours.body, 0.0f, 0.0f, colours.body, 0.0f, drawnHeight, false);
        gradient.addColour (0.5, colours.body.withAlpha (static_cast<juce::uint8> (0x40)));
        g.setGradientFill (gradient);
        g.fillPath (body);
        g.setColour (colours.line);
        g.strokePath (body, juce::PathStrokeType (1.3f * s));
        return image;
    }

    g.setColour (colours.body);
    g.fillPath (body);
    // Works on the image's pixels, so it must run after the body fill and before the centre line
    // and outline, which would otherwise be darkened too.
    shadeRows (image, colours.shading);

    const auto lineEnd = (clip->timeAtFrame (samples.endFrame - 1) - startTime) * r.panel->getPxPerSecond() * s;
    g.setColour (colours.line);
    g.drawLine (0.0f, half, lineEnd, half, s);

    constexpr juce::uint8 outlineAlpha = 140;
    g.setColour (colours.line.withAlpha (outlineAlpha));
    g.strokePath (body, juce::PathStrokeType (s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    return image;
}
