/*
 * Overrides the JUCE hooks that draw menus, the menu bar and the window, and adds two static
 * helpers that take the target look as an argument, so that other looks can reuse them. The one
 * field declared here is documentWindow, which is handed to each maximise button on creation.
 * Components refer to a look without owning it, so an instance has to outlive those using it.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark look of the editor window, its menu bar, its menus and the standalone title bar. */
class WindowLookAndFeel : public juce::LookAndFeel_V4
{
public:
    WindowLookAndFeel();

    /* Uses the background colour stored in the look, so whatever setPopupColours set last decides
       it. */
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    /* Forwards everything to drawMenuItem with this object as the look. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    /* drawMenuItem asks for this font for every item that is not a separator and shrinks its own
       copy when the row is too low. */
    juce::Font getPopupMenuFont() override;
    /* No extra window flags, so menus do without the native drop shadow that JUCE asks for by
       default. */
    int getMenuWindowFlags() override { return 0; }
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent&) override;
    /* Keeps the items one pixel away from the menu's edge, so they do not paint over its border. */
    int getPopupMenuBorderSize() override { return 1; }

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;
    void fillResizableWindowBackground (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    /* Returns a new button that the calling window owns. */
    juce::Button* createDocumentWindowButton (int buttonType) override;
    /* Each button pointer may be null. The title bar's position and height and the left-side flag
       are ignored; just its width matters. */
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    /** The item drawing both menu looks share: the framework's, with a fixed shortcut font. */
    static void drawMenuItem (juce::LookAndFeel_V4& look, juce::Graphics&, const juce::Rectangle<int>& area,
                              bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                              const juce::String& text, const juce::String& shortcutKeyText,
                              const juce::Drawable* icon, const juce::Colour* textColour);

    /** Sets the four popup colours with the given background. */
    static void setPopupColours (juce::LookAndFeel& look, juce::Colour background);

    /** The window whose maximised state the maximise button shows; the standalone window sets it. */
    juce::ResizableWindow* documentWindow = nullptr;
};
