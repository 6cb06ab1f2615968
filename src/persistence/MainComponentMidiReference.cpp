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
        // Shown after the drop or menu action that asked has finished, over this editor if it is still there.
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<MainComponent> (this)] {
            if (editor != nullptr)
                editor->showInfoWindow (InfoWindow::okSmall, MidiReference::readErrorTitle, MidiReference::readErrorText,
                                        false);
        });
        return false;
    }

    midiReferenceInstalled();
    notifyContentChanged (-1, false);
    return true;
}
