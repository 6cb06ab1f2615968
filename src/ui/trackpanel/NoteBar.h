#pragma once

#include "ui/lookandfeel/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TrackPanel;

/** The note-name ruler left of the track panel: one name per semitone row, scrolling vertically
    with the panel. Names outside the shown scale are greyed and the row of a dragged note is
    highlighted. Message thread only. */
class NoteBar : public juce::Component,
                public juce::ComponentListener,
                public juce::ChangeListener
{
public:
    NoteBar() = default;
    ~NoteBar() override;

    /** Follows the panel's moves and its noteBarChangeBroadcaster; the wheel goes to the viewport. */
    void attach (TrackPanel* trackPanel, juce::Viewport* trackViewport);

    void paint (juce::Graphics& g) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Top edge of the row of a note, in ruler coordinates. */
    float rowTop (int note) const;

    /** The font of the names at the panel's row height. */
    juce::Font nameFont() const;

    static constexpr int rulerWidth = 36;
    static constexpr juce::uint32 backgroundColour = Palette::grey32;   // right of its gradient's end

private:
    juce::Component::SafePointer<TrackPanel> panel;
    juce::Viewport* panelViewport = nullptr;
};
