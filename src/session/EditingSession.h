#pragma once

#include "analysis/PitchTrackEditor.h"
#include "analysis/ProcessingTarget.h"
#include "model/DocumentModel.h"
#include "model/DocumentOwner.h"
#include "model/EngineGeometry.h"
#include "model/HostTempoMap.h"
#include "model/HostObject.h"
#include "model/PendingAnalysis.h"
#include "model/PendingClipEntry.h"
#include "model/ProcessingRegions.h"
#include "model/RenderLocks.h"
#include "model/RunMode.h"
#include "persistence/EditorStateValues.h"
#include "resynthesis/RenderParameters.h"
#include "session/SessionView.h"
#include "session/VoiceStateValues.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class AraTrackServices;
class Clip;
class ExportTask;
class HostContentServices;
class MidiReference;
class MidiReferenceServices;
class PlaybackRendererServices;
class PlaybackRingBuffer;
class PreviewRendering;
class ProjectIdentifier;
struct PitchTrackResult;
class RenderResources;
class SourceData;
class TrackRenderState;
class TransferRecorder;
struct FrameRenderContext;

/** The headless side of one track's editing (plug-ins) or one document's (standalone): the
    document model, the per-clip render states and the render resources, the locks that keep the
    model and the renderers in step, the render parameters, pending clips and analyses, transfer
    recording state, render-ahead playback and the audio output path. It needs no window or host;
    the editor's view (MainComponent) sits over it.

    Threads: changed on the message thread. Members that the processing or audio threads read
    while the message thread changes them are atomic; the others are guarded by the render locks
    (model and render states) or by the processing regions' own lock. */
class EditingSession : public PitchTrackEditor,
                       public ProcessingTarget,
                       public DocumentOwner,
                       public RenderLocks
{
    // Declared before the model, which asks for it while it is destroyed.
    std::atomic<RunMode> runMode { RunMode::unattached };

public:
    EditingSession();
    ~EditingSession() override;

    /** The session's render locks (renderLockB, then renderLockA), taken for a scope. */
    using ScopedRenderLocks = ::ScopedRenderLocks;

    /** What the editor belongs to: set by whoever embeds it, together with its link
        (fileManagementPanel, pluginBase, araTrack); unattached until then. Any thread. */
    RunMode getRunMode() const noexcept override      { return runMode.load(); }

    /** Set by whoever embeds the session, with its link; the view tells its panels. */
    void setRunMode (RunMode newMode) noexcept         { runMode = newMode; }

    /** Bound to an ARA track. */
    bool isAraMode() const noexcept { return getRunMode() == RunMode::ara; }

    /** Part of the standalone program. */
    bool isStandalone() const noexcept { return getRunMode() == RunMode::standalone; }

    /** Attached to a plug-in object (with or without ARA). */
    bool isPluginMode() const noexcept { return getRunMode() == RunMode::plugin || isAraMode(); }

    RenderLocks& getRenderLocks() noexcept override  { return *this; }
    DocumentModel& getDocument() noexcept override   { return model; }
    const MidiReferenceServices* getMidiReference() const noexcept override   { return midiReferenceServices; }
    AraTrackServices* getAraTrack() const noexcept override                   { return araTrackServices; }

    /** The view over the session, told of messages, export progress and the modified flag; null
        for a session without one. */
    SessionView* view = nullptr;

    /** Any thread. The view then hears of a change (the standalone program's window shows
        whether any document is modified). */
    void setModified (bool isModified);
    bool isModified() const noexcept { return modified; }

    /** The render state of clip 0, or null. */
    TrackRenderState* firstClipRenderer() const;

    //==============================================================================
    // The document's render states, host notices and processing regions
    // (src/session/EditingSessionDocument.cpp).

    /** Deletes the clip with its render state under the render locks (the view refreshes within
        them), then reassigns the engine lanes. */
    void deleteClip (int32_t clipId) override;

    /** Parks the render states of clips the model parked and brings back those of restored clips
        (with their ranges refreshed), under the render locks. The caller reassigns the engine lanes
        once it has released the render locks. */
    void syncTrackRenderers() override;

    /** Pushes the clip's current times into its render state, under renderLockA; nothing for a clip
        without one. */
    void updateRendererForClip (int32_t clipId) override;

    /** Marks the session modified and tells the host that the content of the source changed: in ARA
        mode a notice for the source's audio modification when the session knows one, otherwise the
        track's whole content; without ARA a state change of the plug-in. */
    void notifyContentChanged (int32_t sourceId, bool sendNow) override;

    /** Replaces the committed and the working processing regions (flat start, end pairs). */
    void setProcessingRegions (const std::vector<float>& flatRanges) override;

    /** The committed processing regions as flat (start, end) pairs. */
    std::vector<float> processingRegionValues() const override;

    /** Cuts [start, end] out of the processing regions and drops what is left shorter than
        0.05 s; with record as an undoable Processing Region step of its own. The view repaints. */
    void removeProcessingRegion (float start, float end, bool record) override;

    /** Adds [start, end] to the processing regions, joining those it overlaps or touches; the
        view repaints. */
    void addProcessingRegion (float start, float end) override;

    //==============================================================================
    // Host objects that change or leave the session, and parked track states
    // (src/session/EditingSessionHostObjects.cpp). Message thread.

    /** The host changed a playback region: its clip and render state follow (the view refreshes
        within the render locks) and the engine lanes are reassigned, or its pending entry does
        when it has no clip yet. */
    void updateClipFromHost (HostObject hostRegion, double start, double end, double sourceStart, double sourceEnd,
                             double stretch, bool fadeIn, bool fadeOut, const juce::String& name);

    /** The host destroyed the modification: its source leaves the model and the id maps, and its
        pending clips, pending analyses and host maps are dropped. */
    void removeHostModification (HostObject modification);

    /** The host took the region away: its pending clips (with the readers they own) and its clip go. */
    void removePlaybackRegion (HostObject region);

    /** Reads an editor state that was parked for the session's track; once it is read in ARA
        mode, the view reads the track entry that follows it. */
    void restoreParkedState (const juce::MemoryBlock& block);

    //==============================================================================
    // The editor state stream (src/session/EditingSessionStateStream.cpp). Caller's thread. The
    // side bar's part comes from the view's controls; a session without a view writes the part it
    // last read (or a fresh side bar's), with its own main voice and MIDI reference.

    /** Writes the whole session and its view's part and clears the modified flag. */
    void writeState (juce::OutputStream& output);

    /** Reads a stream into the session: false when it is refused (newer version, this session's own
        identifier), damaged (the damaged flag is then set and the document left empty) or, in the
        standalone program, a renderer has no audio. hostObjects maps persistent IDs to host objects. */
    bool readState (juce::InputStream& input, std::map<juce::String, HostObject> hostObjects = {});

    /** Drops clips and renderers whose source the model does not hold (plain plug-in, after a read). */
    void collectTrackData();

    /** Empties clips, render states, sources and the host maps before a load; the view drops what
        it shows of them. */
    void resetDocument();

    static constexpr int32_t stateVersion = 1;
    EditorStateValues stateValues;

    /** The side bar's part of the stream as last read; a session without a view writes it back. */
    VoiceStateValues voiceState;

    /** The side bar's part as the stream gets it: with a view its controls, else voiceState and
        the session's MIDI reference; the main voice is always the render parameters'. */
    VoiceStateValues voiceValuesForState() const;

    /** The main voice as the stream stores it: pitch, formants, volume, pan. */
    std::array<float, 4> mainVoiceForState() const;

    /** A read part's main voice goes to the render parameters, its MIDI reference (with its track,
        display and transposition) to the session's reference. */
    void applyStoredVoice (const VoiceStateValues& values);

    /** What the plug-in core's audio callback publishes of the host: play position (seconds) and
        the loop, with a flag that the update clears. */
    struct HostTransport
    {
        std::atomic<float> playPosition { 0.0f };
        std::atomic<bool> loopChanged { false };
        std::atomic<float> loopStart { -1.0f }, loopEnd { -1.0f };
        std::atomic<bool> loopOn { false };
    };
    HostTransport hostTransport;

    bool pluginAttached = false;                        // set when a plug-in base attaches
    std::atomic<float> outputPeak { 0.0f };             // for the level meter
    std::atomic<float> outputVolume { 1.0f };           // linear gain of the control bar's volume slider
    std::atomic<bool> previewActive { false };
    std::atomic<float> previewPlayTime { -1.0f };       // seconds, -1 for none
    std::atomic<int32_t> previewedClipId { -1 };        // the clip the preview plays, -1 for none
    std::atomic<int64_t> playStateTime { 0 };           // ticks of the last play-state change; the audio thread writes it too

    /** Transfer recording as the update reads it: the peak values written so far (one per hop)
        and the samples of the hop not complete yet, at the transfer rate. */
    std::atomic<bool> transferRecording { false };
    std::atomic<int64_t> recordedPeakValues { 0 };
    std::atomic<int32_t> incompleteHopSamples { 0 };
    std::atomic<double> transferSampleRate { EngineGeometry::defaultSampleRate };   // set by the audio callback
    std::atomic<int32_t> transferPeakHop { EngineGeometry::hopSize };
    bool transferFileOpen = false;

    /** Messages that readers of stored data and other threads only flag; the update shows each
        once, in this order, when a plug-in editor first shows. */
    enum class DeferredMessage { missingSources, missingTransferFiles, damagedData, newerVersion };
    std::atomic<bool> missingSources { false }, missingTransferFiles { false }, damagedData { false },
                      newerVersion { false };

    /** The key of the editor's document: the ARA document controller's or the plug-in instance's,
        set by the plug-in core; null in the standalone program. */
    const ProjectIdentifier* ownerKey = nullptr;

    /** The ARA track's side of the editor; set with araTrack. */
    AraTrackServices* araTrackServices = nullptr;

    int32_t detectedTonic = -1;          // the best key of the last analysis load, -1 for none
    int32_t detectedScale = -1;

    //==============================================================================
    // Project files (src/session/EditingSessionProject.cpp). Message thread.

    static constexpr const char* projectExtension = ".vpf";

    /** Writes the project file (a container around the editor state stream) through a temporary
        file beside the target, then makes the path the current project path. On failure the old
        file, the current path and the modified flag stay, the user is told and false comes back. */
    bool saveProjectTo (const juce::String& path);

    /** Reads a project file (a container around the editor state stream) into the session. A file
        that cannot be read, a damaged or a newer project fails with its message through the view;
        so does a project whose audio could not be opened. Once read, the path becomes the current
        project path and, in the standalone program, the rates follow the output and the view asks
        for transfer files that are missing. The caller checks the extension. */
    bool openProject (const juce::String& path);

    /** The two load messages through the view (nothing without one); each clears its flags.
        waitForAnswer keeps the caller until the box is closed. */
    void showDamagedDataMessage (bool waitForAnswer);
    void showNewerVersionMessage (bool waitForAnswer);

    /** The product's web site without the closing "/", as the newer-version message names it. */
    static juce::String webSite();

    /** The (clip id, path) pairs of parked renderers without audio. */
    std::vector<std::pair<int32_t, juce::String>> parkedRendererPaths() const;

    /** The path a project was last saved to or opened from; empty until then. */
    juce::String currentProjectPath;

    /** The folder of the last audio or MIDI export; empty until the first. */
    juce::String lastExportFolder;

    /** Set when the main audio file was re-attached from a new place. */
    bool projectFlag = false;

    //==============================================================================
    // MIDI export (src/session/EditingSessionMidiExport.cpp). Message thread.

    /** A note as hosts and the MIDI export see it: timeline (or source) seconds, Hz, note number, level. */
    struct HostNote
    {
        float start = 0.0f, end = 0.0f, frequency = 0.0f;
        int32_t pitch = 0;
        float level = 0.0f;
    };

    /** The source's notes of at least 8 counted frames with a voiced frame; with a clip only those
        overlapping its frames, at timeline times, else at the source's frame times. */
    std::vector<HostNote> buildHostNoteList (const SourceData& source, const Clip* clip) const;

    /** Writes the notes of every clip with the document's tempo and the signature ("N/D", 4/4
        for anything else) through a temporary file beside the target; the note count, or -1 with
        the reason. */
    int exportMidiTo (const juce::File& target, const juce::String& timeSignature, juce::String& error);

    //==============================================================================
    // Audio export (src/session/EditingSessionExport.cpp, ExportTask). Message thread.

    /** The clip the audio export writes. */
    static constexpr int32_t exportedClipId = 0;

    /** Starts the export thread writing clip 0 to the target: format "Aiff", "Wav" or anything
        else for FLAC. False (with the reason) when there is nothing to export or the format
        refuses the settings; the target is then untouched. */
    bool exportAudioTo (const juce::File& target, const juce::String& format, double sampleRate, int bitsPerSample,
                        int numChannels, bool includeBackground, bool cycleOnly, juce::String& error);

    bool isExportRunning() const;

    /** The extension the export writes for a format text. */
    static juce::String exportExtensionFor (const juce::String& format);

    /** The file the export chooser starts on for an extension. */
    juce::File defaultExportFile (const juce::String& extension) const;


    std::unique_ptr<ExportTask> exportTask;     // set by the constructor's first export, kept for the editor's life

    // Lock order when they nest: renderLockB, renderLockA (RenderLocks), then processingRegions' own lock.
    DocumentModel model { this };

    /** The host side's content notices; null in the standalone program and without a plug-in object. */
    HostContentServices* hostContentServices = nullptr;

    /** The side bar's MIDI reference; null until a side bar is attached. */
    MidiReferenceServices* midiReferenceServices = nullptr;

    std::unique_ptr<MidiReference> midiReference;

    /** The session's reference, created on first use and registered as midiReferenceServices when
        no other reference is (src/session/EditingSessionMidiReference.cpp). */
    MidiReference& getMidiReferenceData();

    /** The user's music folder, then "Pelinor/Transfer". */
    static juce::File defaultTransferFolder();

    juce::File transferFolder = defaultTransferFolder();
    std::unique_ptr<TransferRecorder> transferRecorder;   // set by the constructor, never null

    //==============================================================================
    // Transfer recording without ARA (src/session/EditingSessionTransfer.cpp).

    /** Arms a recording into the transfer folder at the output rate, for blocks of up to
        maxChannels channels; hostInsertsGaps for hosts whose forward jumps are recorded as
        silence. Message thread. */
    void startTransferRecording (int maxChannels, bool hostInsertsGaps);

    /** Records the block at the signed host position of its first sample while armed. Audio thread. */
    void writeTransferBlock (const juce::AudioBuffer<float>& buffer, int64_t hostPosition);

    /** Ends a recording that received blocks (and clears the recording flag); its file is closed
        by the writer thread. An armed recording without blocks stays armed. On the thread that
        writes the blocks (a first block still held for its position goes in), or while none arrive. */
    void stopTransferRecording();

    /** Clears the recording flag and ends the recording, armed or not. */
    void disarmTransferRecording();

    /** For the periodic update: true once the recording's file is closed (or could not be made),
        with its file, whether it failed and how many samples were lost. Message thread. */
    bool takeFinishedTransfer (juce::File& file, bool& failed, int64_t& refusedSamples);

    bool isTransferRecording() const noexcept;


    //==============================================================================
    // Rates and transport.
    std::atomic<double> outputSampleRate { EngineGeometry::defaultSampleRate };   // the host's or the device's rate
    std::atomic<int32_t> hostBlockSize { 512 };
    std::atomic<bool> renderActive { false };           // the processing threads render ahead only while set
    std::atomic<int32_t> transportState { 0 };          // 1 while playing
    std::atomic<bool> cycleEnabled { false };
    std::atomic<bool> startFadeDone { true };           // cleared by a seek that fades the old sound out
    std::atomic<bool> realtimeRendering { true };
    std::atomic<bool> stereoOutput { true };

    //==============================================================================
    // Render states and host content (render locks).
    std::map<int32_t, std::unique_ptr<TrackRenderState>> trackRenderers;         // by live clip id
    std::map<int32_t, std::unique_ptr<TrackRenderState>> parkedTrackRenderers;   // by parked clip id
    std::map<HostObject, int32_t> regionToClipId;          // host playback region or transfer object to clip id
    std::map<HostObject, int32_t> modificationSourceIds;  // host audio modification to source id
    std::map<int32_t, HostObject> sourceModifications;    // source id to host audio modification
    std::vector<PendingClipEntry> pendingClips;
    bool clipsApplied = false;

    //==============================================================================
    // Analysis intake.
    // (src/session/EditingSessionIntake.cpp). Message thread.

    /** Appends one pending analysis per index of the three parallel lists and empties them. */
    void addPendingAnalyses (std::vector<HostObject>& modifications, std::vector<juce::String>& modificationIds,
                             std::vector<juce::String>& sourceKeys);

    /** Whether the source key is in the document or waits for its analysis. */
    bool isSourceOpen (const juce::String& sourceId) const override;

    /** The reader of an analysed file: the analysis's own for the first taker, a shared one, or the
        file opened again; empty for a path that is not absolute. */
    juce::OptionalScopedPointer<juce::AudioFormatReader> readerForResult (const PitchTrackResult& result) const;

    /** Enters the source in the host maps, under the render locks. */
    void recordModification (HostObject modification, int32_t sourceId, const juce::String& name);

    /** The source a pending clip takes: its audio modification's when known, else its own. */
    int32_t pendingClipSourceId (const PendingClipEntry& entry) const;

    /** The model's clip of a pending entry (a transfer replaces what it covers), and its render
        state over the source at the output rate. */
    int32_t addClipOfPendingEntry (PendingClipEntry& entry, int32_t sourceId);
    std::unique_ptr<TrackRenderState> makeRenderState (PendingClipEntry& entry, const SourceData& source,
                                                       int32_t clipId) const;

    /** Takes over every pending source whose analysis result or restored data is available. */
    void addFinishedAnalyses();

    /** Adds a source built from the result and records which modification it belongs to. */
    int32_t addSourceFromResult (PitchTrackResult result, HostObject modification, const juce::String& modificationName,
                                 const juce::String& sourceKey, bool refresh);

    /** Reads a source from the stream into the model, replacing the modification's old source
        (under the render locks) and keeping its id. */
    void loadSourceData (HostObject modification, const juce::String& name, juce::InputStream& stream,
                         int32_t archiveVersion);

    /** Shows a source that another track or an earlier copy of the modification owns for the bound
        modification; the new source id, or -1 when none is found. */
    int32_t linkSourceData (HostObject lookup, HostObject fallback, HostObject modification, const juce::String& name);

    /** ARA: binds a modification the track was given to a source another track or the
        modification it was copied from already has, or marks it as waiting for its own data. */
    void attachRegisteredSource (HostObject modification);

    /** Detects the key of the document's voiced pitches; the view shows it. */
    void refreshAfterAnalysisLoad (bool applyScale);

    /** Queues a clip until its source is in the model. */
    void addPendingClip (HostObject hostRegion, HostObject audioModification, double start, double end,
                         double sourceStart, double sourceEnd, double stretch, bool fadeIn, bool fadeOut,
                         juce::OptionalScopedPointer<juce::AudioFormatReader> reader, bool isTransfer,
                         const juce::String& trackName, int32_t sourceId, const juce::String& clipName);

    /** Turns every pending clip whose source is in the model into a clip with a render state, newest
        first; the others keep waiting. appliedRegions is emptied and receives the host regions applied. */
    void applyPendingClips (std::set<HostObject>& appliedRegions, bool suppressScroll);

    // PitchTrackEditor: the overlay and the screen are the view's; without one nothing shows.
    void showAnalysisProgress (const juce::String& title, const juce::String& text, double progress,
                               bool takeFocus) override;
    void hideAnalysisProgress() override;
    bool isOnScreen() const override;
    void refreshAfterPitchTracking() override;

    /** The view refreshes its commands and menu items. */
    void commandStatusChanged() override;

    std::vector<PendingAnalysis> pendingAnalyses;
    std::map<juce::String, int32_t> sourceKeyIds;         // source key to source id
    std::map<HostObject, juce::String> modificationNames;
    int32_t endPaddingSamples = 0;                        // kept in the editor state
    std::atomic<int32_t> transferStartSample { 0 };       // set by the transfer writer

    //==============================================================================
    // Processing regions, seconds: the committed list the audio thread reads and the working list
    // that edits change, under the regions' own lock.
    ProcessingRegions processingRegions;

    //==============================================================================
    // Resynthesis (src/session/EditingSessionRendering.cpp).

    /** Sizes the engine lanes to the largest number of overlapping tracks and gives every lane the
        engines and harmony voice pairs that the editor's sources and voices need. Message thread;
        call it without the render locks: the engines are built outside them and swapped in under
        renderLockA. Nothing while the editor has no track render state. */
    void assignResynthesisEngines();

    /** Resets every engine of every lane and harmony pair (before an export, when nothing renders). */
    void resetResynthesisEngines();

    /** Renders the next stretch of the track into output channels 0 and 1 and sets *outputCount to
        its length: lead-in silence, or the edited length of the frame that comes out. Called with
        renderLockA held, by one thread at a time per editor. */
    void renderTrackBlock (TrackRenderState* state, int32_t clipId, bool realtime,
                           juce::AudioBuffer<float>& output, int32_t* outputCount);

    /** What one frame renders with: the render resources and parameters, the model and whether
        harmony voices get their pan. Under renderLockA. */
    FrameRenderContext frameRenderContext();

    /** What the side bar, the harmony panel and the time bar set for the renderers; the widgets
        below write it. Declared before them. */
    RenderParameters renderParameters;

    /** Engine lanes, their buffers and frame queues, the renderers' scratch and the completion of
        render jobs (renderLockA); set by the constructor, never null. */
    std::unique_ptr<RenderResources> renderResources;

    /** Harmony voices the lanes get a pair for. */
    std::atomic<int32_t> harmonyVoiceCount { 0 };

    //==============================================================================
    // Engine lane floor of an ARA track under AAX (defined in src/resynthesis/).

    /** The plug-in side's wrapper type and playback renderer count, registered by an ARA track;
        while it is null the lane count starts from 0. */
    PlaybackRendererServices* playbackRendererServices = nullptr;

    //==============================================================================
    // Playback: every playing track rendered ahead into its ring at the output rate (defined in
    // src/resynthesis/MainComponentPlayback.cpp).

    /** The processing threads serve the editor while renderActive is set. */
    bool isRenderAheadActive() const override    { return renderActive.load(); }

    /** One service of the processing threads: renders at most one block of every track in range
        whose ring is short, and answers the milliseconds the editor can wait (0: serve again at
        once, 1000 when nothing renders). Holds renderLockA throughout. */
    int64_t renderAhead() override;

    /** Mixes count samples of the background track (from the track's backgroundPosition) into the
        vocal block, with the cross-fader and the background pan. Renderer, under renderLockA. */
    void mixBackgroundTrack (TrackRenderState& state, juce::AudioBuffer<float>& block,
                             juce::PositionableAudioSource* backgroundSource, int32_t count);

    /** Gives every track's resampler the ratio of its rate to the output rate; in the standalone
        program also restarts the conversion and empties the rings. Never allocates for a ratio.
        Caller: the audio thread within its block (renderLockB) or the thread that changes the
        render states. */
    void updateResamplingRatios();

    /** Moves the named track (every track for -1) to the position (output-rate samples), takes
        renderLockA itself and asks for processing. With a requesting host region only tracks
        outside their range and the region's own track move. Returns 0. */
    int32_t seekTracks (HostObject requester, int32_t clipId, int64_t position, bool stop, bool fade, bool display);

    /** Positions one track for rendering from the output-rate position; under the track's lock. */
    void seekTrackRenderer (TrackRenderState& state, const Clip* clip, int64_t position, double outputRate,
                            bool stop, bool fade, bool display);

    /** Gives the second clip a render state over the first one's source; nothing unless the first
        has a state and the model holds the second. Call under the render locks. */
    void cloneTrackRenderer (int32_t fromClipId, int32_t toClipId) override;

    /** Audio thread, on a host position jump: seeks at once, or in ARA playback records the seek
        for the next render-ahead; then asks for processing. */
    void restartTrackPlayback (HostObject requester, int32_t clipId, int64_t position);

    /** The fill below which a track's ring gets another block: 0.18 s, less where the ring could
        not take one more block (high output rates). */
    static int32_t ringTargetFor (const TrackRenderState& state, double outputRate);

    //==============================================================================
    // The audio side's output path (defined in src/session/EditingSessionAudioOutput.cpp). Audio
    // thread or the standalone device thread.

    /** Adds the rendered output of every track (clip-id order) into the range, under renderLockB;
        with regions only their tracks. In the standalone program the preview, the volume and the
        peak follow once for the whole range. */
    void fillOutputBlock (const juce::AudioSourceChannelInfo& range, int32_t hostSample,
                          const std::vector<HostObject>* regions = nullptr);

    /** Adds one track's ring into the range, dropping what lies before the host sample and
        waiting in 2 ms steps while the ring holds too little; a real-time plug-in that runs out
        of its budget clears the whole buffer instead. */
    void readTrackOutput (const juce::AudioSourceChannelInfo& range, int32_t clipId, int32_t hostSample);

    /** Adds the preview ring into the range while no playback runs. */
    void mixPreviewSound (const juce::AudioSourceChannelInfo& range);

    /** The longest a real-time plug-in block waits for one ring: 90 % of the block less 2 ms. */
    static double outputBudgetMs (int32_t blockSize, double outputRate) noexcept;

    std::atomic<float> currentPlayTime { 0.0f };     // seconds, mean position of the last block played

    /** The tempo points seen while a transfer recording ran (audio thread, while recording). */
    TempoPoint lastRecordedTempoPoint;
    std::vector<TempoPoint> recordedTempoPoints;
    int32_t lastRecordedHostSample = 0;

    std::atomic<int64_t> playHeadPosition { 0 };    // output-rate samples, moved by displayed seeks

    std::unique_ptr<PlaybackRingBuffer> previewRing;      // read by the audio side under previewRingLock
    juce::CriticalSection previewRingLock;
    juce::WaitableEvent previewRingReady;                 // automatic reset; signalled after each write
    std::unique_ptr<PreviewRendering> previewRendering;   // built on the three above, destroyed before them

    /** The processing threads serve the session from the first call until the second; the view
        registers it once it is built and unregisters it before anything rendered goes. */
    void registerForProcessing();
    void unregisterFromProcessing();


private:
    std::atomic<bool> modified { false };

    void takeOverResult (const PendingAnalysis& pending);
    void takeOverAraEntry (size_t index, int32_t trackKey);

    bool readVoiceState (juce::InputStream& input);
    int32_t readHarmonyVoices (juce::InputStream& input);

    struct BackgroundPreparation
    {
        juce::PositionableAudioSource* source = nullptr;
        double rate = 0.0;
        int32_t blockSize = 0;
    };
    BackgroundPreparation backgroundPrepared;        // renderLockA

    bool renderTrackAhead (TrackRenderState& state, int32_t clipId, double outputRate);
    void finishBlock (TrackRenderState& state, int32_t first, int32_t count, double outputRate);
    bool isLastEndingTrack (const TrackRenderState& state) const;
    void flushResampler (TrackRenderState& state, double outputRate);
    void prepareBackgroundTrack (double outputRate);

    JUCE_DECLARE_NON_COPYABLE (EditingSession)
};
