#pragma once

#include "model/PitchTrackResult.h"

#include <juce_core/juce_core.h>

/** The stored part of an analysis result inside an ARA document archive: rate, block, hop and end
    padding, the identifier, the per-frame curves and flags, the unvoiced segments (each packed into
    one int64, first frame in the low half), the notes, the onset curve and the stereo flag. The
    block carries no size: it ends where its last field ends. */
void writeAnalysisResultBlock (const PitchTrackResult& result, juce::OutputStream& output);

/** The block as written; the request fields stay empty. Values a short stream cannot supply read
    as zero, so a damaged block gives a result whose lengths disagree (hasConsistentLengths). */
PitchTrackResult readAnalysisResultBlock (juce::InputStream& input);
