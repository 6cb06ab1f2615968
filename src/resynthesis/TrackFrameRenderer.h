#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

class DocumentModel;
class RenderParameters;
class RenderResources;
class TrackRenderState;

/** What renderTrackFrames works with: the editor's render resources and the values its widgets
    set, the model that holds the clip and the source, and whether harmony voices get their pan
    (the output has two sides). */
struct FrameRenderContext
{
    RenderResources& resources;
    const RenderParameters& parameters;
    const DocumentModel& model;
    bool panHarmonyVoices = true;
};

/** Renders one analysis frame of a track: decides whether the source passes through unchanged or
    is resynthesised, runs the main voice on the calling thread while the second channel and every
    harmony voice run as pool jobs, blends rendered and source audio at the borders of edited
    stretches, applies level, volume and pan, mixes the harmony voices and writes the frame,
    stretched to its edited length, to output channels 0 and 1.

    *outputCount, preset by the caller, becomes the number of samples written. A frame that cannot
    be rendered (no source, frames, lane or engine) writes silence over the preset count. Every
    job the frame starts is waited for before the call returns.

    Runs with the editor's renderLockA held (the render-ahead or the export), one track at a time. */
void renderTrackFrames (const FrameRenderContext& context, juce::AudioBuffer<float>& output, TrackRenderState& state,
                        int32_t clipId, int32_t sourceId, int32_t* outputCount,
                        bool firstAfterJump, bool warmUp, bool realtime);
