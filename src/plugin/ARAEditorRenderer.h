#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ARADocumentController;

/** The editor-renderer role: a region sequence the host adds to it takes over the track its
    editor has been showing, replacing any track the sequence had. The host's calls run under the
    model call lock. */
class ARAEditorRenderer : public juce::ARAEditorRenderer
{
public:
    explicit ARAEditorRenderer (ARADocumentController& controller);

    void addPlaybackRegion (ARA::ARAPlaybackRegionRef region) noexcept override;
    void removePlaybackRegion (ARA::ARAPlaybackRegionRef region) noexcept override;
    void addRegionSequence (ARA::ARARegionSequenceRef sequence) noexcept override;
    void removeRegionSequence (ARA::ARARegionSequenceRef sequence) noexcept override;

protected:
    void didAddRegionSequence (ARA::PlugIn::RegionSequence* sequence) noexcept override;

private:
    ARADocumentController& owner;
};
