#include "platform/InstanceChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Many second starts at once: each hands over its own path, the first instance gets every one.
TEST (InstanceChannelThreads, ConcurrentSecondStartsAllHandOver)
{
    constexpr int starts = 8;
    constexpr int receiveTimeoutMs = 20000;
    const juce::TemporaryFile folder;
    juce::CriticalSection lock;
    juce::StringArray received;
    juce::WaitableEvent allReceived;

    InstanceChannel first (folder.getFile());
    ASSERT_EQ (first.start ({}, [&] (const juce::StringArray& paths)
    {
        const juce::ScopedLock sl (lock);
        received.addArray (paths);

        if (received.size() == starts)
            allReceived.signal();
    }), InstanceChannel::Role::first);

    std::atomic<int> handedOver { 0 };
    std::vector<std::thread> threads;

    for (int i = 0; i < starts; ++i)
        threads.emplace_back ([&, i]
        {
            InstanceChannel second (folder.getFile());

            if (second.start ({ "/take" + juce::String (i) + ".wav" }, nullptr) == InstanceChannel::Role::handedOver)
                handedOver.fetch_add (1);
        });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (handedOver.load(), starts);
    ASSERT_TRUE (allReceived.wait (receiveTimeoutMs));
    const juce::ScopedLock sl (lock);
    received.sort (false);
    EXPECT_EQ (received.size(), starts);
    EXPECT_EQ (received[0], "/take0.wav");
    EXPECT_EQ (received[starts - 1], "/take7.wav");
}
