/*
 * Builds an editor around two generated voices and paints it for tests. The constructor turns each
 * voice into a source, by way of an analysis result whose notes are cut from its voiced frames,
 * and then places one clip per source. Posted messages run before the last refresh and scroll, so
 * these have the final word on the view. In ARA mode the destructor takes over the sources before
 * it deletes the editor.
 */
#include "TrackPanelDocument.h"

#include "support/AnalysisResultFixtures.h"
#include "support/MessageLoopWaits.h"

#include "model/SourceData.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // The analysis hands over notes that cover the voiced frames of each sung note: pauses
    // between notes are no note at all.
    std::vector<Note> voicedNotes (const PitchTrackResult& result, const GeneratedVoice& voice)
    {
        const auto centre = result.blockSize / 2;
        const auto frames = static_cast<int32_t> (result.voiced.size());
        std::vector<int32_t> starts;

        // Seconds become frame indices. Frame k is centred on sample k * hopSize + blockSize / 2,
        // hence the subtraction: at a rate of 44100 with block 1024 and hop 256, a start at 0.2 s
        // gives (8820 - 512) / 256 = 32.45, so frame 32.
        for (const auto start : voice.noteStarts)
            starts.push_back (static_cast<int32_t> (std::lround ((start * voice.sampleRate - centre) / result.hopSize)));
        // The frame count closes the list, which gives the last note an end and keeps starts[k +
        // 1] valid in the loop.
        starts.push_back (frames);

        std::vector<Note> notes;
        for (size_t k = 0; k + 1 < starts.size(); ++k)
        {
            // A very early start can round below frame 0, as half a block is subtracted. If the
            // clamped range is empty, both scans stop at once and the length of 0 yields no note.
            auto first = std::max (0, starts[k]);
            auto end = std::min (frames, starts[k + 1]);

            while (first < end && ! result.voiced[static_cast<size_t> (first)])
                ++first;
            // Only the first voiced run is kept; a second run before the next start is ignored.
            auto last = first;
            while (last < end && result.voiced[static_cast<size_t> (last)])
                ++last;

            // last is one past the final voiced frame: 10 to 14 is four frames and just passes, 10
            // to 13 is dropped.
            constexpr int32_t shortestNote = 4;
            if (last - first >= shortestNote)
                notes.push_back ({ first, last, 0.0f, true, true });
        }

        return notes;
    }

    VoiceNote sung (double start, double duration, float midi, double glide = 0.0, float vibratoCents = 0.0f)
    {
        VoiceNote note;
        note.start = start;
        note.duration = duration;
        note.midiNote = midi;
        note.glide = glide;
        note.vibratoCents = vibratoCents;
        return note;
    }
}

SungVoiceSettings TrackPanelDocument::leadVoice()
{
    SungVoiceSettings settings;
    settings.seed = 7;
    // The note at 1.20 s lasts 0.50 s and ends at 1.70 s, just where the gliding note begins; the
    // other neighbours have a gap between them.
    settings.notes = { sung (0.20, 0.40, 60.0f), sung (0.70, 0.40, 62.0f), sung (1.20, 0.50, 64.0f),
                       sung (1.70, 0.40, 67.0f, 0.12),                     // glides up from the note before
                       sung (2.30, 0.60, 65.0f, 0.0, 60.0f),               // vibrato
                       sung (3.00, 0.35, 64.5f),                           // a quarter tone off
                       sung (3.45, 0.35, 62.0f), sung (3.90, 0.40, 60.0f), sung (4.40, 0.40, 59.0f),
                       sung (4.90, 0.40, 60.0f), sung (5.40, 0.40, 62.0f), sung (5.90, 0.50, 64.0f),
                       sung (6.50, 0.60, 60.0f) };
    return settings;
}

SungVoiceSettings TrackPanelDocument::secondVoice()
{
    SungVoiceSettings settings;
    settings.seed = 11;
    // Times count from the start of the clip, so with the clip at 4.2 s the first note begins at
    // 4.3 s on the timeline, well before the lead's last note ends at 7.1 s.
    settings.notes = { sung (0.10, 0.45, 67.0f), sung (0.65, 0.45, 69.0f), sung (1.20, 0.50, 71.0f),
                       sung (1.80, 0.60, 72.0f, 0.0, 50.0f), sung (2.50, 0.40, 71.0f), sung (3.00, 0.40, 69.0f),
                       sung (3.50, 0.60, 67.0f) };
    return settings;
}

TrackPanelDocument::TrackPanelDocument (RunMode mode)
{
    editor = std::make_unique<MainComponent>();
    editor->setRunMode (mode);
    editor->setSize (1000, 600);

    leadSource = addVoice (leadVoice());
    secondSource = addVoice (secondVoice());
    const auto leadLength = static_cast<double> (model().findSource (leadSource)->frameTimes[
        static_cast<size_t> (model().findSource (leadSource)->frameCount() - 1)]);
    const auto secondLength = static_cast<double> (model().findSource (secondSource)->frameTimes[
        static_cast<size_t> (model().findSource (secondSource)->frameCount() - 1)]);

    leadClip = addClip (leadSource, 0.0, leadLength);
    secondClip = addClip (secondSource, secondClipStart, secondClipStart + secondLength);

    // Messages left in the queue would arrive after the zoom and scroll below and could change
    // them.
    dispatchPendingMessages();
    panel().refreshAfterModelChange (false, true, false);
    panel().scrollToTime (0.0, true);
}

TrackPanelDocument::~TrackPanelDocument()
{
    // An ARA track's model lets go of its sources instead of deleting them: the host side, here
    // this fixture, owns them.
    std::vector<std::unique_ptr<SourceData>> hostOwned;
    if (editor->getSession().isAraMode())
        for (const auto& entry : model().getSources())
            hostOwned.emplace_back (entry.second.get());

    // The editor has to go while the sources still exist. Left to member destruction it would go
    // too late, since hostOwned deletes them at the end of this body.
    editor.reset();
}

int32_t TrackPanelDocument::addVoice (const SungVoiceSettings& settings)
{
    const auto voice = generateSungVoice (settings);
    auto result = makeResultFromVoice (voice);
    result.notes = voicedNotes (result, voice);
    return editor->getSession().addSourceFromResult (std::move (result), nullptr, {}, {}, false);
}

int32_t TrackPanelDocument::addClip (int32_t sourceId, double start, double end)
{
    editor->getSession().addPendingClip (nullptr, nullptr, start, end, 0.0, end - start, 1.0, false, false, {}, false, "track",
                            sourceId, {});
    std::set<HostObject> applied;
    editor->getSession().applyPendingClips (applied, true);
    // Takes the last entry as the clip just added, which holds as long as a new clip gets the
    // highest id.
    return editor->getSession().model.getClips().rbegin()->first;
}

void TrackPanelDocument::dispatchPendingMessages()
{
    EXPECT_TRUE (MessageLoopWaits::runPostedMessages()) << "the posted messages did not run";
}

juce::Image TrackPanelDocument::paintEditor (float scale) const
{
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
}

juce::Image TrackPanelDocument::paintVisiblePanel() const
{
    auto& viewport = editor->getTrackViewport();
    return panel().createComponentSnapshot (viewport.getViewArea(), true, 1.0f);
}
