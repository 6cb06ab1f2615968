/*
 * Lets one running instance per user receive file paths from later starts over a Unix domain
 * socket. InstanceChannel::start decides the role under a file lock: if a connection succeeds, it
 * encodes the paths, sends them and waits for the acknowledgement; otherwise it binds the socket
 * and creates a Listener. The Listener's thread takes one peer at a time, decodes its message and
 * calls the callback on that same thread. Each side ends its message by closing its sending
 * direction, and both check that the other runs under the same user.
 */
#include "InstanceChannel.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    constexpr char magic[] = "PELINOR-PATHS 1\n";
    // Leaves out the terminating zero, which is not sent.
    constexpr size_t magicLength = sizeof (magic) - 1;
    constexpr char acknowledgement[] = "OK";
    constexpr int pollStepMs = 100;            // how soon the listener notices that it should stop
    constexpr int peerTimeoutMs = 3000;        // a peer that sends or answers nothing is dropped
    // The longest message encode can build: the magic, a four-byte count, then a four-byte length
    // and the bytes of each path.
    constexpr size_t maxMessageBytes = magicLength + 4
                                       + size_t (InstanceChannel::maxPaths) * (4 + size_t (InstanceChannel::maxPathBytes));

    /** Closes the descriptor when it goes. */
    struct Descriptor
    {
        explicit Descriptor (int fd = -1) noexcept : value (fd) {}
        ~Descriptor() { reset(); }
        Descriptor (const Descriptor&) = delete;
        Descriptor& operator= (const Descriptor&) = delete;

        void reset (int fd = -1) noexcept
        {
            if (value >= 0)
                ::close (value);
            value = fd;
        }

        // Gives the descriptor up without closing it; the caller has to close it.
        int release() noexcept { const int fd = value; value = -1; return fd; }

        int value = -1;
    };

    bool socketAddressFor (const juce::File& socketFile, sockaddr_un& address)
    {
        const auto path = socketFile.getFullPathName().toStdString();
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;

        // The terminating zero must fit too. Linux has 108 bytes here, so the longest usable path
        // has 107.
        if (path.size() >= sizeof (address.sun_path))
            return false;

        std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
        return true;
    }

    bool peerIsThisUser (int socket)
    {
        ucred credentials {};
        socklen_t length = sizeof (credentials);

        // The kernel supplies these credentials, not the peer's message.
        if (::getsockopt (socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
            return false;

        return credentials.uid == ::getuid();
    }

    bool waitFor (int socket, short events)
    {
        pollfd entry { socket, events, 0 };
        // False on a timeout, on an interrupted wait, and when only an error or hang-up is
        // reported. The limit applies to each wait, not to a whole transfer.
        return ::poll (&entry, 1, peerTimeoutMs) == 1 && (entry.revents & events) != 0;
    }

    bool sendAll (int socket, const void* data, size_t size)
    {
        auto* bytes = static_cast<const char*> (data);

        while (size > 0)
        {
            if (! waitFor (socket, POLLOUT))
                return false;

            // May take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
            // into an error return; without it SIGPIPE would end the process by default.
            const auto sent = ::send (socket, bytes, size, MSG_NOSIGNAL);

            if (sent <= 0)
                return false;

            bytes += sent;
            size -= size_t (sent);
        }

        return true;
    }

    /** Reads until the peer shuts its side down; false past the limit or on a stall. */
    bool receiveAll (int socket, juce::MemoryBlock& message, size_t limit)
    {
        char buffer[4096];

        for (;;)
        {
            if (! waitFor (socket, POLLIN))
                return false;

            const auto received = ::recv (socket, buffer, sizeof (buffer), 0);

            if (received < 0)
                return false;

            if (received == 0)
                return true;

            // Tested before appending, so the message never grows past the limit.
            if (message.getSize() + size_t (received) > limit)
                return false;

            message.append (buffer, size_t (received));
        }
    }

    void appendUint32 (juce::MemoryOutputStream& out, uint32_t value)
    {
        out.writeInt (static_cast<int> (value));   // little-endian
    }

    // Used by encode and decode alike, so a path the sender lets through is not refused by the
    // same test at the receiver.
    bool isAcceptablePath (const juce::String& path)
    {
        return path.isNotEmpty() && path.getNumBytesAsUTF8() <= size_t (InstanceChannel::maxPathBytes)
               && juce::File::isAbsolutePath (path);
    }
}

//==============================================================================
class InstanceChannel::Listener : public juce::Thread
{
public:
    Listener (int listeningSocket, juce::File socketToRemove, PathsReceived callback)
        : juce::Thread ("Instance Channel"), socket (listeningSocket), socketFile (std::move (socketToRemove)),
          onPathsReceived (std::move (callback))
    {
        // Started in the body, when all members that run uses have been initialised.
        startThread();
    }

    ~Listener() override
    {
        // The thread must end before the members it uses are destroyed. The wait is at most 4 *
        // 100 + 3000 = 3400 ms, which covers one stalled wait for a peer.
        stopThread (4 * pollStepMs + peerTimeoutMs);
        socketFile.deleteFile();
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            pollfd entry { socket.value, POLLIN, 0 };

            // Waits in short steps rather than blocking in accept, so that the exit flag is tested
            // about every 100 ms.
            if (::poll (&entry, 1, pollStepMs) != 1)
                continue;

            Descriptor peer (::accept4 (socket.value, nullptr, nullptr, SOCK_CLOEXEC));

            if (peer.value >= 0)
                serve (peer.value);
        }
    }

private:
    void serve (int peer)
    {
        if (! peerIsThisUser (peer))
            return;

        juce::MemoryBlock message;
        juce::StringArray paths;

        // A message that does not decode gets no answer; the sender misses the acknowledgement and
        // reports failed.
        if (! receiveAll (peer, message, maxMessageBytes) || ! decode (message, paths))
            return;

        sendAll (peer, acknowledgement, sizeof (acknowledgement) - 1);

        // The peer stays open until this returns, and the sender reads until it closes. A callback
        // that takes longer than peerTimeoutMs therefore makes the sender report failed although
        // the paths arrived.
        if (onPathsReceived != nullptr)
            onPathsReceived (paths);
    }

    Descriptor socket;
    juce::File socketFile;
    PathsReceived onPathsReceived;
};

//==============================================================================
InstanceChannel::InstanceChannel (juce::File folderToUse) : folder (std::move (folderToUse)) {}

InstanceChannel::~InstanceChannel() = default;

juce::File InstanceChannel::defaultFolder()
{
    const juce::String runtime (std::getenv ("XDG_RUNTIME_DIR"));
    struct stat info {};

    // The runtime directory counts only if it exists, is a directory and belongs to this user. An
    // unset variable gives an empty string and leads to the fallback.
    if (runtime.isNotEmpty() && ::stat (runtime.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
        && info.st_uid == ::getuid())
        return juce::File (runtime).getChildFile ("pelinor");

    // The user id keeps users apart in the shared folder: id 1000 gets /tmp/pelinor-1000.
    return juce::File ("/tmp").getChildFile ("pelinor-" + juce::String (static_cast<int> (::getuid())));
}

bool InstanceChannel::prepareFolder() const
{
    // The result of mkdir is not tested, since it also fails when the folder already exists; the
    // lstat below decides.
    const auto path = folder.getFullPathName();
    ::mkdir (path.toRawUTF8(), S_IRWXU);

    // Somebody else's folder, or a link planted in its place, is not ours to listen in.
    struct stat info {};

    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
        return false;

    // Access for group or others is removed, so a folder with mode 0755 becomes 0700.
    return (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 || ::chmod (path.toRawUTF8(), S_IRWXU) == 0;
}

InstanceChannel::Role InstanceChannel::start (const juce::StringArray& pathsToHandOver, PathsReceived onPathsReceived)
{
    // A repeated call while listening changes nothing: the new paths and callback are not used.
    if (listener != nullptr)
        return Role::first;

    const auto socketFile = folder.getChildFile ("instance.sock");
    sockaddr_un address {};

    if (! prepareFolder() || ! socketAddressFor (socketFile, address))
        return Role::failed;

    // Two starts at once decide one after the other: the first binds, the second finds it.
    Descriptor lock (::open (folder.getChildFile ("instance.lock").getFullPathName().toRawUTF8(),
                             O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR));

    // Waits while another start holds the lock. It is released when the descriptor closes on
    // return, so it also covers the hand-over.
    if (lock.value < 0 || ::flock (lock.value, LOCK_EX) != 0)
        return Role::failed;

    Descriptor client (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));

    if (client.value < 0)
        return Role::failed;

    if (::connect (client.value, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
        return handOver (client.value, pathsToHandOver);

    // Nobody listens: what is left is a stale socket of an instance that ended.
    Descriptor server (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ::unlink (address.sun_path);

    // The unlink above is needed because bind fails on an existing path. The mode is set before
    // listen, so no connection is accepted while the socket still has its default mode.
    if (server.value < 0 || ::bind (server.value, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0
        || ::chmod (address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen (server.value, 8) != 0)
        return Role::failed;

    // The Listener now owns the descriptor and closes it; without release it would be closed on
    // return.
    listener = std::make_unique<Listener> (server.release(), socketFile, std::move (onPathsReceived));
    return Role::first;
}

InstanceChannel::Role InstanceChannel::handOver (int socket, const juce::StringArray& paths) const
{
    if (! peerIsThisUser (socket))
        return Role::failed;

    const auto message = encode (paths);

    // Shutting down the sending side is what ends the receiver's read; the answer can still come
    // back on the same socket.
    if (! sendAll (socket, message.getData(), message.getSize()) || ::shutdown (socket, SHUT_WR) != 0)
        return Role::failed;

    juce::MemoryBlock answer;

    // The answer is two bytes long, so a small limit is enough. An empty answer means that the
    // message was refused.
    if (! receiveAll (socket, answer, 16) || answer.toString() != acknowledgement)
        return Role::failed;

    return Role::handedOver;
}

//==============================================================================
juce::MemoryBlock InstanceChannel::encode (const juce::StringArray& paths)
{
    juce::StringArray accepted;

    for (const auto& path : paths)
        if (isAcceptablePath (path) && accepted.size() < maxPaths)
            accepted.add (path);

    juce::MemoryOutputStream out;
    // The single path /a.wav gives 16 + 4 + 4 + 6 = 30 bytes. An empty list is valid as well and
    // gives 20.
    out.write (magic, magicLength);
    appendUint32 (out, static_cast<uint32_t> (accepted.size()));

    for (const auto& path : accepted)
    {
        appendUint32 (out, static_cast<uint32_t> (path.getNumBytesAsUTF8()));
        out.write (path.toRawUTF8(), path.getNumBytesAsUTF8());
    }

    return out.getMemoryBlock();
}

// On false, paths may still hold the entries read so far, so callers must not use it then.
bool InstanceChannel::decode (const juce::MemoryBlock& message, juce::StringArray& paths)
{
    paths.clear();
    // Reads the message's own memory without a copy, so the message must outlive the stream.
    juce::MemoryInputStream in (message, false);

    if (message.getSize() < magicLength + 4 || std::memcmp (message.getData(), magic, magicLength) != 0)
        return false;

    in.setPosition (static_cast<juce::int64> (magicLength));
    // Read as unsigned, so a negative number becomes a huge one and fails the limit.
    const auto count = static_cast<uint32_t> (in.readInt());

    if (count > uint32_t (maxPaths))
        return false;

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto length = static_cast<uint32_t> (in.readInt());

        // Tested before the bytes are read, so a false length cannot cause a large allocation. A
        // message that ends early reads as length 0 and is refused here too.
        if (length == 0 || length > uint32_t (maxPathBytes) || in.getNumBytesRemaining() < juce::int64 (length))
            return false;

        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, static_cast<ssize_t> (length));
        const auto* text = static_cast<const char*> (bytes.getData());

        // A zero byte inside would cut the string short, and the path would no longer match the
        // length sent.
        if (std::memchr (text, 0, length) != nullptr || ! juce::CharPointer_UTF8::isValidString (text, int (length)))
            return false;

        const auto path = juce::String::fromUTF8 (text, int (length));

        if (! isAcceptablePath (path))
            return false;

        paths.add (path);
    }

    // Nothing may follow the last path.
    return in.getNumBytesRemaining() == 0;
}
