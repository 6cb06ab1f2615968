#pragma once

#include <cstdint>

/** The view settings of one editor that the plug-in window carries to the next editor when it
    switches tracks. */
struct ViewState
{
    int32_t scrollX = 0, scrollY = 0;   // the track panel's place in its viewport
    double horizontalZoom = 0.0, verticalZoom = 0.0, amplitudeZoom = 0.0;
    int32_t editMode = 0;
    bool pitchTrackView = false;
    bool colourRelativeToNote = true;
    uint8_t scaleDisplay = 0;
    bool sideBarShown = false;
    bool overviewShown = false;
    int32_t sideBarScroll = 0;
    bool beatsChosen = false;
    bool scaleChosen = false;
    int32_t gridChoiceId = 0;
    int32_t doubleClickSnapChoiceId = 0;
};
