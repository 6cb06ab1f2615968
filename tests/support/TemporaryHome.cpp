/*
 * Swaps HOME for the whole process while an object lives, so objects alive together must be
 * destroyed in reverse order.
 */
#include "TemporaryHome.h"

#include <cstdlib>

TemporaryHome::TemporaryHome()
    : previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
{
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
}

TemporaryHome::~TemporaryHome()
{
    setenv ("HOME", previousHome.toRawUTF8(), 1);
    home.getFile().deleteRecursively();
}
