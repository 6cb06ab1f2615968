#pragma once

#include "ui/sidepanels/SideBar.h"

#include <gtest/gtest.h>

/** Opens the detected-scales popup as a click on its button does, once the side bar lets it
    (a popup closed within the last 300 ms stays closed; a new side bar counts as one). Fails the
    test when it has not opened within two seconds. */
inline void openDetectedScalesChooser (SideBar& bar)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (bar.detectedScalesPopup().getParentComponent() != &bar)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            ADD_FAILURE() << "the detected-scales popup did not open";
            return;
        }
        bar.showDetectedScalesChooser();
        if (bar.detectedScalesPopup().getParentComponent() != &bar)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}
