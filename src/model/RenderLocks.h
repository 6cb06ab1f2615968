#pragma once

#include <juce_core/juce_core.h>

/** The two locks that keep a document and the renderers that read it in step. Lock order when
    they nest: renderLockB, then renderLockA (then the editor's region lock). Both are re-entrant,
    so nested changes may take them again. */
class RenderLocks
{
public:
    juce::CriticalSection renderLockA;   // processing threads, for a whole render-ahead pass
    juce::CriticalSection renderLockB;   // audio thread, while it fills an output block
};

/** Takes renderLockB, then renderLockA, and releases them in reverse; nothing for null locks
    (a document without an editor). */
class ScopedRenderLocks
{
public:
    explicit ScopedRenderLocks (RenderLocks* locksToTake) noexcept
        : locks (locksToTake)
    {
        if (locks != nullptr)
        {
            locks->renderLockB.enter();
            locks->renderLockA.enter();
        }
    }

    ~ScopedRenderLocks()
    {
        if (locks != nullptr)
        {
            locks->renderLockA.exit();
            locks->renderLockB.exit();
        }
    }

private:
    RenderLocks* const locks;

    JUCE_DECLARE_NON_COPYABLE (ScopedRenderLocks)
};
