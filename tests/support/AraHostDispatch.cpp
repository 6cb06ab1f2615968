// The ARA library's host dispatch for SimulatedAraHost; compiled here unless the framework's own
// ARA hosting already compiles it into the shared code.
#include <juce_audio_processors/juce_audio_processors.h>

#if ! (JUCE_PLUGINHOST_ARA && (JUCE_PLUGINHOST_VST3 || JUCE_PLUGINHOST_AU))
 #include <ARA_Library/Dispatch/ARAHostDispatch.cpp>
#endif
