// The musical frame: ruler mode, tempo, time signature, grid, cycle snapping and the reference
// frequency, with the host's tempo and the project's shared values.

#include "SideBar.h"

#include "persistence/ProjectProperties.h"
#include "ui/editor/MainComponent.h"
#include "ui/trackpanel/TrackPanel.h"

#include <cmath>

namespace
{
    // A power of two itself, so rounding a denominator that is already limited to it cannot go
    // past the limit.
    constexpr int largestSignaturePart = 64;
    constexpr double defaultTempo = DefaultTempo::bpm, lowestTempo = 0.1, highestTempo = 999.99;
    constexpr float lowestReference = 400.0f, highestReference = 500.0f;

    /** The leading digits' value, stopping at the cap: typed or stored text may hold any number of digits. */
    int cappedDigitsValue (const juce::String& digits, int cap)
    {
        int value = 0;
        for (auto c : digits)
        {
            if (! juce::CharacterFunctions::isDigit (c))
                break;
            // The cap is applied at every digit. With the cap of 1000000 used below, this step
            // computes 10000009 at most, which an int holds.
            value = std::min (cap, value * 10 + static_cast<int> (c - '0'));
        }
        return value;
    }

    juce::String signatureText (int numerator, int denominator)
    {
        return juce::String (numerator) + "/" + juce::String (denominator);
    }
}

// Any text yields a usable signature. 6/7 keeps its 6, and the base 2 logarithm of 7, about 2.81,
// rounds to 3, giving 6/8. Without a slash the digits count as the denominator, so 8 becomes 1/8,
// and empty text becomes 1/1.
std::pair<int, int> SideBar::normaliseTimeSignature (const juce::String& text)
{
    const auto kept = text.retainCharacters ("0123456789/");
    const auto slash = kept.indexOfChar ('/');
    const auto before = slash > 0 ? kept.substring (0, slash) : juce::String();
    const auto after = slash >= 0 ? kept.substring (slash + 1) : kept;

    // Anything above the cap is capped before it could overflow.
    constexpr int cap = 1000000;
    auto numerator = cappedDigitsValue (before, cap);
    auto denominator = cappedDigitsValue (after, cap);

    numerator = juce::jlimit (1, largestSignaturePart, numerator);
    denominator = juce::jlimit (1, largestSignaturePart, denominator);
    // The lower limit of 1 above matters here, as the logarithm of 0 is minus infinity.
    denominator = juce::roundToInt (std::pow (2.0f, std::round (std::log2 (static_cast<float> (denominator)))));
    return { numerator, denominator };
}

// A tempo that is too low is replaced by the default, not raised to the lowest one, since empty
// text also arrives here as 0. One that is too high is held at the top, so 2000 becomes 999.99.
double SideBar::normaliseTempo (const juce::String& text)
{
    const auto tempo = text.retainCharacters ("0123456789.").getDoubleValue();

    if (std::isnan (tempo) || tempo < lowestTempo)
        return defaultTempo;

    return std::min (tempo, highestTempo);
}

// The range also catches text without digits, which reads as 0 and becomes 400, while "440 Hz"
// gives 440.
float SideBar::normaliseReferenceFrequency (const juce::String& text)
{
    const auto value = static_cast<float> (text.retainCharacters ("0123456789").getDoubleValue());

    if (std::isnan (value))
        return lowestReference;

    return juce::jlimit (lowestReference, highestReference, value);
}

//==============================================================================
bool SideBar::followsHost() const
{
    return ! owner.getSession().isStandalone() && useDawTempoToggle.getToggleState();
}

bool SideBar::belongsToProject() const
{
    // Being joined is not enough: the shared values must also still be found for this side bar.
    // The cast only serves the lookup, which is given a non-const pointer.
    return ! owner.getSession().isStandalone() && inProject && getProjectProperties (const_cast<SideBar*> (this)) != nullptr;
}

void SideBar::storeProject (const juce::String& key, const juce::var& value)
{
    if (belongsToProject())
        getProjectProperties (this)->setValue (key, value);
}

// Picks the source of tempo and signature, normalises both, writes them back to the labels and
// then hands them to the panel and the model. The labels are set silently, so this does not call
// itself through their listeners.
void SideBar::applyTempoAndGrid (bool refresh, bool store)
{
    const bool host = followsHost();
    int numerator = 4, denominator = 4;
    double tempo = defaultTempo;

    if (host)
    {
        // The host's numbers take the same route as typed text and so obey the same limits, and a
        // tempo of 123.456 becomes 123.46.
        std::tie (numerator, denominator) = normaliseTimeSignature (signatureText (hostNumerator, hostDenominator));
        tempo = normaliseTempo (juce::String (hostTempo, 2));
    }
    else
    {
        std::tie (numerator, denominator) = normaliseTimeSignature (beatValueLabel.getText());
        tempo = normaliseTempo (tempoValueLabel.getText());
    }

    beatValueLabel.setText (signatureText (numerator, denominator), juce::dontSendNotification);
    tempoValueLabel.setText (juce::String (tempo, 2), juce::dontSendNotification);

    // Cycle snapping needs a cycle the editor owns: the standalone program's or the ARA host's.
    if (owner.getSession().isStandalone() || owner.getSession().isAraMode())
    {
        snapCycleToggle.setEnabled (true);
        snapCycleToggle.setTooltip ({});
        snapCycleToggle.setComponentID ({});
    }
    else
    {
        snapCycleToggle.setEnabled (false);
        snapCycleToggle.setTooltip ("Cycle control not available without ARA");
        snapCycleToggle.setComponentID ("alwaysToolTip");
    }

    if (auto* p = panel())
    {
        p->setBeatGridSettings ({ beatsToggle.getToggleState(), numerator, denominator, gridComboBox.getSelectedId(), tempo, host });
        p->repaint();
        p->getCycleBroadcaster().sendSynchronousChangeMessage();
    }

    // The ruler shows the same grid: its labels change with it, not with the next zoom.
    owner.getTimeBar().repaint();
    owner.getSession().model.setTempo (tempo);
    refreshCommandState();

    if (refresh)
        owner.getSession().notifyContentChanged (-1, false);

    if (store && belongsToProject())
    {
        storeProject ("UseHostTempo", host);
        // While the host is followed the labels show its values, which must not replace the
        // project's own tempo and signature.
        if (! host)
        {
            storeProject ("BPM", tempoValueLabel.getText());
            storeProject ("Beat", beatValueLabel.getText());
        }
    }
}

void SideBar::updateTempoControlsEnabled (bool refresh, bool store)
{
    // The same test as followsHost, reversed: a standalone program keeps its tempo controls
    // whatever the toggle says.
    const bool enabled = owner.getSession().isStandalone() || ! useDawTempoToggle.getToggleState();

    for (auto* c : std::initializer_list<juce::Component*> { &beatLabel, &beatValueLabel, &beatMenuButton,
                                                             &tempoValueLabel, &tempoLabel })
        c->setEnabled (enabled);

    applyTempoAndGrid (refresh, store);
    updateMidiReferenceControls();
}

void SideBar::setTempoText (double bpm)
{
    tempoValueLabel.setText (juce::String (bpm, 2), juce::sendNotificationSync);
}

// The host's values are kept even while they are not followed, so that turning the host tempo on
// can use them at once. Nothing is stored or reported as changed here.
void SideBar::setHostTempo (double bpm, int numerator, int denominator)
{
    hostTempo = bpm;
    hostNumerator = numerator;
    hostDenominator = denominator;
    applyTempoAndGrid (false, false);
}

// With store false the flag only reaches the panel and the shortcut list is refreshed: the setting
// is not written back and the present cycle stays put.
void SideBar::snapCycleChanged (bool store)
{
    const auto on = snapCycleToggle.getToggleState();

    if (store)
        storeSetting ("SnapCycle", on);

    // The time ruler reads the flag for every later cycle edit; a click also snaps the cycle there is.
    if (auto* p = panel())
        p->setSnapCycle (on);

    if (on && store)
        owner.getTimeBar().snapCycleToGrid();

    refreshShortcutList();
}

void SideBar::applyReferenceFrequency (bool store)
{
    const auto frequency = normaliseReferenceFrequency (referenceValueLabel.getText());
    referenceValueLabel.setText (juce::String (frequency, 0), juce::dontSendNotification);

    owner.getSession().model.setReferenceFrequency (frequency);

    if (auto* p = panel())
    {
        p->rebuildDisplayLists();
        p->repaint();
    }

    if (store)
        storeProject ("RefFreq", referenceValueLabel.getText());
}

void SideBar::showTimeSignatureMenu()
{
    juce::Component::SafePointer<SideBar> safe (this);
    beatMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&beatMenuButton), [safe] (int result)
    {
        // The menu's item numbers start at 1, because 0 means it was closed without a choice, so
        // result 1 picks entry 0. The side bar may be gone by then, which the pointer shows.
        if (safe != nullptr && result > 0 && result <= safe->timeSignatures.size())
            safe->beatValueLabel.setText (safe->timeSignatures[result - 1], juce::sendNotificationSync);
    });
}

void SideBar::showReferenceFrequencyMenu()
{
    juce::Component::SafePointer<SideBar> safe (this);
    referenceMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&referenceMenuButton), [safe] (int result)
    {
        // The item number is the frequency itself, so 440 becomes the text 440.
        if (safe != nullptr && result > 0)
            safe->referenceValueLabel.setText (juce::String (result), juce::sendNotificationSync);
    });
}

//==============================================================================
void SideBar::joinProject (bool refresh)
{
    if (owner.getSession().isStandalone() || owner.ownerId() == nullptr)
    {
        if (inProject)
            releaseProjectProperties (this);
        inProject = false;
        return;
    }

    // applyProjectProperties relies on both the attachment and inProject, so they must be in place
    // before it runs.
    attachToProjectProperties (owner.ownerId(), this);
    inProject = true;
    applyProjectProperties (refresh);
}

// Takes over the shared values that differ from the controls. The tempo and reference calls pass
// store as false, so a value just read is not written back to the project.
void SideBar::applyProjectProperties (bool refresh)
{
    auto* project = inProject ? getProjectProperties (this) : nullptr;
    if (project == nullptr)
        return;

    if (project->containsKey ("UseHostTempo"))
    {
        const auto stored = project->getBoolValue ("UseHostTempo");
        if (stored != useDawTempoToggle.getToggleState())
        {
            useDawTempoToggle.setToggleState (stored, juce::dontSendNotification);
            updateTempoControlsEnabled (refresh, false);
        }
    }

    const auto adoptText = [project] (const char* key, juce::Label& label)
    {
        if (! project->containsKey (key) || project->getValue (key) == label.getText())
            return false;
        label.setText (project->getValue (key), juce::dontSendNotification);
        return true;
    };

    // While the host is followed, the call replaces the adopted text with the host's tempo again.
    if (adoptText ("BPM", tempoValueLabel))
        applyTempoAndGrid (refresh, false);
    if (adoptText ("Beat", beatValueLabel))
        applyTempoAndGrid (refresh, false);
    if (adoptText ("RefFreq", referenceValueLabel))
        applyReferenceFrequency (false);

    const auto adoptId = [project] (const char* key, juce::ComboBox& box)
    {
        if (! project->containsKey (key))
            return false;
        const auto id = project->getIntValue (key);
        // An id the box does not offer is ignored, as selecting it would leave the box without a
        // choice.
        if (id == box.getSelectedId() || box.indexOfItemId (id) < 0)
            return false;
        box.setSelectedId (id, juce::dontSendNotification);
        return true;
    };

    if (adoptId ("ScaleNote", scaleNoteComboBox))
        applyScaleSettings (refresh, false);
    if (adoptId ("Scale", scaleTypeComboBox))
        applyScaleSettings (refresh, false);
}
