#pragma once

#include "session/HostContentServices.h"

class PluginProcessor;

/** The editor's host notices in an instance without ARA: every content change becomes one state
    change that the host hears (so it marks its project modified); the ARA notices have no one to
    go to. Message thread. */
class PlainHostNotices : public HostContentServices
{
public:
    explicit PlainHostNotices (PluginProcessor& owningProcessor) : processor (owningProcessor) {}

    void queueModificationContentChanged (HostObject, int32_t) override {}
    void resyncHostTracks (bool, bool) override {}
    void refreshAllTracks() override {}
    void announceStateChanged() override;

private:
    PluginProcessor& processor;
};
