#pragma once

#include <cstdint>

/** What the processing threads serve: an editor that renders its playing tracks ahead. The editor
    implements it; the threads never see more of it. */
class ProcessingTarget
{
public:
    virtual ~ProcessingTarget() = default;

    /** Set while the editor is to render ahead (it plays, or prepares to). */
    virtual bool isRenderAheadActive() const = 0;

    /** Renders every playing track ahead and answers how many milliseconds it can wait; 0 asks for
        another service at once. */
    virtual int64_t renderAhead() = 0;
};
