#pragma once

#include "analysis/GlobalThreadPoolJob.h"
#include "resynthesis/RenderJobFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

class RenderResources;
class ResynthesisEngine;
struct VoiceSettings;

/** Renders one harmony voice of one frame on a pool worker while the processing thread renders
    the main voice: the voice's own engine analyses the frame's block and synthesises it at the
    voice's pitch, formant shift and phase into the voice's own buffer, which then gets the voice's
    volume and pan. The job counts itself done with the render resources when it has finished, and
    also when it is destroyed without having run (a pool that shuts down), so the renderer's wait
    always ends.

    Everything it points to belongs to the frame being rendered and outlives the renderer's wait. */
class HarmonizerThreadJob : public GlobalThreadPoolJob
{
public:
    HarmonizerThreadJob() = default;
    ~HarmonizerThreadJob() override;

    JobStatus runJob() override;

    RenderResources* resources = nullptr;         // the completion counter
    bool panVoice = true;                         // the output has two sides: the voice gets its pan
    const VoiceSettings* settings = nullptr;
    ResynthesisEngine* engine = nullptr;
    RenderJobFrame frame;                         // restartPhase: the voice's own
    float pitchEditFactor = 1.0f;                 // the note edits, without the main pitch slider
    float meanFormantShift = 0.0f;                // semitones
    const float* input = nullptr;                 // channel 0 (the mix) of the frame's block
    juce::AudioBuffer<float>* output = nullptr;   // the voice's buffer in the lane

    /** The voice's pitch factor: its own transposition times the note edits. */
    static float voicePitchFactor (float voicePitch, float pitchEditFactor) noexcept;

    /** The voice's formant factor: half the difference of the notes' and the voice's formant shifts. */
    static float voiceFormantFactor (float meanFormantShift, float voiceFormants) noexcept;

private:
    void render();
    void applyVolumeAndPan();

    bool hasRun = false;

    JUCE_DECLARE_NON_COPYABLE (HarmonizerThreadJob)
};
