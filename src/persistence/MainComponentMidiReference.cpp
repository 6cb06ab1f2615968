#include "ui/editor/MainComponent.h"

#include "persistence/MidiReference.h"

MidiReference& MainComponent::getMidiReferenceData()
{
    if (midiReference == nullptr)
        midiReference = std::make_unique<MidiReference>();

    if (midiReferenceServices == nullptr)
        midiReferenceServices = midiReference.get();

    return *midiReference;
}

bool MainComponent::importMidiReference (const juce::String& path)
{
    const auto ok = getMidiReferenceData().importFile (path);

    if (! ok)
    {
        juce::MessageManager::callAsync ([] {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, MidiReference::readErrorTitle,
                                                    MidiReference::readErrorText);
        });
        return false;
    }

    notifyContentChanged (-1, false);
    return true;
}
