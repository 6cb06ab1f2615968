#include "platform/InstanceChannel.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    constexpr int receiveTimeoutMs = 20000;   // a generous bound; the hand-over itself is immediate

    juce::MemoryBlock message (std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryBlock all;

        for (const auto& p : parts)
            all.append (p.getData(), p.getSize());

        return all;
    }

    juce::MemoryBlock bytes (const std::string& text)        { return { text.data(), text.size() }; }
    juce::MemoryBlock uint32 (uint32_t v)
    {
        juce::MemoryOutputStream out;
        out.writeInt (static_cast<int> (v));
        return out.getMemoryBlock();
    }

    const juce::MemoryBlock head = bytes ("PELINOR-PATHS 1\n");

    struct Received
    {
        juce::CriticalSection lock;
        juce::StringArray paths;
        juce::WaitableEvent event;
    };
}

TEST (InstanceChannelTest, MessagesCarryOnlyBoundedAbsolutePaths)
{
    const juce::StringArray paths { "/a/take one.wav", juce::CharPointer_UTF8 ("/m\xc3\xbcsik/s\xc3\xa4nger.vpf") };
    juce::StringArray decoded;
    ASSERT_TRUE (InstanceChannel::decode (InstanceChannel::encode (paths), decoded));
    EXPECT_EQ (decoded, paths);

    // Relative and empty paths are never sent.
    ASSERT_TRUE (InstanceChannel::decode (InstanceChannel::encode ({ "take.wav", "", "/b.wav" }), decoded));
    EXPECT_EQ (decoded, juce::StringArray ("/b.wav"));

    struct Case { const char* what; juce::MemoryBlock message; };
    const Case hostile[] = {
        { "empty", {} },
        { "other magic", message ({ bytes ("PELINOR-PATHS 2\n"), uint32 (0) }) },
        { "too many paths", message ({ head, uint32 (65) }) },
        { "huge count", message ({ head, uint32 (0xffffffffu) }) },
        { "zero length", message ({ head, uint32 (1), uint32 (0) }) },
        { "length past the end", message ({ head, uint32 (1), uint32 (100), bytes ("/a.wav") }) },
        { "length over the limit", message ({ head, uint32 (1), uint32 (5000), bytes (std::string (5000, 'a')) }) },
        { "NUL inside", message ({ head, uint32 (1), uint32 (6), bytes (std::string ("/a\0.wav", 6)) }) },
        { "not UTF-8", message ({ head, uint32 (1), uint32 (4), bytes ("/\xff\xfe" "a") }) },
        { "relative", message ({ head, uint32 (1), uint32 (5), bytes ("a.wav") }) },
        { "bytes after the paths", message ({ head, uint32 (1), uint32 (6), bytes ("/a.wav"), bytes ("x") }) },
        { "truncated count", message ({ head, bytes ("\x01\x00") }) },
    };

    for (const auto& c : hostile)
        EXPECT_FALSE (InstanceChannel::decode (c.message, decoded)) << c.what;
}

TEST (InstanceChannelTest, ASecondStartHandsItsPathsToTheFirstAndEnds)
{
    const juce::TemporaryFile folder;
    Received received;
    InstanceChannel first (folder.getFile());

    ASSERT_EQ (first.start ({}, [&received] (const juce::StringArray& paths)
    {
        const juce::ScopedLock sl (received.lock);
        received.paths.addArray (paths);
        received.event.signal();
    }), InstanceChannel::Role::first);

    struct stat info {};
    ASSERT_EQ (::stat (folder.getFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    InstanceChannel second (folder.getFile());
    EXPECT_EQ (second.start ({ "/music/take.wav" }, nullptr), InstanceChannel::Role::handedOver);
    ASSERT_TRUE (received.event.wait (receiveTimeoutMs));
    {
        const juce::ScopedLock sl (received.lock);
        EXPECT_EQ (received.paths, juce::StringArray ("/music/take.wav"));
    }
}

TEST (InstanceChannelTest, TheFirstEndingLetsTheNextStartBecomeFirst)
{
    const juce::TemporaryFile folder;
    {
        InstanceChannel first (folder.getFile());
        ASSERT_EQ (first.start ({}, nullptr), InstanceChannel::Role::first);
    }

    // A socket file left behind by an instance that was killed.
    folder.getFile().getChildFile ("instance.sock").replaceWithText ("stale");
    InstanceChannel next (folder.getFile());
    EXPECT_EQ (next.start ({ "/a.wav" }, nullptr), InstanceChannel::Role::first);
}

TEST (InstanceChannelTest, AFolderOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to hand the folder to another user";

    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    ASSERT_EQ (::chown (folder.getFile().getFullPathName().toRawUTF8(), 65534, 65534), 0);

    InstanceChannel channel (folder.getFile());
    EXPECT_EQ (channel.start ({}, nullptr), InstanceChannel::Role::failed);
}

TEST (InstanceChannelTest, AnotherUsersPeerIsNotAccepted)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";

    const juce::TemporaryFile folder;
    Received received;
    InstanceChannel first (folder.getFile());
    ASSERT_EQ (first.start ({}, [&received] (const juce::StringArray& paths)
    {
        const juce::ScopedLock sl (received.lock);
        received.paths.addArray (paths);
        received.event.signal();
    }), InstanceChannel::Role::first);

    // Opened up on purpose, so that only the peer check stands between the other user and the channel.
    const auto socketPath = folder.getFile().getChildFile ("instance.sock").getFullPathName();
    ::chmod (folder.getFile().getFullPathName().toRawUTF8(), 0777);
    ::chmod (socketPath.toRawUTF8(), 0777);

    const auto wire = InstanceChannel::encode ({ "/other/user.wav" });
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        if (::setgid (65534) != 0 || ::setuid (65534) != 0)
            ::_exit (2);

        const int s = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, socketPath.toRawUTF8(), sizeof (address.sun_path) - 1);

        if (::connect (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
            ::_exit (3);

        // The listener may already have dropped us: a broken pipe must not kill the child.
        (void) ::send (s, wire.getData(), wire.getSize(), MSG_NOSIGNAL);
        ::shutdown (s, SHUT_WR);
        char answer[4] = {};
        const auto n = ::read (s, answer, sizeof (answer));
        ::_exit (n > 0 ? 1 : 0);   // any answer would mean it was accepted
    }

    int status = -1;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);

    // A hand-over of this user still arrives afterwards; the other user's path never did.
    ::chmod (folder.getFile().getFullPathName().toRawUTF8(), 0700);
    InstanceChannel second (folder.getFile());
    EXPECT_EQ (second.start ({ "/mine.wav" }, nullptr), InstanceChannel::Role::handedOver);
    ASSERT_TRUE (received.event.wait (receiveTimeoutMs));
    const juce::ScopedLock sl (received.lock);
    EXPECT_EQ (received.paths, juce::StringArray ("/mine.wav"));
}
