/*
 * Builds and tears down the session's owned helpers, and tracks its modified flag and first clip.
 * Constructor and destructor sit here because the unique_ptr members need the complete types
 * included above.
 */
#include "session/EditingSession.h"

#include "session/ExportTask.h"
#include "persistence/MidiReference.h"
#include "persistence/TransferRecorder.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/PreviewRendering.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"

EditingSession::EditingSession()
    : transferRecorder (std::make_unique<TransferRecorder>()),
      renderResources (std::make_unique<RenderResources>()),
      previewRing (std::make_unique<PlaybackRingBuffer>()),
      previewRendering (std::make_unique<PreviewRendering> (previewRing.get(), &previewRingLock, &previewRingReady))
{
}

// exportTask is declared before the model and render states, so left to itself it would be
// destroyed after them.
EditingSession::~EditingSession()
{
    // A running export renders the render states and the model: it stops before they go.
    exportTask.reset();
}

void EditingSession::setModified (bool isModified)
{
    // The exchange lets just one of several threads setting the same value report the change, on
    // its own thread.
    if (modified.exchange (isModified) != isModified && view != nullptr)
        view->modifiedChanged();
}

TrackRenderState* EditingSession::firstClipRenderer() const
{
    // Uses find because operator[] would insert a null entry.
    const auto found = trackRenderers.find (0);
    return found != trackRenderers.end() ? found->second.get() : nullptr;
}
