// The bundle as an ARA host binds it through the framework's own ARA hosting: a document with the
// sung voice as its audio source, the analysis read back as notes, one note moved by a user in
// the plug-in's window, and the region rendered through the playback renderer.

#include "HostTransferFixture.h"
#include "HostVoice.h"
#include "HostWindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
    /** The host's audio: the one source's samples, read by any of the plug-in's threads. */
    class VoiceAudioAccess : public ARA::Host::AudioAccessControllerInterface
    {
    public:
        explicit VoiceAudioAccess (const juce::AudioBuffer<float>& audioIn) : audio (audioIn) {}

        ARA::ARAAudioReaderHostRef createAudioReaderForSource (ARA::ARAAudioSourceHostRef, bool use64BitSamples) noexcept override
        {
            return reinterpret_cast<ARA::ARAAudioReaderHostRef> (new Reader { use64BitSamples });
        }

        bool readAudioSamples (ARA::ARAAudioReaderHostRef readerRef, ARA::ARASamplePosition position,
                               ARA::ARASampleCount count, void* const buffers[]) noexcept override
        {
            const auto* reader = reinterpret_cast<const Reader*> (readerRef);

            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                for (ARA::ARASampleCount i = 0; i < count; ++i)
                {
                    const auto at = position + i;
                    const auto sample = at >= 0 && at < audio.getNumSamples() ? audio.getSample (channel, (int) at) : 0.0f;

                    if (reader->doubles)
                        static_cast<double*> (buffers[channel])[i] = sample;
                    else
                        static_cast<float*> (buffers[channel])[i] = sample;
                }

            return true;
        }

        void destroyAudioReader (ARA::ARAAudioReaderHostRef readerRef) noexcept override
        {
            delete reinterpret_cast<Reader*> (readerRef);
        }

    private:
        struct Reader { bool doubles; };
        const juce::AudioBuffer<float>& audio;
    };

    /** This host keeps no archives: the round trip is the SDK test host's check. */
    class NoArchives : public ARA::Host::ArchivingControllerInterface
    {
    public:
        ARA::ARASize getArchiveSize (ARA::ARAArchiveReaderHostRef) noexcept override { return 0; }
        bool readBytesFromArchive (ARA::ARAArchiveReaderHostRef, ARA::ARASize, ARA::ARASize, ARA::ARAByte[]) noexcept override { return false; }
        bool writeBytesToArchive (ARA::ARAArchiveWriterHostRef, ARA::ARASize, ARA::ARASize, const ARA::ARAByte[]) noexcept override { return false; }
        void notifyDocumentArchivingProgress (float) noexcept override {}
        void notifyDocumentUnarchivingProgress (float) noexcept override {}
        ARA::ARAPersistentID getDocumentArchiveID (ARA::ARAArchiveReaderHostRef) noexcept override { return nullptr; }
    };

    /** The host has no content of its own (no tempo, no chords) to give. */
    class NoHostContent : public ARA::Host::ContentAccessControllerInterface
    {
    public:
        bool isMusicalContextContentAvailable (ARA::ARAMusicalContextHostRef, ARA::ARAContentType) noexcept override { return false; }
        ARA::ARAContentGrade getMusicalContextContentGrade (ARA::ARAMusicalContextHostRef, ARA::ARAContentType) noexcept override
        {
            return ARA::kARAContentGradeInitial;
        }
        ARA::ARAContentReaderHostRef createMusicalContextContentReader (ARA::ARAMusicalContextHostRef, ARA::ARAContentType,
                                                                        const ARA::ARAContentTimeRange*) noexcept override { return nullptr; }
        bool isAudioSourceContentAvailable (ARA::ARAAudioSourceHostRef, ARA::ARAContentType) noexcept override { return false; }
        ARA::ARAContentGrade getAudioSourceContentGrade (ARA::ARAAudioSourceHostRef, ARA::ARAContentType) noexcept override
        {
            return ARA::kARAContentGradeInitial;
        }
        ARA::ARAContentReaderHostRef createAudioSourceContentReader (ARA::ARAAudioSourceHostRef, ARA::ARAContentType,
                                                                     const ARA::ARAContentTimeRange*) noexcept override { return nullptr; }
        ARA::ARAInt32 getContentReaderEventCount (ARA::ARAContentReaderHostRef) noexcept override { return 0; }
        const void* getContentReaderDataForEvent (ARA::ARAContentReaderHostRef, ARA::ARAInt32) noexcept override { return nullptr; }
        void destroyContentReader (ARA::ARAContentReaderHostRef) noexcept override {}
    };

    /** The plug-in's notices of changed content, counted (they come while the host calls
        notifyModelUpdates, on the host's thread). */
    class ModelUpdates : public ARA::Host::ModelUpdateControllerInterface
    {
    public:
        void notifyAudioSourceAnalysisProgress (ARA::ARAAudioSourceHostRef, ARA::ARAAnalysisProgressState, float) noexcept override {}
        void notifyAudioSourceContentChanged (ARA::ARAAudioSourceHostRef, const ARA::ARAContentTimeRange*, ARA::ContentUpdateScopes) noexcept override
        {
            ++sourceContentChanges;
        }
        void notifyAudioModificationContentChanged (ARA::ARAAudioModificationHostRef, const ARA::ARAContentTimeRange*,
                                                    ARA::ContentUpdateScopes) noexcept override
        {
            ++modificationContentChanges;
        }
        void notifyPlaybackRegionContentChanged (ARA::ARAPlaybackRegionHostRef, const ARA::ARAContentTimeRange*, ARA::ContentUpdateScopes) noexcept override
        {
            ++regionContentChanges;
        }

        std::atomic<int> sourceContentChanges { 0 }, modificationContentChanges { 0 }, regionContentChanges { 0 };
    };

    /** The host's transport is the test's play head: the plug-in's requests change nothing. */
    class NoTransport : public ARA::Host::PlaybackControllerInterface
    {
    public:
        void requestStartPlayback() noexcept override {}
        void requestStopPlayback() noexcept override {}
        void requestSetPlaybackPosition (ARA::ARATimePosition) noexcept override {}
        void requestSetCycleRange (ARA::ARATimePosition, ARA::ARATimeDuration) noexcept override {}
        void requestEnableCycle (bool) noexcept override {}
    };

    struct ReadNote
    {
        double start = 0.0, duration = 0.0;
        float pitch = 0.0f;   // note number from the frequency (69 = 440 Hz)
    };

    std::vector<ReadNote> readNotes (ARA::Host::DocumentController& controller, ARA::ARAContentReaderRef reader)
    {
        std::vector<ReadNote> notes;

        if (reader == nullptr)
            return notes;

        for (ARA::ARAInt32 i = 0; i < controller.getContentReaderEventCount (reader); ++i)
            if (const auto* note = static_cast<const ARA::ARAContentNote*> (controller.getContentReaderDataForEvent (reader, i)))
                notes.push_back ({ note->startPosition, note->noteDuration,
                                   note->frequency > 0.0f ? hzToMidiNote (note->frequency) : 0.0f });

        controller.destroyContentReader (reader);
        return notes;
    }

    /** Fundamental in Hz of the span, the median of autocorrelation estimates over its windows. */
    double measurePitch (const float* samples, int from, int to, double rate)
    {
        constexpr int window = 2048, hop = 512;
        const int shortestLag = static_cast<int> (rate / 1000.0), longestLag = static_cast<int> (rate / 70.0);
        std::vector<double> estimates;

        for (int start = from; start + window + longestLag + 1 <= to; start += hop)
        {
            const auto* x = samples + start;
            const auto correlation = [x] (int lag)
            {
                double sum = 0.0, energyA = 0.0, energyB = 0.0;
                for (int i = 0; i < window; ++i)
                {
                    sum += (double) x[i] * x[i + lag];
                    energyA += (double) x[i] * x[i];
                    energyB += (double) x[i + lag] * x[i + lag];
                }
                return energyA > 0.0 && energyB > 0.0 ? sum / std::sqrt (energyA * energyB) : 0.0;
            };

            std::vector<double> r (longestLag + 2, 0.0);
            for (int lag = shortestLag - 1; lag <= longestLag + 1; ++lag)
                r[(size_t) lag] = correlation (lag);

            const auto best = *std::max_element (r.begin() + shortestLag, r.begin() + longestLag + 1);

            // The first peak near the best one: the period, not a multiple of it.
            for (int lag = shortestLag; lag <= longestLag; ++lag)
            {
                const auto here = r[(size_t) lag];
                if (here >= 0.9 * best && here >= r[(size_t) lag - 1] && here >= r[(size_t) lag + 1])
                {
                    const auto a = r[(size_t) lag - 1], c = r[(size_t) lag + 1];
                    const auto curvature = a - 2.0 * here + c;
                    const auto offset = curvature < 0.0 ? 0.5 * (a - c) / curvature : 0.0;
                    estimates.push_back (rate / (lag + offset));
                    break;
                }
            }
        }

        if (estimates.empty())
            return 0.0;

        std::nth_element (estimates.begin(), estimates.begin() + (long) estimates.size() / 2, estimates.end());
        return estimates[estimates.size() / 2];
    }

    /** The steady middle of a note of the voice: clear of its onset, release and the gaps. */
    std::pair<int, int> steadySpan (double noteStart, double noteSeconds, double rate)
    {
        constexpr double margin = 0.12;
        return { static_cast<int> ((noteStart + margin) * rate), static_cast<int> ((noteStart + noteSeconds - margin) * rate) };
    }

    /** Runs an X client (xdotool) to its end while the host's loop, which dispatches the
        plug-in's window events, keeps running. */
    bool runWhilePumping (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command, 0))
            return false;

        for (int round = 0; round < 500 && process.isRunning(); ++round)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        return ! process.isRunning() && process.getExitCode() == 0;
    }

    void pump (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    /** A note drawn in the track panel: the columns of its body and the centre line of its fill. */
    struct DrawnNote
    {
        int left = 0, right = 0;
        float centreY = 0.0f;

        int centreX() const { return (left + right) / 2; }
    };

    bool isNoteFill (juce::Colour c)
    {
        return c.getBlue() > 180 && c.getRed() < 140 && c.getGreen() < 100;
    }

    /** The notes in the picture's track panel, left to right: runs of columns with a note's fill
        over more than a thin line's height. */
    std::vector<DrawnNote> findDrawnNotes (const juce::Image& shot, juce::Rectangle<int> panel)
    {
        constexpr int bodyPixels = 12;
        std::vector<DrawnNote> found;
        bool inside = false;
        double ySum = 0.0;
        int yCount = 0;

        for (int x = panel.getX(); x <= panel.getRight(); ++x)
        {
            int count = 0;
            double sum = 0.0;

            if (x < panel.getRight())
                for (int y = panel.getY(); y < panel.getBottom(); ++y)
                    if (isNoteFill (shot.getPixelAt (x, y)))
                    {
                        ++count;
                        sum += y;
                    }

            if (count >= bodyPixels)
            {
                if (! inside)
                    found.push_back ({ x, x, 0.0f });
                inside = true;
                found.back().right = x;
                ySum += sum;
                yCount += count;
            }
            else if (inside)
            {
                inside = false;
                found.back().centreY = static_cast<float> (ySum / yCount);
                ySum = 0.0;
                yCount = 0;
            }
        }

        return found;
    }

    /** The window's picture once the notes drawn in it pass the check (or the last one tried). */
    juce::Image shotWhere (juce::Rectangle<int> area, juce::Rectangle<int> panel, const juce::File& file,
                           const std::function<bool (const std::vector<DrawnNote>&)>& check)
    {
        juce::Image shot;

        for (int round = 0; round < HostWindow::paintRounds; ++round)
        {
            pump (HostWindow::roundMs);
            shot = HostWindow::captureScreen (area, file);
            if (shot.isValid() && check (findDrawnNotes (shot, panel)))
                break;
        }

        return shot;
    }

    bool xdotool (const juce::StringArray& arguments)
    {
        juce::StringArray command { "xdotool" };
        command.addArray (arguments);
        return runWhilePumping (command);
    }

    /** What a user does to move a note by whole semitones: points at its body, holds Shift (which
        snaps the drag to semitones), presses, drags up and lets go, at a hand's pace. */
    bool dragNoteUp (juce::Point<int> from, int pixels)
    {
        constexpr int steps = 10, stepMs = 30;
        const auto x = juce::String (from.x);
        const auto at = [&] (int y) { return juce::StringArray { "mousemove", x, juce::String (y) }; };

        bool ok = xdotool (at (from.y + 2));
        pump (100);
        ok = ok && xdotool (at (from.y));
        pump (300);
        ok = ok && xdotool ({ "keydown", "Shift_L" });
        pump (100);
        ok = ok && xdotool ({ "mousedown", "1" });
        pump (150);

        for (int step = 1; step <= steps && ok; ++step)
        {
            ok = xdotool (at (from.y - pixels * step / steps));
            pump (stepMs);
        }

        pump (200);
        ok = xdotool ({ "mouseup", "1" }) && ok;
        pump (300);
        ok = xdotool ({ "keyup", "Shift_L" }) && ok;
        pump (200);
        return ok;
    }
}

//==============================================================================
class PluginAraHostGui : public HostTransferFixture
{
protected:
    /** The voice, mono, as the host's audio source holds it. */
    static const GeneratedVoice& sung()
    {
        static const auto generated = generateSungVoice (hostVoiceSettings (rate));
        return generated;
    }

    /** One ARA document of the host with one track: a musical context, a region sequence, the
        voice's audio source, its modification and one region that plays it from time 0. The
        model objects go before the document controller; the role bindings before the instance. */
    struct Document
    {
        explicit Document (const juce::ARAFactoryWrapper& factory)
        {
            auto modelUpdates = std::make_unique<ModelUpdates>();
            updates = modelUpdates.get();
            host = juce::ARAHostDocumentController::create (factory, "Pelinor ARA host test",
                                                            std::make_unique<VoiceAudioAccess> (sung().audio),
                                                            std::make_unique<NoArchives>(),
                                                            std::make_unique<NoHostContent>(),
                                                            std::move (modelUpdates),
                                                            std::make_unique<NoTransport>());
            if (host == nullptr)
                return;

            auto& dc = controller();
            const juce::ARAEditGuard editing (dc);

            auto contextProperties = juce::ARAHostModel::MusicalContext::getEmptyProperties();
            contextProperties.name = "Song";
            context = std::make_unique<juce::ARAHostModel::MusicalContext> (hostRef<ARA::ARAMusicalContextHostRef> (1), dc, contextProperties);

            auto sequenceProperties = juce::ARAHostModel::RegionSequence::getEmptyProperties();
            sequenceProperties.name = "Voice";
            sequenceProperties.musicalContextRef = context->getPluginRef();
            sequence = std::make_unique<juce::ARAHostModel::RegionSequence> (hostRef<ARA::ARARegionSequenceHostRef> (2), dc, sequenceProperties);

            auto sourceProperties = juce::ARAHostModel::AudioSource::getEmptyProperties();
            sourceProperties.name = "voice.wav";
            sourceProperties.persistentID = "com.pelinor.tests.voice";
            sourceProperties.sampleCount = sung().numSamples();
            sourceProperties.sampleRate = rate;
            sourceProperties.channelCount = sung().audio.getNumChannels();
            sourceProperties.merits64BitSamples = false;
            source = std::make_unique<juce::ARAHostModel::AudioSource> (hostRef<ARA::ARAAudioSourceHostRef> (3), dc, sourceProperties);

            auto modificationProperties = juce::ARAHostModel::AudioModification::getEmptyProperties();
            modificationProperties.name = "voice.wav";
            modificationProperties.persistentID = "com.pelinor.tests.voice.modification";
            modification = std::make_unique<juce::ARAHostModel::AudioModification> (hostRef<ARA::ARAAudioModificationHostRef> (4), dc,
                                                                                    *source, modificationProperties);

            auto regionProperties = juce::ARAHostModel::PlaybackRegion::getEmptyProperties();
            regionProperties.transformationFlags = ARA::kARAPlaybackTransformationNoChanges;
            regionProperties.startInModificationTime = 0.0;
            regionProperties.durationInModificationTime = sung().numSamples() / rate;
            regionProperties.startInPlaybackTime = 0.0;
            regionProperties.durationInPlaybackTime = sung().numSamples() / rate;
            regionProperties.musicalContextRef = context->getPluginRef();
            regionProperties.regionSequenceRef = sequence->getPluginRef();
            regionProperties.name = "voice";
            region = std::make_unique<juce::ARAHostModel::PlaybackRegion> (hostRef<ARA::ARAPlaybackRegionHostRef> (5), dc,
                                                                           *modification, regionProperties);

            source->enableAudioSourceSamplesAccess (true);
        }

        ~Document()
        {
            // The renderers lose their region before the instance goes, the instance goes before
            // the model objects and the document controller it is bound to.
            if (instance != nullptr)
                instance->releaseResources();

            editorRenderer = {};
            playbackRenderer = {};
            instance.reset();

            if (host != nullptr)
            {
                const juce::ARAEditGuard editing (controller());
                region.reset();
                modification.reset();
                source.reset();
                sequence.reset();
                context.reset();
            }
        }

        ARA::Host::DocumentController& controller() const { return host->getDocumentController(); }

        /** Binds the instance in every role and gives both renderers the region. */
        bool bind (std::unique_ptr<juce::AudioPluginInstance> newInstance)
        {
            instance = std::move (newInstance);
            constexpr auto roles = ARA::kARAPlaybackRendererRole | ARA::kARAEditorRendererRole | ARA::kARAEditorViewRole;
            const auto extension = host->bindDocumentToPluginInstance (*instance, roles, roles);

            if (! extension.isValid())
                return false;

            playbackRenderer = extension.getPlaybackRendererInterface();
            editorRenderer = extension.getEditorRendererInterface();

            if (! playbackRenderer.isValid() || ! editorRenderer.isValid())
                return false;

            playbackRenderer.add (*region);
            editorRenderer.add (*region);
            return true;
        }

        /** Asks for the notes and lets the plug-in report, until the analysis is complete. */
        bool analyse()
        {
            auto& dc = controller();
            const ARA::ARAContentType notes = ARA::kARAContentTypeNotes;
            dc.requestAudioSourceContentAnalysis (source->getPluginRef(), 1, &notes);

            // Under the sanitizers the analysis takes several times as long.
            return runUntil ([&]
            {
                dc.notifyModelUpdates();
                return ! dc.isAudioSourceContentAnalysisIncomplete (source->getPluginRef(), notes)
                       && dc.isAudioSourceContentAvailable (source->getPluginRef(), notes);
            }, 6000, 20);
        }

        std::vector<ReadNote> sourceNotes() const
        {
            return readNotes (controller(), controller().createAudioSourceContentReader (source->getPluginRef(), ARA::kARAContentTypeNotes, nullptr));
        }

        std::vector<ReadNote> modificationNotes() const
        {
            if (! controller().isAudioModificationContentAvailable (modification->getPluginRef(), ARA::kARAContentTypeNotes))
                return {};
            return readNotes (controller(), controller().createAudioModificationContentReader (modification->getPluginRef(),
                                                                                              ARA::kARAContentTypeNotes, nullptr));
        }

        /** The region played through the playback renderer from time 0 with the host playing,
            offline so that the plug-in waits for its renderers; the output's first channel. */
        std::vector<float> render()
        {
            ScriptedPlayHead head;
            instance->setPlayHead (&head);
            instance->setNonRealtime (true);
            instance->prepareToPlay (rate, blockSize);

            const int blocks = sung().numSamples() / blockSize + 1;
            juce::AudioBuffer<float> block (std::max (2, instance->getTotalNumOutputChannels()), blockSize);
            juce::MidiBuffer midi;
            std::vector<float> output;

            for (int b = 0; b < blocks; ++b)
            {
                block.clear();
                head.set ((int64_t) b * blockSize, true, rate);
                instance->processBlock (block, midi);
                output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
            }

            instance->releaseResources();
            instance->setPlayHead (nullptr);
            return output;
        }

        template <typename Ref>
        static Ref hostRef (uintptr_t tag) { return reinterpret_cast<Ref> (tag); }

        ModelUpdates* updates = nullptr;
        std::unique_ptr<juce::ARAHostDocumentController> host;
        std::unique_ptr<juce::ARAHostModel::MusicalContext> context;
        std::unique_ptr<juce::ARAHostModel::RegionSequence> sequence;
        std::unique_ptr<juce::ARAHostModel::AudioSource> source;
        std::unique_ptr<juce::ARAHostModel::AudioModification> modification;
        std::unique_ptr<juce::ARAHostModel::PlaybackRegion> region;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::ARAHostModel::PlaybackRendererInterface playbackRenderer;
        juce::ARAHostModel::EditorRendererInterface editorRenderer;
    };

    static juce::ARAFactoryWrapper factoryOf (juce::AudioPluginInstance& instance)
    {
        juce::ARAFactoryWrapper factory;
        juce::createARAFactoryAsync (instance, [&] (juce::ARAFactoryWrapper made) { factory = std::move (made); });
        return factory;
    }
};

TEST_F (PluginAraHostGui, AnalysesTheVoiceMovesANoteInTheEditorAndRendersIt)
{
    constexpr size_t movedNote = 1;
    auto instance = createInstance (rate, blockSize);
    ASSERT_NE (instance, nullptr);
    const auto factory = factoryOf (*instance);
    ASSERT_NE (factory.get(), nullptr) << "the instance offers no ARA factory";

    Document document (factory);
    ASSERT_NE (document.host, nullptr) << "the factory made no document controller";
    ASSERT_TRUE (document.bind (std::move (instance))) << "the instance took not every role";
    ASSERT_TRUE (document.analyse()) << "the analysis never completed";

    // The notes read through content reading lie at the voice's notes.
    const auto& voice = sung();
    const auto settings = hostVoiceSettings (rate);
    const auto notes = document.sourceNotes();
    ASSERT_EQ (notes.size(), settings.notes.size());

    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE ("note " + std::to_string (i));
        const auto& sungNote = settings.notes[i];
        EXPECT_NEAR (notes[i].pitch, sungNote.midiNote, 0.3f);
        EXPECT_NEAR (notes[i].start, voice.noteStarts[i], 0.08);

        // A note covers its sung span and ends before the next one starts.
        const auto end = notes[i].start + notes[i].duration;
        EXPECT_GT (end, voice.noteStarts[i] + sungNote.duration - 0.08);
        EXPECT_LE (end, i + 1 < notes.size() ? voice.noteStarts[i + 1] : voice.numSamples() / rate);
    }

    // The window shows the region's track with its notes. It opens at the screen's bottom right,
    // clear of the other window checks' windows at the top left, which the mouse must not reach.
    document.controller().notifyModelUpdates();
    const auto modificationChangesBefore = document.updates->modificationContentChanges.load();
    const auto regionChangesBefore = document.updates->regionContentChanges.load();
    {
        HostWindow::OpenWindow window (*document.instance, { 920, 480 });
        ASSERT_NE (window.editor, nullptr);
        pump (HostWindow::roundMs);
        const auto area = window.editor->getScreenBounds();

        // Below the control bar and the time ruler, right of the note ruler, left of the zoom
        // controls, in the window's own coordinates (as in the picture).
        const juce::Rectangle<int> panel (40, 80, area.getWidth() - 100, area.getHeight() - 100);
        const auto shot = shotWhere (area, panel, HostWindow::screenshotFile ("plugin-ara-window.png"),
                                     [&] (const auto& drawn) { return drawn.size() == notes.size(); });
        ASSERT_TRUE (shot.isValid()) << "no screenshot from import";
        const auto drawn = findDrawnNotes (shot, panel);
        ASSERT_EQ (drawn.size(), notes.size()) << "the track panel draws the analysed notes";

        // Rows: the drawn notes' heights against their pitches.
        const auto pixelsPerSemitone = (drawn.front().centreY - drawn.back().centreY) / (notes.back().pitch - notes.front().pitch);
        ASSERT_GT (pixelsPerSemitone, 4.0f);

        const auto& target = drawn[movedNote];
        ASSERT_TRUE (dragNoteUp (area.getPosition() + juce::Point<int> (target.centreX(), juce::roundToInt (target.centreY)),
                                 juce::roundToInt (2.0f * pixelsPerSemitone)))
            << "xdotool failed";

        const auto after = shotWhere (area, panel, HostWindow::screenshotFile ("plugin-ara-window-moved.png"), [&] (const auto& moved)
        {
            return moved.size() == notes.size() && drawn[movedNote].centreY - moved[movedNote].centreY > pixelsPerSemitone;
        });
        const auto moved = findDrawnNotes (after, panel);
        ASSERT_EQ (moved.size(), notes.size());

        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_NEAR ((drawn[i].centreY - moved[i].centreY) / pixelsPerSemitone, i == movedNote ? 2.0f : 0.0f, 0.25f)
                << "the drawn note " << i << " moved by semitones";
    }

    // The host learns of the edit and reads it through content reading.
    document.controller().notifyModelUpdates();
    EXPECT_GT (document.updates->modificationContentChanges.load(), modificationChangesBefore);
    EXPECT_GT (document.updates->regionContentChanges.load(), regionChangesBefore);
    const auto edited = document.modificationNotes();
    ASSERT_EQ (edited.size(), notes.size()) << "the modification's notes";
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_NEAR (edited[i].pitch - notes[i].pitch, i == movedNote ? 2.0f : 0.0f, 0.05f) << "note " << i;

    // The rendered region: the moved note sounds two semitones up, the others as sung.
    const auto output = document.render();
    ASSERT_GE (output.size(), (size_t) voice.numSamples());
    const auto input = voice.channel (0);

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto [from, to] = steadySpan (voice.noteStarts[i], settings.notes[i].duration, rate);
        const auto sungHz = measurePitch (input.data(), from, to, rate);
        const auto renderedHz = measurePitch (output.data(), from, to, rate);
        ASSERT_GT (sungHz, 0.0);
        ASSERT_GT (renderedHz, 0.0) << "note " << i << " is silent in the output";
        const auto semitones = 12.0 * std::log2 (renderedHz / sungHz);
        std::printf ("note %zu: sung %.2f Hz, rendered %.2f Hz, %+.3f semitones\n", i, sungHz, renderedHz, semitones);
        EXPECT_NEAR (semitones, i == movedNote ? 2.0 : 0.0, 0.1) << "note " << i;
    }
}
