// The track panel's MIDI reference layer: the chosen reference track's notes as plain rounded bars,
// behind the edited notes or, while its key is held, in front of them.

#include "TrackPanel.h"

#include "persistence/MidiReference.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"

// Expects the caller to choose the layer: the same bars are drawn either way, and inFront changes
// only the colours.
void TrackPanel::paintMidiReference (juce::Graphics& g, bool inFront)
{
    tellPainted (PaintLayer::midiReference, inFront);
    if (owner == nullptr)
        return;

    const auto& reference = owner->getSession().getMidiReferenceData();

    if (reference.getInfo().fileName.isEmpty() || ! reference.isShown())
        return;

    constexpr float corner = 12.0f;
    const auto dark = juce::Colour (Palette::grey16);
    // In front the fill is lighter, 0x4c or about 30 percent against 60, so the edited notes show
    // through. The uint8 cast selects the withAlpha overload that counts to 255; the float one
    // expects 0 to 1.
    const auto fill = BrightnessManager::scaled (dark).withAlpha (static_cast<juce::uint8> (inFront ? 0x4c : 0x99));
    const auto outline = inFront ? juce::Colour (Palette::greyE6).withAlpha (static_cast<juce::uint8> (0xbf))
                                 : BrightnessManager::scaled (dark).withAlpha (static_cast<juce::uint8> (0xb2));
    const auto transpose = static_cast<float> (reference.midiReferenceTranspose());
    const auto clip = g.getClipBounds().toFloat();
    const auto height = static_cast<float> (getHeight());

    for (const auto& note : reference.selectedMidiReferenceTrack())
    {
        // The added 1 makes y the top of the row, as y grows downwards. With height 1000, lowNote
        // 24, 10 pixels per semitone and no transposition, note 60 spans 630 to 640.
        const juce::Rectangle<float> bar (note.startTime * pxPerSecond,
                                          height - (static_cast<float> (note.noteNumber) + transpose - static_cast<float> (lowNote) + 1.0f) * pxPerSemitone,
                                          note.duration * pxPerSecond, pxPerSemitone);

        // Skips notes of no length and those outside the area being repainted.
        if (bar.getWidth() <= 0.0f || bar.getHeight() <= 0.0f || ! bar.intersects (clip))
            continue;

        g.setColour (fill);
        g.fillRoundedRectangle (bar, corner);
        g.setColour (outline);
        g.drawRoundedRectangle (bar, corner, 1.0f);
    }
}
