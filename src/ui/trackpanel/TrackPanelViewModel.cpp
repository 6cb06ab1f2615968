// The track panel's view model: document length, size, zoom, wheel, scrolling, follow cursor
// and the vertical auto zoom.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SaturatingInt.h"
#include "model/SourceData.h"
#include "persistence/GlobalPropertiesFile.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/TrackChooserRegistry.h"
#include "ui/sidepanels/TrackChoosersByOwner.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr auto verticalAutoZoomKey = "VerticalAutoZoom";

    bool isZoomValueInRange (double value, const juce::Slider& slider)
    {
        // NaN fails both comparisons and so counts as out of range.
        return value >= slider.getMinimum() && value <= slider.getMaximum();
    }

    // An editor without height would make a row height floor of 0.
    constexpr float smallestZoomFloor = 1.0e-3f;
}

// Takes the latest clip end of this document and the other tracks. It changes only the length; the
// panel gets its new width in updateSize, which has to follow.
void TrackPanel::updateDocumentLength()
{
    float longest = model != nullptr ? model->lastClipEndTime() : 0.0f;

    if (owner != nullptr)
        for (auto* other : owner->otherTracks())
            longest = std::max (longest, other->getSession().model.lastClipEndTime());

    constexpr float emptyDocumentLength = 60.0f, largestTailMargin = 5.0f, tailFraction = 0.1f;
    // The tail is a tenth of the content, at most 5 s: 20 s of content gets 2 s and anything from
    // 50 s on gets 5 s, each plus documentEndMargin. A document without content is 60 s long.
    documentLength = longest != 0.0f ? longest + documentEndMargin + std::min (largestTailMargin, tailFraction * longest)
                                     : emptyDocumentLength;
    overviewDirty = true;
    viewChangedBroadcaster.sendChangeMessage();
}

// Works out the zoom limits first, then corrects the horizontal zoom, and only then derives width
// and height. The position stays as it is.
void TrackPanel::updateSize()
{
    const auto rows = static_cast<float> (highNote - lowNote);
    minPxPerSecond = leastPxPerSecond();

    const auto editorHeight = owner != nullptr ? owner->getHeight() : viewHeight();
    // At the smallest zoom all rows together just fill the editor's height. Only the limit is set
    // here; applyZoomSliders applies it to the row height.
    minPxPerSemitone = std::max (smallestZoomFloor, static_cast<float> (editorHeight) / rows);

    // Written as a negation so that a NaN zoom is replaced as well.
    if (! (pxPerSecond >= minPxPerSecond))
        pxPerSecond = minPxPerSecond;

    const auto width = saturatingRound (documentLength * pxPerSecond);
    const auto height = saturatingRound (rows * pxPerSemitone);

    const auto maxLevel = model != nullptr ? model->getMaxLevel() : 0.0f;
    constexpr float envelopeHeightShare = 0.8f, envelopeScaleFactor = 0.45f, quietLevel = 0.1f;
    // Scales the envelope by the loudest level: a view of 600 px and a level of 0.5 give 432, so
    // the peak reaches 216 px. Levels up to 0.1 are not scaled up, which also avoids dividing by
    // 0.
    envelopeScale = static_cast<float> (viewHeight()) * (maxLevel > quietLevel ? envelopeHeightShare / maxLevel : envelopeHeightShare)
                  * envelopeScaleFactor;

    if (maxLevel != cachedMaxLevel)
    {
        overviewDirty = true;
        viewChangedBroadcaster.sendChangeMessage();
        cachedMaxLevel = maxLevel;
    }

    setBounds (getX(), getY(), width, height);
}

// Turns the slider values from 0 to 1000 into scales, then resizes and rebuilds what is drawn from
// them. Unless keepPosition is set, the point at the centre of the view stays there.
void TrackPanel::applyZoomSliders (bool keepPosition)
{
    const auto h = horizontalZoomSlider.getValue() / 1000.0;
    const auto v = verticalZoomSlider.getValue() / 1000.0;
    const auto a = amplitudeZoomSlider.getValue() / 1000.0;

    pxPerSemitone = static_cast<float> ((maxPxPerSemitone - minPxPerSemitone) * v + minPxPerSemitone);
    // From 0.35 to 2.35 times the row height, so the amplitude grows with the vertical zoom too.
    amplitudeScale = static_cast<float> ((a * 2.0 + 0.35) * pxPerSemitone);
    // The square gives finer steps at low zoom: between 10 and 410 px per second, the slider's
    // middle gives 110 and not 210. zoomToTimeRange inverts this formula, so the two must change
    // together.
    pxPerSecond = static_cast<float> ((maxPxPerSecond - minPxPerSecond) * h * h + minPxPerSecond);

    // The old size has to be read before updateSize, and the minimum of 1 avoids dividing by 0 for
    // a panel without a size yet.
    const auto oldWidth = std::max (1, getWidth()), oldHeight = std::max (1, getHeight());
    // The share of the panel that lies left of the view's centre.
    const auto fx = (viewWidth() / 2.0 - getX()) / oldWidth;
    const auto fy = (viewHeight() / 2.0 - getY()) / oldHeight;

    updateSize();
    rebuildDisplayLists();
    updateDrawingPointRects();

    // With a 400 px view, x at -300 and a width growing from 1000 to 2000, the share is 0.5 and x
    // becomes -800, which again puts the panel's middle at the centre.
    if (! keepPosition)
        setTopLeftPosition (saturatingRound (getX() - (getWidth() - oldWidth) * fx),
                            saturatingRound (getY() - (getHeight() - oldHeight) * fy));

    layoutEditControlBar();
    repaint();
}

//==============================================================================
void TrackPanel::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto mods = event.mods;

    // Alt zooms vertically and Ctrl horizontally; both together zoom both ways. The return below
    // keeps such a wheel turn from scrolling too.
    if (mods.isAltDown() || mods.isCtrlDown())
    {
        constexpr double verticalWheelStep = 350.0, horizontalWheelStep = 100.0;

        if (mods.isAltDown())
            verticalZoomSlider.setValue (verticalZoomSlider.getValue() + wheel.deltaY * verticalWheelStep, juce::sendNotificationAsync);
        if (mods.isCtrlDown())
            horizontalZoomSlider.setValue (horizontalZoomSlider.getValue() + wheel.deltaY * horizontalWheelStep, juce::sendNotificationAsync);
        return;
    }

    if (viewport == nullptr)
        return;

    if (mods.isShiftDown())
    {
        auto sideways = wheel;
        // The sum lets an ordinary wheel scroll sideways and keeps the movement of one that
        // already reports a horizontal delta.
        sideways.deltaX = wheel.deltaX + wheel.deltaY;
        sideways.deltaY = 0.0f;
        viewport->mouseWheelMove (event.getEventRelativeTo (viewport), sideways);
        // Comes after the scrolling, since the auto zoom fits the pitches that are then in view.
        autoZoomIfEnabled (shiftScrollTrigger);
        return;
    }

    viewport->mouseWheelMove (event.getEventRelativeTo (viewport), wheel);
}

void TrackPanel::mouseMagnify (const juce::MouseEvent&, float scaleFactor)
{
    // The factor applies to the slider value, not to the scale itself: 400 times 1.1 gives 440.
    horizontalZoomSlider.setValue (horizontalZoomSlider.getValue() * scaleFactor, juce::sendNotificationAsync);
    verticalZoomSlider.setValue (verticalZoomSlider.getValue() * scaleFactor, juce::sendNotificationAsync);
}

//==============================================================================
std::pair<float, float> TrackPanel::visibleTimeRange() const
{
    // The panel's x is negative once scrolled: x -500 in a view of 800 px at 100 px per second
    // shows 5 s to 13 s.
    return { static_cast<float> (-getX()) / pxPerSecond, static_cast<float> (viewWidth() - getX()) / pxPerSecond };
}

// Finds the slider value at which the range fills the view, then scrolls to its start. A range
// that no slider value can show leaves the view unchanged.
void TrackPanel::zoomToTimeRange (float start, float end)
{
    const auto e = std::min (end, documentLength);

    // Also turns away NaN and a start behind the document's end.
    if (! (start < e))
        return;

    // Solves the square in applyZoomSliders: with limits of 10 and 410, 4 s in a 440 px view needs
    // 110 px per second, so the slider goes to 500. A range too long for the smallest zoom gives
    // the root of a negative number, NaN, which the check below rejects.
    const auto s = std::sqrt ((viewWidth() / static_cast<double> (e - start) - minPxPerSecond)
                              / (maxPxPerSecond - minPxPerSecond)) * 1000.0;

    if (! isZoomValueInRange (s, horizontalZoomSlider))
        return;

    // Sent synchronously, because the next line needs the pxPerSecond that belongs to the new
    // value.
    horizontalZoomSlider.setValue (s, juce::sendNotificationSync);
    setTopLeftPosition (-saturatingRound (start * pxPerSecond), getY());
}

// Puts the time at the left edge of the view and, on request, the average pitch at half its
// height.
void TrackPanel::scrollToTime (double time, bool centrePitch)
{
    const auto px = -saturatingInt (time * pxPerSecond);
    auto py = getY();

    if (centrePitch && model != nullptr)
    {
        double sum = 0.0;
        int count = 0;

        // Each note counts once, whatever its length.
        for (const auto& [id, source] : model->getSources())
            for (const auto& note : source->notes)
            {
                sum += note.pitch;
                ++count;
            }

        if (count > 0)
            py = -saturatingInt ((highNote - sum / count) * pxPerSemitone - viewHeight() / 2.0);
    }

    setTopLeftPosition (px, py);
}

// Moves the view only as far as needed: sideways only if the focus lies wholly outside it,
// vertically only if no pitch of the focus is in view.
void TrackPanel::scrollToShow (const UndoFocus& focus, bool withPitch)
{
    const auto [vs, ve] = visibleTimeRange();
    const auto start = focus.startTime, end = focus.endTime;
    const auto centre = (start + end) / 2.0f;
    auto px = getX();
    auto py = getY();
    auto horizontalMove = false;

    if (start >= ve || end <= vs)
    {
        px = viewWidth() / 2 - saturatingRound (pxPerSecond * centre);
        horizontalMove = true;
    }

    // Without withPitch there is no clip here, so only the horizontal move remains.
    const auto* clip = withPitch && model != nullptr ? model->findClip (model->clipAtTime (centre)) : nullptr;
    const auto* source = clip != nullptr ? clip->source() : nullptr;

    if (source == nullptr || source->frameCount() == 0)
    {
        if (horizontalMove)
            setTopLeftPosition (px, py);
        return;
    }

    // The top limit is one row inside the view, the bottom one is its edge: highNote 96, y -160,
    // 10 px per row and a 400 px view give 79 and 40.
    const auto topNote = highNote + getY() / pxPerSemitone - 1.0f;
    const auto bottomNote = topNote - viewHeight() / pxPerSemitone + 1.0f;
    const auto first = clip->frameAtTime (std::max (start, vs));
    const auto last = clip->frameAtTime (std::min (end, ve));
    auto pitchInView = false;

    // One frame strictly between the limits is enough. Frames before the source's start or behind
    // its end are skipped.
    for (auto frame = std::max (0, first); frame <= last && frame < source->frameCount(); ++frame)
        if (source->pitch[static_cast<size_t> (frame)] > bottomNote && source->pitch[static_cast<size_t> (frame)] < topNote)
            pitchInView = true;

    if (pitchInView && ! horizontalMove)
        return;

    if (! pitchInView)
    {
        // The centre time can lie outside the source's frames, so its frame is limited to a valid
        // index.
        const auto centreFrame = juce::jlimit (0, source->frameCount() - 1, clip->frameAtTime (centre));
        py = -saturatingInt ((highNote - source->pitch[static_cast<size_t> (centreFrame)]) * pxPerSemitone - viewHeight() / 2.0f);
    }

    setTopLeftPosition (px, py);
}

// Moves the play line, scrolls after it if it has left the view, and repaints as little as
// possible. NaN is not equal to itself, so it passes the first test each time.
void TrackPanel::setPlayPosition (float t)
{
    if (t == playPosition)
        return;

    const auto [vs, ve] = visibleTimeRange();

    if (followCursor && std::isfinite (t) && (t < vs || t > ve))
    {
        // While a mouse button is held on the editor or its children the view stays put, so that a
        // drag does not lose its place.
        const auto buttonHeldOnEditor = owner != nullptr && owner->isMouseButtonDown (true);

        if (! buttonHeldOnEditor)
        {
            setTopLeftPosition (-saturatingInt (pxPerSecond * t), getY());
            autoZoomIfEnabled (followCursorTrigger);
        }
    }

    const auto old = playPosition;

    // A NaN position has no x, so no strip can be worked out from it.
    if (! std::isnan (old) && ! std::isnan (t))
    {
        constexpr juce::int64 recentScrollMs = 100;
        constexpr int trailingPixels = 30;

        // Shortly after the panel has moved everything is repainted, as a narrow strip might miss
        // what was drawn before the move.
        if (juce::Time::currentTimeMillis() - lastMoveTimeMs < recentScrollMs)
        {
            repaint();
        }
        else
        {
            const auto a = saturatingInt (std::floor (old * pxPerSecond));
            const auto b = saturatingInt (std::floor (t * pxPerSecond));
            // Covers the old and the new line in either direction plus a trailing margin: x 200 to
            // 203 repaints 35 px from 199 on.
            const auto x0 = std::min (a, b) - 1;
            repaint (x0, -getY(), std::max (a, b) - x0 + 1 + trailingPixels, viewHeight());
        }
    }

    playPosition = t;
    viewChangedBroadcaster.sendChangeMessage();
}

void TrackPanel::autoScrollViewport (int x, int y)
{
    if (viewport == nullptr)
        return;

    constexpr int activeBorder = 0, maximumSpeed = 20;
    // A negative coordinate is replaced by the middle of the viewport, which is away from the
    // edges, so that axis does not scroll.
    viewport->autoScroll (x < 0 ? viewport->getWidth() / 2 : x, y < 0 ? viewport->getHeight() / 2 : y,
                          activeBorder, maximumSpeed);
}

//==============================================================================
void TrackPanel::verticalAutoZoom()
{
    // Gives up while a drag is under way over this panel or its children, since a new scale would
    // shift the notes under the mouse.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();
        if (source.isDragging() && under != nullptr && (under == this || isParentOf (under)))
            return;
    }

    auto [lo, hi] = getVisiblePitchRange();

    // Without a voiced frame in view the low end stays far above the high end, and there is
    // nothing to fit.
    if (! (hi > lo))
        return;

    constexpr float marginAbove = 1.6f, marginBelow = 0.8f;
    // Pitches from 55 to 65 become 54.2 to 66.6, so the outermost notes keep clear of the edges.
    hi += marginAbove;
    lo -= marginBelow;

    // Inverts the vertical formula of applyZoomSliders: 12.4 rows in a 620 px view need 50 px
    // each, which between limits of 10 and 60 is slider value 800.
    const auto value = (viewHeight() / (hi - lo) - minPxPerSemitone) / (maxPxPerSemitone - minPxPerSemitone) * 1000.0;
    // Synchronous for the same reason as in zoomToTimeRange: the centring below uses the new row
    // height.
    verticalZoomSlider.setValue (value, juce::sendNotificationSync);
    setTopLeftPosition (getX(), -saturatingInt ((highNote - (hi + lo) / 2.0f) * pxPerSemitone - viewHeight() / 2.0f));
}

void TrackPanel::autoZoomIfEnabled (int trigger)
{
    // The trigger is checked against the count before it serves as an index.
    if (trigger >= 0 && trigger < autoZoomTriggerCount && autoZoomOptionToggles[static_cast<size_t> (trigger)]->getToggleState())
        verticalAutoZoom();
}

// Only widens lo and hi, so the caller can run it over several documents and gather one common
// range.
void TrackPanel::visiblePitchRangeOf (const DocumentModel& document, float start, float end, float& lo, float& hi) const
{
    for (const auto& [id, clip] : document.getClips())
    {
        const auto* source = clip->source();
        if (source == nullptr)
            continue;

        // The end frame is exclusive and never beyond the source's pitch frames.
        const auto last = std::min (clip->frameAtTime (end), source->frameCount());
        for (auto frame = std::max (0, clip->frameAtTime (start)); frame < last; ++frame)
        {
            // The voiced list can be shorter than the frame count; frames behind its end count as
            // unvoiced and are skipped.
            if (static_cast<size_t> (frame) >= source->voiced.size() || ! source->voiced[static_cast<size_t> (frame)])
                continue;

            const auto pitch = source->pitch[static_cast<size_t> (frame)];
            lo = std::min (lo, pitch);
            hi = std::max (hi, pitch);
        }
    }
}

std::pair<float, float> TrackPanel::getVisiblePitchRange() const
{
    auto lo = std::numeric_limits<float>::max();
    auto hi = std::numeric_limits<float>::min();
    const auto [vs, ve] = visibleTimeRange();

    if (model != nullptr)
        visiblePitchRangeOf (*model, vs, ve, lo, hi);

    if (owner != nullptr)
        for (auto* other : trackChooserEntries (owner))
            if (other != owner)
                visiblePitchRangeOf (other->getSession().model, vs, ve, lo, hi);

    return { lo, hi };
}

// Lists the enabled triggers in ascending order, "0,2" for the first and third, and is empty when
// none is on.
juce::String TrackPanel::verticalAutoZoomSettingString() const
{
    juce::StringArray on;

    for (int i = 0; i < autoZoomTriggerCount; ++i)
        if (autoZoomOptionToggles[static_cast<size_t> (i)]->getToggleState())
            on.add (juce::String (i));

    return on.joinIntoString (",");
}

void TrackPanel::applyVerticalAutoZoomString (const juce::String& text)
{
    // A set makes order and repeats irrelevant, and numbers without a toggle have no effect. An
    // empty text leaves it empty and so switches all toggles off.
    std::set<int> enabled;

    // An empty or non-numeric token reads as 0, the way the stored form has always been read.
    if (text.isNotEmpty())
        for (const auto& token : juce::StringArray::fromTokens (text, ",", ""))
            enabled.insert (token.getIntValue());

    for (int i = 0; i < autoZoomTriggerCount; ++i)
        autoZoomOptionToggles[static_cast<size_t> (i)]->setToggleState (enabled.count (i) > 0, juce::dontSendNotification);
}

void TrackPanel::updateVerticalAutoZoomSetting()
{
    if (liveSettings() == nullptr)
        return;

    auto& values = liveSettings()->getProperties();
    juce::String stored;
    bool exists = false;
    {
        // One lock covers both calls, so the key cannot vanish between the test and the read. The
        // toggles are set after it is released.
        const juce::ScopedLock lock (values.getLock());
        exists = values.containsKey (verticalAutoZoomKey);
        if (exists)
            stored = values.getValue (verticalAutoZoomKey);
    }

    // A missing key leaves the toggles as they are, unlike a stored empty text, which switches
    // them all off.
    if (exists && stored != verticalAutoZoomSettingString())
        applyVerticalAutoZoomString (stored);
}
