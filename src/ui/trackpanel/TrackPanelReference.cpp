// Other tracks of the document shown behind (or, while their key is held, in front of) the edited
// notes: rendered once per note into a cache, and picked by a double click to switch tracks.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "ui/sidepanels/TrackChoosersByOwner.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginEditor.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/sidepanels/TrackChooser.h"
#include "ui/trackpanel/NoteImageRequest.h"

#include <algorithm>

// Gathers the other tracks in the chooser's order, paints their notes from cached images and finds
// the note under a click. Painting and picking both take their list from referenceTracksSource but
// walk it in opposite directions, so the track painted on top is the first one tested. Both place
// notes through noteRect with the track's own document, which keeps the clickable area in line
// with the picture. A hit is passed on through switchToReferenceTrack.
std::vector<TrackPanel::ReferenceTrack> TrackPanel::collectReferenceTracks() const
{
    std::vector<ReferenceTrack> tracks;
    if (owner == nullptr || owner->getSession().isStandalone())
        return tracks;

    const auto* chooser = trackChooserFor (owner->ownerId());
    if (chooser == nullptr)
        return tracks;

    const auto others = owner->otherTracks();
    const auto sorted = chooser->sortedTracks (true);

    // Reverse sort order, so that the first track of the switcher is painted last, on top.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    {
        auto* track = *it;
        // A track has to be in both lists: the chooser supplies the order, otherTracks the
        // candidates. The panel's own track is left out.
        if (track == owner || std::find (others.begin(), others.end(), track) == others.end())
            continue;

        // A track without a panel gets a fully transparent colour, which paintReferenceTracks
        // takes as no host colour and so sets no override.
        tracks.push_back ({ track, &track->getSession().model,
                            track->getTrackPanel() != nullptr ? track->getTrackPanel()->hostTrackSource().colour : juce::Colours::transparentBlack });
    }
    return tracks;
}

int TrackPanel::switcherReferenceColourType() const
{
    return owner != nullptr ? trackChooserValueFor (owner->ownerId()) : 0;
}

void TrackPanel::switchWindowToTrack (const MainComponent* track)
{
    // The cast is needed because reference tracks are held as const pointers, while the window
    // takes a mutable one. Without a PluginEditor above this panel nothing happens.
    if (auto* window = findParentComponentOfClass<PluginEditor>())
        window->setMainComponent (const_cast<MainComponent*> (track), true);
}

//==============================================================================
void TrackPanel::paintReferenceTracks (juce::Graphics& g, bool inFront)
{
    tellPainted (PaintLayer::referenceTracks, inFront);
    // Brightness is baked into the images: a change makes every cached one stale.
    if (BrightnessManager::colourFactor() != referenceCacheBrightness)
    {
        referenceImageCache.clear();
        referenceCacheBrightness = BrightnessManager::colourFactor();
    }

    g.setColour (juce::Colours::white);
    const auto clipBounds = g.getClipBounds();
    const auto colourType = referenceColourTypeSource();
    constexpr int hostColourType = 1, shadowColourType = 2;

    for (const auto& track : referenceTracksSource())
    {
        if (track.document == nullptr)
            continue;

        std::optional<juce::Colour> colourOverride;
        if (colourType == hostColourType && track.hostColour.getAlpha() != 0)
            colourOverride = track.hostColour;
        else if (colourType == shadowColourType)
            colourOverride = juce::Colour (Palette::grey1EAlpha00);

        // The cache is nested: first the track's editor, then the pair of clip id and note index.
        auto& images = referenceImageCache[track.editor];

        for (const auto& [clipId, clip] : track.document->getClips())
        {
            const auto* source = clip->source();
            if (source == nullptr)
                continue;

            const auto window = frameRangeForClip (clipId, clipBounds, track.document);
            const auto clipFirst = clip->firstFrame, clipLast = clip->effectiveLastFrame();

            for (size_t i = 0; i < source->notes.size(); ++i)
            {
                const auto& note = source->notes[i];
                // Cuts the note to the clip. A note of 100 to 200 in a clip of 150 to 400 gives
                // 150 to 200; in a clip starting at 250 it gives 250 to 200, and the reversed
                // range is skipped below.
                const std::pair<int, int> range { std::max (note.firstFrame, clipFirst), std::min (note.endFrame, clipLast) };
                const auto whole = noteRect (clipId, note, track.document);

                if (range.first > range.second || whole.getWidth() <= 0 || whole.getHeight() <= 0 || ! whole.intersects (clipBounds))
                    continue;

                // The visibility test used the whole note, but the image covers only the part
                // inside the clip.
                const auto rect = noteRect (clipId, note, track.document, range);
                auto& cached = images[{ clipId, static_cast<int32_t> (i) }];

                // Everything compared here also goes into the stored entry, so a move, a zoom or a
                // change of layer that alters one of these values renders the note again.
                const auto current = cached.image.isValid() && cached.rect == rect && cached.colourType == colourType
                                  && cached.inFront == inFront && cached.pitchTrackView == pitchTrackView
                                  && cached.scaleDisplay == scaleDisplay;
                if (! current)
                {
                    NoteImageRequest request;
                    request.panel = this;
                    request.clipId = clipId;
                    request.note = note;
                    request.frameRange = range;
                    request.rect = rect;
                    request.pitchTrackView = pitchTrackView;
                    request.referenceLook = true;
                    request.inFront = inFront;
                    request.window = window;
                    request.document = track.document;
                    request.colourOverride = colourOverride;
                    request.pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

                    // An invalid image is stored too, but it fails the isValid test above, so the
                    // next paint tries again.
                    cached = { rect, colourType, inFront, pitchTrackView, scaleDisplay, renderNoteImage (request) };
                    ++referenceRenderCount;
                }

                // The image is stretched to the note's rectangle, so its pixel size may differ
                // from the rectangle's size.
                if (cached.image.isValid() && ! clipBounds.isEmpty())
                    g.drawImageTransformed (cached.image, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                                              .getTransformToFit (cached.image.getBounds().toFloat(), rect.toFloat()));
            }
        }
    }
}

//==============================================================================
bool TrackPanel::selectReferenceTrackAt (juce::Point<float> point)
{
    // The result says whether the point hit a note's rectangle, not whether the track was
    // switched. The first hit ends the search, so notes of tracks further down are not tried.
    const auto tracks = referenceTracksSource();
    const auto at = point.roundToInt();
    // 300 pixels at 100 pixels per second are 3 seconds. The test avoids a division by zero before
    // a scale is set.
    const auto t = pxPerSecond > 0.0f ? point.x / pxPerSecond : 0.0f;

    // From the last collected to the first: the switcher's own order.
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
    {
        if (it->document == nullptr)
            continue;

        const auto clipId = it->document->clipAtTime (t);
        const auto* clip = it->document->findClip (clipId);
        // Without a clip at this time, or without source data, the next track gets its turn.
        const auto* source = clip != nullptr ? clip->source() : nullptr;
        if (source == nullptr)
            continue;

        for (const auto& note : source->notes)
        {
            const auto rect = noteRect (clipId, note, it->document);
            if (! rect.contains (at))
                continue;

            // Only a click inside the note's amplitude shape switches; its edge only swallows the click.
            const auto f = clip->frameAtTime (t);
            // Both arrays are read at f, so the shorter one sets the bound. With 500 levels and
            // 480 gains, frame 490 skips the shape test but the click still counts as handled.
            if (f >= 0 && static_cast<size_t> (f) < std::min (source->level.size(), source->gain.size()))
            {
                const auto i = static_cast<size_t> (f);
                // Half the height of the shape around the note's centre line. Level 0.5, gain 1
                // and a scale of 100 give 51; with the centre at 200, the test below accepts y
                // from 150 to 250. The 0.01 keeps the half height above zero in silence.
                const auto h = (source->level[i] * source->gain[i] + 0.01f) * amplitudeScale;
                const auto cy = (float) (rect.getY() + rect.getHeight() / 2);
                if ((float) at.y >= cy - h + 1.0f && (float) at.y <= cy + h - 1.0f && switchToReferenceTrack)
                    switchToReferenceTrack (it->editor);
            }
            return true;
        }
    }
    return false;
}
