#pragma once

#include <juce_core/juce_core.h>

/** Points HOME at a fresh temporary folder for its lifetime, so that per-user files (the settings
    file) go there; restores the previous HOME and deletes the folder afterwards. */
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    juce::File folder() const { return home.getFile(); }

private:
    juce::TemporaryFile home;
    juce::String previousHome;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
