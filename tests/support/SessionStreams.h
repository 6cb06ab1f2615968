#pragma once

// A small document and the stream helpers the session's and the editor's state tests share.

#include "support/AnalysisResultFixtures.h"

#include "persistence/MidiReference.h"
#include "session/EditingSession.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <set>

namespace SessionStreams
{

    inline juce::MemoryBlock stateOf (EditingSession& session)
    {
        juce::MemoryOutputStream out;
        session.writeState (out);
        return out.getMemoryBlock();
    }

    /** The first byte at which two streams differ, or -1: a failure names where, not two pointers. */
    inline int64_t firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        const auto common = std::min (a.getSize(), b.getSize());
        for (size_t i = 0; i < common; ++i)
            if (a[i] != b[i])
                return static_cast<int64_t> (i);
        return a.getSize() == b.getSize() ? -1 : static_cast<int64_t> (common);
    }

    inline bool readInto (EditingSession& session, const juce::MemoryBlock& state)
    {
        juce::MemoryInputStream in (state, false);
        return session.readState (in);
    }

    /** The same small document in any session: one analysed source and a clip of it through the
        pending-clip path, so that it has a render state. */
    inline void addDocument (EditingSession& session)
    {
        const auto sourceId = session.addSourceFromResult (makeConstantResult (120, 44100.0, 220.0f, { 0, 60, 119 }),
                                                           nullptr, {}, {}, false);
        session.addPendingClip (nullptr, nullptr, 0.25, 0.75, 0.0, 0.5, 1.0, false, false, {}, false, "track",
                                sourceId, {});
        std::set<HostObject> applied;
        session.applyPendingClips (applied, true);
    }

    /** Every part of the side bar's and the harmony list's blocks set to something not default. */
    inline void setVoiceParts (EditingSession& session)
    {
        auto& v = session.voiceState;
        v.beats = false;
        v.followHostTempo = false;
        v.tempoText = "93.00";
        session.model.setTempo (93.0);   // the side bar shows the document's tempo
        v.gridId = 3;
        v.detectedNote = 2;
        v.detectedScale = 1;
        v.detectedScales = { { 2, 1, 0.75f }, { 9, 0, 0.5f } };
        v.midiTrackId = 1;
        v.showMidiReference = true;
        v.transpose = -12.0;

        MidiImportInfo reference;
        reference.fileName = "ref.mid";
        reference.tracks = { { "Lead", { { 0.5f, 0.25f, 64, 0.8f } } } };
        session.getMidiReferenceData().install (reference);

        session.renderParameters.setMainPitchShift (1.5);
        session.renderParameters.setMainPan (-40.0);

        VoiceSettings third;
        third.pitch = 7.0f;
        third.solo = true;
        session.renderParameters.publishVoiceSettings ({ VoiceSettings(), third });
        session.harmonyVoiceCount = 2;
    }
}
