#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** The per-user channel that makes the standalone program a single instance on Linux, where the
    framework's message to a running instance does nothing.

    The first start listens on a Unix socket in a folder only its user can enter; a later start of
    the same user connects, hands over file paths and ends. Either side checks the other's user id
    through the kernel, so another user's process is never accepted, and the message holds nothing
    but paths: a bounded count of absolute, bounded, NUL-free UTF-8 strings. */
class InstanceChannel
{
public:
    /** Paths arrive on the channel's own thread; the callback posts them where they belong. */
    using PathsReceived = std::function<void (const juce::StringArray& paths)>;

    /** folder holds the socket and its lock; it is created with access for the user alone. */
    explicit InstanceChannel (juce::File folder = defaultFolder());
    ~InstanceChannel();

    enum class Role { first, handedOver, failed };

    /** Becomes the running instance, or hands the paths to the one that runs. A failed channel
        (folder not ours, socket refused) lets the program run on its own. */
    Role start (const juce::StringArray& pathsToHandOver, PathsReceived onPathsReceived);

    /** $XDG_RUNTIME_DIR/pelinor when that folder is the user's, else /tmp/pelinor-UID. */
    static juce::File defaultFolder();

    static constexpr int maxPaths = 64;
    static constexpr int maxPathBytes = 4096;

    /** Encodes and decodes the hand-over message; false for anything that is not a valid one. */
    static juce::MemoryBlock encode (const juce::StringArray& paths);
    static bool decode (const juce::MemoryBlock& message, juce::StringArray& paths);

private:
    class Listener;

    bool prepareFolder() const;
    Role handOver (int socket, const juce::StringArray& paths) const;

    juce::File folder;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE (InstanceChannel)
};
