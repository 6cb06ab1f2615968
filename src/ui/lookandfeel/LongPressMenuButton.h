#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A button whose menu opens on a right click at once or after a left press held 800 ms.

    A hold that opened the menu ends the press: releasing the mouse afterwards neither clicks nor
    toggles the button, since the user asked for the menu and not for the button's action. */
template <class ButtonBase>
class LongPressMenuButton : public ButtonBase, private juce::Timer
{
public:
    using ButtonBase::ButtonBase;
    ~LongPressMenuButton() override { stopTimer(); }

    /** What opens the menu; the subclasses set their own, tests may replace it. */
    std::function<void()> onMenuRequest;

    bool isRightPressed() const noexcept { return rightPressed; }

    static constexpr int holdMilliseconds = 800;

    void mouseDown (const juce::MouseEvent& e) override
    {
        rightPressed = e.mods.isRightButtonDown();
        heldOpen = false;
        if (rightPressed)
        {
            // A right press during a left hold opens the menu once, not again when the hold expires.
            stopTimer();
            requestMenu();
            return;
        }
        ButtonBase::mouseDown (e);
        startTimer (holdMilliseconds);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! rightPressed && ! heldOpen)
            ButtonBase::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        stopTimer();
        if (! e.mods.isRightButtonDown())
        {
            if (heldOpen)
                ButtonBase::setState (juce::Button::buttonNormal);
            else
                ButtonBase::mouseUp (e);
        }
        rightPressed = false;
        heldOpen = false;
    }

    /** The hold timer expiring; public so that a test can stand in for 800 ms of waiting. */
    void timerCallback() override
    {
        stopTimer();
        heldOpen = true;
        ButtonBase::setState (juce::Button::buttonNormal);
        requestMenu();
    }

    bool isHoldPending() const noexcept { return isTimerRunning(); }

private:
    void requestMenu()
    {
        if (onMenuRequest)
            onMenuRequest();
    }

    bool rightPressed = false;
    bool heldOpen = false;
};
