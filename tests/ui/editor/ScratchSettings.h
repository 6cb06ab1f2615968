#pragma once

#include "persistence/GlobalPropertiesFile.h"

/** A settings file of the usual options in a temporary file, deleted with the object. */
struct ScratchSettings
{
    juce::TemporaryFile file { ".settings" };
    juce::PropertiesFile properties { file.getFile(), makeSettingsFileOptions() };
};
