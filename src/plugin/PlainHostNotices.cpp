/*
 * Hands the editor's state-change notice to the processor, which informs the host.
 */
#include "plugin/PlainHostNotices.h"

#include "plugin/PluginProcessor.h"

void PlainHostNotices::announceStateChanged()
{
    processor.announceStateChanged();
}
