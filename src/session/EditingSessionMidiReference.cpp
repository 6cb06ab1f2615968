/*
 * Creates the session's MIDI reference on first use and makes it the services object unless one is
 * already set.
 */
#include "session/EditingSession.h"

#include "persistence/MidiReference.h"

MidiReference& EditingSession::getMidiReferenceData()
{
    if (midiReference == nullptr)
        midiReference = std::make_unique<MidiReference>();

    if (midiReferenceServices == nullptr)
        midiReferenceServices = midiReference.get();

    return *midiReference;
}
