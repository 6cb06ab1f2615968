/*
 * Paints whole editors off screen and checks pixels and bounds of the side bar, in each run mode
 * and with its popups open. Each test builds a TrackPanelDocument, shows the side bar, sizes the
 * editor and dispatches the posted messages before it paints, so the picture shows the settled
 * state. The pictures also go to writeTestPicture under a name of their own, which lets a failing
 * pixel be compared with what was painted.
 */
#include "MidiTestFiles.h"
#include "support/ComponentLookup.h"
#include "SideBarFixture.h"

#include "support/CentreClick.h"
#include "support/TestPictures.h"
#include "ui/support/TrackPanelDocument.h"

#include "persistence/MidiReference.h"
#include "ui/editor/ControlBar.h"
#include "ui/lookandfeel/BrightnessManager.h"

class SideBarGui : public SideBarFixture {};

TEST_F (SideBarGui, ShownBesideTheFixturesPanelInEachRunMode)
{
    // The ARA case uses the AAX wrapper, under which the column carries both DAW toggles, so the
    // longest ARA column is the one painted.
    struct Case { const char* name; RunMode mode; HostEnvironment env; };
    const Case cases[] = {
        { "standalone", RunMode::standalone, environment() },
        { "plugin", RunMode::plugin, environment() },
        { "ara", RunMode::ara, environment (Host::UnknownHost, Wrapper::wrapperType_AAX) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the document, so the case's host stays in force while the document is
        // built and painted, and until it has been destroyed.
        const HostEnvironment::ScopedOverride host (c.env);
        TrackPanelDocument document (c.mode);
        auto& editor = *document.editor;
        editor.setSideBarShown (true);
        editor.setSize (1200, 760);
        editor.resized();
        TrackPanelDocument::dispatchPendingMessages();

        const auto shot = document.paintEditor();
        writeTestPicture (shot, juce::String ("side-bar-") + c.name + ".png");

        // The whole column at once, as the viewport scrolls through it.
        auto& bar = *editor.getSideBar();
        // The editor is only 760 px high and the column well over 1000, so the editor's own
        // picture cannot show the lower groups.
        const auto column = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
        writeTestPicture (column, juce::String ("side-bar-column-") + c.name + ".png");

        // The side bar lies at the right edge from y 50; the panel beside it still paints.
        const auto background = shot.getPixelAt (960 + 5, 300);
        // The sample lies 5 px inside the bar: 1200 less the bar's 240 gives its left edge at 960.
        // Equal red and blue stand for a grey, and the bar's bottom colour is the darkest it may
        // be.
        EXPECT_EQ (background.getRed(), background.getBlue());
        EXPECT_GE (background.getRed(), BrightnessManager::scaled (juce::Colour (SideBar::bottomColour)).getRed());

        // Group panels are painted behind their controls and differ from the plain background.
        const auto groupPixel = column.getPixelAt (15, child<juce::Label> (bar, "mainVoiceHeading").getBottom() + 4);
        // Taken at the same height as the group pixel, so a background that changes from top to
        // bottom cannot cause the difference; only x 15 against x 5 can.
        const auto plainPixel = column.getPixelAt (5, child<juce::Label> (bar, "mainVoiceHeading").getBottom() + 4);
        EXPECT_NE (groupPixel.getARGB(), plainPixel.getARGB());

        // Every visible control's text lies inside the column.
        for (auto* child : bar.getChildren())
            if (child->isVisible())
            {
                EXPECT_TRUE (bar.getLocalBounds().contains (child->getBounds())) << child->getName();
            }

        // Controls do not overlap one another (the layout lets captions touch their sliders by 2 px).
        const auto& children = bar.getChildren();
        // Starting j after i compares each pair once. The detected scales popup is left out, as it
        // may lie over other controls.
        for (int i = 0; i < children.size(); ++i)
            for (int j = i + 1; j < children.size(); ++j)
                if (children[i]->isVisible() && children[j]->isVisible()
                    && children[i] != &bar.detectedScalesPopup() && children[j] != &bar.detectedScalesPopup())
                {
                    // Shrinking both by 1 px forgives an overlap of 2: a caption ending at 100 and
                    // a slider starting at 98 become 99 and 99 and do not meet. With the slider at
                    // 97 they would.
                    EXPECT_FALSE (children[i]->getBounds().reduced (1).intersects (children[j]->getBounds().reduced (1)))
                        << i << " " << j << " " << children[i]->getBounds().toString() << " "
                        << children[j]->getBounds().toString();
                }
    }
}

TEST_F (SideBarGui, PopupsOpenUnderTheirButtons)
{
    TrackPanelDocument document (RunMode::standalone);
    auto& editor = *document.editor;
    editor.setSideBarShown (true);
    editor.setSize (1200, 760);
    editor.resized();
    // Three separate edits, one for each of the notes 0 to 2, made before the undo history is
    // opened further down.
    for (int note = 0; note < 3; ++note)
        document.model().editSelectedNotesPitch ({ { document.leadSource, { note } } }, 0.5f, true, document.leadClip);
    TrackPanelDocument::dispatchPendingMessages();

    // A loaded reference in its group.
    auto& bar = *editor.getSideBar();
    // install only fills the session's data; the side bar takes it up when midiReferenceImported
    // is called, so the data has to be there first.
    editor.getSession().getMidiReferenceData().install (threeFourReference ("Lead Vocal"));
    bar.midiReferenceImported();
    const auto group = bar.createComponentSnapshot (bar.getLocalBounds().withTop (child<juce::Label> (bar, "midiReferenceHeading").getY() - 4)
                                                        .withBottom (child<juce::TextButton> (bar, "applyMidiReferenceTempoButton").getBottom() + 12),
                                                    true, 1.0f);
    writeTestPicture (group, "side-bar-midi-reference.png");
    EXPECT_EQ (child<juce::ComboBox> (bar, "midiTrackComboBox").getText(), "Lead Vocal");

    // The preview chooser over the side bar's column, with the editing column on.
    auto& chooser = bar.previewChooser();
    // Puts the last closing far into the past. Otherwise the guard against reopening too soon
    // could swallow the click below.
    chooser.closedMs = 0;
    bar.togglePreviewEditingSound();
    click (child<juce::TextButton> (bar, "previewAutoCycleButton"));
    TrackPanelDocument::dispatchPendingMessages();
    ASSERT_EQ (chooser.getParentComponent(), &bar);
    // A margin of 20 px around the chooser, cut off where it would leave the bar.
    const auto area = chooser.getBounds().expanded (20).getIntersection (bar.getLocalBounds());
    const auto column = bar.createComponentSnapshot (area, true, 1.0f);
    writeTestPicture (column, "side-bar-preview-chooser.png");
    // The snapshot starts at the area's corner, not at the bar's, so the chooser's position is
    // converted before 100 px to the right and 3 px down are added. That point lies just inside
    // the chooser's top edge.
    const auto inside = chooser.getBounds().getTopLeft() - area.getTopLeft() + juce::Point<int> (100, 3);
    EXPECT_EQ (column.getPixelAt (inside.x, inside.y).getARGB(),
               BrightnessManager::scaled (juce::Colour (0xff282828)).getARGB()) << "the chooser's own fill";
    // Closed before the history opens, so only one popup is up in the next picture.
    chooser.close();

    // The undo history under its control-bar button, over the track panel.
    click (editor.getControlBar()->historyButton);
    TrackPanelDocument::dispatchPendingMessages();
    ASSERT_NE (editor.getControlBar()->history, nullptr);
    ASSERT_EQ (editor.getControlBar()->history->getParentComponent(), &editor);
    const auto shot = document.paintEditor();
    writeTestPicture (shot, "editor-undo-history.png");
    const auto panel = editor.getControlBar()->history->getBounds();
    EXPECT_EQ (shot.getPixelAt (panel.getX() + 4, panel.getBottom() - 6).getARGB(),
               BrightnessManager::scaled (juce::Colour (0xff2a2a2a)).getARGB()) << "the history's footer";
    editor.closeUndoRedoHistory();
}
