#pragma once

#include "support/MessageLoopWaits.h"

#include "ui/sidepanels/SideBar.h"

#include <gtest/gtest.h>

/** Opens the detected-scales popup as a click on its button does, once the side bar lets it
    (a popup closed within the last 300 ms stays closed; a new side bar counts as one). Fails the
    test when it does not open. */
inline void openDetectedScalesChooser (SideBar& bar)
{
    const auto opened = MessageLoopWaits::runUntil ([&bar]
    {
        bar.showDetectedScalesChooser();
        return bar.detectedScalesPopup().getParentComponent() == &bar;
    });
    EXPECT_TRUE (opened) << "the detected-scales popup did not open";
}
