// The session's side of the audio export: the format writer on a temporary file beside the
// target, and the export thread that renders into it.

#include "session/EditingSession.h"

#include "model/Clip.h"
#include "session/ExportTask.h"
#include "persistence/FileReplacement.h"
#include "resynthesis/TrackRenderState.h"

namespace
{
    // Prepares an audio export: picks the format, opens a writer on a temporary file and hands it
    // to the export task with the rest of the job. exportAudioTo returns false with an error text
    // for a missing clip, a running export or a writer that cannot be made, and touches the task
    // only when all of these are settled. From then on the job owns the writer, but refers to the
    // clip and its render state by plain pointers.
    std::unique_ptr<juce::AudioFormat> formatFor (const juce::String& extension)
    {
        if (extension == ".aiff")
            return std::make_unique<juce::AiffAudioFormat>();

        if (extension == ".wav")
            return std::make_unique<juce::WavAudioFormat>();

        return std::make_unique<juce::FlacAudioFormat>();
    }
}

// The names must match exactly, case included. Anything else becomes FLAC, and formatFor falls
// back the same way, so extension and content agree.
juce::String EditingSession::exportExtensionFor (const juce::String& format)
{
    if (format == "Aiff")
        return ".aiff";

    if (format == "Wav")
        return ".wav";

    return ".flac";
}

juce::File EditingSession::defaultExportFile (const juce::String& extension) const
{
    auto folder = lastExportFolder;

    // The last export folder comes first, then the folder of the main audio file, then the home
    // folder. With no earlier export, "/music/take.wav" and ".aiff" give "/music/Export.aiff".
    if (folder.isEmpty() && juce::File::isAbsolutePath (stateValues.mainAudioPath))
        folder = juce::File (stateValues.mainAudioPath).getParentDirectory().getFullPathName();

    const auto base = juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return base.getChildFile ("Export" + extension);
}

bool EditingSession::isExportRunning() const
{
    // The task is created by the first export and kept for later ones, so it can be null or idle.
    return exportTask != nullptr && exportTask->isRunning();
}

bool EditingSession::exportAudioTo (const juce::File& target, const juce::String& format, double sampleRate,
                                   int bitsPerSample, int numChannels, bool includeBackground, bool cycleOnly,
                                   juce::String& error)
{
    const auto* clip = model.findClip (exportedClipId);
    const auto* state = firstClipRenderer();

    if (clip == nullptr || state == nullptr)
    {
        error = "There is nothing to export.";
        return false;
    }

    if (isExportRunning())
    {
        error = "An export is already running.";
        return false;
    }

    // Placed after the checks above, so an export refused there leaves the engines as they were.
    resetResynthesisEngines();

    const auto temporary = FileReplacement::temporaryFileFor (target, error);

    // An empty file stands for failure; the error string was passed along for its reason.
    if (temporary == juce::File())
        return false;

    auto audioFormat = formatFor (exportExtensionFor (format));
    std::shared_ptr<std::atomic<juce::int64>> bytesWritten;
    auto stream = ExportTask::createCountingStream (temporary, bytesWritten);
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (stream != nullptr)
        writer.reset (audioFormat->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels),
                                                    bitsPerSample, {}, 0));

    if (writer == nullptr)
    {
        // Closes the file first, since Windows does not delete a file that is held open.
        stream.reset();
        temporary.deleteFile();
        error = "Could not export " + target.getFullPathName() + ": " + audioFormat->getFormatName() + " at "
                + juce::String (sampleRate, 0) + " Hz, " + juce::String (bitsPerSample) + " bit, "
                + juce::String (numChannels) + " channel(s) cannot be written there.";
        return false;
    }

    stream.release();   // the writer owns it now

    ExportTask::Job job;
    job.writer = std::move (writer);
    job.temporaryFile = temporary;
    job.bytesWritten = bytesWritten;
    job.target = target;
    job.clipId = exportedClipId;
    job.clip = clip;
    job.renderState = state;
    job.includeBackground = includeBackground && renderParameters.getBackgroundSource() != nullptr;

    if (cycleOnly)
    {
        job.cycleStart = renderParameters.getCycleStart();
        job.cycleEnd = renderParameters.getCycleEnd();
    }

    if (exportTask == nullptr)
        exportTask = std::make_unique<ExportTask> (*this);

    exportTask->prepare (std::move (job));
    // Remembered only for an export that got this far; defaultExportFile starts from it.
    lastExportFolder = target.getParentDirectory().getFullPathName();
    return true;
}
