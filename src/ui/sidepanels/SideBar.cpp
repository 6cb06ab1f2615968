#include "SideBar.h"

SideBar::MainVoiceValues SideBar::mainVoiceValues() const noexcept
{
    return { pitchShift.load(), formantShift.load(), volume.load(), pan.load() };
}
