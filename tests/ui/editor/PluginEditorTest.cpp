/*
 * Tests the plug-in window as a frame around a track editor that it shows but does not own. The
 * window takes an editor in, may lose it to another window, and lets go of it when either of them
 * is destroyed. The tests check this link from both ends, the window's mainComponent and the
 * editor's parent, since the two have to change together. Other tests hand file drags, keys and
 * tooltip queries straight to the window, and the last one reads pixels from snapshots.
 */
#include "support/MessageLoopWaits.h"
#include "support/TemporaryHome.h"
#include "support/ComponentLookup.h"

#include "persistence/MidiReference.h"
#include "platform/HostEnvironment.h"
#include "plugin/PluginProcessor.h"
#include "model/ProjectIdentifier.h"
#include "ui/sidepanels/TrackChoosersByOwner.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/PluginEditor.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/sidepanels/TrackChooser.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace
{
    using Host = juce::PluginHostType::HostType;
    using Wrapper = juce::AudioProcessor::WrapperType;

    HostEnvironment environment (Host host, Wrapper wrapper, bool luna = false)
    {
        HostEnvironment env { host, wrapper };
        // Set apart from the braces, so that the tables below can leave it out for hosts where it
        // is false.
        env.luna = luna;
        return env;
    }

    /** A one-note MIDI file, so that an import can tell which file it read. */
    juce::File writeMidiFile (const juce::File& folder, const juce::String& name)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0.0);
        // 480 ticks at 960 to the quarter note make the note an eighth long.
        track.addEvent (juce::MidiMessage::noteOff (1, 64), 480.0);
        track.updateMatchedPairs();
        juce::MidiFile file;
        file.setTicksPerQuarterNote (960);
        file.addTrack (track);

        const auto target = folder.getChildFile (name);
        juce::FileOutputStream out (target);
        // A FileOutputStream opens an existing file at its end, so the old content has to be cut
        // off first. On a file system that ignores letter case, lead.midi and LEAD.MIDI can name
        // the same file.
        out.setPosition (0);
        out.truncate();
        file.writeTo (out, 1);
        return target;
    }

    class PluginEditorTest : public ::testing::Test
    {
    protected:
        PluginEditorTest()
        {
            for (auto* e : { &first, &second })
            {
                e->setRunMode (RunMode::plugin);
                // The key is the address of document, the same one that listTracks and
                // trackChooserFor are given, so both editors belong to one track switcher.
                e->getSession().ownerKey = &document;
            }
        }

        // The key test is static and so outlasts a single window. A test's lambda refers to that
        // test's locals and must not be left in place for the next one.
        ~PluginEditorTest() override { PluginEditor::setKeyDownTest (nullptr); }

        // The editor is passed as a plain pointer and stays the caller's, so a test may destroy
        // the window or the editor first.
        std::unique_ptr<PluginEditor> window (MainComponent* shown)
        {
            return std::make_unique<PluginEditor> (&processor, shown, nullptr, nullptr);
        }

        // Not part of the constructor, because whether tracks are listed decides if an empty
        // window shows its switcher button. Tests that need the switcher call this before they
        // open a window.
        void listTracks()
        {
            registerWithTrackChooser (&document, &first);
            registerWithTrackChooser (&document, &second);
        }

        // The order of these members matters, as they are destroyed in reverse: the editors go
        // first, then the document whose address they hold, then the processor with the shared
        // objects, and JUCE last.
        juce::ScopedJuceInitialiser_GUI juce;
        TemporaryHome home;
        PluginProcessor processor;   // holds the process-wide objects for the test
        ProjectIdentifier document;
        MainComponent first, second;
    };
}

TEST_F (PluginEditorTest, OpensAroundTheTrackEditorWithItsLimitsAndNoMenuBar)
{
    auto w = window (&first);
    // Moving the bounds to 0, 0 leaves just the size to compare, wherever the window was placed.
    EXPECT_EQ (w->getBounds().withPosition (0, 0), juce::Rectangle<int> (1000, 600)) << "the editor's size";
    EXPECT_EQ (first.getParentComponent(), w.get());
    EXPECT_EQ (first.getBounds(), w->getLocalBounds()) << "no menu bar: the editor starts at y 0";
    EXPECT_EQ (w->menuBar.getParentComponent(), nullptr);
    EXPECT_EQ (w->toolTip.mainComponent, &first);
    EXPECT_TRUE (w->message.isEmpty());
    EXPECT_FALSE (w->trackSwitcherButton.isVisible()) << "the track panel's own button serves a shown track";
    EXPECT_TRUE (MainComponentManager::getInstance()->pluginEditors.count (w.get()) > 0);
    EXPECT_TRUE (BrightnessManager::isRegistered (w.get()));
    EXPECT_TRUE (w->getWantsKeyboardFocus());

    auto* limits = w->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 800);
    EXPECT_EQ (limits->getMinimumHeight(), 360);
    EXPECT_EQ (limits->getMaximumWidth(), 20000);
    EXPECT_EQ (limits->getMaximumHeight(), 20000);
    // 300 x 100 is below both minimums, so each side is raised by itself, giving 800 x 360.
    w->setBoundsConstrained ({ 0, 0, 300, 100 });
    EXPECT_EQ (w->getBounds().withPosition (0, 0), juce::Rectangle<int> (800, 360));
    EXPECT_EQ (first.getBounds(), w->getLocalBounds()) << "the editor follows the window";

    // The address is kept as a lookup key for the checks after the window is gone. It is not used
    // to reach the window.
    auto* shown = w.get();
    w.reset();
    EXPECT_EQ (first.getParentComponent(), nullptr) << "detached, not destroyed";
    EXPECT_EQ (MainComponentManager::getInstance()->pluginEditors.count (shown), 0u);
    EXPECT_FALSE (BrightnessManager::isRegistered (shown));
}

// An Audio Unit gets the corner in both modes, AAX and LUNA get it outside ARA only, and the VST3
// row without LUNA has none.
TEST_F (PluginEditorTest, ResizerCornerOnlyWhereTheHostNeedsIt)
{
    struct Case { HostEnvironment env; bool ara; bool corner; };
    const Case cases[] = {
        { environment (Host::UnknownHost, Wrapper::wrapperType_VST3), false, false },
        { environment (Host::UnknownHost, Wrapper::wrapperType_AudioUnit), false, true },
        { environment (Host::UnknownHost, Wrapper::wrapperType_AudioUnit), true, true },
        { environment (Host::UnknownHost, Wrapper::wrapperType_AAX), false, true },
        { environment (Host::UnknownHost, Wrapper::wrapperType_AAX), true, false },
        { environment (Host::UnknownHost, Wrapper::wrapperType_VST3, true), false, true },
        { environment (Host::UnknownHost, Wrapper::wrapperType_VST3, true), true, false },
    };

    for (const auto& c : cases)
    {
        // The environment and the run mode have to be set before the window is built, since the
        // corner is checked straight after construction.
        const HostEnvironment::ScopedOverride scope (c.env);
        first.setRunMode (c.ara ? RunMode::ara : RunMode::plugin);
        auto w = window (&first);
        EXPECT_EQ (w->resizableCorner != nullptr, c.corner)
            << "wrapper " << int (c.env.wrapperType) << " luna " << c.env.luna << " ara " << c.ara;
        // Holds in the rows without a corner too: leaving out the handle does not make the window
        // fixed in size.
        EXPECT_TRUE (w->isResizable());
    }
}

// The editor goes from left to right, back to left and to right again. The window that loses it
// has to clear its own pointer and the tooltip's, or it would go on acting for an editor that sits
// in another window.
TEST_F (PluginEditorTest, TwoWindowsTakeTheEditorOverFromEachOther)
{
    listTracks();
    auto left = window (&first);
    // Opening a window on an editor that is already shown takes it over at once, and the
    // constructor needs no force flag for that.
    auto right = window (&first);

    EXPECT_EQ (first.getParentComponent(), right.get());
    EXPECT_EQ (left->mainComponent, nullptr);
    EXPECT_EQ (left->toolTip.mainComponent, nullptr);
    EXPECT_EQ (left->message, "Track moved to other window");
    EXPECT_TRUE (left->trackSwitcherButton.isVisible()) << "the owner's switcher lists tracks";
    EXPECT_EQ (left->trackSwitcherButton.getBounds(), juce::Rectangle<int> (6, 6, 22, 22));

    // An empty window always takes an editor, and the other one is left empty in turn.
    left->setMainComponent (&first, false);
    EXPECT_EQ (first.getParentComponent(), left.get());
    EXPECT_TRUE (left->message.isEmpty());
    EXPECT_FALSE (left->trackSwitcherButton.isVisible());
    EXPECT_EQ (left->toolTip.mainComponent, &first);
    EXPECT_EQ (right->mainComponent, nullptr);
    EXPECT_EQ (right->message, "Track moved to other window");

    // Without tracks in the switcher the empty window shows no button.
    unregisterFromTrackChooser (&document, &first);
    unregisterFromTrackChooser (&document, &second);
    // Empties left once more, now with no track listed, so that it has to work out its button
    // afresh.
    right->setMainComponent (&first, false);
    EXPECT_FALSE (left->trackSwitcherButton.isVisible());
}

// The second editor is offered to a window that already shows the first. Without force it is
// accepted if the view is embedded, or under AAX, LUNA or Digital Performer. The two plain VST3
// rows keep the first editor.
TEST_F (PluginEditorTest, ShownTrackIsReplacedOnlyWithForceOrWhereTheHostSwitchesViews)
{
    struct Case { HostEnvironment env; bool embedded; bool force; bool replaced; };
    const Case cases[] = {
        { environment (Host::UnknownHost, Wrapper::wrapperType_VST3), false, false, false },
        { environment (Host::UnknownHost, Wrapper::wrapperType_VST3), false, true, true },
        { environment (Host::UnknownHost, Wrapper::wrapperType_VST3), true, false, true },
        { environment (Host::UnknownHost, Wrapper::wrapperType_AAX), false, false, true },
        { environment (Host::UnknownHost, Wrapper::wrapperType_VST3, true), false, false, true },
        { environment (Host::DigitalPerformer, Wrapper::wrapperType_VST3), false, false, true },
        { environment (Host::SteinbergCubase10, Wrapper::wrapperType_VST3), false, false, false },
    };

    for (const auto& c : cases)
    {
        const HostEnvironment::ScopedOverride scope (c.env);
        // Destroyed at the end of each pass, which detaches the editor it shows, so each row
        // starts with both editors free.
        auto w = window (&first);
        // Set after construction but before setMainComponent, which is the call that takes it into
        // account.
        w->viewEmbeddedInHost = c.embedded;
        w->setMainComponent (&second, c.force);
        EXPECT_EQ (w->mainComponent == &second, c.replaced) << "host " << int (c.env.hostType) << " force " << c.force;
        // Checking both parents catches a window that changes its pointer but not the component
        // tree, or one that ends up holding both editors.
        EXPECT_EQ (second.getParentComponent() == w.get(), c.replaced);
        EXPECT_EQ (first.getParentComponent() == w.get(), ! c.replaced);
        if (c.replaced)
        {
            EXPECT_EQ (second.getBounds(), w->getLocalBounds());
        }
    }
}

// Three windows lose the editor they show. The first goes back to the editor it was opened with,
// the second has none to go back to, and the third asks its replacementFor hook.
TEST_F (PluginEditorTest, WindowGoesBackToItsFirstEditorWhenTheShownOneGoes)
{
    auto third = std::make_unique<MainComponent>();
    third->setRunMode (RunMode::plugin);
    auto w = window (&first);
    // Needs force, since the window is showing the first editor. That editor loses its parent here
    // but is remembered as the one to return to.
    w->setMainComponent (third.get(), true);
    ASSERT_EQ (w->mainComponent, third.get());

    third.reset();
    EXPECT_EQ (w->mainComponent, &first);
    EXPECT_EQ (first.getParentComponent(), w.get());

    // Its first editor going leaves it empty, without a message.
    auto lone = std::make_unique<MainComponent>();
    lone->setRunMode (RunMode::plugin);
    auto other = window (lone.get());
    lone.reset();
    EXPECT_EQ (other->mainComponent, nullptr);
    EXPECT_EQ (other->toolTip.mainComponent, nullptr);
    // The empty message tells this case from a takeover, where the window says that the track has
    // moved.
    EXPECT_TRUE (other->message.isEmpty());

    // With a replacement (an ARA window: its document's editor-only track) it goes there instead.
    auto leaving = std::make_unique<MainComponent>();
    leaving->setRunMode (RunMode::plugin);
    // Read before the reset, as the unique_ptr is null by the time the address is compared.
    const auto* leavingAddress = leaving.get();
    auto araWindow = window (leaving.get());
    const MainComponent* asked = nullptr;
    // The hook is given the editor that is going and returns the one to show next. Here it just
    // notes the address and does not look into the object, which is being destroyed.
    araWindow->replacementFor = [&] (MainComponent* gone) { asked = gone; return &second; };
    leaving.reset();
    EXPECT_EQ (asked, leavingAddress);
    EXPECT_EQ (araWindow->mainComponent, &second);
    EXPECT_EQ (second.getParentComponent(), araWindow.get());
}

// Each row sends one list of paths through a whole drag: the query, enter, move and drop. The drop
// has to agree with the query, so a list that is highlighted is also imported and one that is not
// changes nothing.
TEST_F (PluginEditorTest, MidiFilesDraggedAndDroppedInAnyLetterCase)
{
    const juce::TemporaryFile folderFile;
    // The temporary file serves as a source of a unique path, and the folder is made at that path.
    const auto folder = folderFile.getFile();
    folder.createDirectory();
    const auto lower = writeMidiFile (folder, "lead.midi").getFullPathName();
    const auto upper = writeMidiFile (folder, "LEAD.MIDI").getFullPathName();
    const auto otherTake = writeMidiFile (folder, "take.mid").getFullPathName();
    // This path and the next are never written to disk. They have to be turned down by their names
    // alone.
    const auto audio = folder.getChildFile ("take.wav").getFullPathName();
    const auto noExtension = folder.getChildFile ("take").getFullPathName();

    struct Case { juce::StringArray files; bool highlighted; juce::String imported; };
    // The row with a file called just mid, without a dot, makes sure that a real extension is
    // asked for and not merely a name that ends in those letters.
    const Case cases[] = {
        { { lower }, true, "lead.midi" },
        { { upper }, true, "LEAD.MIDI" },                   // the drop takes what the drag offered
        { { audio, otherTake, lower }, true, "take.mid" },     // the first MIDI file only
        { { audio, noExtension }, false, {} },
        { { folder.getChildFile ("mid").getFullPathName() }, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (", ").toStdString());
        MainComponent editor;
        editor.setRunMode (RunMode::plugin);
        auto w = window (&editor);

        EXPECT_EQ (w->isInterestedInFileDrag (c.files), c.highlighted);
        // The query has a side effect: it sets the highlight itself, before fileDragEnter is
        // called.
        EXPECT_EQ (w->dropHighlighted, c.highlighted);
        w->fileDragEnter (c.files, 120, 80);
        // The position follows the mouse in rows without a MIDI file as well, so it does not tell
        // whether a drop would be taken.
        EXPECT_EQ (w->dropPosition, juce::Point<int> (120, 80));
        w->fileDragMove (c.files, 130, 90);
        EXPECT_EQ (w->dropPosition, juce::Point<int> (130, 90));
        w->filesDropped (c.files, 130, 90);
        // -1, -1 stands for no drag in progress. The drop goes back to it even when nothing was
        // imported.
        EXPECT_EQ (w->dropPosition, juce::Point<int> (-1, -1));

        if (c.imported.isEmpty())
            EXPECT_EQ (editor.getSession().midiReference, nullptr) << "nothing imported";
        else
        {
            ASSERT_NE (editor.getSession().midiReference, nullptr);
            EXPECT_EQ (editor.getSession().midiReference->getInfo().fileName, c.imported);
            EXPECT_TRUE (editor.getSession().isModified());
        }
    }

    // An empty window takes no drag and ignores a drop.
    auto empty = std::make_unique<PluginEditor> (&processor, nullptr, nullptr, nullptr);
    EXPECT_FALSE (empty->isInterestedInFileDrag ({ lower }));
    empty->filesDropped ({ lower }, 10, 10);
    empty->fileDragExit ({ lower });
    EXPECT_EQ (empty->dropPosition, juce::Point<int> (-1, -1));
}

TEST_F (PluginEditorTest, UnreadableDroppedMidiFileIsReportedInTheEditorsBox)
{
    // The extension gets the file past the check on names, so the failure comes from reading its
    // content.
    const juce::TemporaryFile broken (".mid");
    ASSERT_TRUE (broken.getFile().replaceWithText ("no music here"));
    auto w = window (&first);
    w->filesDropped ({ broken.getFile().getFullPathName() }, 0, 0);

    // The box is posted and need not exist when filesDropped returns, so the message loop has to
    // run until it does. The asserts end the test before front() could be called on an empty list.
    ASSERT_TRUE (MessageLoopWaits::runUntil ([&] { return ! first.getOpenMessageBoxes().empty(); })) << "no box was posted";
    ASSERT_EQ (first.getOpenMessageBoxes().size(), 1u);
    const auto& box = *first.getOpenMessageBoxes().front();
    EXPECT_EQ (box.getType(), InfoWindow::okSmall);
    EXPECT_EQ (box.titleLabel.getText(), "Error");
    EXPECT_EQ (box.messageEditor.getText(), "Could not read the midi file...");
    EXPECT_FALSE (w->canShowTrackSwitcher()) << "no switcher over an open box";
}

// keyStateChanged learns through the static key test whether T is held, while keyPressed is handed
// its key directly. The two are driven separately here to follow T going down and up.
TEST_F (PluginEditorTest, TrackSwitcherFollowsTheTKeyAndTheButton)
{
    listTracks();
    bool tDown = false;
    PluginEditor::setKeyDownTest ([&] (int keyCode) { return keyCode == 'T' && tDown; });
    auto w = window (&first);
    auto* chooser = trackChooserFor (&document);
    ASSERT_NE (chooser, nullptr);

    tDown = true;
    w->keyStateChanged (true, &first);
    EXPECT_EQ (chooser->getWindow(), w.get());
    EXPECT_FALSE (chooser->isPinned());
    EXPECT_EQ (chooser->getParentComponent(), w.get());
    // Returning true marks the key as used, so JUCE does not pass it on.
    EXPECT_TRUE (w->keyPressed (juce::KeyPress ('T'), &first)) << "T is the window's";

    tDown = false;
    w->keyStateChanged (false, &first);
    EXPECT_FALSE (chooser->isShown()) << "released T hides the unpinned switcher";

    // Shown pinned from the button, it stays after T goes up; Escape hides it.
    w->showTrackSwitcher (true);
    ASSERT_TRUE (chooser->isShown());
    EXPECT_TRUE (chooser->isPinned());
    // T is still up, so this is the same call that hid the unpinned switcher above. Pinning is the
    // one difference.
    w->keyStateChanged (false, &first);
    EXPECT_TRUE (chooser->isShown());
    EXPECT_TRUE (w->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &first));
    EXPECT_FALSE (chooser->isShown());
    EXPECT_FALSE (w->keyPressed (juce::KeyPress ('k'), &first)) << "no key of the window or its editor";

    // Not over a message box of the shown editor.
    first.showInfoWindow (InfoWindow::okSmall, "Error", "text", false);
    // Escape has hidden the switcher, so if it is still hidden after this T, the open box has held
    // it back.
    tDown = true;
    w->keyStateChanged (true, &first);
    EXPECT_FALSE (chooser->isShown());
    first.closeMessageBoxes();
}

// Suppression blocks every tip. Otherwise a marked component gets its tip in each case, and a
// plain one needs a registered editor whose tooltip toggle is on.
TEST_F (PluginEditorTest, TooltipMatrix)
{
    auto w = window (&first);
    juce::TextButton plain, marked;
    // The mark is one word among others in the component ID, so it has to be found beside tab.
    marked.setComponentID ("tab alwaysToolTip");
    auto unregistered = std::make_unique<MainComponent>();
    auto* gone = unregistered.get();
    // Taken off the manager's list but kept alive, so that its toggle can still be set below.
    MainComponentManager::unregister (gone);

    struct Case { bool suppressed; MainComponent* editor; bool showTooltips; bool plainTip, markedTip; };
    const Case cases[] = {
        { false, &first, true, true, true },
        { false, &first, false, false, true },
        { false, nullptr, true, false, true },   // an empty window shows only the marked tips
        { false, gone, true, false, true },      // an editor that is not registered does not decide
        { true, &first, true, false, false },
        { true, &first, false, false, false },
    };

    for (const auto& c : cases)
    {
        w->toolTip.suppressed = c.suppressed;
        w->toolTip.mainComponent = c.editor;
        child<juce::ToggleButton> (*first.getSideBar(), "showTooltipsToggle").setToggleState (c.showTooltips, juce::dontSendNotification);
        // Gets the same value as the first editor's toggle. In the row for gone it is on, so the
        // refusal there comes from the missing registration and not from the toggle.
        child<juce::ToggleButton> (*gone->getSideBar(), "showTooltipsToggle").setToggleState (c.showTooltips, juce::dontSendNotification);
        EXPECT_EQ (w->toolTip.allowsTipFor (plain), c.plainTip) << c.suppressed << c.showTooltips;
        EXPECT_EQ (w->toolTip.allowsTipFor (marked), c.markedTip) << c.suppressed << c.showTooltips;
        if (! c.plainTip)
        {
            // An empty text is what makes a JUCE tooltip window show nothing, so the refusal has
            // to reach getTipFor too.
            EXPECT_TRUE (w->toolTip.getTipFor (plain).isEmpty());
        }
    }

    EXPECT_EQ (&w->toolTip.getLookAndFeel(), &w->toolTip.look);
    EXPECT_EQ (w->trackSwitcherButton.getTooltip(), "Track Switcher (Shortcut: T)");
    // Locals are destroyed in reverse order, so the window outlives the unregistered editor and
    // must not be left pointing at it.
    w->toolTip.mainComponent = &first;
}

//==============================================================================

class PluginEditorGui : public PluginEditorTest {};

TEST_F (PluginEditorGui, EmptyWindowShowsItsMessageAndADroppedFileItsIndicator)
{
    listTracks();
    auto left = window (&first);
    auto right = window (&first);

    const auto emptyShot = left->createComponentSnapshot (left->getLocalBounds(), true, 1.0f);
    writeTestPicture (emptyShot, "plugin-window-moved.png");
    // This point lies well above the band of the message, so it shows the bare background in its
    // exact colour.
    EXPECT_EQ (emptyShot.getPixelAt (500, 100).getARGB(), PluginEditor::backgroundColour) << "fixed, not scaled";

    // Counts bright pixels in a band of 600 x 100 around the centre of the 1000 x 600 window.
    // Asking for more than 500 of these 60000 finds the text without depending on the exact shape
    // of its letters.
    int messagePixels = 0;
    for (int y = 250; y < 350; ++y)
        for (int x = 200; x < 800; ++x)
            messagePixels += emptyShot.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (messagePixels, 500) << "the centred message";
    // The button covers 6 to 28 both ways, so 17, 17 is its centre.
    EXPECT_NE (emptyShot.getPixelAt (17, 17).getARGB(), PluginEditor::backgroundColour) << "the switcher button";

    // A MIDI file dragged over the showing window draws the document symbol under the mouse.
    const juce::StringArray files { "/takes/lead.MID" };
    // The path need not exist, as it is judged by its extension, here in capitals. This call also
    // switches on the highlight that the drawing below needs.
    ASSERT_TRUE (right->isInterestedInFileDrag (files));
    right->fileDragEnter (files, 300, 200);
    const auto dragShot = right->createComponentSnapshot (right->getLocalBounds(), true, 1.0f);
    // The editor fills the window from its top left corner, so its own snapshot has the same
    // coordinates and shows the picture without the symbol.
    const auto before = first.createComponentSnapshot (first.getLocalBounds(), true, 1.0f);
    EXPECT_NE (dragShot.getPixelAt (300, 200), before.getPixelAt (300, 200)) << "symbol body";
    // 40 pixels to the right the two pictures have to agree, which shows that the symbol is small
    // and the rest is not tinted.
    EXPECT_EQ (dragShot.getPixelAt (340, 200), before.getPixelAt (340, 200)) << "nothing beside it";
    right->fileDragExit (files);
    // Drawn again after the exit, to show that the symbol leaves nothing behind at the point it
    // covered.
    const auto afterShot = right->createComponentSnapshot (right->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (afterShot.getPixelAt (300, 200), before.getPixelAt (300, 200));
}
