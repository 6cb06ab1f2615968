/*
 * Checks how one editor's track panel draws the notes of another editor and how it answers double
 * clicks on them. The fixture joins two documents: callbacks hand the second one to the first
 * one's panel as a reference track, with a colour and a colour type. The tests paint through the
 * panel, then read its cumulative render counter and its image cache, which is keyed by the other
 * editor's pointer. The callbacks read fixture fields, so a test changes the look by assigning a
 * field and painting again.
 */
#include "support/TestPictures.h"
#include "support/ComponentLookup.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "persistence/MidiReference.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/sidepanels/SideBar.h"

#include <gtest/gtest.h>

namespace
{
    /** A document whose editor shows the other fixture's document as its one reference track. */
    struct ReferenceFixture
    {
        // Both callbacks capture this, so the fixture must stay at one address while the panel can
        // call them. The track list is built anew on each call, which is how a later change of
        // hostColour reaches the panel.
        ReferenceFixture()
        {
            auto& panel = document.panel();
            panel.setReferenceTracksSource ([this]
            {
                return std::vector<TrackPanel::ReferenceTrack> { { reference.editor.get(), &reference.model(), hostColour } };
            });
            panel.setReferenceColourTypeSource ([this] { return colourType; });
        }

        // The image is thrown away; callers look at the panel's render counter and cache
        // afterwards.
        void paintReferences (bool inFront = false)
        {
            auto& panel = document.panel();
            const auto area = document.editor->getTrackViewport().getViewArea();
            juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
            juce::Graphics g (image);
            // The image is only as large as the visible area, so the origin moves by the negative
            // position: the area's top left corner in panel coordinates lands on pixel (0, 0).
            g.setOrigin (-area.getPosition());
            g.reduceClipRegion (area);
            panel.paintReferenceTracks (g, inFront);
        }

        /** The cached image of every reference note in view, in key order. */
        std::vector<juce::Image> cachedImages()
        {
            // at() throws when the reference editor has no cache entry, so paintReferences has to
            // run first. A copied juce::Image shares its pixels by reference count, so the results
            // outlive the cache entries they came from.
            std::vector<juce::Image> images;
            for (const auto& [key, entry] : document.panel().getReferenceImageCache().at (reference.editor.get()))
                images.push_back (entry.image);
            return images;
        }

        TrackPanelDocument document, reference;
        juce::Colour hostColour;
        int colourType = 0;
    };

    // The mean is weighted by alpha, so the transparent surroundings of a note don't count as
    // dark: one opaque pixel of brightness 0.8 among three clear ones gives 0.8, not 0.2. A fully
    // transparent image gives 0 instead of a division by zero.
    float meanBrightness (const juce::Image& image)
    {
        auto sum = 0.0f, weight = 0.0f;
        for (auto y = 0; y < image.getHeight(); ++y)
            for (auto x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                sum += p.getBrightness() * p.getFloatAlpha();
                weight += p.getFloatAlpha();
            }
        return weight > 0.0f ? sum / weight : 0.0f;
    }
}

TEST (TrackPanelReferenceGui, ReferenceNotesRenderOnceThenComeFromTheCache)
{
    ReferenceFixture f;
    auto& panel = f.document.panel();

    f.paintReferences();
    // This count is the unit for the checks below: if the first paint renders 5 notes, the front
    // look must bring the total to 10 and a repeat must leave it there.
    const auto firstRenders = panel.getReferenceRenderCount();
    ASSERT_GT (firstRenders, 3) << "several reference notes in view";
    const auto& entries = panel.getReferenceImageCache().at (f.reference.editor.get());
    for (const auto& [key, entry] : entries)
        EXPECT_GE (key.first, 0) << "keys are (clip id, note index) pairs";

    f.paintReferences();
    EXPECT_EQ (panel.getReferenceRenderCount(), firstRenders) << "nothing changed, nothing rendered";

    f.paintReferences (true);
    EXPECT_EQ (panel.getReferenceRenderCount(), 2 * firstRenders) << "the front look renders again";
    f.paintReferences (true);
    EXPECT_EQ (panel.getReferenceRenderCount(), 2 * firstRenders);

    // A zoom change moves every rectangle.
    panel.setExactZoom (panel.getPxPerSecond() * 1.25f, panel.getPxPerSemitone());
    f.paintReferences (true);
    // Fewer seconds fit into the view at 1.25 times the zoom, so the number of notes may differ
    // and only an increase is checked.
    EXPECT_GT (panel.getReferenceRenderCount(), 2 * firstRenders);
    // Going back to the first zoom brings the same notes into view, which the comparison with
    // firstRenders after the brightness change relies on.
    panel.setExactZoom (panel.getPxPerSecond() / 1.25f, panel.getPxPerSemitone());

    // A scale change empties the cache; so does a brightness change.
    panel.setScale (0, 0);
    EXPECT_TRUE (panel.getReferenceImageCache().empty());
    f.paintReferences();
    // The counter is cumulative, so the renders caused by the brightness change are measured as a
    // difference from here.
    const auto beforeBrightness = panel.getReferenceRenderCount();
    BrightnessManager::createInstance();
    BrightnessManager::getInstance()->setBrightness (0.6f);
    f.paintReferences();
    EXPECT_EQ (panel.getReferenceRenderCount() - beforeBrightness, firstRenders) << "a brighter look renders every note again";
    // The manager is a global instance; deleting it keeps the raised brightness out of tests that
    // run later in the same process.
    BrightnessManager::deleteInstance();

    panel.forgetOtherEditor (f.reference.editor.get());
    EXPECT_EQ (panel.getReferenceImageCache().count (f.reference.editor.get()), 0u);
}

TEST (TrackPanelReferenceGui, ColourTypesShadowDarkensAndDawWithoutColourKeepsTheDefault)
{
    ReferenceFixture f;

    f.paintReferences();
    const auto defaults = f.cachedImages();
    ASSERT_FALSE (defaults.empty());

    f.colourType = 1;
    // The red channel is full but alpha is zero, so this also catches a panel that looks at the
    // colour channels and ignores alpha.
    f.hostColour = juce::Colour (0x00ff0000);   // the host gives no colour
    f.paintReferences();
    const auto daw = f.cachedImages();
    ASSERT_EQ (daw.size(), defaults.size());
    // Every third row and column is sampled, about a ninth of the pixels, and the first mismatch
    // ends the test.
    for (size_t i = 0; i < daw.size(); ++i)
        for (auto y = 0; y < daw[i].getHeight(); y += 3)
            for (auto x = 0; x < daw[i].getWidth(); x += 3)
                ASSERT_EQ (daw[i].getPixelAt (x, y), defaults[i].getPixelAt (x, y)) << "note " << i;

    f.colourType = 2;
    f.paintReferences();
    const auto shadow = f.cachedImages();
    ASSERT_EQ (shadow.size(), defaults.size());
    auto darker = 0;
    for (size_t i = 0; i < shadow.size(); ++i)
        darker += meanBrightness (shadow[i]) < meanBrightness (defaults[i]) ? 1 : 0;
    EXPECT_EQ (darker, (int) shadow.size()) << "every shadow note is darker";
}

TEST (TrackPanelReferenceGui, DoubleClickOnAReferenceNoteSwitchesOnlyInsideItsShape)
{
    ReferenceFixture f;
    auto& panel = f.document.panel();
    // Null means that no switch was requested; it is reset before each probe whose callback must
    // stay silent.
    const MainComponent* switchedTo = nullptr;
    panel.setReferenceTrackSwitch ([&] (const MainComponent* track) { switchedTo = track; });

    const auto& doc = f.reference.model();
    const auto* clip = doc.findClip (f.reference.leadClip);
    const auto& source = *clip->source();

    // A note whose amplitude shape is narrower than its rectangle, probed at the centre and at the top.
    auto probed = false;
    for (const auto& note : source.notes)
    {
        const auto rect = panel.noteRect (f.reference.leadClip, note, &doc);
        const juce::Point<float> centre ((float) rect.getCentreX(), (float) (rect.getY() + rect.getHeight() / 2));
        // The panel's x axis starts at time 0, so dividing by the pixels per second gives the time
        // under the note's centre.
        const auto t = centre.x / panel.getPxPerSecond();
        if (doc.clipAtTime (t) != f.reference.leadClip)
            continue;
        const auto frame = static_cast<size_t> (clip->frameAtTime (t));
        // Half the height of the note's shape in pixels. With a level of 0.1, a gain of 1 and a
        // scale of 200 it is 0.11 * 200 = 22; with the 2 px margin a 60 px high rectangle
        // qualifies (24 < 30) and a 40 px one is skipped (24 >= 20).
        const auto h = (source.level[frame] * source.gain[frame] + 0.01f) * panel.getAmplitudeScale();
        if (h + 2.0f >= (float) rect.getHeight() / 2.0f)
            continue;

        switchedTo = nullptr;
        // The return value tells whether the click was taken, the callback whether the track
        // switches, so the two are checked separately.
        EXPECT_TRUE (panel.selectReferenceTrackAt ({ centre.x, (float) rect.getY() }));
        EXPECT_EQ (switchedTo, nullptr) << "the rectangle's edge outside the shape swallows the click only";

        EXPECT_TRUE (panel.selectReferenceTrackAt (centre));
        EXPECT_EQ (switchedTo, f.reference.editor.get());
        probed = true;
        break;
    }
    // Without this the test would pass without a probe if no note met the conditions of the loop.
    EXPECT_TRUE (probed);

    switchedTo = nullptr;
    const auto above = juce::Point<float> (100.0f, 2.0f);
    EXPECT_FALSE (panel.selectReferenceTrackAt (above)) << "no reference note there";
    EXPECT_EQ (switchedTo, nullptr);

    panel.setReferenceTracksSource ([] { return std::vector<TrackPanel::ReferenceTrack> {}; });
    EXPECT_FALSE (panel.selectReferenceTrackAt ({ 300.0f, 300.0f }));
}

TEST (TrackPanelReferenceGui, PictureOfAReferenceTrackAndAMidiReference)
{
    ReferenceFixture f;
    auto& panel = f.document.panel();

    // The reference track sings the second voice a little later, on its own.
    f.reference.editor->getSession().deleteClip (f.reference.leadClip);
    f.reference.editor->getSession().deleteClip (f.reference.secondClip);
    f.reference.addClip (f.reference.secondSource, 0.35, 4.0);
    f.colourType = 1;
    f.hostColour = juce::Colour (0xff30a050);

    MidiImportInfo midi;
    midi.fileName = "reference.mid";
    midi.tracks = { { "Lead", { { 0.2f, 0.4f, 57, 0.8f }, { 0.7f, 0.4f, 59, 0.8f }, { 1.2f, 0.5f, 60, 0.8f },
                                { 1.7f, 0.4f, 64, 0.8f }, { 2.3f, 0.6f, 62, 0.8f } } } };
    auto& reference = f.document.editor->getSession().getMidiReferenceData();
    reference.install (midi);
    reference.setShown (true);
    reference.setTranspose (-3.0);

    // With the host's track name and a quick help over the view.
    panel.setHostTrackSource ([] { return TrackPanel::HostTrack { "Lead Vocal", juce::Colour (0xff2060c0) }; });
    child<juce::ToggleButton> (*f.document.editor->getSideBar(), "showTrackNameToggle").setToggleState (true, juce::dontSendNotification);
    panel.setQuickHelpEntries ({ { "Undo", "ctrl + Z" }, {}, { "Pitch Mode", "1" }, { "Timing Mode", "2" } });

    const auto picture = f.document.paintEditor();
    writeTestPicture (picture, "track-panel-references.png");
    // The only check made here is that at least one reference image was rendered; the look itself
    // is for the eye.
    EXPECT_GT (panel.getReferenceRenderCount(), 0);
}
