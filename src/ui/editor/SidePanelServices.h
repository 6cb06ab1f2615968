#pragma once

#include "model/EditRecord.h"
#include "resynthesis/VoiceSettings.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/** What the editor asks of its side panels (option column, harmony voice list, undo history view)
    when undo, redo or an analysis changed the document. The side panels implement it and register
    with their editor (MainComponent::setSidePanelServices). Message thread. */
class SidePanelServices
{
public:
    virtual ~SidePanelServices() = default;

    /** Undo of a voice step: 14 removes the last voice, 15 adds one with the record's settings,
        16 to 20 set the kind's value of voice row index to rangeStart; nothing is recorded. */
    virtual void applyHarmonyVoiceEdit (const EditRecord& record) = 0;

    /** Adds a voice row without recording it. */
    virtual void addHarmonyVoice() = 0;

    /** Removes the last voice row without recording it. */
    virtual void removeLastHarmonyVoice() = 0;

    /** The settings of a voice row, and setting them (sliders notify asynchronously). */
    virtual VoiceSettings harmonyVoiceValues (int32_t row) const = 0;
    virtual void setHarmonyVoiceValues (int32_t row, const VoiceSettings& settings) = 0;

    /** Moves the main-voice slider of the kind (21 pitch shift, 22 formant shift, 23 volume, 24 pan)
        to the value and keeps it as the stored value, without notifying the editor again. */
    virtual void setMainParameterSlider (EditKind kind, double value) = 0;

    /** Closes the floating undo history panel. */
    virtual void closeUndoHistory() = 0;

    /** The reference-frequency field, as text. */
    virtual juce::String referenceFrequencyText() const = 0;

    virtual void setTempoText (double tempo) = 0;

    /** The scale list shows the detected key; with select it also selects it when no tonic or no
        scale is chosen yet. */
    virtual void showDetectedScale (int32_t tonic, int32_t scaleIndex, bool select) = 0;
};
