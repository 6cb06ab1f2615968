#pragma once

#include "analysis/RealFft.h"
#include "analysis/RangeExecutor.h"

#include <cstdint>
#include <vector>

/** The spectral measurements of the second analysis pass, from which note starts are found.

    Per hop it keeps a short magnitude spectrum (bins 20 to 199 of a block-long transform) and a band
    level (the mean log magnitude of the low bins of a quarter-block transform), both windowed about
    the block centre. The novelty curve follows how the spectrum's resemblance to the sound 14 to 39
    hops later changes; the level curve follows the change of the normalised band level.

    Windows, transforms and work arrays are prepared at construction; per hop only the stored
    spectrum and level are added. One analyser belongs to one analysis job and one thread.
*/
class SpectralFeatureAnalyser
{
public:
    /** rateMultiple is 1 up to 60 kHz and 2 above: the transform sizes and the band grow with it. */
    explicit SpectralFeatureAnalyser (int32_t rateMultiple);

    /** Appends the spectrum of a raw mono block (blockLength samples, windowed about its centre). */
    void addSpectrumFrame (const float* block, int32_t blockLength);

    /** The stored spectrum of a block (bins firstSpectrumBin to endSpectrumBin - 1) from its
        windowed transform, for a caller that has transformed the block with the same window and
        size already. */
    static std::vector<float> spectrumFrameOf (const float* real, const float* imag);

    /** Appends spectra made by spectrumFrameOf(), in frame order; `expected` frames in all lets the
        store grow once. */
    void appendSpectrumFrames (std::vector<std::vector<float>>& frames, size_t expected = 0);

    /** Appends the band level of the centre of a raw mono block. */
    void addBandLevelFrame (const float* block, int32_t blockLength);

    /** Moves the frames of another analyser of the same rate multiple to the end of this one, as if
        they had been added here next. For frames measured in contiguous ranges on several threads. */
    void appendFrames (SpectralFeatureAnalyser& other);

    /** Per frame the change of the best resemblance to the coming sound, smoothed; one value fewer
        than there are spectrum frames (none below two frames). */
    std::vector<float> computeNoveltyCurve (const RangeExecutor& executor = {}) const;

    /** Per frame the change of the band level normalised to its maximum, smoothed; one value fewer
        than there are band levels. Normalises the stored levels in place, so call it once. */
    std::vector<float> computeLevelCurve();

    /** The best Pearson correlation (never below 0) of each spectrum frame with the frames 14 to 39
        frames after it; frames may be compared on several threads through the executor. */
    std::vector<float> computeResemblance (const RangeExecutor& executor = {}) const;

    int32_t getSpectrumSize() const noexcept                                 { return spectrumSize; }
    int32_t getBandSpectrumSize() const noexcept                             { return bandSpectrumSize; }
    const std::vector<std::vector<float>>& getSpectrumFrames() const noexcept { return spectrumFrames; }
    const std::vector<float>& getBandLevels() const noexcept                 { return bandLevels; }

    static constexpr int32_t firstSpectrumBin = 20;
    static constexpr int32_t endSpectrumBin = 200;
    static constexpr int32_t noveltyNear = 14;
    static constexpr int32_t noveltyFar = 40;
    static constexpr int32_t noveltySmoothingTaps = 70;
    static constexpr float noveltySmoothingCutoff = 0.1f;
    static constexpr int32_t firstBandBin = 3;
    static constexpr int32_t levelSmoothingTaps = 30;
    static constexpr float levelSmoothingCutoff = 0.16f;

private:
    /** Windows the centre `size` samples of a block into `windowed` and transforms it. */
    static void transformCentre (const float* block, int32_t blockLength, const std::vector<float>& window,
                                 const RealFft& fft, std::vector<float>& windowed, std::vector<float>& real,
                                 std::vector<float>& imag);

    const int32_t spectrumSize;
    const int32_t bandSpectrumSize;
    const int32_t endBandBin;

    std::vector<std::vector<float>> spectrumFrames;
    std::vector<float> bandLevels;

    std::vector<float> spectrumWindow, bandWindow;
    RealFft spectrumFft, bandFft;
    std::vector<float> spectrumWindowed, spectrumReal, spectrumImag;
    std::vector<float> bandWindowed, bandReal, bandImag;
};
