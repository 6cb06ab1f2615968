#pragma once

#include <cstdint>
#include <vector>

/** What every render job of a frame is told about the frame: its fundamental, lengths and flags,
    as the renderer computed them for the main voice. */
struct RenderJobFrame
{
    float fundamental = 1.0f;                     // rawPitch of the frame, cycles per block
    float meanFundamental = 1.0f;                 // 3-frame mean of rawPitch
    float timeRatio = 1.0f;                       // output samples per source hop, over the hop
    int32_t blockLength = 0;                      // samples synthesised for this frame
    int32_t delayedLength = 0;                    // samples produced from the delayed slot
    bool restartPhase = false;
    bool highVoice = false;                       // the source's formant set
    bool voiced = false;
    bool doubleBlock = false;
    float rateFactor = 1.0f;
    const std::vector<float>* overtoneGains = nullptr;
};
