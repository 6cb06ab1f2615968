#pragma once

#include "ui/lookandfeel/DefaultToggleButton.h"

/** The control bar's transport, undo/redo and menu buttons. They draw only their icons on the bar
    (the burger button its raised box too) and never take keyboard focus. */

/** Grey while disabled, white while hovered, else nearly white. */
juce::Colour transportIconColour (const juce::Component& button, bool highlighted);

/** On while playing: shows the pause bars, else the play triangle. */
class PlayButton : public juce::ToggleButton
{
public:
    PlayButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** A plain button that never takes keyboard focus; the base of the bar's icon buttons. */
class IconButton : public juce::Button
{
public:
    IconButton();
};

class StopButton : public IconButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class RewindButton : public IconButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class ForwardButton : public IconButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class UndoButton : public IconButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class RedoButton : public IconButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** The undo-history toggle. */
class UndoRedoButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** Opens the editor's menus in the plug-ins. */
class BurgerButton : public IconButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
